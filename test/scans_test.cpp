// erinevad's work on long runs, counted by a build of its own that counts its passes over the run
// and the elements that they hand over: for values spread evenly, for the patterns of runs.h, for
// inputs built from the code against its sub-buckets, in random order and in the orders that once
// made a scan's work depend on them, and for presorted runs (attacks.h), none may exceed the bound
// that src/ranges.h argues. In the scratch as shipped, none may cost more scans or hand over more
// elements than the header says, against those of spread values of the same length (CMake reads
// ARRAY_REPORT_PASSES_* and ARRAY_REPORT_HANDED_* from its sentence). A randomized search over
// counts, spans and orders then tries to break the same bounds. Each run holds distinct values, so
// that the whole run must be checked.
#include <gtest/gtest.h>

#include <array-report/functions.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "attacks.h"
#include "runs.h"
#include "scan_count.h"

namespace {

struct Counted {
    std::uint64_t scans;
    std::uint64_t handed_over;
};

// The count starts again before each call, so that a run too short for the long-run code counts 0.
Counted count_of(const std::vector<std::int32_t>& run)
{
    start_counting_scans();
    EXPECT_TRUE(erinevad(run.data(), static_cast<std::int32_t>(run.size())));
    return {erinevad_scans(), erinevad_handed_over()};
}

#ifdef ARRAY_REPORT_TINY_SCRATCH
constexpr bool shipped_scratch = false;
const std::size_t lengths[] = {200, 1'000, 3'000};
#else
constexpr bool shipped_scratch = true;
const std::size_t lengths[] = {512, 4'096, 65'536, 100'000, 262'144, 1'048'576};
#endif

// The most that the header allows a run beside spread values of its length.
std::uint64_t within_passes(std::uint64_t spread)
{
    return ARRAY_REPORT_PASSES_TIMES * spread + ARRAY_REPORT_PASSES_PLUS;
}

std::uint64_t within_handed_over(std::uint64_t spread, std::size_t elements)
{
    return ARRAY_REPORT_HANDED_TIMES * spread + ARRAY_REPORT_HANDED_PLUS * std::uint64_t{elements};
}

// Holds one run to the bounds, beside spread values of the same span and length; where printed,
// one row: name | elements | scans (bound, spread values) | handed over (spread values).
void check_run(const std::string& name, const std::vector<std::int32_t>& run, const Counted& spread, bool print = true)
{
    const Counted counted = count_of(run);
    const std::uint64_t bound = most_scans(run.size());
    SCOPED_TRACE(name + ": " + std::to_string(run.size()) + " elements take " + std::to_string(counted.scans) +
                 " scans, spread values " + std::to_string(spread.scans) + ", and hand over " +
                 std::to_string(counted.handed_over) + " elements, spread values " +
                 std::to_string(spread.handed_over));
    EXPECT_LE(counted.scans, bound);
    if (shipped_scratch) {
        EXPECT_LE(counted.scans, within_passes(spread.scans));
        EXPECT_LE(counted.handed_over, within_handed_over(spread.handed_over, run.size()));
    }
    if (print)
        std::printf("%-62s %8zu elements %6llu scans (bound %llu, spread values %llu) %9llu handed over (%llu)\n",
                    name.c_str(), run.size(), static_cast<unsigned long long>(counted.scans),
                    static_cast<unsigned long long>(bound), static_cast<unsigned long long>(spread.scans),
                    static_cast<unsigned long long>(counted.handed_over),
                    static_cast<unsigned long long>(spread.handed_over));
}

// Spread values of a length, counted once.
const Counted& spread_of(std::size_t length)
{
    static std::map<std::size_t, Counted> counted;
    const auto found = counted.find(length);
    if (found != counted.end()) return found->second;
    return counted.emplace(length, count_of(runs::sparse_run(length, 24))).first->second;
}

TEST(Scans, EveryInputWithinTheBound)
{
    for (const std::size_t length : lengths) {
        // An attack is no attack unless the run reaches the long-run code.
        ASSERT_GT(spread_of(length).scans, 0U);
        check_run("spread", runs::sparse_run(length, 20), spread_of(length));
        for (const std::vector<runs::Pattern>* list : {&runs::hostile_patterns(), &runs::attack_patterns(),
                                                       &runs::ordered_attacks(), &runs::presorted_patterns()})
            for (const runs::Pattern& pattern : *list) {
                const std::vector<std::int32_t> run = pattern.make(length);
                check_run(pattern.name, run, spread_of(run.size()));
            }
    }
}

// The most stretches that are merged, and where the search for them stops: a run of two-element
// stretches turns at nearly every element, as random order does, and its stretches must still be
// merged up to the most allowed, in the one pass that finds them; one stretch more, and the run is
// checked by its values. Random order with two equal neighbours soon after the front stops the
// search for stretches at them, before any scan.
struct StretchRow {
    const char* name;
    std::vector<std::int32_t> run;
    bool distinct;
    bool merged;  // one scan, the pass that found the stretches; else checked by values
};

// As many falling pairs as asked, each above the one before, then rising values below them all up
// to length: a stretch for each pair (the last one falls on to the first rising value, 0) and one
// rising stretch. The merge takes the rising stretch in one step, then a pair a step.
std::vector<std::int32_t> falling_pairs_over_rising(std::size_t pairs, std::size_t length)
{
    const auto rising = static_cast<std::int32_t>(length - 2 * pairs);
    std::vector<std::int32_t> run;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(pairs); ++k) {
        run.push_back(rising + 2 * k + 1);
        run.push_back(rising + 2 * k);
    }
    for (std::int32_t value = 0; value < rising; ++value) run.push_back(value);
    return run;
}

TEST(Scans, StretchesAtTheMergesLimit)
{
    const std::size_t length = std::size_t{32} * most_stretches;
    const std::size_t most = std::min<std::size_t>(most_stretches, length / shortest_mean_stretch);
    std::vector<std::int32_t> equal_neighbours = runs::sparse_run(length, 30);
    equal_neighbours[front_pairs + 4] = equal_neighbours[front_pairs + 3];
    const StretchRow rows[] = {
        {"the most stretches, all but one falling pairs", falling_pairs_over_rising(most - 1, length), true, true},
        {"one stretch more", falling_pairs_over_rising(most, length), true, false},
        {"random order", runs::sparse_run(length, 31), true, false},
        {"random order, two equal neighbours after the front", equal_neighbours, false, false},
    };
    for (const StretchRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(row.run.size()) + " elements, " +
                     std::to_string(most) + " stretches at most");
        start_counting_scans();
        EXPECT_EQ(erinevad(row.run.data(), static_cast<std::int32_t>(row.run.size())), row.distinct);
        if (row.merged)
            EXPECT_EQ(erinevad_scans(), 1U);
        else if (row.distinct)
            EXPECT_GT(erinevad_scans(), 1U);
        else
            EXPECT_EQ(erinevad_scans(), 0U);
    }
}

// A run of counts drawn at random: sub-buckets of the sub-buckets that its length and span take,
// each holding the next of a few shares of the room, over a span of 2^span_bits values, in one of
// the orders that matter.
struct Drawn {
    int span_bits;
    std::vector<runs::Share> shares;
    int order;
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): on i686 a length and a seed are one type
std::vector<std::int32_t> run_of(const Drawn& drawn, std::size_t length, std::uint32_t seed)
{
    const std::uint64_t span = std::uint64_t{1} << drawn.span_bits;
    const std::uint32_t lo = drawn.span_bits == 32 ? 0 : 0x4000'0000U;
    const auto count = static_cast<std::uint32_t>(length);
    const bool sixteen = takes_16_bit_words(static_cast<std::uint32_t>(span - 1), count);
    const int shift = shift_for(static_cast<std::uint32_t>(span - 1), count,
                                sixteen ? widest_shift<std::uint16_t> : widest_shift<std::uint32_t>);
    const std::uint32_t room = sixteen ? room_words<std::uint16_t> : room_words<std::uint32_t>;
    const std::uint64_t width = std::uint64_t{1} << shift;
    std::vector<std::int32_t> run{runs::value_at(lo), runs::value_at(static_cast<std::uint32_t>(lo + span - 1))};
    for (std::uint64_t s = 1; s + 1 < (span >> shift) && run.size() < length; ++s) {
        const runs::Share share = drawn.shares[static_cast<std::size_t>((s - 1) % drawn.shares.size())];
        const double wanted = std::max(share.of_room * room + share.plus, 0.0);
        const auto most = static_cast<double>(std::min<std::uint64_t>(width - 2, length - run.size()));
        const auto in = static_cast<std::uint64_t>(std::min(wanted, most));
        for (std::uint64_t i = 0; i < in; ++i)
            run.push_back(runs::value_at(static_cast<std::uint32_t>(lo + s * width + 1 + i * (width - 2) / in)));
    }
    if (drawn.order == 0) return runs::shuffled(run, seed);
    return runs::in_order(run, runs::orders[drawn.order - 1], seed);
}

// Spread values over the same span.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): on i686 a length and a seed are one type
std::vector<std::int32_t> spread_over(int span_bits, std::size_t length, std::uint32_t seed)
{
    const std::uint64_t span = std::uint64_t{1} << span_bits;
    const std::uint32_t lo = span_bits == 32 ? 0 : 0x4000'0000U;
    std::mt19937_64 random(seed);
    std::vector<std::int32_t> run{runs::value_at(lo), runs::value_at(static_cast<std::uint32_t>(lo + span - 1))};
    while (run.size() < length) run.push_back(runs::value_at(static_cast<std::uint32_t>(lo + random() % span)));
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    return runs::shuffled(run, seed);
}

std::string name_of(const Drawn& drawn)
{
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) of "literal" + std::string.
    std::string name = "drawn over 2^";
    name.append(std::to_string(drawn.span_bits)).append(", order ").append(std::to_string(drawn.order));
    name.append(", shares");
    for (const runs::Share& share : drawn.shares)
        name.append(" ").append(std::to_string(share.of_room)).append("+").append(std::to_string(share.plus));
    return name;
}

// Counts, spans and orders drawn at random, each run of them held to the bounds beside spread
// values of its span and length. The shares are those that the bound's cases turn on: nothing,
// a little, just over or under half a room, a room, more, and saturated.
TEST(Scans, SearchForRunsPastTheBound)
{
    const double of_room[] = {0, 0, 0.125, 0.25, 0.5, 0.5, 1, 1, 2, 1e9};
    const std::int32_t plus[] = {0, 1, 1, 2, -1, 3, -5};
    const int span_bits[] = {20, 24, 26, 28, 32, 32};
    std::mt19937 random(20270102);
    const auto pick = [&random](auto& from) { return from[random() % std::size(from)]; };
    const std::size_t lengths_searched[] = {lengths[0], lengths[1], lengths[2]};
    for (const std::size_t length : lengths_searched)
        for (int trial = 0; trial < (shipped_scratch ? 40 : 400); ++trial) {
            Drawn drawn{pick(span_bits), {}, static_cast<int>(random() % 4)};
            for (std::uint32_t k = 0, shares = 1 + static_cast<std::uint32_t>(random() % 6); k < shares; ++k)
                drawn.shares.push_back({pick(of_room), pick(plus)});
            const std::vector<std::int32_t> run = run_of(drawn, length, static_cast<std::uint32_t>(random()));
            if (run.size() >= length / 2)
                check_run(name_of(drawn), run, count_of(spread_over(drawn.span_bits, run.size(), 7)), false);
        }
}

}  // namespace
