// Runs for the function tests and the benchmark: distinct values at random, and patterns of
// distinct values that could be hard for a range of values, a hash or a sortedness test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace runs {

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// Distinct values drawn from the whole range of int32_t: the first length distinct draws of
// std::mt19937, in the order drawn, found with a sort, which takes a fraction of a second at a few
// million elements. On i686 both parameters are unsigned int; every caller passes its seed as a
// literal.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline std::vector<std::int32_t> sparse_run(std::size_t length, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::int32_t> run(length);
    for (std::int32_t& x : run) x = static_cast<std::int32_t>(random());
    std::vector<std::int32_t> sorted = run;
    std::sort(sorted.begin(), sorted.end());
    // The values drawn more than once, a few thousand at most: all but the first draw of each go.
    std::vector<std::int32_t> repeated;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1] && (repeated.empty() || repeated.back() != sorted[i]))
            repeated.push_back(sorted[i]);
    if (repeated.empty()) return run;
    std::vector<bool> met(repeated.size(), false);
    std::size_t kept = 0;
    for (const std::int32_t x : run) {
        const auto at = std::lower_bound(repeated.begin(), repeated.end(), x);
        if (at != repeated.end() && *at == x) {
            const auto k = static_cast<std::size_t>(at - repeated.begin());
            if (met[k]) continue;
            met[k] = true;
        }
        run[kept++] = x;
    }
    run.resize(kept);
    // Then the draws that follow, each kept unless drawn before.
    std::vector<std::int32_t> later;
    while (run.size() < length) {
        const auto x = static_cast<std::int32_t>(random());
        if (std::binary_search(sorted.begin(), sorted.end(), x) ||
            std::find(later.begin(), later.end(), x) != later.end())
            continue;
        later.push_back(x);
        run.push_back(x);
    }
    return run;
}

inline std::vector<std::int32_t> shuffled(std::vector<std::int32_t> run, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::shuffle(run.begin(), run.end(), random);
    return run;
}

// The inverse of an odd number modulo 2^32, by Newton's iteration.
inline std::uint32_t inverse(std::uint32_t odd)
{
    std::uint32_t x = odd;
    for (int step = 0; step < 5; ++step) x *= 2 - odd * x;
    return x;
}

// A constant of the kind that multiplicative hashes use: multiples of its inverse all start in a
// hash table's first slot.
constexpr std::uint32_t quick_hash_constant = 0x9E37'79B1U;

inline std::vector<std::int32_t> from(std::size_t length, const std::function<std::int64_t(std::size_t)>& value)
{
    std::vector<std::int32_t> run(length);
    for (std::size_t i = 0; i < length; ++i) run[i] = static_cast<std::int32_t>(value(i));
    return run;
}

struct Pattern {
    const char* name;
    std::function<std::vector<std::int32_t>(std::size_t)> make;  // distinct values
};

// Runs that a histogram, a hash or a sortedness test could get wrong or find slow. A value
// multiplied by the hash's constant lands in the slot its product's high bits pick, so multiples
// of that constant's inverse all start in the first slot.
inline const std::vector<Pattern>& hostile_patterns()
{
    static const std::vector<Pattern> patterns = {
        {"rising",
         [](std::size_t n) { return from(n, [](std::size_t i) { return 7 * std::int64_t(i) - 1'000'000; }); }},
        {"falling", [](std::size_t n) { return from(n, [n](std::size_t i) { return std::int64_t(n - i) * 3; }); }},
        {"rising but for one swap",
         [](std::size_t n) {
             std::vector<std::int32_t> run = from(n, [](std::size_t i) { return std::int64_t(i); });
             std::swap(run[n / 2], run[n / 2 + 1]);
             return run;
         }},
        {"shared low bits",
         [](std::size_t n) { return shuffled(from(n, [](std::size_t i) { return std::int64_t(i) << 11; }), 1); }},
        {"shared high bits",
         [](std::size_t n) {
             return shuffled(from(n, [](std::size_t i) { return 0x5A50'0000 | ((i * 2'654'435'761U) & 0xF'FFFF); }), 2);
         }},
        {"clusters",
         [](std::size_t n) {
             return shuffled(from(n,
                                  [](std::size_t i) {
                                      return std::int64_t(i % 16) * 200'000'000 - 1'600'000'000 +
                                             std::int64_t(i / 16) * 5;
                                  }),
                             3);
         }},
        {"both ends of int32_t",
         [](std::size_t n) {
             return shuffled(
                 from(n,
                      [](std::size_t i) { return i % 2 == 0 ? int_min + std::int64_t(i) : int_max - std::int64_t(i); }),
                 4);
         }},
        {"one hash slot",
         [](std::size_t n) {
             const std::uint32_t spread = inverse(quick_hash_constant);
             return from(n, [spread](std::size_t i) { return std::int32_t(spread * std::uint32_t(i + 1)); });
         }},
        {"one wide cluster between both ends",
         [](std::size_t n) {
             std::vector<std::int32_t> run = sparse_run(n - 2, 5);
             for (std::int32_t& x : run) x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) >> 11);
             std::sort(run.begin(), run.end());
             run.erase(std::unique(run.begin(), run.end()), run.end());
             run.push_back(int_min);
             run.push_back(int_max);
             return shuffled(run, 6);
         }},
        {"sparse", [](std::size_t n) { return sparse_run(n, 7); }},
        {"dense, with 0",
         [](std::size_t n) {
             return shuffled(from(n, [n](std::size_t i) { return std::int64_t(i) - std::int64_t(n / 2); }), 8);
         }},
    };
    return patterns;
}

inline const Pattern& pattern_named(std::string_view name)
{
    for (const Pattern& pattern : hostile_patterns())
        if (name == pattern.name) return pattern;
    throw std::invalid_argument("no such pattern");
}

}  // namespace runs
