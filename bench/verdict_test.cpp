// The benchmark's verdicts on made-up samples: a spread clearly above a target, clearly below it,
// and straddling it, so that a change to the logic cannot quietly turn every cell into met.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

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

}  // namespace
