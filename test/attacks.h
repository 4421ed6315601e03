// Runs built from erinevad's code against its scratch, for the test of its bound on scans and for
// the benchmark. Each spans all of int32_t, is built on the sub-buckets that its length takes, and
// holds distinct values, as many as asked for where its sub-buckets hold them, so that the whole run
// must be checked. Against the ranges: counts
// that waste each range's words (just over half of them, a range apiece), heavy sub-buckets (more than a range holds)
// and saturated ones (every value, more than a 16-bit count holds), a light sub-bucket before each heavy one (a range
// of nearly nothing), and stretches of light sub-buckets between heavy ones (windows that change width, and counts past
// a window's budget).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runs.h"
#include "tuning.h"

namespace runs {

inline std::int32_t value_at(std::uint32_t ordered)
{
    return static_cast<std::int32_t>(ordered ^ 0x8000'0000U);
}

// The sub-buckets that erinevad takes for n elements over all of int32_t: 2^16 values wide in
// 16-bit words where they hold at least 1.6 elements each, else wider, for spread_per_sub_bucket
// each, in 32-bit words.
struct SubBuckets {
    int bits;
    std::uint32_t room;
};

inline SubBuckets sub_buckets_for(std::size_t n)
{
    if (5 * (std::uint64_t{n} << 16) >= 8 * (std::uint64_t{1} << 32)) return {16, room_words<std::uint16_t>};
    int bits = 0;
    while ((std::uint64_t{2} << bits) <= (std::uint64_t{1} << 32) * spread_per_sub_bucket / n) ++bits;
    return {bits, room_words<std::uint32_t>};
}

// count values spread evenly over sub-bucket number, of 2^bits values, clear of its ends where
// there is room.
inline void fill_sub_bucket(std::vector<std::int32_t>& run, std::uint32_t number, int bits, std::uint32_t count)
{
    const std::uint32_t width = 1U << bits;
    const std::uint32_t first = number << bits;
    if (count >= width) {
        for (std::uint32_t i = 0; i < width; ++i) run.push_back(value_at(first + i));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        run.push_back(value_at(first + 1 + static_cast<std::uint32_t>(std::uint64_t{i} * (width - 2) / count)));
}

// Sub-buckets from the second on, each holding the counts of pattern (in words of the scratch's
// room, or at least 1) in turn, until about length elements; both ends of int32_t added.
struct Share {
    double of_room;
    std::uint32_t plus;
};

inline std::vector<std::int32_t> sub_buckets_holding(std::size_t length, const std::vector<Share>& pattern,
                                                     std::uint32_t seed)
{
    const auto [bits, room] = sub_buckets_for(length);
    std::vector<std::int32_t> run;
    const std::uint32_t last = (0xFFFF'FFFFU >> bits) - 1;
    for (std::uint32_t number = 1, k = 0; run.size() + 2 < length && number < last; ++number, ++k) {
        const Share share = pattern[k % pattern.size()];
        // At most the sub-bucket's values, and no more than the run still lacks.
        const double most = std::min(std::ldexp(1.0, bits), static_cast<double>(length - 2 - run.size()));
        const auto count = static_cast<std::uint32_t>(std::min(share.of_room * room + share.plus, most));
        fill_sub_bucket(run, number, bits, std::max(count, 1U));
    }
    run.resize(std::min(run.size(), length - 2));
    run.push_back(int_min);
    run.push_back(int_max);
    return shuffled(run, seed);
}

// The attacks, each of about length elements.
inline const std::vector<Pattern>& attack_patterns()
{
    static const std::vector<Pattern> patterns = {
        {"every sub-bucket just over half a range",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{0.5, 1}}, 21);
         }},
        {"just over half a range, then one element",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{0.5, 1}, {0, 1}}, 22);
         }},
        {"every sub-bucket heavy",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{1, 1}}, 23);
         }},
        {"a light sub-bucket before each heavy one",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{0, 1}, {1, 1}}, 24);
         }},
        {"saturated sub-buckets, one light between",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{1e9, 0}, {0, 1}}, 25);
         }},
        {"heavy sub-buckets between light stretches",
         [](std::size_t n) {
             // Stretches of half a room's sub-buckets, or shorter where the run has fewer.
             const SubBuckets sub_buckets = sub_buckets_for(n);
             const std::uint32_t all = 0xFFFF'FFFFU >> sub_buckets.bits;
             std::vector<Share> pattern(std::min(sub_buckets.room / 2, all / 16), {0, 1});
             pattern.push_back({1, 1});
             pattern.push_back({1, 1});
             return sub_buckets_holding(n, pattern, 26);
         }},
        {"a window's budget behind each light range",
         [](std::size_t n) {
             std::vector<Share> pattern{{0, 1}};
             pattern.insert(pattern.end(), 4, {0.5, 1});
             return sub_buckets_holding(n, pattern, 27);
         }},
    };
    return patterns;
}

// A pattern of runs.h or an attack, by its name.
inline const Pattern& any_pattern_named(std::string_view name)
{
    for (const Pattern& pattern : attack_patterns())
        if (name == pattern.name) return pattern;
    return pattern_named(name);
}

}  // namespace runs
