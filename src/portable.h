// The portable code, for every target and compiler without the vector code: folds and pair
// comparisons written so that compilers vectorize them, and the scan of erinevad's value ranges.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cpu.h"
#include "scan.h"
#include "short_runs.h"

#ifndef ARRAY_REPORT_VECTORS
namespace {

using std::int32_t;
using std::max;
using std::min;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;

// Addition and multiplication modulo 2^32 are associative and commutative, so independent lanes
// give the same result in any order while letting the compiler vectorize and overlap them.
template <typename Operation>
uint32_t portable_fold(const int32_t* a, int32_t n, Operation operation, uint32_t identity)
{
    constexpr int32_t lanes = 16;
    uint32_t lane[lanes];
    for (uint32_t& l : lane) l = identity;
    int32_t i = 0;
    for (; n - i >= lanes; i += lanes)
        for (int32_t k = 0; k < lanes; ++k) lane[k] = operation(lane[k], static_cast<uint32_t>(a[i + k]));
    uint32_t s = identity;
    for (; i < n; ++i) s = operation(s, static_cast<uint32_t>(a[i]));
    for (const uint32_t l : lane) s = operation(s, l);
    return s;
}

// Four earlier elements against each later one: one branch for four comparisons.
bool portable_distinct(const int32_t* b, int32_t m)
{
    int32_t i = 0;
    for (; m - i >= 4; i += 4) {
        const int32_t r0 = b[i];
        const int32_t r1 = b[i + 1];
        const int32_t r2 = b[i + 2];
        const int32_t r3 = b[i + 3];
        if (r0 == r1 || r0 == r2 || r0 == r3 || r1 == r2 || r1 == r3 || r2 == r3) return false;
        for (int32_t j = i + 4; j < m; ++j) {
            const int32_t x = b[j];
            if (static_cast<bool>(static_cast<int>(r0 == x) | static_cast<int>(r1 == x) | static_cast<int>(r2 == x) |
                                  static_cast<int>(r3 == x)))
                return false;
        }
    }
    return plain_distinct(b + i, m - i);
}

// The scan of erinevad's value ranges: a value is in range when, in order as unsigned numbers and
// less the range's first value, it is at most the span.
struct portable_scan {
    static Split split(const int32_t* x, uint32_t n, Parts parts, uint32_t* range, uint32_t* window)
    {
        return split_one_by_one(x, n, parts, range, window);
    }

    // Whether two of n entries from e are equal: each entry against the one d places on, for each
    // d, in a loop that compilers vectorize.
    template <typename Word>
    static bool has_equal_pair(const Word* e, uint32_t n)
    {
        uint32_t equal = 0;
        for (uint32_t d = 1; d < n; ++d)
            for (uint32_t i = 0; i + d < n; ++i) equal |= e[i] == e[i + d] ? 1U : 0U;
        return equal != 0;
    }

    static Extremes extremes(const int32_t* b, int32_t m)
    {
        Extremes found{b[0], b[0]};
        for (int32_t i = 1; i < m; ++i) {
            found.low = min(found.low, b[i]);
            found.high = max(found.high, b[i]);
        }
        return found;
    }

    // A group of elements is tested together before any is kept, in a loop without a branch that
    // compilers vectorize: most groups hold none where few elements are in range.
    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
    {
        constexpr int32_t group = 32;
        const uint32_t lo = range.lo;
        uint32_t span = range.span;
        const bool often = expected > static_cast<uint32_t>(m) / group;
        Batch batch;
        uint32_t n = 0;
        int32_t i = 0;
        for (; m - i >= group; i += group) {
            uint32_t inside = 0;
            for (int32_t k = 0; k < group; ++k) inside |= in_range(b[i + k], lo, span) ? 1U : 0U;
            if (!often && inside == 0) continue;
            for (int32_t k = 0; k < group; ++k) n += keep_in_range(batch.x + n, b[i + k], lo, span);
            if (batch.hand_over_full(n, set)) return true;
            span = set.span();
        }
        return batch.finish(b + i, m - i, lo, n, set);
    }
};

}  // namespace
#endif
