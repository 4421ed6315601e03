// The portable code, for every target and compiler without the vector code: folds and pair
// comparisons written so that compilers vectorize them, and the scan of erinevad's value ranges.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "cpu.h"
#include "scan.h"
#include "short_runs.h"
#include "tuning.h"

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
    constexpr int32_t lanes = portable_lanes;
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

// The pieces of erinevad's scan: a value is in range when, in order as unsigned numbers and less
// the range's first value, it is at most the span. Groups of 32, in loops that compilers vectorize.
struct portable_pieces {
    static constexpr int32_t group = 32;
    static constexpr uint32_t dense_share = dense_share_portable;

    // Less lo, an element is its offset in the range with the sign bit flipped, so that one signed
    // comparison with limit orders offsets as unsigned ones: vector units without an unsigned
    // comparison then need no more.
    struct Lanes {
        explicit Lanes(Range range) : lo(range.lo), span(range.span), limit(static_cast<int32_t>(range.span ^ sign_bit))
        {
        }
        bool inside(int32_t x) const { return static_cast<int32_t>(static_cast<uint32_t>(x) - lo) <= limit; }
        uint32_t lo;
        uint32_t span;
        int32_t limit;
    };

    static uint32_t pack(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        return pack_in_range(to, p, group, lanes.lo, lanes.span);
    }

    // Each element's comparison taken as a mask of all bits or none, and the masks of the lanes
    // outside ANDed together: one instruction a vector more than the comparison.
    static bool any_inside(const int32_t* p, const Lanes& lanes)
    {
        uint32_t all_outside = ~0U;
        for (int32_t k = 0; k < group; ++k) all_outside &= lanes.inside(p[k]) ? 0U : ~0U;
        return all_outside == 0;
    }

    // Bit k set where p[k] of the group is in range: a flag a byte, in a loop that compilers
    // vectorize, and eight flags at a time gathered into eight bits by one multiplication: flag k
    // lands at bit 56 + k, where no other product of a flag and a bit of the constant reaches.
    static uint32_t inside_bits(const int32_t* p, const Lanes& lanes)
    {
        std::uint8_t flags[group];
        for (int32_t k = 0; k < group; ++k) flags[k] = lanes.inside(p[k]) ? 1 : 0;
        uint32_t bits = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            uint64_t eight = 0;
            for (uint32_t k = 0; k < 8; ++k) eight |= uint64_t{flags[8 * j + k]} << (8 * k);
            bits |= static_cast<uint32_t>((eight * 0x0102'0408'1020'4080ULL) >> 56) << (8 * j);
        }
        return bits;
    }

    // The first two in range without a branch, any more in a loop. The lowest set bit of no bits
    // is 32, which the mask takes back into the group.
    static uint32_t keep(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        const uint32_t inside = inside_bits(p, lanes);
        uint32_t rest = inside;
        to[0] = p[std::countr_zero(rest) & 31];
        rest &= rest - 1;
        to[1] = p[std::countr_zero(rest) & 31];
        rest &= rest - 1;
        uint32_t kept = (inside != 0 ? 1U : 0U) + ((inside & (inside - 1)) != 0 ? 1U : 0U);
        for (; rest != 0; rest &= rest - 1) [[unlikely]] to[kept++] = p[std::countr_zero(rest)];
        return kept;
    }
};

struct portable_scan {
    static Split split(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
    {
        return split_one_by_one(x, n, parts, into);
    }

    // Whether two of 2 <= n <= 32 entries from e are equal. A 32-bit entry lies below 2^31 and a
    // 16-bit one is widened, so the lanes past the last take values from 2^31 up, each its own:
    // then every lane meets every other in as many compares whatever the entries, in loops of a
    // fixed count, which GCC vectorizes and Clang unrolls; a loop over the count ended where the
    // CPU mispredicted, at nearly every sub-bucket. The lanes, 8 to 32, go by the count, so that
    // few entries take few compares: a few branches that each take about half their cases only at
    // one fill. The reads stay within the 31 words past the last that the scratch leaves.
    template <typename Word>
    static bool has_equal_pair(Words<Word> e, uint32_t n)
    {
        if (n <= 8) return equal_pair_in<8>(e, n);
        if (n <= 16) return equal_pair_in<16>(e, n);
        if (n <= 24) return equal_pair_in<24>(e, n);
        return equal_pair_in<32>(e, n);
    }

    template <uint32_t lanes, typename Word>
    static bool equal_pair_in(Words<Word> e, uint32_t n)
    {
        // Twice over, so that each lane meets the one d places further round in one straight loop.
        uint32_t v[2 * lanes];
        for (uint32_t i = 0; i < lanes; ++i) {
            const uint32_t entry = e[i];
            v[i] = i < n ? entry : (i | sign_bit);
            v[i + lanes] = v[i];
        }
        uint32_t equal = 0;
        for (uint32_t d = 1; d <= lanes / 2; ++d)
            for (uint32_t i = 0; i < lanes; ++i) equal |= v[i] == v[i + d] ? 1U : 0U;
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

    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
    {
        return scan_groups<portable_pieces>(b, m, range, expected, set);
    }
};

}  // namespace
#endif
