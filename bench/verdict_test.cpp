// The benchmark's verdicts on made-up samples: a spread clearly above a target, clearly below it,
// and straddling it, so that a change to the logic cannot quietly turn every cell into met. And
// the pools of runs that its timed loops cycle through: how many runs, where each starts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pool.h"
#include "verdict.h"

namespace {

struct Row {
    const char* what;
    std::vector<double> ours;
    std::vector<std::vector<double>> others;
    double target;
    verdicts::Verdict verdict;
};

TEST(Verdicts, MadeUpSamples)
{
    using verdicts::Verdict;
    // clang-format off
    const Row rows[] = {
        // what                           ours (seconds per round)             others, one list each                  target  verdict
        {"clearly above",                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},       2.0, Verdict::met},
        {"clearly below",                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},       2.0, Verdict::missed},
        {"straddling",                    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{1.6, 1.8, 1.9, 2.0, 2.0, 2.1, 2.1, 2.2, 2.4, 2.6}}, 2.0, Verdict::within_noise},
        {"the fastest other counts",      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, 2.0, Verdict::missed},
        {"rounds pair up",                {1, 2, 1, 2, 1, 2, 1, 2, 1, 2},      {{2, 4, 2, 4, 2, 4, 2, 4, 2, 4}},       2.0, Verdict::met},
        {"one slow round is not a miss",  {1, 1, 1, 1, 1, 1, 1, 1, 1, 9},      {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},       1.5, Verdict::met},
        {"one fast round is not a pass",  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 9}},       1.5, Verdict::missed},
        {"exactly at the target is met",  {1, 1, 1, 1, 1},                     {{2, 2, 2, 2, 2}},                      2.0, Verdict::met},
        {"below by less than its spread", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{0.8, 0.8, 0.8, 0.9, 0.9, 0.9, 0.95, 1.0, 1.0, 1.0}}, 1.0, Verdict::within_noise},
        {"below by more than its spread", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},      {{0.8, 0.8, 0.8, 0.81, 0.81, 0.82, 0.82, 0.82, 0.83, 0.83}}, 1.0, Verdict::missed},
        {"too few rounds to judge",       {1},                                 {{9}},                                  2.0, Verdict::not_judged},
        {"too few rounds, even missed",   {1, 1},                              {{1, 1}},                               2.0, Verdict::not_judged},
    };
    // clang-format on
    for (const Row& row : rows) {
        const verdicts::Spread spread = verdicts::spread_of(row.ours, row.others);
        SCOPED_TRACE(std::string(row.what) + ": spread " + std::to_string(spread.low) + " - " +
                     std::to_string(spread.high) + ", target " + std::to_string(row.target));
        EXPECT_LE(spread.low, spread.high);
        EXPECT_EQ(verdicts::verdict_of(spread, row.target, row.ours.size()), row.verdict);
    }
}

TEST(Verdicts, QuartilesOfSortedValues)
{
    const std::vector<double> values = {1, 2, 3, 4, 5};
    EXPECT_DOUBLE_EQ(verdicts::quantile(values, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(verdicts::quantile(values, 0.25), 2.0);
    EXPECT_DOUBLE_EQ(verdicts::quantile(values, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(verdicts::quantile(values, 1.0), 5.0);
    EXPECT_DOUBLE_EQ(verdicts::quantile({1, 2}, 0.25), 1.25);
    EXPECT_DOUBLE_EQ(verdicts::quantile({7}, 0.75), 7.0);
}

TEST(Pools, AboutOneMebibyteAndAtLeastSixteenRuns)
{
    // Runs start 64 bytes apart at least, and on a multiple of 64 bytes.
    EXPECT_EQ(pools::stride_of(4), 64U);
    EXPECT_EQ(pools::stride_of(16), 64U);
    EXPECT_EQ(pools::stride_of(17), 128U);
    EXPECT_EQ(pools::stride_of(255), 1024U);
    EXPECT_EQ(pools::stride_of(256), 1024U);
    // About 1 MiB of runs while 16 of them take less; 16 runs beyond.
    EXPECT_EQ(pools::runs_for(4), 16384U);
    EXPECT_EQ(pools::runs_for(192), 1365U);
    EXPECT_EQ(pools::runs_for(4096), 64U);
    EXPECT_EQ(pools::runs_for(16384), 16U);
    EXPECT_EQ(pools::runs_for(65536), 16U);
    EXPECT_EQ(pools::runs_for(std::size_t{1} << 20), 16U);
}

TEST(Pools, EachRunOnItsOwnBoundary)
{
    const pools::Pool pool(5, [](std::size_t j) { return std::vector<std::int32_t>(7, static_cast<std::int32_t>(j)); });
    EXPECT_EQ(pool.runs(), 5U);
    EXPECT_EQ(pool.length(), 7U);
    EXPECT_EQ(pool.bytes(), 5U * 64U);
    std::vector<std::size_t> misaligned;
    std::vector<std::size_t> wrong;
    for (std::size_t j = 0; j < pool.runs(); ++j) {
        if (reinterpret_cast<std::uintptr_t>(pool.run(j)) % pools::alignment != 0) misaligned.push_back(j);
        if (std::vector<std::int32_t>(pool.run(j), pool.run(j) + pool.length()) !=
            std::vector<std::int32_t>(7, static_cast<std::int32_t>(j)))
            wrong.push_back(j);
    }
    EXPECT_TRUE(misaligned.empty());
    EXPECT_TRUE(wrong.empty());
}

// Whether a pool of how_many runs, each one element longer than the one before, is refused.
bool refused(std::size_t how_many)
{
    try {
        const pools::Pool pool(how_many, [](std::size_t j) { return std::vector<std::int32_t>(j + 1, 0); });
    } catch (const std::invalid_argument&) {
        return true;
    }
    return false;
}

TEST(Pools, RunsOfOneLengthOnly)
{
    EXPECT_FALSE(refused(1));
    EXPECT_TRUE(refused(2));
    EXPECT_TRUE(refused(0));
}

}  // namespace
