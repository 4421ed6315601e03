// AVX-512 (F, CD, BW, VL), where the CPU has it, in the 64-bit build: erinevad's pairs compared in
// blocks of sixteen, a block a register, and the scan of its value ranges, with compress stores and
// conflict detection. A test build (ARRAY_REPORT_AVX512_EMULATED) compiles the same code over
// SIMDe's portable implementation of these intrinsics, so that it runs its tests on any CPU.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cpu.h"
#include "scan.h"
#include "tuning.h"

#ifdef ARRAY_REPORT_AVX512
#ifdef ARRAY_REPORT_AVX512_EMULATED
// Only the AVX-512 intrinsics take SIMDe's names; SSE2 and AVX2 stay the compiler's own.
#define SIMDE_X86_AVX512F_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512CD_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512BW_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512VL_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
// Emulated code runs on any CPU, so it is compiled for none in particular: its attribute only says
// what holds of every such function anyway, that it throws nothing. (Its build passes -Wno-psabi:
// SIMDe's functions pass registers by value within this translation unit, where the compilers'
// note that AVX-512 changed how such types are passed does not concern them.)
#define ARRAY_REPORT_AVX512_CODE gnu::nothrow
#else
#define ARRAY_REPORT_AVX512_CODE gnu::target("avx512f,avx512cd,avx512bw,avx512vl,popcnt")
#endif

namespace {

using std::int32_t;
using std::uint16_t;
using std::uint32_t;

#ifdef ARRAY_REPORT_AVX512_EMULATED
using Zmm = simde__m512i;
#else
using Zmm = __m512i;
#endif

[[ARRAY_REPORT_AVX512_CODE, gnu::always_inline]] inline Zmm load16(const void* p)
{
    return _mm512_loadu_si512(p);
}

[[ARRAY_REPORT_AVX512_CODE, gnu::always_inline]] inline Zmm broadcast(uint32_t x)
{
    return _mm512_set1_epi32(static_cast<int32_t>(x));
}

[[ARRAY_REPORT_AVX512_CODE, gnu::always_inline]] inline uint32_t lanes_set(uint32_t mask)
{
    return static_cast<uint32_t>(__builtin_popcount(mask));
}

// Stores at to the lanes of x that mask selects, packed from the lowest. Compressed in a register
// and stored whole, which is fast on every CPU with AVX-512. GCC 12 optimizing for size miscompiles
// that form (it spills the mask into a stack slot that it then reuses while the mask is still
// live, and the answers are wrong), so wherever GCC optimizes for size the compress stores to
// memory itself: slower on some CPUs, and right.
template <typename Lane>
[[ARRAY_REPORT_AVX512_CODE, gnu::always_inline]] inline void store_compressed(Lane* to, uint16_t mask, const Zmm& x)
{
#if defined(__OPTIMIZE_SIZE__) && !defined(__clang__)
    _mm512_mask_compressstoreu_epi32(to, mask, x);
#else
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi32(mask, x));
#endif
}

// Whether any element from j up to m equals one of the sixteen in r: each element broadcast meets
// all sixteen in one comparison, and one test covers eight elements.
[[ARRAY_REPORT_AVX512_CODE, ARRAY_REPORT_HELPER]] inline bool equal_later16(const Zmm& r, const int32_t* b, int32_t j,
                                                                            int32_t m)
{
    for (; m - j >= 8; j += 8) {
        uint32_t equal = 0;
        for (int32_t k = 0; k < 8; ++k) equal |= _mm512_cmpeq_epi32_mask(r, broadcast(static_cast<uint32_t>(b[j + k])));
        if (equal != 0) return true;
    }
    for (; j < m; ++j)
        if (_mm512_cmpeq_epi32_mask(r, broadcast(static_cast<uint32_t>(b[j]))) != 0) return true;
    return false;
}

// Whether two of the sixteen lanes of r are equal: conflict detection gives each lane the lanes
// below it that equal it.
[[ARRAY_REPORT_AVX512_CODE, gnu::always_inline]] inline bool conflicts(const Zmm& r)
{
    return _mm512_test_epi32_mask(_mm512_conflict_epi32(r), _mm512_conflict_epi32(r)) != 0;
}

// For m >= 16: the elements in blocks of sixteen, a block a register, each checked within itself
// and against every later element; the last sixteen, which overlap the last block, hold the few
// left over and their pairs with earlier ones.
[[ARRAY_REPORT_AVX512_CODE]] bool avx512_blocks_distinct(const int32_t* b, int32_t m)
{
    int32_t i = 0;
    for (; m - i >= 16; i += 16) {
        const Zmm r = load16(b + i);
        if (conflicts(r) || equal_later16(r, b, i + 16, m)) return false;
    }
    return i == m || !conflicts(load16(b + m - 16));
}

// A range as lanes to compare with: an element less low, in two's complement, is in range when it
// is at most span as an unsigned number (low is the range's first value with its sign bit flipped
// back).
struct Avx512RangeLanes {
    [[ARRAY_REPORT_AVX512_CODE]] explicit Avx512RangeLanes(Range range)
        : low(broadcast(range.lo ^ sign_bit)), span(broadcast(range.span))
    {
    }
    Zmm low;
    Zmm span;
};

// The pieces of erinevad's scan, in groups of 64: four registers of sixteen, each compressed to the
// lanes in range and stored whole.
struct avx512_pieces {
    static constexpr int32_t group = 64;
    static constexpr uint32_t dense_share = dense_share_avx512;
    using Lanes = Avx512RangeLanes;

    [[ARRAY_REPORT_AVX512_CODE]] static uint32_t pack(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        const Zmm low = lanes.low;
        const Zmm span = lanes.span;
        uint32_t n = 0;
        for (int32_t k = 0; k < group; k += 16) {
            const Zmm x = load16(p + k);
            const auto inside = static_cast<uint16_t>(_mm512_cmple_epu32_mask(_mm512_sub_epi32(x, low), span));
            store_compressed(to + n, inside, x);
            n += lanes_set(inside);
        }
        return n;
    }

    // The least of the four registers' elements less low, as unsigned numbers, is in range where any
    // is.
    [[ARRAY_REPORT_AVX512_CODE]] static bool any_inside(const int32_t* p, const Lanes& lanes)
    {
        const Zmm low = lanes.low;
        const Zmm least = _mm512_min_epu32(
            _mm512_min_epu32(_mm512_sub_epi32(load16(p), low), _mm512_sub_epi32(load16(p + 16), low)),
            _mm512_min_epu32(_mm512_sub_epi32(load16(p + 32), low), _mm512_sub_epi32(load16(p + 48), low)));
        return _mm512_cmple_epu32_mask(least, lanes.span) != 0;
    }

    [[ARRAY_REPORT_AVX512_CODE]] static uint32_t keep(int32_t* to, const int32_t* p, const Lanes& lanes)
    {
        return pack(to, p, lanes);
    }
};

// The entries of a sub-bucket, n <= 32 of them from e, as two registers of 32-bit lanes, with each
// lane past the last holding a value of its own that no entry holds: the lane's number with a bit
// above every entry's set.
struct EntryLanes {
    Zmm first;
    Zmm second;
};

[[ARRAY_REPORT_AVX512_CODE, ARRAY_REPORT_HELPER]] inline EntryLanes entry_lanes(Words<uint16_t> e, uint32_t n)
{
    // Widened by interleaving with zeros, which takes the entries out of order: the lanes' numbers
    // are widened the same way, so that each lane keeps its entry's number.
    const Zmm numbers = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                         11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const Zmm zero = _mm512_setzero_si512();
    const Zmm raw = load16(e.address(0));
    const Zmm first_numbers = _mm512_unpacklo_epi16(numbers, zero);
    const Zmm second_numbers = _mm512_unpackhi_epi16(numbers, zero);
    const Zmm above = broadcast(0x1'0000U);
    const Zmm count = broadcast(n);
    return {_mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(first_numbers, count), _mm512_unpacklo_epi16(raw, zero),
                                    _mm512_or_si512(first_numbers, above)),
            _mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(second_numbers, count), _mm512_unpackhi_epi16(raw, zero),
                                    _mm512_or_si512(second_numbers, above))};
}

// 32-bit entries lie below 2^31, since the shift is at most 31.
[[ARRAY_REPORT_AVX512_CODE, ARRAY_REPORT_HELPER]] inline EntryLanes entry_lanes(Words<uint32_t> e, uint32_t n)
{
    const Zmm first_numbers = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const Zmm second_numbers = _mm512_add_epi32(first_numbers, broadcast(16));
    const Zmm above = broadcast(sign_bit);
    const Zmm count = broadcast(n);
    return {_mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(first_numbers, count), load16(e.address(0)),
                                    _mm512_or_si512(first_numbers, above)),
            _mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(second_numbers, count), load16(e.address(16)),
                                    _mm512_or_si512(second_numbers, above))};
}

struct avx512_scan {
    [[ARRAY_REPORT_AVX512_CODE]] static Extremes extremes(const int32_t* b, int32_t m)
    {
        Zmm lows = load16(b);
        Zmm highs = lows;
        for (int32_t i = m % 16; i < m; i += 16) {
            const Zmm x = load16(b + i);
            lows = _mm512_min_epi32(lows, x);
            highs = _mm512_max_epi32(highs, x);
        }
        int32_t lane_lows[16];
        int32_t lane_highs[16];
        _mm512_storeu_si512(lane_lows, lows);
        _mm512_storeu_si512(lane_highs, highs);
        return {*std::min_element(lane_lows, lane_lows + 16), *std::max_element(lane_highs, lane_highs + 16)};
    }

    // Sixteen elements at a time, each part compressed and stored whole. A sub-bucket number is
    // below 2^31, since the shift is at least 1, so that signed comparisons order them; less placed,
    // the window's are those below window as unsigned numbers.
    [[ARRAY_REPORT_AVX512_CODE]] static Split split(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
    {
        const Zmm low = broadcast(parts.lo ^ sign_bit);
        const Zmm placed = broadcast(parts.placed);
        const Zmm window = broadcast(parts.window);
        const auto shift = static_cast<unsigned>(parts.shift);
        Split split{0, 0};
        uint32_t k = 0;
        for (; k + 16 <= n; k += 16) {
            const Zmm offset = _mm512_sub_epi32(load16(x + k), low);
            const Zmm r = _mm512_srli_epi32(offset, shift);
            const Zmm w = _mm512_sub_epi32(r, placed);
            const auto to_place = static_cast<uint16_t>(_mm512_cmpgt_epi32_mask(placed, r));
            const auto to_count = static_cast<uint16_t>(~_mm512_cmpge_epu32_mask(w, window));
            store_compressed(into.offsets + split.to_place, to_place, offset);
            store_compressed(into.sub_buckets + split.to_count, to_count, w);
            split.to_place += lanes_set(to_place);
            split.to_count += lanes_set(to_count);
        }
        const Split rest =
            split_one_by_one(x + k, n - k, parts, {into.offsets + split.to_place, into.sub_buckets + split.to_count});
        return {split.to_place + rest.to_place, split.to_count + rest.to_count};
    }

    // Whether two of 2 <= n <= 32 entries from e are equal, in as many instructions whatever the
    // entries: conflict detection within each register of sixteen, and across them within each of
    // the four registers made of eight lanes of each. The loads reach up to 31 words past the last.
    template <typename Word>
    [[ARRAY_REPORT_AVX512_CODE]] static bool has_equal_pair(Words<Word> e, uint32_t n)
    {
        const auto [first, second] = entry_lanes(e, n);
        const Zmm across =
            _mm512_or_si512(_mm512_or_si512(_mm512_conflict_epi32(_mm512_shuffle_i32x4(first, second, 0x44)),
                                            _mm512_conflict_epi32(_mm512_shuffle_i32x4(first, second, 0xE4))),
                            _mm512_or_si512(_mm512_conflict_epi32(_mm512_shuffle_i32x4(first, second, 0x4E)),
                                            _mm512_conflict_epi32(_mm512_shuffle_i32x4(first, second, 0xEE))));
        const Zmm within = _mm512_or_si512(_mm512_conflict_epi32(first), _mm512_conflict_epi32(second));
        const Zmm any = _mm512_or_si512(across, within);
        return _mm512_test_epi32_mask(any, any) != 0;
    }

    template <typename Set>
    [[ARRAY_REPORT_AVX512_CODE, ARRAY_REPORT_WHOLE]] static bool each_in_range(const int32_t* b, int32_t m, Range range,
                                                                               uint32_t expected, Set& set)
    {
        return scan_groups<avx512_pieces>(b, m, range, expected, set);
    }
};

}  // namespace
#endif
