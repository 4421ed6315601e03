// Compares summa, korrutis and erinevad with the standard library, the C library's memchr and the
// plain nested loop on the same build, then prints the ratios that matter and whether each meets
// its target. Every function, ours and the others, is called out of line through the same
// pointer-and-count signature. Exits with status 2 when a target is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "array_functions.h"

namespace {

// Runs start on a 64-byte boundary, so that every function meets the same alignment.
class Run {
public:
    explicit Run(std::vector<std::int32_t> values) : storage_(values.size() + 16)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        first_ = storage_.data() + (64 - address % 64) % 64 / sizeof(std::int32_t);
        std::copy(values.begin(), values.end(), first_);
        count_ = static_cast<std::int32_t>(values.size());
    }
    const std::int32_t* first() const { return first_; }
    std::int32_t count() const { return count_; }

private:
    std::vector<std::int32_t> storage_;
    std::int32_t* first_ = nullptr;
    std::int32_t count_ = 0;
};

// Distinct values written in base 255, so that no byte is 0xFF: memchr looks for one in vain and
// reads every byte.
std::vector<std::int32_t> distinct_values(std::int64_t length)
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t value = 0;
        for (std::size_t rest = i, shift = 0; rest != 0; rest /= 255, shift += 8)
            value |= static_cast<std::uint32_t>(rest % 255) << shift;
        values[i] = static_cast<std::int32_t>(value);
    }
    return values;
}

// The same values in an order that a sort has to work on.
std::vector<std::int32_t> shuffled_values(std::int64_t length)
{
    std::vector<std::int32_t> values = distinct_values(length);
    std::mt19937 random(20261220);
    std::shuffle(values.begin(), values.end(), random);
    return values;
}

// The other ways, each compiled out of line as ours are and called through the same signature.
// The standard algorithms see the elements as std::uint32_t, whose arithmetic wraps as ours does.
const std::uint32_t* as_unsigned(const std::int32_t* a)
{
    return reinterpret_cast<const std::uint32_t*>(a);
}
[[gnu::noinline]] std::int32_t accumulate_sum(const std::int32_t* a, std::int32_t n)
{
    return static_cast<std::int32_t>(std::accumulate(as_unsigned(a), as_unsigned(a) + n, std::uint32_t{0}));
}
[[gnu::noinline]] std::int32_t reduce_sum(const std::int32_t* a, std::int32_t n)
{
    return static_cast<std::int32_t>(std::reduce(as_unsigned(a), as_unsigned(a) + n, std::uint32_t{0}));
}
[[gnu::noinline]] std::int32_t accumulate_product(const std::int32_t* a, std::int32_t n)
{
    return static_cast<std::int32_t>(
        std::accumulate(as_unsigned(a), as_unsigned(a) + n, std::uint32_t{1}, std::multiplies<>()));
}
[[gnu::noinline]] std::int32_t reduce_product(const std::int32_t* a, std::int32_t n)
{
    return static_cast<std::int32_t>(
        std::reduce(as_unsigned(a), as_unsigned(a) + n, std::uint32_t{1}, std::multiplies<>()));
}
// The read limit: the C library's widest search through the same bytes.
[[gnu::noinline]] std::int32_t memchr_scan(const std::int32_t* a, std::int32_t n)
{
    return static_cast<std::int32_t>(std::memchr(a, 0xFF, static_cast<std::size_t>(n) * sizeof(std::int32_t)) != nullptr);
}
[[gnu::noinline]] bool nested_loop(const std::int32_t* b, std::int32_t m)
{
    for (std::int32_t i = 0; i < m; ++i)
        for (std::int32_t j = i + 1; j < m; ++j)
            if (b[i] == b[j]) return false;
    return true;
}
// What a user who may allocate writes.
[[gnu::noinline]] bool sort_copy(const std::int32_t* b, std::int32_t m)
{
    std::vector<std::int32_t> copy(b, b + m);
    std::sort(copy.begin(), copy.end());
    return std::adjacent_find(copy.begin(), copy.end()) == copy.end();
}

template <typename Result>
void time_calls(benchmark::State& state, Result (*function)(const std::int32_t*, std::int32_t), const Run& run)
{
    for (auto _ : state) {
        const std::int32_t* first = run.first();
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(function(first, run.count()));
    }
    state.SetItemsProcessed(state.iterations() * run.count());
}

template <typename Result>
void over_distinct(benchmark::State& state, Result (*function)(const std::int32_t*, std::int32_t))
{
    time_calls(state, function, Run(distinct_values(state.range(0))));
}

void over_shuffled(benchmark::State& state, bool (*function)(const std::int32_t*, std::int32_t))
{
    time_calls(state, function, Run(shuffled_values(state.range(0))));
}

void equal_first_pair(benchmark::State& state, bool (*function)(const std::int32_t*, std::int32_t))
{
    std::vector<std::int32_t> values = distinct_values(state.range(0));
    values[1] = values[0];
    time_calls(state, function, Run(values));
}

constexpr std::int64_t large = 1 << 20;
const std::vector<std::int64_t> every_size = {4, 16, 64, 4096, large};
const std::vector<std::int64_t> short_sizes = {4, 16, 64, 4096};
const std::vector<std::int64_t> sort_sizes = {256, 512, 1024};

void register_all()
{
    struct Entry {
        const char* name;
        std::function<void(benchmark::State&)> body;
        const std::vector<std::int64_t>* sizes;
    };
    // clang-format off
    const std::vector<Entry> entries = {
        {"summa",              [](auto& s) { over_distinct(s, summa); },                 &every_size},
        {"accumulate_sum",     [](auto& s) { over_distinct(s, accumulate_sum); },        &every_size},
        {"reduce_sum",         [](auto& s) { over_distinct(s, reduce_sum); },            &every_size},
        {"korrutis",           [](auto& s) { over_distinct(s, korrutis); },              &every_size},
        {"accumulate_product", [](auto& s) { over_distinct(s, accumulate_product); },    &every_size},
        {"reduce_product",     [](auto& s) { over_distinct(s, reduce_product); },        &every_size},
        {"memchr",             [](auto& s) { over_distinct(s, memchr_scan); },           &every_size},
        {"erinevad",           [](auto& s) { over_distinct(s, erinevad); },              &short_sizes},
        {"nested_loop",        [](auto& s) { over_distinct(s, nested_loop); },           &short_sizes},
        {"erinevad_shuffled",  [](auto& s) { over_shuffled(s, erinevad); },              &sort_sizes},
        {"sort_copy",          [](auto& s) { over_shuffled(s, sort_copy); },             &sort_sizes},
        {"erinevad_equal_first_pair", [](auto& s) { equal_first_pair(s, erinevad); },    nullptr},
    };
    // clang-format on
    for (const Entry& entry : entries) {
        benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(entry.name, entry.body);
        if (entry.sizes == nullptr)
            benchmark->Arg(large);
        else
            for (const std::int64_t size : *entry.sizes) benchmark->Arg(size);
    }
}

// One ratio: the fastest of the others' times over ours, so larger is better. A target of 0 only
// records the ratio.
struct Target {
    std::string what;
    double at_least;
    std::string ours;
    std::vector<std::string> others;
};

std::vector<Target> targets()
{
    std::vector<Target> list;
    const auto at = [](const char* name, std::int64_t size) { return std::string(name) + "/" + std::to_string(size); };
#if defined(__x86_64__)
    constexpr double short_target = 1.0;
    constexpr double sum_target = 1.5;  // the 64-bit build's targets of before at 4,096
    constexpr double product_target = 1.0;
    constexpr double memchr_target = 0.9;
    constexpr double nested_target = 15.0;
    constexpr double first_pair_target = 100.0;
#else
    // 32-bit Windows: msvcrt's memchr reads a byte at a time, so it only gets recorded.
    constexpr double short_target = 1.0;
    constexpr double sum_target = 2.5;
    constexpr double product_target = 2.5;
    constexpr double memchr_target = 0.0;
    constexpr double nested_target = 10.0;
    constexpr double first_pair_target = 0.0;
#endif
    for (const std::int64_t size : every_size) {
        const bool short_size = size < 4096;
        const std::string n = std::to_string(size);
        for (const auto& [name, sum, product] : {std::tuple{"summa", "accumulate_sum", "reduce_sum"},
                                                  std::tuple{"korrutis", "accumulate_product", "reduce_product"}}) {
            const bool is_sum = std::strcmp(name, "summa") == 0;
            const double standard_target = short_size        ? short_target
                                           : size == 4096     ? (is_sum ? sum_target : product_target)
                                                              : 0.0;
            list.push_back({std::string(name) + " vs accumulate, reduce at " + n, standard_target, at(name, size),
                            {at(sum, size), at(product, size)}});
            if (!short_size)
                list.push_back({std::string(name) + " vs memchr at " + n, memchr_target, at(name, size),
                                {at("memchr", size)}});
        }
    }
    for (const std::int64_t size : short_sizes)
        list.push_back({"erinevad vs nested loop at " + std::to_string(size), size < 4096 ? short_target : nested_target,
                        at("erinevad", size), {at("nested_loop", size)}});
    for (const std::int64_t size : sort_sizes)
        list.push_back({"erinevad vs sort of a copy at " + std::to_string(size) + ", shuffled",
                        size < 1024 ? 1.0 : 0.0, at("erinevad_shuffled", size), {at("sort_copy", size)}});
    // An equal first pair must end the search at once: under 1% of one summa pass.
    list.push_back({"summa pass vs erinevad with an equal first pair at " + std::to_string(large), first_pair_target,
                    at("erinevad_equal_first_pair", large), {at("summa", large)}});
    return list;
}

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

    // Prints one ratio; returns false when it misses its target.
    bool ratio(const Target& target) const
    {
        if (!has(target.ours) || !std::all_of(target.others.begin(), target.others.end(),
                                               [this](const std::string& name) { return has(name); }))
            return true;  // a filter left it out of this run
        double fastest_other = seconds_.at(target.others.front());
        for (const std::string& name : target.others) fastest_other = std::min(fastest_other, seconds_.at(name));
        const double value = fastest_other / seconds_.at(target.ours);
        if (target.at_least == 0.0) {
            std::printf("%-58s %9.2fx   (recorded)\n", target.what.c_str(), value);
            return true;
        }
        const bool met = value >= target.at_least;
        std::printf("%-58s %9.2fx   target >= %.2fx   %s\n", target.what.c_str(), value, target.at_least,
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
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-58s %10s\n", "ratio (time of the fastest other / time of ours)", "measured");
    bool met = true;
    for (const Target& target : targets()) met &= reporter.ratio(target);
    std::printf("%s\n", met ? "every target met" : "some target MISSED");
    return met ? 0 : 2;
}
