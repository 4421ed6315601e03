// The portable code, for every target and compiler without the vector code: folds and pair
// comparisons written so that compilers vectorize them, and the scan of erinevad's value ranges.
#pragma once

#include <algorithm>
#include <bit>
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
    static Split split(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
    {
        return split_one_by_one(x, n, parts, into);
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

    // Bit k set where x[k] of 32 elements is in range: a flag a byte, in a loop that compilers
    // vectorize, and eight flags at a time gathered into eight bits by one multiplication: flag k
    // lands at bit 56 + k, where no other product of a flag and a bit of the constant reaches.
    static uint32_t inside_bits(const int32_t* x, uint32_t lo, uint32_t span)
    {
        std::uint8_t flags[32];
        for (int32_t k = 0; k < 32; ++k) flags[k] = in_range(x[k], lo, span) ? 1 : 0;
        uint32_t bits = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            uint64_t eight = 0;
            for (uint32_t k = 0; k < 8; ++k) eight |= uint64_t{flags[8 * j + k]} << (8 * k);
            bits |= static_cast<uint32_t>((eight * 0x0102'0408'1020'4080ULL) >> 56) << (8 * j);
        }
        return bits;
    }

    // Stores at to the elements of the group of 32 from x whose bits are set in inside, and returns
    // how many: the first two without a branch, any more in a loop.
    static uint32_t keep_inside(const int32_t* x, uint32_t inside, int32_t* to)
    {
        // The lowest set bit of no bits is 32, which the mask takes back into the group.
        uint32_t rest = inside;
        to[0] = x[std::countr_zero(rest) & 31];
        rest &= rest - 1;
        to[1] = x[std::countr_zero(rest) & 31];
        rest &= rest - 1;
        uint32_t kept = (inside != 0 ? 1U : 0U) + ((inside & (inside - 1)) != 0 ? 1U : 0U);
        for (; rest != 0; rest &= rest - 1) [[unlikely]] to[kept++] = x[std::countr_zero(rest)];
        return kept;
    }

    // Where few elements are in range, a first loop notes the groups of 32 that hold any, in a loop
    // without a branch that compilers vectorize, and a second keeps the first two in range of each
    // without one; only a group with more takes a branch. Where many are, every group is packed.
    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
    {
        constexpr int32_t group = 32;
        constexpr int32_t groups_at_once = 64;
        const uint32_t lo = range.lo;
        uint32_t span = range.span;
        Batch batch;
        uint32_t n = 0;
        int32_t i = 0;
        if (expected > static_cast<uint32_t>(m) / 4) {
            for (; m - i >= group; i += group) {
                for (int32_t k = 0; k < group; ++k) n += keep_in_range(batch.x + n, b[i + k], lo, span);
                if (batch.hand_over_full(n, set)) return true;
                span = set.span();
            }
            return batch.finish(b + i, m - i, lo, n, set);
        }
        int32_t noted[groups_at_once];
        while (m - i >= group) {
            int32_t held = 0;
            const int32_t end = i + group * min(groups_at_once, (m - i) / group);
            for (; i < end; i += group) {
                uint32_t any = 0;
                for (int32_t k = 0; k < group; ++k) any |= in_range(b[i + k], lo, span) ? 1U : 0U;
                noted[held] = i;
                held += static_cast<int32_t>(any);
            }
            for (int32_t g = 0; g < held; ++g) {
                n += keep_inside(b + noted[g], inside_bits(b + noted[g], lo, span), batch.x + n);
                if (batch.hand_over_full(n, set)) return true;
                span = set.span();
            }
        }
        return batch.finish(b + i, m - i, lo, n, set);
    }
};

}  // namespace
#endif
