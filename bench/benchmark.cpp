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
#include <utility>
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
    return static_cast<std::int32_t>(std::memchr(a, 0xFF, static_cast<std::size_t>(n) * sizeof(std::int32_t)) !=
                                     nullptr);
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

// One run of each kind and length for all benchmarks, so that ours and the others read the same
// addresses: at a few elements, where a run lies against the stack decides a cycle or two.
enum class Kind { distinct, shuffled, equal_first_pair };

const Run& shared_run(Kind kind, std::int64_t length)
{
    static std::map<std::pair<Kind, std::int64_t>, Run> runs;
    const auto key = std::make_pair(kind, length);
    auto found = runs.find(key);
    if (found == runs.end()) {
        std::vector<std::int32_t> values = kind == Kind::shuffled ? shuffled_values(length) : distinct_values(length);
        if (kind == Kind::equal_first_pair) values[1] = values[0];
        found = runs.emplace(key, Run(values)).first;
    }
    return found->second;
}

template <typename Result>
void over(benchmark::State& state, Kind kind, Result (*function)(const std::int32_t*, std::int32_t))
{
    time_calls(state, function, shared_run(kind, state.range(0)));
}

constexpr std::int64_t large = 1 << 20;
const std::vector<std::int64_t> every_size = {4, 16, 64, 4096, large};
const std::vector<std::int64_t> long_sizes = {4096, large};
const std::vector<std::int64_t> distinct_sizes = {4, 16, 64, 4096};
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
        {"summa",                     [](auto& s) { over(s, Kind::distinct, summa); },                     &every_size},
        {"accumulate_sum",            [](auto& s) { over(s, Kind::distinct, accumulate_sum); },            &every_size},
        {"reduce_sum",                [](auto& s) { over(s, Kind::distinct, reduce_sum); },                &every_size},
        {"korrutis",                  [](auto& s) { over(s, Kind::distinct, korrutis); },                  &every_size},
        {"accumulate_product",        [](auto& s) { over(s, Kind::distinct, accumulate_product); },        &every_size},
        {"reduce_product",            [](auto& s) { over(s, Kind::distinct, reduce_product); },            &every_size},
        {"memchr",                    [](auto& s) { over(s, Kind::distinct, memchr_scan); },               &long_sizes},
        {"erinevad",                  [](auto& s) { over(s, Kind::distinct, erinevad); },                  &distinct_sizes},
        {"nested_loop",               [](auto& s) { over(s, Kind::distinct, nested_loop); },               &distinct_sizes},
        {"erinevad_shuffled",         [](auto& s) { over(s, Kind::shuffled, erinevad); },                  &sort_sizes},
        {"sort_copy",                 [](auto& s) { over(s, Kind::shuffled, sort_copy); },                 &sort_sizes},
        {"erinevad_equal_first_pair", [](auto& s) { over(s, Kind::equal_first_pair, erinevad); },          nullptr},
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

struct Goals {
    double short_runs;    // every function at 4, 16 and 64 elements
    double sum_4096;      // vs accumulate and reduce
    double product_4096;  // vs accumulate and reduce
    double memchr;        // summa and korrutis at 4,096 and 1,048,576
    double nested_4096;   // erinevad vs the nested loop
    double sort;          // erinevad vs a sort of a copy, at 256 and 512
    double first_pair;    // a summa pass vs erinevad with an equal first pair
};
#if defined(__x86_64__)
constexpr Goals goals{1.0, 1.5, 1.0, 0.9, 15.0, 1.0, 100.0};
#else
// The 32-bit Windows build: msvcrt's memchr reads a byte at a time, so it is only recorded.
constexpr Goals goals{1.0, 2.5, 2.5, 0.0, 10.0, 1.0, 0.0};
#endif

std::vector<Target> targets()
{
    std::vector<Target> list;
    const auto add = [&list](const std::string& what, double at_least, const std::string& ours,
                             const std::vector<std::string>& others, std::int64_t size) {
        const std::string n = std::to_string(size);
        const auto at_size = [&n](std::string name) { return name.append("/").append(n); };
        Target target{what + " at " + n, at_least, at_size(ours), {}};
        for (const std::string& other : others) target.others.push_back(at_size(other));
        list.push_back(target);
    };
    for (const std::int64_t size : every_size) {
        const bool short_size = size < 4096;
        add("summa vs accumulate, reduce",
            short_size     ? goals.short_runs
            : size == 4096 ? goals.sum_4096
                           : 0.0,
            "summa", {"accumulate_sum", "reduce_sum"}, size);
        add("korrutis vs accumulate, reduce",
            short_size     ? goals.short_runs
            : size == 4096 ? goals.product_4096
                           : 0.0,
            "korrutis", {"accumulate_product", "reduce_product"}, size);
        if (short_size) continue;
        add("summa vs memchr", goals.memchr, "summa", {"memchr"}, size);
        add("korrutis vs memchr", goals.memchr, "korrutis", {"memchr"}, size);
    }
    for (const std::int64_t size : distinct_sizes)
        add("erinevad vs nested loop", size < 4096 ? goals.short_runs : goals.nested_4096, "erinevad", {"nested_loop"},
            size);
    for (const std::int64_t size : sort_sizes)
        add("erinevad vs sort of a copy, shuffled", size < 1024 ? goals.sort : 0.0, "erinevad_shuffled", {"sort_copy"},
            size);
    // An equal first pair must end the search at once: under 1% of one summa pass.
    add("summa pass vs erinevad, equal first pair", goals.first_pair, "erinevad_equal_first_pair", {"summa"}, large);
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
