// SSE2, the baseline of both x86 builds: sums, products, pairs compared four by four, and the
// scan of erinevad's value ranges.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cpu.h"
#include "scan.h"
#include "short_runs.h"
#include "tuning.h"

#ifdef ARRAY_REPORT_VECTORS
namespace {

using std::int32_t;
using std::max_element;
using std::min_element;
using std::uint16_t;
using std::uint32_t;

// The eight values from tail_lanes + k select the last k lanes of a vector of eight, and the four
// from tail_lanes + 4 + k the last k of a vector of four.
constexpr int32_t tail_lanes[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};

__m128i load4(const int32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The last n % 4 elements of a run of n >= 4 in the high lanes, fill in the others: the run's
// tail in one step, without reading outside the run.
__m128i sse2_tail(const int32_t* a, int32_t n, __m128i fill)
{
    const __m128i keep = load4(tail_lanes + 4 + n % 4);
    return _mm_or_si128(_mm_and_si128(keep, load4(a + n - 4)), _mm_andnot_si128(keep, fill));
}

// Four lanes that the sums add as the compilers' own vectors: GCC 12 copies every accumulator once
// more per step when they add through _mm_add_epi32, which made sse2_sum slower than the portable
// loop that GCC vectorizes itself.
using SumLanes = uint32_t __attribute__((vector_size(16)));

SumLanes load_sum_lanes(const int32_t* p)
{
    return reinterpret_cast<SumLanes>(load4(p));
}

// The sum of the four lanes, modulo 2^32.
uint32_t sum_of_lanes(SumLanes lanes)
{
    auto s = reinterpret_cast<__m128i>(lanes);
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// For n >= 4. This and sse2_product stay out of line, so that short runs do not pay for the frame
// their vectors need (on i686, a realigned stack).
[[gnu::noinline]] uint32_t sse2_sum(const int32_t* a, int32_t n)
{
    const auto load = [a](int32_t i) { return load_sum_lanes(a + i); };
    SumLanes s0 = reinterpret_cast<SumLanes>(sse2_tail(a, n, _mm_setzero_si128()));
    SumLanes s1 = {};
    SumLanes s2 = {};
    SumLanes s3 = {};
    int32_t i = 0;
    for (; n - i >= 16; i += 16) {
        s0 += load(i);
        s1 += load(i + 4);
        s2 += load(i + 8);
        s3 += load(i + 12);
    }
    if (n - i >= 8) {
        s0 += load(i);
        s1 += load(i + 4);
        i += 8;
    }
    if (n - i >= 4) s2 += load(i);
    return sum_of_lanes((s0 + s1) + (s2 + s3));
}

// For 16 <= n < 32, where a loop's set-up and a fold of four accumulators cost as much as the adds:
// four vectors, up to three more and up to three elements, chosen by the count alone. The last
// n % 4 elements are added one by one, with no mask to load.
[[gnu::noinline]] uint32_t sse2_sum_16_to_31(const int32_t* a, int32_t n)
{
    static_assert(short_run == 16 && wide_sum_from == 32, "the lengths that this sum covers");
    const auto load = [a](int32_t i) { return load_sum_lanes(a + i); };
    SumLanes s0 = load(0) + load(8);
    SumLanes s1 = load(4) + load(12);
    uint32_t rest = 0;
    if (n > 16) {
        if (n >= 24) {
            s0 += load(16);
            s1 += load(20);
        }
        if (n % 8 >= 4) s0 += load(n - n % 8);
        rest = fold_last_few(a, n, add, 0);
    }
    return sum_of_lanes(s0 + s1) + rest;
}

// For n >= 4. SSE2 has no 32-bit vector multiply, and a compiler's emulation repacks the lanes
// after every multiply. _mm_mul_epu32 multiplies the even 32-bit lanes into 64 bits whose low half
// is the product modulo 2^32, so lanes kept in that form, the odd ones shifted down, need no
// repacking until the end.
[[gnu::noinline]] uint32_t sse2_product(const int32_t* a, int32_t n)
{
    const __m128i one = _mm_set1_epi32(1);
    const __m128i tail = sse2_tail(a, n, one);
    __m128i even0 = tail;
    __m128i odd0 = _mm_srli_epi64(tail, 32);
    __m128i even1 = one;
    __m128i odd1 = one;
    int32_t i = 0;
    for (; n - i >= 8; i += 8) {
        const __m128i x0 = load4(a + i);
        const __m128i x1 = load4(a + i + 4);
        even0 = _mm_mul_epu32(even0, x0);
        odd0 = _mm_mul_epu32(odd0, _mm_srli_epi64(x0, 32));
        even1 = _mm_mul_epu32(even1, x1);
        odd1 = _mm_mul_epu32(odd1, _mm_srli_epi64(x1, 32));
    }
    if (n - i >= 4) {
        const __m128i x = load4(a + i);
        even0 = _mm_mul_epu32(even0, x);
        odd0 = _mm_mul_epu32(odd0, _mm_srli_epi64(x, 32));
    }
    __m128i p = _mm_mul_epu32(_mm_mul_epu32(even0, odd0), _mm_mul_epu32(even1, odd1));
    p = _mm_mul_epu32(p, _mm_srli_si128(p, 8));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(p));
}

// SSE2 cannot broadcast from memory, so four earlier elements are broadcast once, each into a
// vector of its own, and meet four later elements at a time: one test covers sixteen pairs.
bool sse2_distinct(const int32_t* b, int32_t m)
{
    int32_t i = 0;
    for (; m - i >= 4; i += 4) {
        const __m128i rows = load4(b + i);
        const __m128i within = _mm_or_si128(_mm_cmpeq_epi32(rows, _mm_shuffle_epi32(rows, _MM_SHUFFLE(0, 3, 2, 1))),
                                            _mm_cmpeq_epi32(rows, _mm_shuffle_epi32(rows, _MM_SHUFFLE(1, 0, 3, 2))));
        if (_mm_movemask_epi8(within) != 0) return false;
        const __m128i r0 = _mm_shuffle_epi32(rows, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128i r1 = _mm_shuffle_epi32(rows, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128i r2 = _mm_shuffle_epi32(rows, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128i r3 = _mm_shuffle_epi32(rows, _MM_SHUFFLE(3, 3, 3, 3));
        int32_t j = i + 4;
        for (; m - j >= 4; j += 4) {
            const __m128i x = load4(b + j);
            const __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(r0, x), _mm_cmpeq_epi32(r1, x)),
                                               _mm_or_si128(_mm_cmpeq_epi32(r2, x), _mm_cmpeq_epi32(r3, x)));
            if (_mm_movemask_epi8(equal) != 0) return false;
        }
        for (; j < m; ++j)
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(rows, _mm_set1_epi32(b[j]))) != 0) return false;
    }
    return plain_distinct(b + i, m - i);
}

// The scan of erinevad's value ranges.
struct sse2_scan {
    static Split split(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
    {
        return split_one_by_one(x, n, parts, into);
    }

    // Whether two of 2 <= n <= 32 entries from e are equal. A 32-bit entry lies below 2^31 and a
    // 16-bit one is widened to 32 bits, so the lanes past the last take values from 2^31 up, each
    // its own: then every vector of four is compared within itself and with each later one, in as
    // many compares whatever the entries. The vectors, two to eight, go by the count: a few
    // branches that each take about half their cases only at one fill, where a loop over the count
    // mispredicted at its end at every fill. The loads stay within the 31 words past the last that
    // the scratch leaves them.
    template <typename Word>
    static bool has_equal_pair(Words<Word> e, uint32_t n)
    {
        if (n <= 8) return equal_pair_in<2>(e, n);
        if (n <= 16) return equal_pair_in<4>(e, n);
        if (n <= 24) return equal_pair_in<6>(e, n);
        return equal_pair_in<8>(e, n);
    }

    // The four entries from the k-th fourth on, as 32-bit lanes.
    static __m128i four_entries(Words<uint16_t> e, uint32_t k)
    {
        const __m128i eight = _mm_loadu_si128(static_cast<const __m128i*>(e.address(8 * (k / 2))));
        return k % 2 == 0 ? _mm_unpacklo_epi16(eight, _mm_setzero_si128())
                          : _mm_unpackhi_epi16(eight, _mm_setzero_si128());
    }
    static __m128i four_entries(Words<uint32_t> e, uint32_t k)
    {
        return _mm_loadu_si128(static_cast<const __m128i*>(e.address(4 * k)));
    }

    template <uint32_t vectors, typename Word>
    static bool equal_pair_in(Words<Word> e, uint32_t n)
    {
        const __m128i last = _mm_set1_epi32(static_cast<int32_t>(n - 1));
        __m128i v[vectors];
        for (uint32_t k = 0; k < vectors; ++k) {
            const __m128i lane = _mm_add_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(static_cast<int32_t>(4 * k)));
            const __m128i past = _mm_cmpgt_epi32(lane, last);
            v[k] = _mm_or_si128(_mm_andnot_si128(past, four_entries(e, k)),
                                _mm_and_si128(past, _mm_or_si128(lane, _mm_set1_epi32(INT32_MIN))));
        }
        __m128i equal = _mm_setzero_si128();
        for (uint32_t k = 0; k < vectors; ++k) {
            equal = _mm_or_si128(equal, _mm_cmpeq_epi32(v[k], _mm_shuffle_epi32(v[k], _MM_SHUFFLE(0, 3, 2, 1))));
            equal = _mm_or_si128(equal, _mm_cmpeq_epi32(v[k], _mm_shuffle_epi32(v[k], _MM_SHUFFLE(1, 0, 3, 2))));
            for (uint32_t j = k + 1; j < vectors; ++j) {
                equal = _mm_or_si128(equal, _mm_cmpeq_epi32(v[k], v[j]));
                equal = _mm_or_si128(equal, _mm_cmpeq_epi32(v[k], _mm_shuffle_epi32(v[j], _MM_SHUFFLE(0, 3, 2, 1))));
                equal = _mm_or_si128(equal, _mm_cmpeq_epi32(v[k], _mm_shuffle_epi32(v[j], _MM_SHUFFLE(1, 0, 3, 2))));
                equal = _mm_or_si128(equal, _mm_cmpeq_epi32(v[k], _mm_shuffle_epi32(v[j], _MM_SHUFFLE(2, 1, 0, 3))));
            }
        }
        return _mm_movemask_epi8(equal) != 0;
    }

    static Extremes extremes(const int32_t* b, int32_t m)
    {
        __m128i lows = load4(b);
        __m128i highs = lows;
        const auto select = [](__m128i take_y, __m128i x, __m128i y) {
            return _mm_or_si128(_mm_and_si128(take_y, y), _mm_andnot_si128(take_y, x));
        };
        for (int32_t i = m % 4; i < m; i += 4) {
            const __m128i x = load4(b + i);
            lows = select(_mm_cmpgt_epi32(lows, x), lows, x);
            highs = select(_mm_cmpgt_epi32(x, highs), highs, x);
        }
        alignas(16) int32_t lane_lows[4];
        alignas(16) int32_t lane_highs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lane_lows), lows);
        _mm_store_si128(reinterpret_cast<__m128i*>(lane_highs), highs);
        return {*min_element(lane_lows, lane_lows + 4), *max_element(lane_highs, lane_highs + 4)};
    }

    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set);
};

// The pieces of erinevad's scan, in groups of 16. Values compare as unsigned once the sign bit is
// flipped, and x - lo, with lo in that order and the sign bit flipped back, turns "lo <= value <=
// lo + span" into one signed comparison against span with its sign bit flipped.
struct sse2_pieces {
    static constexpr int32_t group = 16;
    static constexpr uint32_t dense_share = dense_share_sse2;

    struct Lanes {
        explicit Lanes(Range range)
            : low(_mm_set1_epi32(static_cast<int32_t>(range.lo))),
              limit(_mm_set1_epi32(static_cast<int32_t>(range.span ^ sign_bit))), lo(range.lo), span(range.span)
        {
        }

        // All bits of a lane set where that of the four elements from q lies outside the range.
        __m128i outside_lanes(const int32_t* q) const { return _mm_cmpgt_epi32(_mm_sub_epi32(load4(q), low), limit); }

        // Bit k set where element k of the 16 from p lies outside the range.
        uint32_t outside(const int32_t* p) const
        {
            const auto four = [this](const int32_t* q) {
                return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(outside_lanes(q))));
            };
            return four(p) | four(p + 4) << 4 | four(p + 8) << 8 | four(p + 12) << 12;
        }

        __m128i low;
        __m128i limit;
        uint32_t lo;
        uint32_t span;
    };

    static uint32_t pack(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        return pack_in_range(to, p, group, lanes.lo, lanes.span);
    }

    // The lanes outside the range, ANDed together, take one mask instead of four.
    static bool any_inside(const int32_t* p, const Lanes& lanes)
    {
        const __m128i all_outside =
            _mm_and_si128(_mm_and_si128(lanes.outside_lanes(p), lanes.outside_lanes(p + 4)),
                          _mm_and_si128(lanes.outside_lanes(p + 8), lanes.outside_lanes(p + 12)));
        return _mm_movemask_ps(_mm_castsi128_ps(all_outside)) != 0xF;
    }

    // The first two in range without a branch, any more in a loop. With a bit past the group's
    // set, the lowest set bit of no bits is 16, which the mask takes back into the group.
    static uint32_t keep(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        const uint32_t inside = ~lanes.outside(p) & 0xFFFFU;
        uint32_t rest = inside;
        to[0] = p[__builtin_ctz(rest | 0x1'0000U) & 15];
        rest &= rest - 1;
        to[1] = p[__builtin_ctz(rest | 0x1'0000U) & 15];
        rest &= rest - 1;
        uint32_t kept = (inside != 0 ? 1U : 0U) + ((inside & (inside - 1)) != 0 ? 1U : 0U);
        for (; rest != 0; rest &= rest - 1) [[unlikely]] to[kept++] = p[__builtin_ctz(rest)];
        return kept;
    }
};

template <typename Set>
[[ARRAY_REPORT_WHOLE]] bool sse2_scan::each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected,
                                                     Set& set)
{
    return scan_groups<sse2_pieces>(b, m, range, expected, set);
}

}  // namespace
#endif
