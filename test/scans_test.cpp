// erinevad's passes over a long run, counted by a build of the shipped code that counts them: for
// values spread evenly, for the patterns of runs.h, and for inputs built from the code against its
// histograms and its hashes, none may exceed the bound that src/ranges.h argues. Each run holds
// distinct values, so that the whole run must be checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "functions.h"
#include "runs.h"
#include "tuning.h"

// The passes that the calling thread's last long run made.
std::uint32_t erinevad_scans();

namespace {

using runs::shuffled;

constexpr std::int32_t int_min = runs::int_min;
constexpr std::int32_t int_max = runs::int_max;

// The first histogram of a run that spans all of int32_t has buckets of 2^32 / buckets values.
constexpr std::uint32_t bucket_width = 0x8000'0000U / (buckets / 2);

std::int32_t value_at(std::uint32_t ordered)
{
    return static_cast<std::int32_t>(ordered ^ 0x8000'0000U);
}

// The i-th of count values spread over a bucket, clear of its ends.
std::uint32_t spaced(std::uint32_t i, std::uint32_t count)
{
    return static_cast<std::uint32_t>(1 + std::uint64_t{i} * (bucket_width - 2) / count);
}

// Buckets of the first histogram crowded with values spread evenly over each.
struct Crowd {
    std::uint32_t per_bucket;
    std::uint32_t stride;  // every stride-th bucket, from the stride-th
    std::uint32_t buckets;
};

std::vector<std::int32_t> buckets_holding(Crowd crowd)
{
    std::vector<std::int32_t> run{int_min, int_max};
    for (std::uint32_t bucket = 1; bucket <= crowd.buckets; ++bucket)
        for (std::uint32_t i = 0; i < crowd.per_bucket; ++i)
            run.push_back(value_at(bucket * crowd.stride * bucket_width + spaced(i, crowd.per_bucket)));
    return shuffled(run, 21);
}

// Counts that alternate between just over half a table and a handful, in neighbouring buckets,
// so that each range ends after one full bucket.
std::vector<std::int32_t> alternating_buckets(std::uint32_t how_many)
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
std::vector<std::int32_t> colliding_under_both_hashes(std::uint32_t length)
{
    std::vector<std::int32_t> run;
    for (std::uint32_t hash = 1; run.size() < length; ++hash)
        run.push_back(static_cast<std::int32_t>(runs::unmixed(hash)));
    const std::uint32_t spread = runs::inverse(runs::quick_hash_constant);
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
std::vector<std::int32_t> crowding_the_first_compact_set(std::uint32_t length)
{
    constexpr std::uint32_t lo = 0x1000'0000U;
    std::vector<std::int32_t> run{value_at(lo)};
    // Within the first range, which holds about the most that a compact set takes.
    const std::uint32_t first_range = compact_capacity(0) / 2 * (0x4000'0000U / length);
    for (const std::uint32_t offset :
         runs::crowding_one_bucket_pair(2 * compact_entries + 3, compact_bucket_bits(0), first_range))
        run.push_back(value_at(lo + offset));
    for (std::uint32_t i = 0; run.size() < length; ++i) run.push_back(value_at(lo + 7 + i * (0x4000'0000U / length)));
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    return shuffled(run, 25);
}

struct Attack {
    std::string name;
    std::vector<std::int32_t> run;
};

// The attacks on the mixing hash and the compact set start from the keys of chosen hashes.
TEST(Scans, UnmixedUndoesTheMixingHash)
{
    for (const std::uint32_t hash : {1U, 2U, 0xFFFF'FFFFU, 0x1234'5678U})
        ASSERT_EQ(runs::mixing_hash(runs::unmixed(hash)), hash);
    // The compact set's bijection, at the widths of its levels and of the tiny build's.
    for (const int bits : {25, 24, 19})
        for (const std::uint32_t mixed : {0U, 1U, 0x1234U, (1U << bits) - 1, 0x0155'5555U & ((1U << bits) - 1)})
            ASSERT_EQ(runs::compact_mix(runs::compact_unmix(mixed, bits), bits), mixed) << bits << " bits";
}

TEST(Scans, EveryInputWithinTheBound)
{
    constexpr std::size_t length = 1U << 18;
    std::vector<Attack> attacks;
    attacks.push_back({"spread", runs::sparse_run(length, 20)});
    for (const runs::Pattern& pattern : runs::hostile_patterns())
        attacks.push_back({pattern.name, pattern.make(length)});
    attacks.push_back({"every bucket one over a table", buckets_holding({table_capacity(0) + 1, 1, 100})});
    attacks.push_back({"every other bucket one over a table", buckets_holding({table_capacity(0) + 1, 2, 100})});
    attacks.push_back({"buckets of twice a table", buckets_holding({2 * table_capacity(0) + 1, 1, 50})});
    attacks.push_back({"alternating bucket counts", alternating_buckets(400)});
    attacks.push_back({"one slot under both hashes", colliding_under_both_hashes(static_cast<std::uint32_t>(length))});
    attacks.push_back(
        {"crowding the first compact set", crowding_the_first_compact_set(static_cast<std::uint32_t>(length))});

    //  name | elements | scans | bound | scans for spread values of the same length
    for (const Attack& attack : attacks) {
        const auto m = static_cast<std::int32_t>(attack.run.size());
        ASSERT_TRUE(erinevad(attack.run.data(), m)) << attack.name;
        const std::uint64_t scans = erinevad_scans();
        const std::vector<std::int32_t> spread = runs::sparse_run(attack.run.size(), 24);
        ASSERT_TRUE(erinevad(spread.data(), m));
        const std::uint64_t spread_scans = erinevad_scans();
        EXPECT_LE(scans, most_scans(attack.run.size())) << attack.name << ": " << m << " elements take " << scans
                                                        << " scans (spread values " << spread_scans << ")";
        std::printf("%-40s %8d elements %6llu scans (bound %llu, spread values %llu)\n", attack.name.c_str(), m,
                    static_cast<unsigned long long>(scans),
                    static_cast<unsigned long long>(most_scans(attack.run.size())),
                    static_cast<unsigned long long>(spread_scans));
    }
}

}  // namespace
