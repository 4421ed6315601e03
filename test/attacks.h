// Runs built from erinevad's code against its scratch, for the test of its bound on scans and for
// the benchmark: histogram buckets just over a table's capacity, over a compact set's, over two of
// the next level's, or twice a table's; bucket counts that alternate; keys that collide under
// both hashes; and keys that crowd a compact set. Each holds distinct values, about as many as
// asked for, so that the whole run must be checked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runs.h"
#include "tuning.h"

namespace runs {

// The first histogram of a run that spans all of int32_t has buckets of 2^32 / buckets values.
inline constexpr std::uint32_t bucket_width = 0x8000'0000U / (buckets / 2);

inline std::int32_t value_at(std::uint32_t ordered)
{
    return static_cast<std::int32_t>(ordered ^ 0x8000'0000U);
}

// The i-th of count values spread over a bucket, clear of its ends.
inline std::uint32_t spaced(std::uint32_t i, std::uint32_t count)
{
    return static_cast<std::uint32_t>(1 + std::uint64_t{i} * (bucket_width - 2) / count);
}

// Buckets of the first histogram crowded with values spread evenly over each.
struct Crowd {
    std::uint32_t per_bucket;
    std::uint32_t stride;  // every stride-th bucket, from the stride-th
    std::uint32_t buckets;
};

inline std::vector<std::int32_t> buckets_holding(Crowd crowd)
{
    std::vector<std::int32_t> run{int_min, int_max};
    for (std::uint32_t bucket = 1; bucket <= crowd.buckets; ++bucket)
        for (std::uint32_t i = 0; i < crowd.per_bucket; ++i)
            run.push_back(value_at(bucket * crowd.stride * bucket_width + spaced(i, crowd.per_bucket)));
    return shuffled(run, 21);
}

// Counts that alternate between just over half a table and a handful, in neighbouring buckets,
// so that each range ends after one full bucket.
inline std::vector<std::int32_t> alternating_buckets(std::uint32_t how_many)
{
    std::vector<std::int32_t> run{int_min, int_max};
    const std::uint32_t half = table_capacity(0) / 2 + 1;
    for (std::uint32_t bucket = 1; bucket <= how_many; ++bucket) {
        const std::uint32_t count = bucket % 2 == 0 ? half : 3;
        for (std::uint32_t i = 0; i < count; ++i) run.push_back(value_at(bucket * bucket_width + spaced(i, count)));
    }
    return shuffled(run, 22);
}

// Keys whose mixing hashes are 1, 2, 3 ...: every range's table starts them all in its first slot.
// Those of the lowest values are joined by keys that all start in one slot of the quick hash, so
// that the first range gives up the quick hash for the mixing one, and every range sorts.
inline std::vector<std::int32_t> colliding_under_both_hashes(std::uint32_t length)
{
    std::vector<std::int32_t> run;
    for (std::uint32_t hash = 1; run.size() < length; ++hash) run.push_back(static_cast<std::int32_t>(unmixed(hash)));
    const std::uint32_t spread = inverse(quick_hash_constant);
    for (std::uint32_t i = 1; i < 0xFFFF'FFFFU / 4'096; ++i) {
        const auto key = static_cast<std::int32_t>(spread * i);
        if ((static_cast<std::uint32_t>(key) ^ 0x8000'0000U) < bucket_width / 2) run.push_back(key);
    }
    run.push_back(int_min);
    run.push_back(int_max);
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    return shuffled(run, 23);
}

// Values spread evenly over a quarter of int32_t, so that the ranges take compact sets, and keys
// that crowd one pair of buckets of the first one's compact set, so that it gives up.
inline std::vector<std::int32_t> crowding_the_first_compact_set(std::uint32_t length)
{
    constexpr std::uint32_t lo = 0x1000'0000U;
    std::vector<std::int32_t> run{value_at(lo)};
    // Within the first range, which holds about the most that a compact set takes.
    const std::uint32_t first_range = compact_capacity(0) / 2 * (0x4000'0000U / length);
    for (const std::uint32_t offset :
         crowding_one_bucket_pair(2 * compact_entries + 3, compact_bucket_bits(0), first_range))
        run.push_back(value_at(lo + offset));
    for (std::uint32_t i = 0; run.size() < length; ++i) run.push_back(value_at(lo + 7 + i * (0x4000'0000U / length)));
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    return shuffled(run, 25);
}

// Every stride-th bucket holding per elements, as many buckets as about n elements fill.
inline std::vector<std::int32_t> buckets_of(std::size_t n, std::uint32_t per, std::uint32_t stride)
{
    const auto how_many = std::min<std::uint32_t>(static_cast<std::uint32_t>(n - 2) / per, (buckets - 1) / stride);
    return buckets_holding({per, stride, how_many});
}

// The attacks, each of about length elements; how many buckets each crowds follows from the
// length and the capacities of this build.
inline const std::vector<Pattern>& attack_patterns()
{
    static const std::vector<Pattern> patterns = {
        {"every bucket one over a table", [](std::size_t n) { return buckets_of(n, table_capacity(0) + 1, 1); }},
        {"every other bucket one over a table", [](std::size_t n) { return buckets_of(n, table_capacity(0) + 1, 2); }},
        {"every bucket one over a compact set",
         [](std::size_t n) { return buckets_of(n, compact_capacity(0) + 1, 1); }},
        {"every bucket one over two compact sets a level down",
         [](std::size_t n) { return buckets_of(n, 2 * compact_capacity(1) + 1, 1); }},
        {"buckets of twice a table", [](std::size_t n) { return buckets_of(n, 2 * table_capacity(0) + 1, 1); }},
        {"alternating bucket counts",
         [](std::size_t n) {
             const std::uint32_t pair = table_capacity(0) / 2 + 4;
             return alternating_buckets(
                 std::min<std::uint32_t>(2 * (static_cast<std::uint32_t>(n - 2) / pair), buckets - 1));
         }},
        {"one slot under both hashes",
         [](std::size_t n) { return colliding_under_both_hashes(static_cast<std::uint32_t>(n)); }},
        {"crowding the first compact set",
         [](std::size_t n) { return crowding_the_first_compact_set(static_cast<std::uint32_t>(n)); }},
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
