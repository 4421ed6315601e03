// Runs built from erinevad's code against its scratch, for the tests of its bounds and for the
// benchmark. Each spans all of int32_t and holds distinct values, so that the whole run must be
// checked.
//   - attack_patterns: counts built on the sub-buckets that a length takes, against the ranges:
//     counts that waste each range's words (just over half of them, a range apiece), heavy
//     sub-buckets (more than a range holds), big ones (more than half a range), saturated ones
//     (every value, more than a 16-bit count holds), a light sub-bucket before each heavy one (a
//     range of nearly nothing), stretches of light sub-buckets between heavy ones (windows that
//     change width), a range of the most elements that fit before one sub-bucket and empty ones.
//   - ordered_attacks: those counts met in the order that made the work of a scan depend on it:
//     falling, and falling or rising in shuffled chunks.
//   - presorted_patterns: runs that are sorted but for a few elements, or made of a few sorted
//     stretches, which the merge of stretches takes, also where they interleave finely.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runs.h"
#include "tuning.h"

namespace runs {

inline std::int32_t value_at(std::uint32_t ordered)
{
    return static_cast<std::int32_t>(ordered ^ 0x8000'0000U);
}

// The sub-buckets that erinevad takes for n elements over all of int32_t, by its own rules, and
// the room of words that they share.
struct SubBuckets {
    int bits;
    std::uint32_t room;
};

inline SubBuckets sub_buckets_for(std::size_t n)
{
    const auto count = static_cast<std::uint32_t>(n);
    const bool sixteen = takes_16_bit_words(0xFFFF'FFFFU, count);
    return {shift_for(0xFFFF'FFFFU, count, sixteen ? widest_shift<std::uint16_t> : widest_shift<std::uint32_t>),
            sixteen ? room_words<std::uint16_t> : room_words<std::uint32_t>};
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
// room, or at least `least`) in turn, until about length elements; both ends of int32_t added.
struct Share {
    double of_room;
    std::int32_t plus;
};

// The seed and the least share are named at every call.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
inline std::vector<std::int32_t> sub_buckets_holding(std::size_t length, const std::vector<Share>& pattern,
                                                     std::uint32_t seed, std::uint32_t least = 1)
// NOLINTEND(bugprone-easily-swappable-parameters)
{
    const auto [bits, room] = sub_buckets_for(length);
    std::vector<std::int32_t> run;
    const std::uint32_t last = (0xFFFF'FFFFU >> bits) - 1;
    for (std::uint32_t number = 1, k = 0; run.size() + 2 < length && number < last; ++number, ++k) {
        const Share share = pattern[k % pattern.size()];
        // At most the sub-bucket's values, and no more than the run still lacks.
        const double most = std::min(std::ldexp(1.0, bits), static_cast<double>(length - 2 - run.size()));
        const double wanted = std::max(share.of_room * room + share.plus, 0.0);
        const auto count = static_cast<std::uint32_t>(std::min(wanted, most));
        fill_sub_bucket(run, number, bits, std::max(count, least));
    }
    run.resize(std::min(run.size(), length - 2));
    run.push_back(int_min);
    run.push_back(int_max);
    return shuffled(run, seed);
}

// The attacks on the counts, each of about length elements, in random order.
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
        {"two elements before each heavy sub-bucket",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{0, 2}, {1, 1}}, 28);
         }},
        {"every sub-bucket big, none heavy",
         [](std::size_t n) {
             return sub_buckets_holding(n, {{1, -3}}, 29);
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
        {"the fullest range, then one sub-bucket and empty ones",
         [](std::size_t n) {
             // A range of the most elements that a range takes whose window has room for one
             // sub-bucket, then sub-buckets of nothing but the two ends of each.
             std::vector<Share> pattern{{1, -5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
             return sub_buckets_holding(n, pattern, 30, 0);
         }},
    };
    return patterns;
}

// The run in an order: falling, or falling or rising in shuffled chunks of about a 256th of it.
inline std::vector<std::int32_t> in_order(std::vector<std::int32_t> run, std::string_view order, std::uint32_t seed)
{
    std::sort(run.begin(), run.end());
    if (order == "falling" || order == "falling in shuffled chunks") std::reverse(run.begin(), run.end());
    if (order != "falling") {
        const std::size_t chunk = std::max<std::size_t>(16, run.size() / 256);
        std::mt19937 random(seed);
        for (std::size_t i = 0; i < run.size(); i += chunk)
            std::shuffle(run.begin() + static_cast<std::ptrdiff_t>(i),
                         run.begin() + static_cast<std::ptrdiff_t>(std::min(run.size(), i + chunk)), random);
    }
    return run;
}

constexpr const char* orders[] = {"falling", "falling in shuffled chunks", "rising in shuffled chunks"};

// Every attack in every order, named "attack, order".
inline const std::vector<Pattern>& ordered_attacks()
{
    static const std::vector<Pattern> patterns = [] {
        static std::vector<std::string> names;
        std::vector<std::pair<const Pattern*, const char*>> pairs;
        for (const Pattern& attack : attack_patterns())
            for (const char* order : orders) {
                names.push_back(std::string(attack.name) + ", " + order);
                pairs.emplace_back(&attack, order);
            }
        std::vector<Pattern> made;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const auto [attack, order] = pairs[k];
            made.push_back({names[k].c_str(), [attack = attack, order = order](std::size_t n) {
                                return in_order(attack->make(n), order, 31);
                            }});
        }
        return made;
    }();
    return patterns;
}

// Spread values, sorted, with count far pairs swapped.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a swap count beyond the length still makes a run
inline std::vector<std::int32_t> sorted_but_for_swaps(std::size_t n, std::size_t swaps, std::uint32_t seed)
{
    std::vector<std::int32_t> run = sparse_run(n, seed);
    std::sort(run.begin(), run.end());
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> any(0, n - 1);
    for (std::size_t k = 0; k < swaps; ++k) std::swap(run[any(random)], run[any(random)]);
    return run;
}

// Spread values in batches of about n / batches, each sorted rising, or falling where falling.
inline std::vector<std::int32_t> sorted_batches(std::size_t n, std::size_t batches, bool turn, std::uint32_t seed)
{
    std::vector<std::int32_t> run = sparse_run(n, seed);
    for (std::size_t k = 0; k < batches; ++k) {
        const auto first = run.begin() + static_cast<std::ptrdiff_t>(k * n / batches);
        const auto last = run.begin() + static_cast<std::ptrdiff_t>((k + 1) * n / batches);
        std::sort(first, last);
        if (turn && k % 2 == 1) std::reverse(first, last);
    }
    return run;
}

// Runs of few sorted stretches, of about n elements: the merge of stretches takes them.
inline const std::vector<Pattern>& presorted_patterns()
{
    static const std::vector<Pattern> patterns = {
        {"sorted but for one swapped pair", [](std::size_t n) { return sorted_but_for_swaps(n, 1, 40); }},
        {"sorted but for 32 swapped pairs", [](std::size_t n) { return sorted_but_for_swaps(n, 32, 41); }},
        {"sorted but for its last two swapped",
         [](std::size_t n) {
             std::vector<std::int32_t> run = sorted_but_for_swaps(n, 0, 42);
             std::swap(run[n - 1], run[n - 2]);
             return run;
         }},
        {"sorted but for a tail of 64",
         [](std::size_t n) {
             std::vector<std::int32_t> run = sparse_run(n, 43);
             std::sort(run.begin(), run.end() - 64);
             return run;
         }},
        {"two sorted halves", [](std::size_t n) { return sorted_batches(n, 2, false, 44); }},
        {"256 sorted batches", [](std::size_t n) { return sorted_batches(n, 256, false, 45); }},
        {"64 batches rising and falling in turn", [](std::size_t n) { return sorted_batches(n, 64, true, 46); }},
        {"the most stretches that are merged, interleaved",
         [](std::size_t n) {
             // Stretch j holds the values of ranks j, j + stretches, ...: each step of the merge
             // takes one element, so it stops and checks the rest over the stretches.
             const std::vector<std::int32_t> sorted = sorted_but_for_swaps(n, 0, 48);
             const std::size_t stretches = std::clamp<std::size_t>(n / shortest_mean_stretch, 2, most_stretches);
             std::vector<std::int32_t> run;
             run.reserve(n);
             for (std::size_t j = 0; j < stretches; ++j)
                 for (std::size_t k = j; k < n; k += stretches) run.push_back(sorted[k]);
             return run;
         }},
        {"falling in sorted chunks",
         [](std::size_t n) {
             // Chunks of rising values, each below the one before.
             std::vector<std::int32_t> run = sorted_but_for_swaps(n, 0, 47);
             const std::size_t chunk = std::max<std::size_t>(16, n / 128);
             std::vector<std::int32_t> chunks;
             for (std::size_t end = n; end != 0;) {
                 const std::size_t first = end > chunk ? end - chunk : 0;
                 chunks.insert(chunks.end(), run.begin() + static_cast<std::ptrdiff_t>(first),
                               run.begin() + static_cast<std::ptrdiff_t>(end));
                 end = first;
             }
             return chunks;
         }},
    };
    return patterns;
}

// A pattern of runs.h or of any list here, by its name.
inline const Pattern& any_pattern_named(std::string_view name)
{
    for (const std::vector<Pattern>* list : {&attack_patterns(), &ordered_attacks(), &presorted_patterns()})
        for (const Pattern& pattern : *list)
            if (name == pattern.name) return pattern;
    return pattern_named(name);
}

}  // namespace runs
