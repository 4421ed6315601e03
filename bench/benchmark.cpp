// Times summa, korrutis and erinevad against the standard library, memchr, the plain nested loop,
// sorted copies and hash sets, and prints each ratio with its spread over the rounds and its
// verdict against its target; exits with status 2 when a target is MISSED. --results=FILE also
// writes every ratio, every benchmark's time per call and every pool of runs there, as JSON. How
// the benchmark measures, what the peers are and how a verdict is reached is told in
// docs/benchmarks.md, which tools/benchmark writes from docs/benchmarks.md.in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#ifdef ARRAY_REPORT_HAVE_ABSL
#include <absl/container/flat_hash_set.h>
#endif
#ifdef ARRAY_REPORT_HAVE_HWY
#include <hwy/contrib/sort/vqsort.h>
#include <hwy/targets.h>
#endif

#include <array-report/functions.h>

#include "attacks.h"
#include "pool.h"
#include "runs.h"
#include "verdict.h"

#ifdef ARRAY_REPORT_BENCHMARK_COUNTED
#include "scan_count.h"
#endif

// erinevad's other code paths, built under names of their own for this benchmark.
#ifdef ARRAY_REPORT_BENCHMARK_AVX2
bool erinevad_avx2(const std::int32_t* b, std::int32_t m) noexcept;
#endif
#ifdef ARRAY_REPORT_BENCHMARK_SSE2
bool erinevad_sse2(const std::int32_t* b, std::int32_t m) noexcept;
#endif
#ifdef ARRAY_REPORT_BENCHMARK_PORTABLE
bool erinevad_portable(const std::int32_t* b, std::int32_t m) noexcept;
#endif
// The code as shipped once more, counting its scans (test/scan_count.h), untimed.
#ifdef ARRAY_REPORT_BENCHMARK_COUNTED
bool erinevad_counted(const std::int32_t* b, std::int32_t m) noexcept;
#endif

namespace {

// Distinct values written in base 255, so that no byte is 0xFF (memchr looks for one in vain and
// reads every byte): the numbers first, first + 1, ... in that base.
std::vector<std::int32_t> distinct_values(std::size_t first, std::size_t length)
{
    std::vector<std::int32_t> values(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t value = 0;
        for (std::size_t rest = first + i, shift = 0; rest != 0; rest /= 255, shift += 8)
            value |= static_cast<std::uint32_t>(rest % 255) << shift;
        values[i] = static_cast<std::int32_t>(value);
    }
    return values;
}

// Whether a run's values come in no order: about half of its steps go down. A pattern in random
// order is the same pattern in any other; one whose order is part of it (rising, falling, steps of
// one size) is not.
bool in_random_order(const std::vector<std::int32_t>& run)
{
    if (run.size() < 64) return false;
    std::size_t down = 0;
    for (std::size_t i = 1; i < run.size(); ++i)
        if (run[i] < run[i - 1]) ++down;
    const double fraction = static_cast<double>(down) / static_cast<double>(run.size() - 1);
    return fraction > 0.4 && fraction < 0.6;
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
// What a user who may allocate writes: a sorted copy, or a hash set with room for every element.
[[gnu::noinline]] bool sort_copy(const std::int32_t* b, std::int32_t m)
{
    std::vector<std::int32_t> copy(b, b + m);
    std::sort(copy.begin(), copy.end());
    return std::adjacent_find(copy.begin(), copy.end()) == copy.end();
}
template <typename Set>
bool set_distinct(const std::int32_t* b, std::int32_t m)
{
    Set seen;
    seen.reserve(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i)
        if (!seen.insert(b[i]).second) return false;
    return true;
}
[[gnu::noinline]] bool unordered_set_distinct(const std::int32_t* b, std::int32_t m)
{
    return set_distinct<std::unordered_set<std::int32_t>>(b, m);
}
#ifdef ARRAY_REPORT_HAVE_ABSL
[[gnu::noinline]] bool flat_hash_set_distinct(const std::int32_t* b, std::int32_t m)
{
    return set_distinct<absl::flat_hash_set<std::int32_t>>(b, m);
}
#endif
#ifdef ARRAY_REPORT_HAVE_HWY
// The target that Highway dispatches to on this CPU: the best that it supports, its lowest bit.
std::string vqsort_target()
{
    const std::int64_t targets = hwy::SupportedTargets();
    return hwy::TargetName(targets & -targets);
}

// Highway's vectorized quicksort, with the widest vectors this CPU has, of a copy.
[[gnu::noinline]] bool vqsort_copy(const std::int32_t* b, std::int32_t m)
{
    static const hwy::Sorter sorter;
    std::vector<std::int32_t> copy(b, b + m);
    sorter(copy.data(), copy.size(), hwy::SortAscending());
    return std::adjacent_find(copy.begin(), copy.end()) == copy.end();
}
#endif

// A node-based hash set frees one small block per element, and the C library's allocator leaves
// merging them to its next larger request: a million of them take milliseconds. That request is
// made here, after the timed calls, so that the merging does not fall on the next benchmark's
// first call.
void settle_allocator()
{
    std::vector<char> block(std::size_t{1} << 16);
    benchmark::DoNotOptimize(block.data());
}

// How the runs of a pool differ from one another, by kind, for the results file.
const char* const next_numbers = "the next stretch of the base-255 numbers for each run";
const char* const shuffled_anew = "the same values, shuffled with a different seed for each run";
const char* const from_seeds = "drawn with a different seed for each run";
const char* const reshuffled = "the pattern's values, reshuffled with a different seed for each run";
const char* const copied = "copies of the pattern, whose order is part of it";

struct PoolEntry {
    pools::Pool pool;
    std::string varied;  // one of the above
};

// The runs of a pool of a kind and length: distinct, shuffled, equal_first_pair, sparse, or the
// name of a pattern of runs.h or attacks.h.
PoolEntry make_pool(const std::string& kind, std::size_t length)
{
    const std::size_t how_many = pools::runs_for(length);
    if (kind == "distinct" || kind == "equal_first_pair")
        return {pools::Pool(how_many,
                            [&kind, length](std::size_t j) {
                                std::vector<std::int32_t> values = distinct_values(j * length, length);
                                if (kind == "equal_first_pair") values[1] = values[0];
                                return values;
                            }),
                next_numbers};
    if (kind == "shuffled")
        return {pools::Pool(how_many,
                            [length](std::size_t j) {
                                return runs::shuffled(distinct_values(0, length),
                                                      20261220U + static_cast<std::uint32_t>(j));
                            }),
                shuffled_anew};
    if (kind == "sparse")
        return {pools::Pool(
                    how_many,
                    [length](std::size_t j) { return runs::sparse_run(length, 7U + static_cast<std::uint32_t>(j)); }),
                from_seeds};
    const std::vector<std::int32_t> pattern = runs::any_pattern_named(kind).make(length);
    const bool random_order = in_random_order(pattern);
    return {pools::Pool(how_many,
                        [&pattern, random_order](std::size_t j) {
                            return j == 0 || !random_order
                                       ? pattern
                                       : runs::shuffled(pattern, 1000U + static_cast<std::uint32_t>(j));
                        }),
            random_order ? reshuffled : copied};
}

// The pools, built the first time a benchmark asks for one (outside its timed loop) and kept for
// the others that ask for the same kind and length, so that ours and the others read the same runs
// at the same addresses: at a few elements, where a run lies decides a cycle or two.
std::map<std::pair<std::string, std::int64_t>, PoolEntry>& all_pools()
{
    static std::map<std::pair<std::string, std::int64_t>, PoolEntry> built;
    return built;
}

const pools::Pool& shared_pool(const std::string& kind, std::int64_t length)
{
    auto& built = all_pools();
    const auto key = std::make_pair(kind, length);
    auto found = built.find(key);
    if (found == built.end()) found = built.emplace(key, make_pool(kind, static_cast<std::size_t>(length))).first;
    return found->second.pool;
}

// Each call takes the next run of the pool, from the first, around and around.
template <typename Result>
void time_calls(benchmark::State& state, Result (*function)(const std::int32_t*, std::int32_t), const pools::Pool& pool)
{
    const auto count = static_cast<std::int32_t>(pool.length());
    std::size_t next = 0;
    for (auto _ : state) {
        const std::int32_t* first = pool.run(next);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(function(first, count));
        if (++next == pool.runs()) next = 0;
    }
    state.SetItemsProcessed(state.iterations() * count);
    settle_allocator();
}

template <typename Result>
void over(benchmark::State& state, const std::string& kind, Result (*function)(const std::int32_t*, std::int32_t))
{
    time_calls(state, function, shared_pool(kind, state.range(0)));
}

#if defined(__x86_64__)
constexpr bool windows_build = false;
#else
constexpr bool windows_build = true;
#endif

// Which vector extensions this CPU has, for the benchmarks and targets that depend on them.
bool cpu_has(const std::string& extension)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Only the 64-bit build has AVX-512 code, for F, CD, BW and VL.
    if (extension == "AVX-512")
        return sizeof(void*) == 8 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    if (extension == "AVX2") return __builtin_cpu_supports("avx2");
    if (extension == "SSE2") return __builtin_cpu_supports("sse2");
#endif
    return extension.empty();
}

// The widest code that the shipped erinevad takes on this CPU, in this build.
std::string widest_path()
{
    for (const char* extension : {"AVX-512", "AVX2", "SSE2"})
        if (cpu_has(extension)) return extension;
    return "portable";
}

constexpr std::int64_t large = 1 << 20;
const std::vector<std::int64_t> every_size = {4, 16, 64, 4096, large};
const std::vector<std::int64_t> long_sizes = {4096, large};
// Below the crossover erinevad compares pairs; the largest of these is just below it.
const std::vector<std::int64_t> pair_sizes = {4, 16, 64, 192};
const std::vector<std::int64_t> set_sizes = {256, 1024, 4096, 16384, 65536, large};
// The hostile patterns and the attacks. The 32-bit build, which only records their ratios, takes
// them at 64 Ki alone: a pool of a million elements takes 64 MiB of its address space.
const std::vector<std::int64_t> hostile_sizes =
    windows_build ? std::vector<std::int64_t>{65536} : std::vector<std::int64_t>{65536, large};
// Values spread over all of int32_t, against every peer: the targets of the widest path lie at
// 4 Ki to 1 Mi, that against a sorted copy at 4 Mi, which the 32-bit build leaves out (a pool of
// 16 runs of it takes 256 MiB).
const std::vector<std::int64_t> spread_sizes =
    windows_build ? std::vector<std::int64_t>{256, 1024, 4096, 16384, 65536, 262144, large}
                  : std::vector<std::int64_t>{256, 1024, 4096, 16384, 65536, 262144, large, 4 * large};
const std::vector<std::int64_t> spread_target_sizes = {4096, 16384, 65536, 262144, large};
// The speed chart's lengths, a superset of the targets' lengths above. The hash set that allocates
// a node per element stops at a million, where a round of it takes a tenth of a second.
const std::vector<std::int64_t> chart_fold_sizes = {4, 16, 64, 256, 4096, 65536, large};
const std::vector<std::int64_t> chart_set_sizes = {256, 1024, 4096, 16384, 65536, 262144, large};
// Either side of the crossover from comparing pairs to checking ranges, on the widest path.
const std::int32_t widest_crossover = sizeof(void*) == 8 ? ranges_from_avx512 : ranges_from_avx2;
const std::vector<std::int64_t> crossover_sizes = {widest_crossover - 1, widest_crossover};
// The lengths at which erinevad's scans are set against the floor's passes.
const std::vector<std::int64_t> floor_sizes = windows_build
                                                  ? std::vector<std::int64_t>{4096, 65536, 262144, large}
                                                  : std::vector<std::int64_t>{4096, 65536, 262144, large, 4 * large};
// The hostile patterns timed, by their names in runs.h (its sparse values are the spread values
// above, with targets of their own).
const std::vector<std::string> hostile_kinds = {
    "rising", "falling", "shared low bits", "shared high bits", "clusters", "both ends of int32_t", "one hash slot",
};

// The names of a list of patterns of attacks.h, every one that it lists.
std::vector<std::string> kinds_of(const std::vector<runs::Pattern>& patterns)
{
    std::vector<std::string> kinds;
    kinds.reserve(patterns.size());
    for (const runs::Pattern& pattern : patterns) kinds.emplace_back(pattern.name);
    return kinds;
}

// The attacks on the counts, those in the orders that matter, and the presorted runs.
std::vector<std::string> attack_kinds()
{
    return kinds_of(runs::attack_patterns());
}
std::vector<std::string> ordered_kinds()
{
    return kinds_of(runs::ordered_attacks());
}
std::vector<std::string> presorted_kinds()
{
    return kinds_of(runs::presorted_patterns());
}

// The attacks in the one order that the narrower paths also meet: the worst for a scan that cut
// its window by the counts it had met, falling in shuffled chunks.
std::vector<std::string> chunked_kinds()
{
    std::vector<std::string> kinds;
    for (const std::string& kind : ordered_kinds())
        if (kind.ends_with(", falling in shuffled chunks")) kinds.push_back(kind);
    return kinds;
}

// A benchmark's name, with its spaces and any other character that is no letter, digit, @, -, _
// or / made an underscore: its function, and @ and the kind of run where that is not the usual one.
std::string benchmark_name(std::string name)
{
    for (char& c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '@' && c != '-' && c != '_' && c != '/') c = '_';
    return name;
}

// What a benchmark times, by its name, for the results file.
struct Timed {
    std::string function;
    std::string kind;
    std::int64_t length;
};

struct Entry {
    std::string function;
    std::string kind;
    std::function<void(benchmark::State&, const std::string&)> body;
    std::vector<std::int64_t> sizes;
};

template <typename Function>
auto timing(Function function)
{
    return [function](benchmark::State& state, const std::string& kind) { over(state, kind, function); };
}

// erinevad's other paths, built once more: the AVX2 path, where the CPU has AVX-512 and so it is
// not the widest, on spread values at the widest path's lengths; the SSE2 and portable paths on
// spread values and, in the 64-bit build, on every attack, at a million elements.
void add_other_paths(std::vector<Entry>& entries)
{
    struct Path {
        std::string function;
        bool (*path)(const std::int32_t*, std::int32_t);
        std::vector<std::int64_t> sizes;
        bool attacks;
    };
    std::vector<Path> paths;
#ifdef ARRAY_REPORT_BENCHMARK_AVX2
    if (cpu_has("AVX-512")) paths.push_back({"erinevad_avx2", erinevad_avx2, spread_target_sizes, false});
#endif
#ifdef ARRAY_REPORT_BENCHMARK_SSE2
    paths.push_back({"erinevad_sse2", erinevad_sse2, {large}, !windows_build});
#endif
#ifdef ARRAY_REPORT_BENCHMARK_PORTABLE
    paths.push_back({"erinevad_portable", erinevad_portable, {large}, !windows_build});
#endif
    for (const Path& path : paths) {
        entries.push_back({path.function, "sparse", timing(path.path), path.sizes});
        if (path.attacks)
            for (const std::vector<std::string>& kinds : {attack_kinds(), chunked_kinds()})
                for (const std::string& kind : kinds)
                    entries.push_back({path.function, kind, timing(path.path), path.sizes});
    }
}

// One entry per function and kind: a pair listed twice takes the union of lengths.
std::vector<Entry> merged(std::vector<Entry> entries)
{
    std::vector<Entry> merged;
    for (Entry& entry : entries) {
        const auto same = std::find_if(merged.begin(), merged.end(), [&entry](const Entry& other) {
            return other.function == entry.function && other.kind == entry.kind;
        });
        if (same == merged.end()) {
            merged.push_back(std::move(entry));
            continue;
        }
        for (const std::int64_t size : entry.sizes)
            if (std::find(same->sizes.begin(), same->sizes.end(), size) == same->sizes.end())
                same->sizes.push_back(size);
        std::sort(same->sizes.begin(), same->sizes.end());
    }
    return merged;
}

std::map<std::string, Timed> register_all()
{
    // clang-format off
    std::vector<Entry> entries = {
        {"summa",              "distinct",         timing(summa),              chart_fold_sizes},
        {"accumulate_sum",     "distinct",         timing(accumulate_sum),     chart_fold_sizes},
        {"reduce_sum",         "distinct",         timing(reduce_sum),         chart_fold_sizes},
        {"korrutis",           "distinct",         timing(korrutis),           chart_fold_sizes},
        {"accumulate_product", "distinct",         timing(accumulate_product), chart_fold_sizes},
        {"reduce_product",     "distinct",         timing(reduce_product),     chart_fold_sizes},
        {"memchr",             "distinct",         timing(memchr_scan),        long_sizes},
        {"erinevad",           "distinct",         timing(erinevad),           pair_sizes},
        {"nested_loop",        "distinct",         timing(nested_loop),        pair_sizes},
        {"erinevad",           "equal_first_pair", timing(erinevad),           {large}},
    };
    // clang-format on
    // Every way of erinevad's users on dense values (shuffled) and on values spread over all of
    // int32_t (sparse), for the targets and the chart.
    for (const std::string kind : {"shuffled", "sparse"}) {
        const std::vector<std::int64_t>& sizes = kind == "sparse" ? spread_sizes : chart_set_sizes;
        entries.push_back({"erinevad", kind, timing(erinevad), sizes});
        entries.push_back({"sort_copy", kind, timing(sort_copy), sizes});
        entries.push_back({"unordered_set", kind, timing(unordered_set_distinct), chart_set_sizes});
#ifdef ARRAY_REPORT_HAVE_ABSL
        entries.push_back({"flat_hash_set", kind, timing(flat_hash_set_distinct), sizes});
#endif
#ifdef ARRAY_REPORT_HAVE_HWY
        entries.push_back({"vqsort_copy", kind, timing(vqsort_copy), sizes});
#endif
    }
    for (const std::string kind : {"shuffled", "sparse"})
        entries.push_back({"erinevad", kind, timing(erinevad), crossover_sizes});
    for (const std::vector<std::string>& kinds : {hostile_kinds, attack_kinds(), ordered_kinds(), presorted_kinds()})
        for (const std::string& kind : kinds) {
            entries.push_back({"erinevad", kind, timing(erinevad), hostile_sizes});
            entries.push_back({"sort_copy", kind, timing(sort_copy), hostile_sizes});
        }
    // A plain read of the same runs, against which a scan of erinevad's is set.
    entries.push_back({"summa", "sparse", timing(summa), floor_sizes});
    add_other_paths(entries);
    // One benchmark per function, kind and length.
    std::map<std::string, Timed> timed;
    const std::vector<Entry> registered = merged(std::move(entries));
    for (const Entry& entry : registered) {
        const std::string kind = entry.kind;
        const auto body = entry.body;
        const std::string name = benchmark_name(kind == "distinct" ? entry.function : entry.function + "@" + kind);
        benchmark::internal::Benchmark* benchmark =
            benchmark::RegisterBenchmark(name.c_str(), [body, kind](benchmark::State& state) { body(state, kind); });
        for (const std::int64_t size : entry.sizes) {
            benchmark->Arg(size);
            timed[std::string(name).append("/").append(std::to_string(size))] = {entry.function, kind, size};
        }
    }
    return timed;
}

// The least passes over m distinct values spread over all of int32_t that any check in a scratch of
// scratch_bytes makes: the bits that they hold, log2 C(2^32, m), over the scratch's bits.
double floor_passes(std::int64_t m)
{
    const double values = 4294967296.0;
    const auto count = static_cast<double>(m);
    const double bits =
        (std::lgamma(values + 1) - std::lgamma(count + 1) - std::lgamma(values - count + 1)) / std::log(2.0);
    return bits / (8.0 * scratch_bytes);
}

// A target for one ratio, larger being better: at_least, or 0 to record the ratio only. Where a
// target depends on the CPU, a cell lists one goal per extension, widest first, and the first one
// that the CPU has counts.
struct Goal {
    double at_least;
    std::string needs;  // a vector extension, or empty for any CPU
    std::string why;
};

struct Target {
    std::string what;
    std::vector<Goal> goals;
    std::string ours;
    std::vector<std::string> others;
    // Ours is erinevad on spread values, its time divided by the scans that it takes.
    bool per_scan = false;
};

const Goal& goal_for_this_cpu(const Target& target)
{
    for (const Goal& goal : target.goals)
        if (cpu_has(goal.needs)) return goal;
    return target.goals.back();
}

const Goal recorded{0.0, "", "recorded, not a target"};

// Adds one ratio of ours to the fastest of others, at one size.
void add_target(std::vector<Target>& list, const std::string& what, std::vector<Goal> goals, const std::string& ours,
                const std::vector<std::string>& others, std::int64_t size)
{
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) of "/" + std::string.
    const std::string at = std::string("/").append(std::to_string(size));
    Target target{what + " at " + std::to_string(size), std::move(goals), benchmark_name(ours + at), {}};
    for (const std::string& other : others) target.others.push_back(benchmark_name(other + at));
    list.push_back(target);
}

const Goal short_runs{1.0, "", "a handful of elements must not cost more than the plain loop"};

void add_sum_and_product_targets(std::vector<Target>& list)
{
    // The 32-bit build's peers are scalar loops, and msvcrt's memchr reads a byte at a time, so
    // against it the ratios are only recorded.
    const Goal sum_4096 = windows_build ? Goal{2.5, "", "SSE2 and AVX2 against a scalar loop"}
                                        : Goal{1.5, "", "AVX2 against the compiler's SSE2 loop"};
    const Goal product_4096 = windows_build ? Goal{2.5, "", "even-lane multiplies against a scalar loop"}
                                            : Goal{1.0, "", "at least the compiler's vectorized loop"};
    const Goal memchr_goal = windows_build ? recorded : Goal{0.9, "", "read as fast as the C library's search"};
    for (const std::int64_t size : every_size) {
        const bool short_size = size < 4096;
        const bool at_4096 = size == 4096;
        add_target(list, "summa vs accumulate, reduce",
                   {short_size ? short_runs
                    : at_4096  ? sum_4096
                               : recorded},
                   "summa", {"accumulate_sum", "reduce_sum"}, size);
        add_target(list, "korrutis vs accumulate, reduce",
                   {short_size ? short_runs
                    : at_4096  ? product_4096
                               : recorded},
                   "korrutis", {"accumulate_product", "reduce_product"}, size);
        if (short_size) continue;
        add_target(list, "summa vs memchr", {memchr_goal}, "summa", {"memchr"}, size);
        add_target(list, "korrutis vs memchr", {memchr_goal}, "korrutis", {"memchr"}, size);
    }
}

void add_distinct_targets(std::vector<Target>& list)
{
    // Just below the crossover the block code's speed shows, and that depends on the extensions.
    const std::vector<Goal> blocks = {
        {8.0, "AVX-512", "one comparison for each later element against a block of 16 in one register"},
        {6.0, "AVX2", "two comparisons and an OR for each broadcast element against 16"},
        {2.0, "", "SSE2 compares four lanes at a time"},
    };
    // The built-in run's call, on its home target, the 32-bit Windows build.
    const Goal home_call{1.2, "", "the built-in run's call on the 32-bit Windows build"};
    for (const std::int64_t size : pair_sizes)
        add_target(list, "erinevad vs nested loop",
                   size == pair_sizes.back()    ? blocks
                   : size == 4 && windows_build ? std::vector<Goal>{home_call}
                                                : std::vector<Goal>{short_runs},
                   "erinevad", {"nested_loop"}, size);

    std::vector<std::string> sets = {"sort_copy@shuffled", "unordered_set@shuffled"};
#ifdef ARRAY_REPORT_HAVE_ABSL
    sets.emplace_back("flat_hash_set@shuffled");
#endif
    const std::string sets_what =
        windows_build ? "erinevad vs sort, unordered_set" : "erinevad vs sort, unordered_set, flat_hash_set";
    const Goal beat_sets{1.0, "", "no slower than sorting a copy or filling a hash set"};
    const Goal beat_vqsort{1.0, "", "no slower than a vectorized sort of a copy"};
    for (const std::int64_t size : set_sizes) {
        add_target(list, sets_what, {windows_build && size > 65536 ? recorded : beat_sets}, "erinevad@shuffled", sets,
                   size);
#ifdef ARRAY_REPORT_HAVE_HWY
        add_target(list, "erinevad vs vqsort of a copy", {size <= 16384 ? beat_vqsort : recorded}, "erinevad@shuffled",
                   {"vqsort_copy@shuffled"}, size);
#else
        (void)beat_vqsort;
#endif
    }

    // An equal first pair must end the search at once: under 1% of one summa pass.
    const Goal at_once{100.0, "", "an equal pair at the front costs under 1% of one pass"};
    add_target(list, "summa pass vs erinevad, equal first pair", {windows_build ? recorded : at_once},
               "erinevad@equal_first_pair", {"summa"}, large);
}

void add_hostile_targets(std::vector<Target>& list)
{
    const Goal beat_sort{1.0, "", "no input makes it slower than sorting a copy"};
    for (const std::string& kind : hostile_kinds)
        for (const std::int64_t size : hostile_sizes)
            add_target(list, "erinevad vs sort of a copy, " + kind, {windows_build ? recorded : beat_sort},
                       "erinevad@" + kind, {"sort_copy@" + kind}, size);
    // Runs sorted but for a few elements, or of few sorted stretches, merged in about one pass.
    const Goal presorted{3.0, "", "a presorted run takes about one pass: a third of a sorted copy's time"};
    for (const std::string& kind : presorted_kinds())
        for (const std::int64_t size : hostile_sizes)
            add_target(list, "erinevad vs sort of a copy, " + kind, {windows_build ? recorded : presorted},
                       "erinevad@" + kind, {"sort_copy@" + kind}, size);
}

// Runs built against the scratch, each that attacks.h lists, as they are and in the orders that
// matter, on the widest path: against a sorted copy and against spread values of the length.
void add_attack_targets(std::vector<Target>& list)
{
    const Goal attack_64k{1.5, "", "an attack on the scratch leaves it half as fast again as a sorted copy"};
    const Goal attack_1m{1.0, "", "an attack on the scratch leaves it no slower than a sorted copy"};
    const Goal half_spread{0.5, "", "no input takes more than twice the time of spread values"};
    for (const std::vector<std::string>& kinds : {attack_kinds(), ordered_kinds()})
        for (const std::string& kind : kinds)
            for (const std::int64_t size : hostile_sizes) {
                add_target(list, "erinevad vs sort of a copy, " + kind,
                           {windows_build   ? recorded
                            : size == large ? attack_1m
                                            : attack_64k},
                           "erinevad@" + kind, {"sort_copy@" + kind}, size);
                add_target(list, "erinevad on spread values vs on " + kind, {windows_build ? recorded : half_spread},
                           "erinevad@" + kind, {"erinevad@sparse"}, size);
            }
}

// The goal at one length of a list of lengths and goals, or recorded at any other.
std::vector<Goal> goals_at(std::int64_t size, const std::vector<std::pair<std::int64_t, std::vector<Goal>>>& by_size)
{
    for (const auto& [at, goals] : by_size)
        if (at == size) return goals;
    return {recorded};
}

void add_spread_targets(std::vector<Target>& list)
{
    // Values spread over all of int32_t, on the widest path this CPU has, against each peer alone:
    // the targets of AVX-512 where the CPU has it, else those of AVX2.
#ifdef ARRAY_REPORT_HAVE_ABSL
    const auto times = [](double at_least, const char* needs) {
        return Goal{at_least, needs,
                    std::string("as fast as filling a reserved flat_hash_set, times ")
                        .append(std::to_string(at_least).substr(0, 3))};
    };
    const std::vector<std::pair<std::int64_t, std::vector<Goal>>> hash_set_goals = {
        {4096, {times(3.0, "AVX-512"), times(2.5, "AVX2")}},
        {65536, {times(2.0, "AVX-512"), times(1.6, "AVX2")}},
        {262144, {times(1.6, "AVX-512"), times(1.2, "AVX2")}},
        {large, {times(1.2, "AVX-512"), recorded}},
    };
    for (const std::int64_t size : spread_sizes)
        add_target(list, "erinevad vs flat_hash_set (reserved), spread values", goals_at(size, hash_set_goals),
                   "erinevad@sparse", {"flat_hash_set@sparse"}, size);
#endif
#ifdef ARRAY_REPORT_HAVE_HWY
    const Goal beat_vqsort{1.0, "AVX-512", "no slower than a vectorized sort of a copy, both with AVX-512"};
    for (const std::int64_t size : spread_sizes)
        add_target(list, "erinevad vs vqsort of a copy, spread values",
                   goals_at(size, {{4096, {beat_vqsort, recorded}}, {65536, {beat_vqsort, recorded}}}),
                   "erinevad@sparse", {"vqsort_copy@sparse"}, size);
#endif
    // Past a million, a sorted copy; the 32-bit build stops at a million.
    const Goal twice_sort{2.0, "", "at four million spread values twice as fast as sorting a copy"};
    if (!windows_build)
        add_target(list, "erinevad vs sort of a copy, spread values", {twice_sort}, "erinevad@sparse",
                   {"sort_copy@sparse"}, 4 * large);
    // The 32-bit build, which has neither Abseil nor Highway, against a sorted copy and a hash set.
    if (windows_build) {
        const Goal five_sets{5.0, "", "five times as fast as sorting a copy or filling a hash set"};
        for (const std::int64_t size : spread_sizes)
            add_target(list, "erinevad vs sort, unordered_set, spread values",
                       goals_at(size, {{4096, {five_sets}}, {65536, {five_sets}}}), "erinevad@sparse",
                       {"sort_copy@sparse", "unordered_set@sparse"}, size);
    }

    // One element more across the crossover must not cost much more: the ratio is the time at
    // the shorter length over the time at the longer one.
    const Goal no_step{1.0 / 1.15, "", "one element more costs at most 1.15 times as much"};
    for (const std::string kind : {"shuffled", "sparse"}) {
        const std::string longer = std::to_string(widest_crossover);
        const std::string shorter = std::to_string(widest_crossover - 1);
        std::string what = "erinevad at ";
        what.append(longer).append(" vs at ").append(shorter).append(", ").append(kind);
        std::string at_longer = "erinevad@";
        at_longer.append(kind).append("/").append(longer);
        std::string at_shorter = "erinevad@";
        at_shorter.append(kind).append("/").append(shorter);
        Target step{
            what, {windows_build ? recorded : no_step}, benchmark_name(at_longer), {benchmark_name(at_shorter)}};
        list.push_back(step);
    }

    // A scan of spread values against a plain read of the run (summa's pass): how many reads one
    // of erinevad's scans costs, at a million elements, the scans of the counting build's.
    const Goal per_scan{1.0 / 1.5, "", "a scan costs at most one and a half plain reads of the run"};
    for (const std::int64_t size : floor_sizes) {
        Target target{"plain read of the run vs a scan of erinevad's, spread values at " + std::to_string(size),
                      {size == large && !windows_build ? per_scan : recorded},
                      benchmark_name("erinevad@sparse/" + std::to_string(size)),
                      {benchmark_name("summa@sparse/" + std::to_string(size))}};
        target.per_scan = true;
        list.push_back(target);
    }
}

// The other paths, which other CPUs and targets take: the AVX2 path where the CPU has AVX-512
// (elsewhere the widest path is AVX2, and the targets above judge it), and the SSE2 and portable
// paths on any x86 CPU.
void add_path_targets(std::vector<Target>& list)
{
#ifdef ARRAY_REPORT_BENCHMARK_AVX2
#ifdef ARRAY_REPORT_HAVE_ABSL
    if (cpu_has("AVX-512")) {
        const std::vector<std::pair<std::int64_t, double>> avx2_goals = {{4096, 2.5}, {65536, 1.6}, {262144, 1.2}};
        for (const auto& [size, at_least] : avx2_goals)
            add_target(list, "erinevad on the avx2 path vs flat_hash_set (reserved), spread values",
                       {Goal{at_least, "AVX-512", "AVX2 alone where the CPU has AVX-512 too"}}, "erinevad_avx2@sparse",
                       {"flat_hash_set@sparse"}, size);
    }
#endif
#endif
    std::vector<std::pair<std::string, Goal>> paths;
#ifdef ARRAY_REPORT_BENCHMARK_SSE2
    paths.emplace_back("sse2", Goal{2.5, "", "SSE2 alone two and a half times as fast as a sorted copy"});
#endif
#ifdef ARRAY_REPORT_BENCHMARK_PORTABLE
    paths.emplace_back(
        "portable", Goal{1.5, "", "the portable scan, which compilers vectorize, half as fast again as a sorted copy"});
#endif
    const Goal quarter_sort{0.25, "", "an attack costs the narrower paths at most four sorted copies"};
    const Goal half_spread{0.5, "", "no input takes more than twice the time of spread values, on this path too"};
    for (const auto& [path, spread_goal] : paths) {
        const std::string ours = "erinevad_" + path + "@";
        const std::string what = "erinevad on the " + path + " path vs sort of a copy, ";
        add_target(list, what + "spread values", {windows_build ? recorded : spread_goal}, ours + "sparse",
                   {"sort_copy@sparse"}, large);
        if (windows_build) continue;
        for (const std::string& kind : attack_kinds())
            add_target(list, what + kind, {quarter_sort}, std::string(ours).append(kind), {"sort_copy@" + kind}, large);
        const std::string against_spread = "erinevad on the " + path + " path, on spread values vs on ";
        for (const std::string& kind : chunked_kinds())
            add_target(list, against_spread + kind, {half_spread}, std::string(ours).append(kind), {ours + "sparse"},
                       large);
    }
}

std::vector<Target> targets()
{
    std::vector<Target> list;
    add_sum_and_product_targets(list);
    add_distinct_targets(list);
    add_hostile_targets(list);
    add_attack_targets(list);
    add_spread_targets(list);
    add_path_targets(list);
    return list;
}

// One row of the ratio table.
struct Ratio {
    std::string what;
    double best;
    verdicts::Spread spread;
    Goal goal;
    std::string verdict;  // a verdict's name, or "recorded"
};

// Shows every run as usual and keeps each benchmark's time per call in every repetition, in the
// order of the repetitions, for the ratios and the results file.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::vector<double>& times = nanoseconds_[run.run_name.str()];
            const auto round = static_cast<std::size_t>(run.repetition_index);
            if (times.size() <= round) times.resize(round + 1);
            times[round] = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one ratio and keeps it; returns false when it misses its target.
    bool ratio(const Target& target)
    {
        if (!has(target.ours) || !std::all_of(target.others.begin(), target.others.end(),
                                              [this](const std::string& name) { return has(name); }))
            return true;  // a filter left it out of this run
        std::vector<double> ours = nanoseconds_.at(target.ours);
        if (target.per_scan) {
            const auto scans = scans_.find(std::stoll(target.ours.substr(target.ours.rfind('/') + 1)));
            if (scans == scans_.end() || scans->second == 0) return true;  // not counted in this run
            for (double& time : ours) time /= scans->second;
        }
        std::vector<std::vector<double>> others;
        for (const std::string& name : target.others) others.push_back(nanoseconds_.at(name));
        double fastest_other = *std::min_element(others.front().begin(), others.front().end());
        for (const std::vector<double>& other : others)
            fastest_other = std::min(fastest_other, *std::min_element(other.begin(), other.end()));
        const double best = fastest_other / *std::min_element(ours.begin(), ours.end());
        const verdicts::Spread spread = verdicts::spread_of(ours, others);
        const Goal& goal = goal_for_this_cpu(target);
        std::printf("%-62s %9.2fx  [%8.2f - %8.2f]  ", target.what.c_str(), best, spread.low, spread.high);
        if (goal.at_least == 0.0) {
            std::printf("%-14s %-13s\n", "(recorded)", "");
            ratios_.push_back({target.what, best, spread, goal, "recorded"});
            return true;
        }
        const verdicts::Verdict verdict = verdicts::verdict_of(spread, goal.at_least, ours.size());
        judged_ = judged_ || verdict != verdicts::Verdict::not_judged;
        std::printf(">= %-11.2f %-13s %s%s%s\n", goal.at_least, verdicts::name_of(verdict), goal.why.c_str(),
                    goal.needs.empty() ? "" : "; target for ", goal.needs.c_str());
        ratios_.push_back({target.what, best, spread, goal, verdicts::name_of(verdict)});
        return verdict != verdicts::Verdict::missed;
    }

    // Whether any cell so far had rounds enough for a verdict.
    bool judged() const { return judged_; }

    // The scans of erinevad on spread values, by length, which the counting build counted.
    void set_scans(std::map<std::int64_t, std::uint32_t> scans) { scans_ = std::move(scans); }

    // erinevad's scans against the floor's passes at each length, exact, so met or MISSED outright:
    // the ratio is the floor's over ours. Returns false where one misses its target.
    bool floor_rows(const std::vector<std::int64_t>& lengths)
    {
        bool met = true;
        const Goal close{0.8, "", "scans at most a quarter above the floor's passes"};
        for (const std::int64_t length : lengths) {
            const auto scans = scans_.find(length);
            if (scans == scans_.end() || scans->second == 0) continue;
            const double passes = floor_passes(length);
            floor_.push_back({length, passes, scans->second});
            const double ratio = passes / scans->second;
            const Goal goal = length >= large && !windows_build ? close : recorded;
            const std::string what = "floor's passes vs erinevad's scans, spread values at " + std::to_string(length);
            std::printf("%-62s %9.2fx  [%8.2f - %8.2f]  ", what.c_str(), ratio, ratio, ratio);
            if (goal.at_least == 0.0) {
                std::printf("%-14s %-13s\n", "(recorded)", "");
                ratios_.push_back({what, ratio, {ratio, ratio}, goal, "recorded"});
                continue;
            }
            const char* verdict = ratio >= goal.at_least ? "met" : "MISSED";
            met = met && ratio >= goal.at_least;
            std::printf(">= %-11.2f %-13s %s\n", goal.at_least, verdict, goal.why.c_str());
            ratios_.push_back({what, ratio, {ratio, ratio}, goal, verdict});
        }
        return met;
    }

    // Writes the ratios so far and every benchmark's best and median time per call as JSON.
    bool write_results(const std::string& path, const std::map<std::string, Timed>& timed) const
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr) return false;
        std::size_t rounds = 0;
        for (const auto& [name, times] : nanoseconds_) rounds = std::max(rounds, times.size());
#ifdef ARRAY_REPORT_HAVE_HWY
        const std::string vqsort = vqsort_target();
#else
        const std::string vqsort;
#endif
        std::fprintf(file,
                     "{\n  \"build\": %s,\n  \"compiler\": %s,\n  \"widest_path\": %s,\n  \"vqsort_target\": %s,\n"
                     "  \"rounds\": %zu,\n  \"ratios\": [",
                     quoted(windows_build ? "i686" : "x86-64").c_str(), quoted(__VERSION__).c_str(),
                     quoted(widest_path()).c_str(), quoted(vqsort).c_str(), rounds);
        const char* separator = "\n";
        for (const Ratio& ratio : ratios_) {
            std::fprintf(file,
                         "%s    {\"what\": %s, \"best\": %.6g, \"low\": %.6g, \"high\": %.6g, \"target\": %s, "
                         "\"needs\": %s, \"verdict\": %s, \"why\": %s}",
                         separator, quoted(ratio.what).c_str(), ratio.best, ratio.spread.low, ratio.spread.high,
                         ratio.goal.at_least == 0.0 ? "null" : number(ratio.goal.at_least).c_str(),
                         quoted(ratio.goal.needs).c_str(), quoted(ratio.verdict).c_str(),
                         quoted(ratio.goal.why).c_str());
            separator = ",\n";
        }
        std::fprintf(file, "\n  ],\n  \"timings\": [");
        separator = "\n";
        for (const auto& [name, times] : nanoseconds_) {
            const auto found = timed.find(name);
            if (found == timed.end()) continue;
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            std::fprintf(file,
                         "%s    {\"function\": %s, \"kind\": %s, \"length\": %lld, \"best_ns\": %.6g, "
                         "\"median_ns\": %.6g, \"rounds\": %zu}",
                         separator, quoted(found->second.function).c_str(), quoted(found->second.kind).c_str(),
                         static_cast<long long>(found->second.length), sorted.front(), verdicts::quantile(sorted, 0.5),
                         sorted.size());
            separator = ",\n";
        }
        // The floor at each length counted.
        std::fprintf(file, "\n  ],\n  \"floor\": [");
        separator = "\n";
        for (const Floor& floor : floor_) {
            std::fprintf(file, "%s    {\"length\": %lld, \"passes\": %.6g, \"scans\": %u}", separator,
                         static_cast<long long>(floor.length), floor.passes, floor.scans);
            separator = ",\n";
        }
        // Every pool that a benchmark read: how many runs of how many elements, how many bytes they
        // span, and how they differ.
        std::fprintf(file,
                     "\n  ],\n  \"pool_rule\": {\"bytes\": %zu, \"fewest_runs\": %zu, \"alignment\": %zu},\n"
                     "  \"pools\": [",
                     pools::pool_bytes, pools::fewest_runs, pools::alignment);
        separator = "\n";
        for (const auto& [key, entry] : all_pools()) {
            std::fprintf(file,
                         "%s    {\"kind\": %s, \"length\": %lld, \"elements\": %zu, \"runs\": %zu, \"bytes\": %zu, "
                         "\"varied\": %s}",
                         separator, quoted(key.first).c_str(), static_cast<long long>(key.second), entry.pool.length(),
                         entry.pool.runs(), entry.pool.bytes(), quoted(entry.varied).c_str());
            separator = ",\n";
        }
        std::fprintf(file, "\n  ]\n}\n");
        return std::fclose(file) == 0;
    }

private:
    bool has(const std::string& name) const
    {
        return nanoseconds_.contains(name);
    }
    static std::string number(double value)
    {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.6g", value);
        return text.data();
    }
    // A JSON string; the names and reasons hold no control characters.
    static std::string quoted(const std::string& text)
    {
        std::string result = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') result += '\\';
            result += c;
        }
        return result + '"';
    }
    // The floor at one length: the passes that the information of its spread values takes, and
    // erinevad's scans over them.
    struct Floor {
        std::int64_t length;
        double passes;
        std::uint32_t scans;
    };

    std::map<std::string, std::vector<double>> nanoseconds_;
    std::vector<Ratio> ratios_;
    std::map<std::int64_t, std::uint32_t> scans_;
    std::vector<Floor> floor_;
    bool judged_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    // --results=FILE is ours; Google Benchmark must not see it.
    std::string results;
    const std::string results_flag = "--results=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with(results_flag))
            results = argument.substr(results_flag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    const std::map<std::string, Timed> timed = register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // erinevad's scans of the first spread run of each length that the floor is set against, where
    // this run timed it.
#ifdef ARRAY_REPORT_BENCHMARK_COUNTED
    std::map<std::int64_t, std::uint32_t> scans;
    for (const std::int64_t length : floor_sizes) {
        if (!all_pools().contains({"sparse", length})) continue;
        const pools::Pool& pool = shared_pool("sparse", length);
        start_counting_scans();
        benchmark::DoNotOptimize(erinevad_counted(pool.run(0), static_cast<std::int32_t>(pool.length())));
        scans[length] = erinevad_scans();
    }
    reporter.set_scans(scans);
#endif

    std::printf("\n%-62s %10s  %-21s  %-14s %s\n", "ratio (time of the fastest other / time of ours)", "best",
                "[middle half]", "target", "verdict");
    bool met = true;
    for (const Target& target : targets()) met &= reporter.ratio(target);
    met &= reporter.floor_rows(floor_sizes);
    std::printf("%s\n", !met                ? "some target MISSED"
                        : reporter.judged() ? "no target MISSED"
                                            : "brief run: no verdicts");
    if (!results.empty() && !reporter.write_results(results, timed)) {
        std::fprintf(stderr, "array_report_benchmark: cannot write %s\n", results.c_str());
        return 1;
    }
    return met ? 0 : 2;
}
