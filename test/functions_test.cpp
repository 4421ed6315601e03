// summa, korrutis and erinevad over chosen runs, over runs at the widths of their lanes, blocks
// and code paths, over runs chosen to be hard for erinevad's value ranges and sub-buckets, against
// independent oracles on random runs, from several threads at once, and on a small stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <array-report/functions.h>

#include "attacks.h"
#include "oracles.h"
#include "runs.h"
#include "tuning.h"

#ifdef ARRAY_REPORT_FORCED_PATH
// The widest code that the object under test takes on this CPU (main.cpp's test hook).
const char* array_report_code_path();
#endif

namespace {

using runs::from;
using runs::hostile_patterns;
using runs::Pattern;
using runs::shuffled;
using runs::sparse_run;

// Built against a scratch of a few words, erinevad takes time quadratic in the length of a run;
// emulated, AVX-512's code takes tens of times as long.
#ifdef ARRAY_REPORT_TINY_SCRATCH
constexpr std::size_t longest_run = 3'000;
#elif defined(ARRAY_REPORT_AVX512_EMULATED)
constexpr std::size_t longest_run = std::size_t{1} << 18;
#else
constexpr std::size_t longest_run = std::size_t{1} << 20;
#endif

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

std::string describe(const std::vector<std::int32_t>& run, std::int32_t count)
{
    std::string text = "run {";
    for (std::size_t i = 0; i < run.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(run[i]);
    return text + "}, count " + std::to_string(count);
}

// The run lives in an exactly sized heap block, so that a sanitizer catches a read past its
// end; an empty run is handed over as a null pointer.
void check(const std::vector<std::int32_t>& run, std::int32_t count, std::int32_t sum, std::int32_t product,
           bool distinct)
{
    const std::int32_t* first = run.empty() ? nullptr : run.data();
    SCOPED_TRACE(describe(run, count));
    EXPECT_EQ(summa(first, count), sum);
    EXPECT_EQ(korrutis(first, count), product);
    EXPECT_EQ(erinevad(first, count), distinct);
}

void check_against_oracles(const std::vector<std::int32_t>& run)
{
    check(run, static_cast<std::int32_t>(run.size()), oracle_sum(run), oracle_product(run), oracle_distinct(run));
}

// A run of distinct values whose sum and product are not trivially zero.
std::vector<std::int32_t> distinct_run(std::size_t length)
{
    std::vector<std::int32_t> run(length);
    for (std::size_t i = 0; i < length; ++i) run[i] = static_cast<std::int32_t>(2 * i + 1) * (i % 2 == 0 ? 1 : -1);
    return run;
}

struct Row {
    std::vector<std::int32_t> run;
    std::int32_t count;
    std::int32_t sum;
    std::int32_t product;
    bool distinct;
};

TEST(Functions, ChosenRuns)
{
    const std::vector<std::int32_t> far_duplicate = [] {
        std::vector<std::int32_t> run = distinct_run(40);
        run.back() = run.front();
        return run;
    }();
    // clang-format off
    const Row rows[] = {
        // run                        count    sum                         product    distinct
        {{3, 4, 5, 3},                4,       15,                         180,       false},  // the built-in run
        {{},                          0,       0,                          1,         true},
        {{},                          -1,      0,                          1,         true},
        {{},                          int_min, 0,                          1,         true},
        {{-7},                        1,       -7,                         -7,        true},
        {{9, 9},                      2,       18,                         81,        false},
        {{9, -9},                     2,       0,                          -81,       true},
        {{4, 4},                      1,       4,                          4,         true},   // the count bounds the run
        {far_duplicate,               40,      oracle_sum(far_duplicate),  oracle_product(far_duplicate), false},
        {{5, 0, 7},                   3,       12,                         0,         true},
        {{-2, -3, 4},                 3,       -1,                         24,        true},
        {{int_max, 1},                2,       int_min,                    int_max,   true},
        {{65536, 65536},              2,       131072,                     0,         false},
        {{int_min, int_min},          2,       0,                          0,         false},
        {{int_min, -1},               2,       int_max,                    int_min,   true},
        {std::vector<std::int32_t>(17, -1), 17, -17,                       -1,        false},  // past the short runs
        {std::vector<std::int32_t>(64, int_max), 64, -64,                  1,         false},  // a full wide stride
    };
    // clang-format on
    for (const Row& row : rows) check(row.run, row.count, row.sum, row.product, row.distinct);
}

// Lengths on both sides of every lane, block and code path boundary (4 and 8 lanes, the short
// runs below 16, strides of 64, blocks of 16 and the last block's overlap), with and without
// an equal pair; up to five blocks, an equal pair at every pair of positions.
TEST(Functions, LaneAndBlockBoundaries)
{
    for (std::size_t length = 0; length <= 200; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        check_against_oracles(distinct_run(length));
    }
    // Either side of where each code starts to check ranges of values.
    for (const std::int32_t from : {ranges_from_avx2, ranges_from_sse2, ranges_from_portable})
        for (std::int32_t length = from - 2; length <= from + 2; ++length) {
            SCOPED_TRACE("length " + std::to_string(length));
            std::vector<std::int32_t> run = distinct_run(static_cast<std::size_t>(length));
            check_against_oracles(run);
            run.back() = run[run.size() / 2];
            check_against_oracles(run);
        }

    for (std::size_t length = 2; length <= 80; ++length)
        for (std::size_t i = 0; i < length; ++i)
            for (std::size_t j = i + 1; j < length; ++j) {
                std::vector<std::int32_t> run = distinct_run(length);
                run[j] = run[i];
                SCOPED_TRACE("equal pair at " + std::to_string(i) + " and " + std::to_string(j));
                check_against_oracles(run);
            }
}

TEST(Functions, RandomRunsAgreeWithOracles)
{
    constexpr std::uint32_t seed = 20261220;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    std::uniform_int_distribution<std::int32_t> any_value(int_min, int_max);
    std::uniform_int_distribution<std::int32_t> small_value(-200, 200);  // makes equal pairs likely
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<std::int32_t> run(length(random));
        const bool small = trial % 2 == 0;
        for (std::int32_t& x : run) x = small ? small_value(random) : any_value(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial));
        check_against_oracles(run);
    }
}

// The positions of a run's elements, from its least value to its greatest.
std::vector<std::size_t> positions_by_value(const std::vector<std::int32_t>& run)
{
    std::vector<std::size_t> by_value(run.size());
    std::iota(by_value.begin(), by_value.end(), std::size_t{0});
    std::sort(by_value.begin(), by_value.end(), [&run](std::size_t i, std::size_t j) { return run[i] < run[j]; });
    return by_value;
}

// Each pattern as it is, with its first and last elements made equal, and with an element made
// equal to its neighbour in value at a few places (or, briefly, at one): equal values meet in one
// range wherever the ranges begin and end, and in the merge of stretches as two equal heads or as
// neighbours.
void check_pattern_with_twins(const Pattern& pattern, std::size_t length, bool briefly = false)
{
    SCOPED_TRACE(std::string(pattern.name) + ", length " + std::to_string(length));
    const std::vector<std::int32_t> run = pattern.make(length);
    check_against_oracles(run);
    const std::vector<std::size_t> by_value = positions_by_value(run);
    if (briefly) {
        std::vector<std::int32_t> twins = run;
        twins[by_value[run.size() / 2 + 1]] = twins[by_value[run.size() / 2]];
        check_against_oracles(twins);
        return;
    }

    std::vector<std::int32_t> ends = run;
    ends.back() = ends.front();
    check_against_oracles(ends);

    for (const std::size_t rank : {std::size_t{0}, run.size() / 3, run.size() / 2, run.size() - 2}) {
        std::vector<std::int32_t> twins = run;
        twins[by_value[rank + 1]] = twins[by_value[rank]];
        check_against_oracles(twins);
    }
}

TEST(Functions, HostilePatterns)
{
    for (const Pattern& pattern : hostile_patterns())
        for (const std::size_t length : {100U, 300U, 3'000U, 40'000U}) {
            if (length > longest_run) continue;
            check_pattern_with_twins(pattern, length);
        }
}

// Runs sorted but for a few elements, or of few sorted stretches, and the attacks in the orders
// that once made a scan's work depend on them.
TEST(Functions, PresortedAndOrderedRuns)
{
    for (const std::vector<Pattern>* list : {&runs::presorted_patterns(), &runs::ordered_attacks()})
        for (const Pattern& pattern : *list)
            for (const std::size_t length : {300U, 3'000U, 40'000U, 1U << 18}) {
                if (length > longest_run) continue;
                check_pattern_with_twins(pattern, length, length > 40'000 && list == &runs::ordered_attacks());
            }
}

// An element made equal to the next larger value, at every rank: whatever the ranges and
// sub-buckets, one of these pairs straddles each boundary between two of them.
TEST(Functions, EqualNeighboursInValueAtEveryRank)
{
    struct Kind {
        std::string name;
        std::vector<std::int32_t> run;
    };
    std::vector<Kind> kinds;
    for (const std::size_t length : {200U, 3'000U}) {
        kinds.push_back({"sparse, length " + std::to_string(length), sparse_run(length, 9)});
        kinds.push_back({"dense, length " + std::to_string(length),
                         shuffled(from(length, [](std::size_t i) { return 3 * std::int64_t(i); }), 10)});
        kinds.push_back({"16-bit words, length " + std::to_string(length),
                         shuffled(from(length, [](std::size_t i) { return 40 * std::int64_t(i * i % 7'919); }), 11)});
    }
    for (const Kind& kind : kinds) {
        const std::vector<std::size_t> by_value = positions_by_value(kind.run);
        for (std::size_t rank = 0; rank + 1 < kind.run.size(); ++rank) {
            std::vector<std::int32_t> twins = kind.run;
            twins[by_value[rank + 1]] = twins[by_value[rank]];
            SCOPED_TRACE(kind.name + ", rank " + std::to_string(rank));
            ASSERT_FALSE(erinevad(twins.data(), static_cast<std::int32_t>(twins.size())));
        }
    }
}

// Runs built at the edges of erinevad's scratch, from the sizes that this build's constants give:
// each distinct, then with an equal pair at the given positions (far from the front, which is
// compared pair by pair before anything else).
struct EdgeRow {
    std::string name;
    std::vector<std::int32_t> run;
    std::vector<std::pair<std::size_t, std::size_t>> twins;  // position made equal to position
};

// count values over span + 1 values from lo, both ends among them, shuffled.
std::vector<std::int32_t> spread_over(std::uint32_t span, std::size_t count, std::int32_t lo)
{
    std::vector<std::int32_t> run =
        from(count, [=](std::size_t i) { return lo + std::int64_t(std::uint64_t{span} * i / (count - 1)); });
    return shuffled(run, 13);
}

// A cluster of count values spread over width values from lo.
struct Cluster {
    std::size_t count;
    std::uint32_t width;
    std::int32_t lo;
};

// count values, the cluster's among them, the rest at random over domain values around it (all of
// int32_t at 0), both ends of the domain among them; shuffled.
std::vector<std::int32_t> with_cluster(std::size_t count, Cluster cluster, std::uint64_t domain)
{
    const auto [cluster_count, width, lo] = cluster;
    const std::int32_t first = domain == 0 ? int_min : lo - static_cast<std::int32_t>(domain / 2);
    const auto last =
        static_cast<std::int32_t>(first + static_cast<std::int64_t>(domain == 0 ? 0xFFFF'FFFFU : domain - 1));
    std::vector<std::int32_t> run = spread_over(width - 1, cluster_count, lo);
    std::unordered_set<std::int32_t> seen(run.begin(), run.end());
    for (const std::int32_t end : {first, last})
        if (seen.insert(end).second) run.push_back(end);
    std::mt19937 random(14);
    std::uniform_int_distribution<std::int32_t> any(first, last);
    while (run.size() < count) {
        const std::int32_t x = any(random);
        if (static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(lo) >= width && seen.insert(x).second)
            run.push_back(x);
    }
    return shuffled(run, 15);
}

// Rows whose pairs lie at both ends, in the middle and among the cluster's first elements.
EdgeRow edge_row(std::string name, std::vector<std::int32_t> run)
{
    const std::size_t n = run.size();
    const std::vector<std::size_t> by_value = positions_by_value(run);
    return {std::move(name),
            std::move(run),
            {{n - 1, n - 2},
             {n / 2, 60},
             {by_value[n / 2], by_value[n / 2 + 1]},
             {by_value[1], by_value[2]},
             {by_value[n - 2], by_value[n - 1]}}};
}

TEST(Functions, ScratchEdges)
{
    const std::uint32_t room16 = room_words<std::uint16_t>;
    const std::uint32_t room32 = room_words<std::uint32_t>;
    std::vector<EdgeRow> rows;
    // Values as close as the bitmaps take, and one value wider, where sub-buckets take them.
    for (const std::uint32_t wider : {0U, 1U}) {
        const std::size_t count = 4 * std::size_t{room16};
        rows.push_back(
            edge_row(wider == 0 ? "as wide as the bitmaps take" : "one value wider than the bitmaps take",
                     spread_over(static_cast<std::uint32_t>(bitmap_density * count) - 1 + wider, count, -5'000)));
    }
    // Values over exactly two bitmaps' reach, and one value more, which a third bitmap of one value
    // takes: the greatest is in it.
    for (const std::uint32_t more : {0U, 1U}) {
        const std::size_t count = 2 * bitmap_values / bitmap_density + 2;
        rows.push_back(edge_row(more == 0 ? "two bitmaps wide" : "two bitmaps wide and one value more",
                                spread_over(static_cast<std::uint32_t>(2 * bitmap_values) - 1 + more, count, 7)));
    }
    // Sub-buckets of 16-bit words, 2^16 values wide, about two elements each, one of them heavy:
    // just over a range's room, and every value of it, which a 16-bit count cannot hold; and
    // sub-buckets of 32-bit words, where a heavy one may be too wide for a bitmap and gets
    // sub-buckets of its own.
    for (const std::size_t cluster : {std::size_t{room16} + 1, std::size_t{1} << 16}) {
        const std::size_t count = 2 * cluster + 64;
        const std::uint64_t domain = std::uint64_t{count} << 15;
        rows.push_back(
            edge_row("a heavy sub-bucket of " + std::to_string(cluster) + " in 16-bit words",
                     with_cluster(count, {cluster, 1U << 16, 7 << 16}, domain >= std::uint64_t{1} << 31 ? 0 : domain)));
    }
    for (const std::size_t cluster : {std::size_t{room32} + 1, std::size_t{4} * room32})
        rows.push_back(edge_row("a heavy sub-bucket of " + std::to_string(cluster) + " in 32-bit words",
                                with_cluster(2 * cluster, {cluster, 1U << 24, -(1 << 30)}, 0)));
    // Light stretches between heavy sub-buckets: ranges of nearly nothing, windows cut by their
    // budget.
    {
        std::vector<std::int32_t> run{int_min, int_max};
        for (std::uint32_t stretch = 0; stretch < 4; ++stretch) {
            const std::uint32_t first = (stretch * 8 + 3) << 26;
            for (std::uint32_t i = 0; i < room16 + 2; ++i) run.push_back(runs::value_at(first + 5 * i));
            for (std::uint32_t i = 1; i < 64; ++i) run.push_back(runs::value_at(first + (i << 20)));
        }
        rows.push_back(edge_row("heavy sub-buckets between light stretches", shuffled(run, 16)));
    }
    for (const EdgeRow& row : rows) {
        if (row.run.size() > longest_run) continue;
        SCOPED_TRACE(row.name + ", length " + std::to_string(row.run.size()));
        check_against_oracles(row.run);
        for (const auto& [to, from_position] : row.twins) {
            std::vector<std::int32_t> twins = row.run;
            twins[to] = twins[from_position];
            SCOPED_TRACE("element " + std::to_string(to) + " made equal to element " + std::to_string(from_position));
            check_against_oracles(twins);
        }
    }
}

// A sub-bucket crowded with more entries than are compared pair by pair, but not heavy: its
// entries are parted by their top digits, level by level. Each row's cluster lies in one
// sub-bucket or two neighbours: narrow (so that the first levels part nothing) or as wide as a
// quarter of a sub-bucket of 2^16 values. Every two neighbours in value among the cluster are made
// equal in turn, and then many copies of one value, away from the front (which is compared pair by
// pair first), fill a part with more entries than it has values.
struct Crowded {
    std::string name;
    std::vector<std::int32_t> run;
    Cluster cluster;
};

// Every two neighbours in value among the cluster made equal in turn; then the cluster's first 40
// values taken out, and as many copies of its first put at the back.
void check_crowded(const Crowded& row)
{
    SCOPED_TRACE(row.name);
    check_against_oracles(row.run);
    const std::vector<std::size_t> by_value = positions_by_value(row.run);
    const auto in_cluster = [&](std::size_t rank) {
        return static_cast<std::uint32_t>(row.run[by_value[rank]]) - static_cast<std::uint32_t>(row.cluster.lo) <
               row.cluster.width;
    };
    std::size_t twinned = 0;
    for (std::size_t rank = 0; rank + 1 < row.run.size(); ++rank) {
        if (!in_cluster(rank) || !in_cluster(rank + 1)) continue;
        std::vector<std::int32_t> twins = row.run;
        twins[by_value[rank + 1]] = twins[by_value[rank]];
        SCOPED_TRACE("rank " + std::to_string(rank));
        ASSERT_FALSE(erinevad(twins.data(), static_cast<std::int32_t>(twins.size())));
        ++twinned;
    }
    EXPECT_EQ(twinned + 1, row.cluster.count);
    std::size_t rank = 0;
    while (!in_cluster(rank)) ++rank;
    const std::size_t made = std::min<std::size_t>(40, row.cluster.count);
    std::vector<bool> taken(row.run.size());
    for (std::size_t k = 0; k < made; ++k) taken[by_value[rank + k]] = true;
    std::vector<std::int32_t> copies;
    for (std::size_t i = 0; i < row.run.size(); ++i)
        if (!taken[i]) copies.push_back(row.run[i]);
    copies.insert(copies.end(), made, row.run[by_value[rank]]);
    check_against_oracles(copies);
}

TEST(Functions, CrowdedSubBuckets)
{
    std::vector<Crowded> rows;
    const std::size_t in16 = std::min<std::size_t>(300, room_words<std::uint16_t> / 2);
    const std::size_t in32 = std::min<std::size_t>(300, room_words<std::uint32_t> / 2);
    for (const std::uint32_t width : {1U << 11, 1U << 14}) {
        // Values over 4,096 times as many values as elements take 16-bit words (sub-buckets of
        // 2^16 values in the shipped scratch); the domain's half is a multiple of 2^16, so that
        // the cluster starts a sub-bucket.
        const std::size_t count = 32 * ((10 * in16 + 31) / 32);
        const Cluster cluster{in16, width, 7 << 16};
        rows.push_back({"16-bit words, " + std::to_string(in16) + " over " + std::to_string(width) + " values",
                        with_cluster(count, cluster, std::uint64_t{count} << 12), cluster});
    }
    for (const std::uint32_t width : {1U << 12, 1U << 24}) {
        const Cluster cluster{in32, width, -(1 << 30)};
        rows.push_back({"32-bit words, " + std::to_string(in32) + " over " + std::to_string(width) + " values",
                        with_cluster(10 * in32, cluster, 0), cluster});
    }
    for (const Crowded& row : rows) check_crowded(row);
}

// Distinct values drawn over span from lo until the run holds count, none in the first ten
// sub-buckets of 2^shift values.
void fill_clear_of_first_sub_buckets(std::vector<std::int32_t>& run, std::size_t count, std::int32_t lo,
                                     std::uint32_t span, int shift)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<std::uint32_t> any(0, span);
    std::unordered_set<std::int32_t> seen(run.begin(), run.end());
    while (run.size() < count) {
        const std::uint32_t offset = any(random);
        if ((offset >> shift) < 10 || !seen.insert(lo + static_cast<std::int32_t>(offset)).second) continue;
        run.push_back(lo + static_cast<std::int32_t>(offset));
    }
}

// The run with the first, middle and last of each list of its values made equal to a neighbour
// in the list.
void check_with_twins_among(const std::vector<std::int32_t>& run,
                            std::initializer_list<const std::vector<std::int32_t>*> lists)
{
    for (const std::vector<std::int32_t>* values : lists)
        for (const std::size_t which : {std::size_t{0}, values->size() / 2, values->size() - 1}) {
            std::vector<std::int32_t> twins = run;
            const auto position = std::find(twins.begin(), twins.end(), (*values)[which]) - twins.begin();
            const std::int32_t other = (*values)[which == 0 ? 1 : which - 1];
            twins[static_cast<std::size_t>(position)] = other;
            SCOPED_TRACE("value " + std::to_string((*values)[which]) + " made " + std::to_string(other));
            check_against_oracles(twins);
        }
}

// Sub-buckets narrower than 2^16 values, in 16-bit words, that hold every one of their values (a
// big one, checked as a bitmap), 2^k values in a row from a multiple of 2^k (which parting narrows
// down to a part that holds every value of its bits), and one more than half their values: each
// distinct, then with two of those values made equal.
TEST(Functions, SubBucketsFullOfValues)
{
    // A shift of 12 in the shipped scratch and 8 in the tiny one: 2^shift values hold a big
    // sub-bucket's elements.
    constexpr int shift = (room_words<std::uint16_t>) > 4096 ? 12 : 8;
    constexpr std::uint32_t width = 1U << shift;
    const std::size_t count = 2 * std::size_t{width};
    const auto span = static_cast<std::uint32_t>((std::uint64_t{count} << shift) / spread_per_sub_bucket - 1);
    ASSERT_TRUE(takes_16_bit_words(span, static_cast<std::uint32_t>(count)));
    ASSERT_EQ(shift_for(span, static_cast<std::uint32_t>(count), 16), shift);
    ASSERT_GT(std::uint64_t{span} + 1, bitmap_density * count) << "the run must take sub-buckets, not bitmaps";
    // Its sub-buckets from lo: the 3rd full, the 5th holding 64 values in a row from a multiple of
    // 64, the 7th just over half full; the rest spread, clear of those.
    constexpr std::int32_t lo = -(1 << 24);
    const auto at = [](std::uint32_t sub_bucket, std::uint32_t offset) {
        return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(sub_bucket * width + offset));
    };
    std::vector<std::int32_t> full;
    for (std::uint32_t k = 0; k < width; ++k) full.push_back(at(3, k));
    std::vector<std::int32_t> in_a_row;
    for (std::uint32_t k = 0; k < std::max(64U, 2 * pairs_up_to); ++k) in_a_row.push_back(at(5, width / 2 + k));
    std::vector<std::int32_t> over_half;
    for (std::uint32_t k = 0; k <= width / 2; ++k)
        over_half.push_back(at(7, 2 * k < width ? 2 * k : 2 * k - width + 1));
    std::vector<std::int32_t> run = full;
    run.insert(run.end(), in_a_row.begin(), in_a_row.end());
    run.insert(run.end(), over_half.begin(), over_half.end());
    run.push_back(lo);
    run.push_back(static_cast<std::int32_t>(lo + static_cast<std::int64_t>(span)));
    fill_clear_of_first_sub_buckets(run, count, lo, span, shift);
    run = shuffled(run, 18);
    if (run.size() > longest_run) GTEST_SKIP();
    check_against_oracles(run);
    check_with_twins_among(run, {&full, &in_a_row, &over_half});
}

// The shortest run of values spread over all of int32_t that takes 16-bit words, by a binary search
// on the rule itself.
std::uint32_t first_length_with_16_bit_words()
{
    std::uint32_t low = 1;
    std::uint32_t high = std::uint32_t{1} << 31;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (takes_16_bit_words(0xFFFF'FFFFU, middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Values spread over all of int32_t, from the least int32_t to the greatest, distinct and with an
// equal pair at a few ranks far apart.
void check_spread_with_twins(std::size_t length)
{
    std::vector<std::int32_t> run = sparse_run(length, 41);
    std::sort(run.begin(), run.end());
    run.front() = std::numeric_limits<std::int32_t>::min();
    run.back() = std::numeric_limits<std::int32_t>::max();
    run = shuffled(run, 42);
    EXPECT_TRUE(erinevad(run.data(), static_cast<std::int32_t>(run.size())));
    const std::vector<std::size_t> by_value = positions_by_value(run);
    for (const std::size_t rank : {std::size_t{1}, length / 2, length - 2}) {
        std::vector<std::int32_t> twins = run;
        twins[by_value[rank]] = twins[by_value[rank + 1]];
        EXPECT_FALSE(erinevad(twins.data(), static_cast<std::int32_t>(twins.size()))) << "rank " << rank;
    }
}

// The two lengths either side of where the scratch changes from 32-bit words to 16-bit ones (found
// from the rule itself), so that a crossover that moved in the engine alone, or either word size
// at its edge, would show.
TEST(Functions, EitherSideOfTheWordSizeChange)
{
    ASSERT_TRUE(takes_16_bit_words(0xFFFF'FFFFU, std::uint32_t{1} << 31));
    const std::size_t first_sixteen = first_length_with_16_bit_words();
    if (first_sixteen > longest_run) GTEST_SKIP() << "this build takes too long over " << first_sixteen << " elements";
    for (const std::size_t length : {first_sixteen - 1, first_sixteen}) {
        SCOPED_TRACE(std::to_string(length) + " elements");
        ASSERT_EQ(takes_16_bit_words(0xFFFF'FFFFU, static_cast<std::uint32_t>(length)), length == first_sixteen);
        check_spread_with_twins(length);
    }
}

// The attacks on the scratch, as they are and with an equal pair in the middle of their values.
TEST(Functions, Attacks)
{
    for (const runs::Pattern& pattern : runs::attack_patterns()) {
        const std::vector<std::int32_t> run = pattern.make(std::min<std::size_t>(longest_run, std::size_t{1} << 18));
        SCOPED_TRACE(pattern.name);
        ASSERT_TRUE(erinevad(run.data(), static_cast<std::int32_t>(run.size())));
        const std::vector<std::size_t> by_value = positions_by_value(run);
        std::vector<std::int32_t> twins = run;
        twins[by_value[run.size() / 2]] = twins[by_value[run.size() / 2 + 1]];
        ASSERT_FALSE(erinevad(twins.data(), static_cast<std::int32_t>(twins.size())));
    }
}

// The attacks at a length that takes 32-bit words, where a sub-bucket of more than half the room
// that stops a range becomes a level of its own, counted in that range's scan: an equal pair in
// each sixteenth of their values in turn, so that ranges placed beside such levels, the levels and
// sub-buckets parted in place all meet some.
TEST(Functions, AttacksInThirtyTwoBitWords)
{
    const std::size_t length = std::min<std::size_t>(longest_run, first_length_with_16_bit_words() / 2);
    for (const runs::Pattern& pattern : runs::attack_patterns()) {
        const std::vector<std::int32_t> run = pattern.make(length);
        SCOPED_TRACE(pattern.name);
        ASSERT_TRUE(erinevad(run.data(), static_cast<std::int32_t>(run.size())));
        const std::vector<std::size_t> by_value = positions_by_value(run);
        for (std::size_t rank = 1; rank + 1 < run.size(); rank += run.size() / 16) {
            std::vector<std::int32_t> twins = run;
            twins[by_value[rank]] = twins[by_value[rank + 1]];
            EXPECT_FALSE(erinevad(twins.data(), static_cast<std::int32_t>(twins.size()))) << "rank " << rank;
        }
    }
}

#ifdef ARRAY_REPORT_FORCED_PATH
// A forced path runs the code it forces, or the widest this CPU has if that is narrower.
TEST(Functions, RunsTheForcedPath)
{
    const std::string forced = ARRAY_REPORT_FORCED_PATH;
    std::string expected = forced;
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    if (forced == "widest") {
        const bool avx512 = sizeof(void*) == 8 && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
        expected = avx512 ? "avx512" : avx2 ? "avx2" : "sse2";
    }
    if (forced == "avx2" && !avx2) expected = "sse2";
#else
    if (forced == "widest") expected = "portable";
#endif
    EXPECT_EQ(array_report_code_path(), expected);
}
#endif

// 0 and its neighbours among values at random: a zeroed word must never read as an element.
TEST(Functions, ZeroAmongManyValues)
{
    for (const std::size_t length : {300U, 3'000U}) {
        std::vector<std::int32_t> run = sparse_run(length, 11);
        run.erase(std::remove_if(run.begin(), run.end(), [](std::int32_t x) { return x >= -1 && x <= 1; }), run.end());
        run[run.size() / 2] = 0;
        run[0] = -1;
        run[1] = 1;
        SCOPED_TRACE("length " + std::to_string(length));
        check_against_oracles(run);
        run.back() = 0;
        check_against_oracles(run);
    }
}

TEST(Functions, LongRandomRunsAgreeWithOracles)
{
    constexpr std::uint32_t seed = 20261220;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(300, std::min<std::size_t>(longest_run, 20'000));
    for (int trial = 0; trial < 60; ++trial) {
        const std::size_t n = length(random);
        // Values from a range a few times the length: an equal pair is likely, but not certain.
        std::uniform_int_distribution<std::int32_t> value(-static_cast<std::int32_t>(n),
                                                          static_cast<std::int32_t>(n) * 3);
        std::vector<std::int32_t> run(n);
        for (std::int32_t& x : run) x = value(random);
        if (trial % 3 == 0) {
            std::sort(run.begin(), run.end());
            run.erase(std::unique(run.begin(), run.end()), run.end());
            run = shuffled(run, static_cast<std::uint32_t>(trial));
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial));
        check_against_oracles(run);
    }
}

// Runs body on a thread whose stack holds stack_bytes in all (on Linux at least
// PTHREAD_STACK_MIN, which some targets set higher); false when no such thread can be made.
#ifdef _WIN32
DWORD WINAPI run_body(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
#else
void* run_body(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}
#endif

bool run_on_small_stack(std::size_t stack_bytes, const std::function<void()>& body)
{
    void* const argument = const_cast<std::function<void()>*>(&body);
#ifdef _WIN32
    HANDLE thread = CreateThread(nullptr, stack_bytes, run_body, argument, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#else
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const std::size_t size = std::max(stack_bytes, static_cast<std::size_t>(PTHREAD_STACK_MIN));
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, size) == 0 &&
                         pthread_create(&thread, &attributes, run_body, argument) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
#endif
}

// erinevad keeps its scratch in its own frame: a million elements, through every kind of range,
// on a thread whose whole stack is 64 KiB.
TEST(Stack, MillionElementsOn64KiB)
{
    constexpr std::size_t length = 1 << 20;
    if (length > longest_run) GTEST_SKIP() << "this build takes too long over a million elements";
    const std::vector<std::vector<std::int32_t>> runs = {
        shuffled(from(length, [](std::size_t i) { return std::int64_t(i) * 3; }), 12),
        sparse_run(length, 13),
        runs::pattern_named("one wide cluster between both ends").make(length),  // heavy sub-buckets
        runs::pattern_named("one hash slot").make(length),                       // evenly spaced values
        runs::sorted_batches(length, 256, false, 45),                            // merged stretches
    };
    std::vector<int> answers(runs.size(), -1);
    ASSERT_TRUE(run_on_small_stack(std::size_t{64} * 1024, [&] {
        for (std::size_t k = 0; k < runs.size(); ++k)
            answers[k] = erinevad(runs[k].data(), static_cast<std::int32_t>(runs[k].size())) ? 1 : 0;
    }));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE("run " + std::to_string(k));
        EXPECT_EQ(answers[k], oracle_distinct(runs[k]) ? 1 : 0);
    }
}

struct Answers {
    std::int32_t sum = 0;
    std::int32_t product = 0;
    bool distinct = false;
};

Answers answers_for(const std::vector<std::int32_t>& run)
{
    const auto n = static_cast<std::int32_t>(run.size());
    return Answers{summa(run.data(), n), korrutis(run.data(), n), erinevad(run.data(), n)};
}

void check_answers(const Answers& answers, const std::vector<std::int32_t>& run)
{
    EXPECT_EQ(answers.sum, oracle_sum(run));
    EXPECT_EQ(answers.product, oracle_product(run));
    EXPECT_EQ(answers.distinct, oracle_distinct(run));
}

// CTest runs every test in a process of its own, so these are the process's first calls of the
// three functions: all threads make them at the same moment, on a run that they share and on
// one of their own, long enough for the widest code.
TEST(Threads, FirstCallsAtOnce)
{
    constexpr std::size_t threads = 8;
    const std::vector<std::int32_t> shared = distinct_run(4096);
    std::vector<std::vector<std::int32_t>> own(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        own[t] = distinct_run(16 + 61 * t);
        if (t % 2 == 1) own[t].back() = own[t].front();
    }

    // The threads spin until all of them are ready and then start together. A spin on atomics,
    // not std::latch: mingw-w64's libstdc++ 12 waits on a latch in a way that hung once under Wine.
    std::vector<Answers> shared_answers(threads);
    std::vector<Answers> own_answers(threads);
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> go{false};
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                shared_answers[t] = answers_for(shared);
                own_answers[t] = answers_for(own[t]);
            });
        while (ready.load() < threads) std::this_thread::yield();
        go.store(true, std::memory_order_release);
    }

    for (std::size_t t = 0; t < threads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        check_answers(shared_answers[t], shared);
        check_answers(own_answers[t], own[t]);
    }
}

}  // namespace
