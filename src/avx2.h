// AVX2, where the CPU has it: sums and products eight lanes at a time, pairs compared in blocks
// of sixteen, and the scan of erinevad's value ranges.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cpu.h"
#include "scan.h"
#include "sse2.h"
#include "tuning.h"

#ifdef ARRAY_REPORT_VECTORS
namespace {

using std::int32_t;
using std::uint16_t;
using std::uint32_t;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load8(const int32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// As sse2_tail, for eight lanes and n >= 8.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i avx2_tail(const int32_t* a, int32_t n, __m256i fill)
{
    return _mm256_blendv_epi8(fill, load8(a + n - 8), load8(tail_lanes + n % 8));
}

struct avx2_add {
    static constexpr int32_t identity = 0;
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i apply(__m256i x, __m256i y)
    {
        return _mm256_add_epi32(x, y);
    }
    [[gnu::target("avx2"), gnu::always_inline]] static __m128i apply(__m128i x, __m128i y)
    {
        return _mm_add_epi32(x, y);
    }
};

struct avx2_multiply {
    static constexpr int32_t identity = 1;
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i apply(__m256i x, __m256i y)
    {
        return _mm256_mullo_epi32(x, y);
    }
    [[gnu::target("avx2"), gnu::always_inline]] static __m128i apply(__m128i x, __m128i y)
    {
        return _mm_mullo_epi32(x, y);
    }
};

// For n >= 16: two vectors at a time, with the last n % 8 elements in one more. Long runs keep
// four accumulators, each fed two vectors combined first: enough adds or multiplies in flight for
// their latency, and all of it fits in i686's eight vector registers.
template <typename Operation>
[[gnu::target("avx2")]] uint32_t avx2_fold(const int32_t* a, int32_t n)
{
    __m256i s0 = load8(a);
    __m256i s1 = load8(a + 8);
    int32_t i = 16;
    if (n >= 64) {
        __m256i s2 = load8(a + 16);
        __m256i s3 = load8(a + 24);
        for (i = 32; n - i >= 64; i += 64) {
            s0 = Operation::apply(s0, Operation::apply(load8(a + i), load8(a + i + 32)));
            s1 = Operation::apply(s1, Operation::apply(load8(a + i + 8), load8(a + i + 40)));
            s2 = Operation::apply(s2, Operation::apply(load8(a + i + 16), load8(a + i + 48)));
            s3 = Operation::apply(s3, Operation::apply(load8(a + i + 24), load8(a + i + 56)));
        }
        s0 = Operation::apply(s0, s2);
        s1 = Operation::apply(s1, s3);
    }
    for (; n - i >= 16; i += 16) {
        s0 = Operation::apply(s0, load8(a + i));
        s1 = Operation::apply(s1, load8(a + i + 8));
    }
    if (n - i >= 8) s0 = Operation::apply(s0, load8(a + i));
    if (n % 8 != 0) s1 = Operation::apply(s1, avx2_tail(a, n, _mm256_set1_epi32(Operation::identity)));
    s0 = Operation::apply(s0, s1);
    __m128i h = Operation::apply(_mm256_castsi256_si128(s0), _mm256_extracti128_si256(s0, 1));
    h = Operation::apply(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
    h = Operation::apply(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(h));
}

[[gnu::target("avx2"), gnu::always_inline]] inline bool any_lane(__m256i e)
{
    return _mm256_testz_si256(e, e) == 0;
}

// Every pair of lanes of r: each lane against the lane one to four places further round.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i equal_lanes(__m256i r)
{
    const __m256i by_one = _mm256_permutevar8x32_epi32(r, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0));
    const __m256i by_two = _mm256_permutevar8x32_epi32(r, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 0, 1));
    const __m256i by_three = _mm256_permutevar8x32_epi32(r, _mm256_setr_epi32(3, 4, 5, 6, 7, 0, 1, 2));
    const __m256i by_four = _mm256_permute2x128_si256(r, r, 1);
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(r, by_one), _mm256_cmpeq_epi32(r, by_two)),
                           _mm256_or_si256(_mm256_cmpeq_epi32(r, by_three), _mm256_cmpeq_epi32(r, by_four)));
}

// Whether the sixteen elements from p hold an equal pair: each half within itself, then each
// element of the second half against the whole first half.
[[gnu::target("avx2"), ARRAY_REPORT_HELPER]] inline bool avx2_block_has_equal_pair(const int32_t* p)
{
    const __m256i r0 = load8(p);
    __m256i e = _mm256_or_si256(equal_lanes(r0), equal_lanes(load8(p + 8)));
    for (int32_t k = 8; k < 16; ++k) e = _mm256_or_si256(e, _mm256_cmpeq_epi32(r0, _mm256_set1_epi32(p[k])));
    return any_lane(e);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i equal_to_either(__m256i r0, __m256i r1, int32_t x)
{
    const __m256i broadcast = _mm256_set1_epi32(x);
    return _mm256_or_si256(_mm256_cmpeq_epi32(r0, broadcast), _mm256_cmpeq_epi32(r1, broadcast));
}

// Whether any element from j up to m equals one of the sixteen in r0 and r1, one at a time: for
// the few left after the loops below.
[[gnu::target("avx2"), ARRAY_REPORT_HELPER]] inline bool equal_in_tail(__m256i r0, __m256i r1, const int32_t* b,
                                                                       int32_t j, int32_t m)
{
    for (; j < m; ++j)
        if (any_lane(equal_to_either(r0, r1, b[j]))) return true;
    return false;
}

// Whether any element from j up to m equals one of the sixteen in r0 and r1. Each element,
// broadcast from memory, meets all sixteen in two comparisons; one test covers eight elements,
// four on i686, whose eight vector registers would not hold the broadcasts of eight.
[[gnu::target("avx2"), ARRAY_REPORT_HELPER]] inline bool avx2_equal_later(__m256i r0, __m256i r1, const int32_t* b,
                                                                          int32_t j, int32_t m)
{
    constexpr int32_t per_test = sizeof(void*) == 8 ? 8 : 4;
    for (; m - j >= per_test; j += per_test) {
        __m256i e = equal_to_either(r0, r1, b[j]);
        for (int32_t k = 1; k < per_test; ++k) e = _mm256_or_si256(e, equal_to_either(r0, r1, b[j + k]));
        if (any_lane(e)) return true;
    }
    return equal_in_tail(r0, r1, b, j, m);
}

// For m >= 16: the elements go in blocks of sixteen, held in two vectors; each block is checked
// within itself and against every later element.
[[gnu::target("avx2")]] bool avx2_blocks_distinct(const int32_t* b, int32_t m)
{
    int32_t i = 0;
    for (; m - i >= 16; i += 16) {
        if (avx2_block_has_equal_pair(b + i)) return false;
        if (avx2_equal_later(load8(b + i), load8(b + i + 8), b, i + 16, m)) return false;
    }
    // Fewer than sixteen elements are left, and their pairs with earlier ones are checked. The
    // last sixteen elements hold them all, and any equal pair among those is a real one.
    return i == m || !avx2_block_has_equal_pair(b + m - 16);
}

// For each mask of eight lanes, the numbers of its set lanes from the lowest, a byte each: one
// load widens them into a permutation.
constexpr struct LaneNumbers {
    uint8_t of[256][8];
} set_lanes = [] {
    LaneNumbers numbers{};
    for (uint32_t mask = 0; mask < 256; ++mask)
        for (uint32_t lane = 0, found = 0; lane < 8; ++lane)
            if ((mask >> lane & 1U) != 0) numbers.of[mask][found++] = static_cast<uint8_t>(lane);
    return numbers;
}();

// Stores at to the lanes of v that mask selects, packed from the lowest, and returns how many;
// all eight lanes are written.
template <typename Lane>
[[gnu::target("avx2,popcnt"), gnu::always_inline]] inline uint32_t append_lanes(Lane* to, __m256i v, uint32_t mask)
{
    const __m256i numbers = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(set_lanes.of[mask])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permutevar8x32_epi32(v, numbers));
    return static_cast<uint32_t>(__builtin_popcount(mask));
}

// A range as lanes to compare with: low, and the last value with its sign bit flipped, so that
// an element less low is in range when it is at most limit, compared as signed.
struct Avx2RangeLanes {
    [[gnu::target("avx2")]] explicit Avx2RangeLanes(Range range)
        : low(_mm256_set1_epi32(static_cast<int32_t>(range.lo))),
          limit(_mm256_set1_epi32(static_cast<int32_t>(range.span ^ sign_bit))), lo(range.lo), span(range.span)
    {
    }
    __m256i low;
    __m256i limit;
    uint32_t lo;
    uint32_t span;
};

// Stores at to those of the eight elements from p that are in range, packed from the lowest, and
// returns how many there are. All eight lanes are written.
[[gnu::target("avx2,popcnt"), gnu::always_inline]] inline uint32_t append_inside(int32_t* to, const int32_t* p,
                                                                                 const Avx2RangeLanes& range)
{
    const __m256i x = load8(p);
    const __m256i outside = _mm256_cmpgt_epi32(_mm256_sub_epi32(x, range.low), range.limit);
    return append_lanes(to, x, ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(outside))) & 0xFFU);
}

// The lanes of the eight elements from p that lie outside the range, as bits.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t outside(const int32_t* p, const Avx2RangeLanes& range)
{
    const __m256i t = _mm256_sub_epi32(load8(p), range.low);
    return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(t, range.limit))));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Whether any of the 32 elements from p lies in the range.
[[gnu::target("avx2"), gnu::always_inline]] inline bool any_inside(const int32_t* p, const Avx2RangeLanes& range)
{
    const __m256i least = _mm256_min_epi32(
        _mm256_min_epi32(_mm256_sub_epi32(load8(p), range.low), _mm256_sub_epi32(load8(p + 8), range.low)),
        _mm256_min_epi32(_mm256_sub_epi32(load8(p + 16), range.low), _mm256_sub_epi32(load8(p + 24), range.low)));
    return _mm256_testc_si256(_mm256_cmpgt_epi32(least, range.limit), _mm256_set1_epi32(-1)) == 0;
}

struct avx2_scan {
    // Eight elements at a time. A sub-bucket number is below 2^31, since the shift is at least 1,
    // so that signed comparisons order them; less placed, the window's are those below window as
    // unsigned numbers, where the least of the two is not window.
    [[gnu::target("avx2,popcnt")]] static Split split(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
    {
        const __m256i lo = _mm256_set1_epi32(static_cast<int32_t>(parts.lo ^ sign_bit));
        const __m256i placed = _mm256_set1_epi32(static_cast<int32_t>(parts.placed));
        const __m256i window_lanes = _mm256_set1_epi32(static_cast<int32_t>(parts.window));
        const __m128i shift = _mm_cvtsi32_si128(parts.shift);
        Split split{0, 0};
        uint32_t k = 0;
        for (; k + 8 <= n; k += 8) {
            const __m256i offset = _mm256_sub_epi32(load8(x + k), lo);
            const __m256i r = _mm256_srl_epi32(offset, shift);
            const __m256i to_place = _mm256_cmpgt_epi32(placed, r);
            const __m256i w = _mm256_sub_epi32(r, placed);
            const __m256i past_window = _mm256_cmpeq_epi32(_mm256_min_epu32(w, window_lanes), window_lanes);
            split.to_place += append_lanes(into.offsets + split.to_place, offset,
                                           static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(to_place))));
            split.to_count +=
                append_lanes(into.sub_buckets + split.to_count, w,
                             ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(past_window))) & 0xFFU);
        }
        const Split rest =
            split_one_by_one(x + k, n - k, parts, {into.offsets + split.to_place, into.sub_buckets + split.to_count});
        return {split.to_place + rest.to_place, split.to_count + rest.to_count};
    }

    // Whether two of 2 <= n <= 32 entries from e are equal. A 32-bit entry lies below 2^31, since
    // the shift is at most 31, and a 16-bit one is widened to 32 bits, so the lanes past the last
    // take values from 2^31 up, each its own: then every vector is compared within itself and with
    // each later one, in as many compares whatever the entries. Two vectors take up to sixteen
    // entries and four the rest, at four times the compares: a branch on the count, which
    // mispredicts where sub-buckets hold about sixteen, but costs less there too than four vectors
    // for every count, and much less than a loop over the count. The loads stay within the 31
    // words past the last that the scratch leaves them.
    template <typename Word>
    [[gnu::target("avx2")]] static bool has_equal_pair(Words<Word> e, uint32_t n)
    {
        if (n <= 16) return equal_pair_in<2>(e, n);
        return equal_pair_in<4>(e, n);
    }

    // The eight entries from the k-th eighth on, as 32-bit lanes.
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i eight_entries(Words<uint16_t> e, uint32_t k)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(e.address(8 * k))));
    }
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i eight_entries(Words<uint32_t> e, uint32_t k)
    {
        return load(e.address(8 * k));
    }

    template <uint32_t vectors, typename Word>
    [[gnu::target("avx2"), ARRAY_REPORT_HELPER]] static bool equal_pair_in(Words<Word> e, uint32_t n)
    {
        const __m256i last = _mm256_set1_epi32(static_cast<int32_t>(n - 1));
        const __m256i first_lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i v[vectors];
        for (uint32_t k = 0; k < vectors; ++k) {
            const __m256i lane = _mm256_add_epi32(first_lanes, _mm256_set1_epi32(static_cast<int32_t>(8 * k)));
            const __m256i past = _mm256_cmpgt_epi32(lane, last);
            v[k] = _mm256_blendv_epi8(eight_entries(e, k), _mm256_or_si256(lane, _mm256_set1_epi32(INT32_MIN)), past);
        }
        __m256i equal = equal_lanes(v[0]);
        for (uint32_t k = 1; k < vectors; ++k) equal = _mm256_or_si256(equal, equal_lanes(v[k]));
        for (uint32_t k = 0; k < vectors; ++k)
            for (uint32_t j = k + 1; j < vectors; ++j)
                for (int32_t by = 0; by < 8; ++by) {
                    const __m256i turned = _mm256_permutevar8x32_epi32(
                        v[j],
                        _mm256_and_si256(_mm256_add_epi32(first_lanes, _mm256_set1_epi32(by)), _mm256_set1_epi32(7)));
                    equal = _mm256_or_si256(equal, _mm256_cmpeq_epi32(v[k], turned));
                }
        return any_lane(equal);
    }

    [[gnu::target("avx2")]] static Extremes extremes(const int32_t* b, int32_t m)
    {
        __m256i lows = load8(b);
        __m256i highs = lows;
        for (int32_t i = m % 8; i < m; i += 8) {
            const __m256i x = load8(b + i);
            lows = _mm256_min_epi32(lows, x);
            highs = _mm256_max_epi32(highs, x);
        }
        __m128i l = _mm_min_epi32(_mm256_castsi256_si128(lows), _mm256_extracti128_si256(lows, 1));
        __m128i h = _mm_max_epi32(_mm256_castsi256_si128(highs), _mm256_extracti128_si256(highs, 1));
        l = _mm_min_epi32(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(1, 0, 3, 2)));
        h = _mm_max_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
        return {_mm_cvtsi128_si32(_mm_min_epi32(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(2, 3, 0, 1)))),
                _mm_cvtsi128_si32(_mm_max_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1))))};
    }

    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set);
};

// The pieces of erinevad's scan, in groups of 32: four vectors of eight.
struct avx2_pieces {
    static constexpr int32_t group = 32;
    static constexpr uint32_t dense_share = dense_share_avx2;
    using Lanes = Avx2RangeLanes;

    // Through the lane table, eight at a time.
    [[gnu::target("avx2,popcnt")]] static uint32_t pack(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        uint32_t n = append_inside(to, p, lanes);
        n += append_inside(to + n, p + 8, lanes);
        n += append_inside(to + n, p + 16, lanes);
        return n + append_inside(to + n, p + 24, lanes);
    }

    [[gnu::target("avx2")]] static bool any_inside(const int32_t* p, const Lanes& lanes)
    {
        return ::any_inside(p, lanes);
    }

    // The first two in range without a branch, any more in a loop. tzcnt of no bits is 32, which
    // the mask takes back into the group.
    [[gnu::target("avx2,popcnt,bmi")]] static uint32_t keep(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        const uint32_t inside = ~(outside(p, lanes) | outside(p + 8, lanes) << 8 | outside(p + 16, lanes) << 16 |
                                  outside(p + 24, lanes) << 24);
        uint32_t rest = inside;
        to[0] = p[_tzcnt_u32(rest) & 31];
        rest &= rest - 1;
        to[1] = p[_tzcnt_u32(rest) & 31];
        rest &= rest - 1;
        uint32_t n = std::min(static_cast<uint32_t>(__builtin_popcount(inside)), 2U);
        for (; rest != 0; rest &= rest - 1) [[unlikely]] to[n++] = p[_tzcnt_u32(rest)];
        return n;
    }
};

template <typename Set>
[[gnu::target("avx2,popcnt,bmi"), ARRAY_REPORT_WHOLE]] bool
avx2_scan::each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
{
    return scan_groups<avx2_pieces>(b, m, range, expected, set);
}

}  // namespace
#endif
