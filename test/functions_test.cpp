// summa, korrutis and erinevad over chosen runs, over runs at the widths of their lanes, blocks
// and code paths, against independent oracles on random runs, and from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "array_functions.h"
#include "oracles.h"

namespace {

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
