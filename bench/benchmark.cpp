// Compares summa, korrutis and erinevad with the standard library and with the plain nested
// loop on the same build, then prints the ratios that matter and whether each meets its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

std::int32_t summa(const std::int32_t* a, std::int32_t n);
std::int32_t korrutis(const std::int32_t* a, std::int32_t n);
bool erinevad(const std::int32_t* b, std::int32_t m);

namespace {

// Pairwise distinct: multiplying by an odd number is a bijection modulo 2^32.
std::vector<std::int32_t> distinct_run(std::int64_t length)
{
    std::vector<std::int32_t> run(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761U);
    return run;
}

std::vector<std::uint32_t> as_unsigned(const std::vector<std::int32_t>& run)
{
    return {run.begin(), run.end()};
}

bool nested_loop_distinct(const std::int32_t* b, std::int32_t m)
{
    for (std::int32_t i = 0; i < m; ++i)
        for (std::int32_t j = i + 1; j < m; ++j)
            if (b[i] == b[j]) return false;
    return true;
}

template <typename Function>
void run_signed(benchmark::State& state, Function function, std::vector<std::int32_t> run)
{
    const auto count = static_cast<std::int32_t>(run.size());
    for (auto _ : state) {
        const std::int32_t* first = run.data();
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(function(first, count));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename Function>
void run_unsigned(benchmark::State& state, Function function)
{
    const std::vector<std::uint32_t> run = as_unsigned(distinct_run(state.range(0)));
    for (auto _ : state) {
        const std::uint32_t* first = run.data();
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(function(first, first + run.size()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void summa_(benchmark::State& state)
{
    run_signed(state, summa, distinct_run(state.range(0)));
}
void accumulate_sum(benchmark::State& state)
{
    run_unsigned(state, [](auto first, auto last) { return std::accumulate(first, last, std::uint32_t{0}); });
}
void reduce_sum(benchmark::State& state)
{
    run_unsigned(state, [](auto first, auto last) { return std::reduce(first, last, std::uint32_t{0}); });
}

void korrutis_(benchmark::State& state)
{
    run_signed(state, korrutis, distinct_run(state.range(0)));
}
void accumulate_product(benchmark::State& state)
{
    run_unsigned(state, [](auto first, auto last) {
        return std::accumulate(first, last, std::uint32_t{1}, std::multiplies<std::uint32_t>());
    });
}
void reduce_product(benchmark::State& state)
{
    run_unsigned(state, [](auto first, auto last) {
        return std::reduce(first, last, std::uint32_t{1}, std::multiplies<std::uint32_t>());
    });
}

void erinevad_(benchmark::State& state)
{
    run_signed(state, erinevad, distinct_run(state.range(0)));
}
void nested_loop(benchmark::State& state)
{
    run_signed(state, nested_loop_distinct, distinct_run(state.range(0)));
}
void erinevad_equal_first_pair(benchmark::State& state)
{
    std::vector<std::int32_t> run = distinct_run(state.range(0));
    run[1] = run[0];
    run_signed(state, erinevad, std::move(run));
}

constexpr std::int64_t small = 4;
constexpr std::int64_t medium = 4096;
constexpr std::int64_t large = 1 << 20;

BENCHMARK(summa_)->Name("summa")->Arg(small)->Arg(medium)->Arg(large);
BENCHMARK(accumulate_sum)->Arg(small)->Arg(medium)->Arg(large);
BENCHMARK(reduce_sum)->Arg(small)->Arg(medium)->Arg(large);
BENCHMARK(korrutis_)->Name("korrutis")->Arg(small)->Arg(medium)->Arg(large);
BENCHMARK(accumulate_product)->Arg(small)->Arg(medium)->Arg(large);
BENCHMARK(reduce_product)->Arg(small)->Arg(medium)->Arg(large);
BENCHMARK(erinevad_)->Name("erinevad")->Arg(small)->Arg(medium);
BENCHMARK(nested_loop)->Arg(small)->Arg(medium);
BENCHMARK(erinevad_equal_first_pair)->Arg(large);

// One target: our benchmark against the fastest of the others, as a ratio of their times.
struct Target {
    const char* what;
    double at_least;
    std::string ours;
    std::vector<std::string> others;
};

// Shows every run as usual and keeps each benchmark's best time per iteration over its
// repetitions for the ratios: the best is the time least disturbed by the rest of the machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const double time = run.GetAdjustedRealTime();
            seconds_[name] = has(name) ? std::min(seconds_[name], time) : time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one ratio, larger is better; returns whether it meets its target.
    bool ratio(const Target& target) const
    {
        const auto measured = [this](const std::string& name) { return has(name); };
        if (!measured(target.ours) || !std::all_of(target.others.begin(), target.others.end(), measured))
            return true;  // a filter left it out of this run
        double fastest_other = seconds_.at(target.others.front());
        for (const std::string& name : target.others) fastest_other = std::min(fastest_other, seconds_.at(name));
        const double value = fastest_other / seconds_.at(target.ours);
        const bool met = value >= target.at_least;
        std::printf("%-52s %9.2fx   target >= %.2fx   %s\n", target.what, value, target.at_least,
                    met ? "met" : "MISSED");
        return met;
    }

private:
    bool has(const std::string& name) const { return seconds_.contains(name); }
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-52s %10s\n", "ratio (time of the other / time of ours)", "measured");
    // clang-format off
    const std::vector<Target> targets = {
        // what                                                  at least  ours                                 the others
        {"summa vs best of accumulate, reduce at 4096",          1.5,  "summa/4096",    {"accumulate_sum/4096", "reduce_sum/4096"}},
        {"summa vs best of accumulate, reduce at 1048576",       1.5,  "summa/1048576", {"accumulate_sum/1048576", "reduce_sum/1048576"}},
        {"korrutis vs best of accumulate, reduce at 4096",       1.0,  "korrutis/4096",
                                                                       {"accumulate_product/4096", "reduce_product/4096"}},
        {"korrutis vs best of accumulate, reduce at 1048576",    1.0,  "korrutis/1048576",
                                                                       {"accumulate_product/1048576", "reduce_product/1048576"}},
        {"erinevad vs nested loop at 4096",                      2.5,  "erinevad/4096", {"nested_loop/4096"}},
        // An equal first pair must end the search at once: under 1% of one summa pass.
        {"summa pass vs erinevad, equal first pair, at 1048576", 100.0, "erinevad_equal_first_pair/1048576", {"summa/1048576"}},
    };
    // clang-format on
    bool met = true;
    for (const Target& target : targets) met &= reporter.ratio(target);
    std::printf("%s\n", met ? "every target met" : "some target MISSED");
    return 0;
}
