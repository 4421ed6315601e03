// array-report: prints the sum, the product and the pairwise distinctness of a built-in run of
// four integers, one line each.
//
// What is where, top to bottom:
//   short runs      a handful of elements, the built-in run among them: plain loops
//   vector code     SSE2, AVX2 and AVX-512 on x86: sums, products, blocks of pairs, range scans
//   portable code   the same for every other target and compiler
//   value ranges    erinevad on long runs: histograms, bitmaps and hash sets in a fixed scratch
//   dispatch        which code each function takes, then summa, korrutis and erinevad
//   main            the report, and what it does when a write fails
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// x86 compilers of GCC's dialect get vector code: SSE2, the baseline of both builds, and AVX2 and
// AVX-512 where the CPU has them. Every other compiler and target takes the portable code. Test
// builds define ARRAY_REPORT_NO_AVX512, ARRAY_REPORT_NO_AVX2 or ARRAY_REPORT_NO_SIMD to run the
// narrower code on any CPU.
#if defined(__GNUC__) && defined(__SSE2__) && !defined(ARRAY_REPORT_NO_SIMD)
#define ARRAY_REPORT_VECTORS
#include <immintrin.h>
#endif

using namespace std;

// Runs shorter than this take code of their own: reaching the wide code, setting up its lanes and
// folding them would cost more than the work.
constexpr int32_t short_run = 16;

// Values in order as unsigned numbers: with the sign bit flipped, INT32_MIN is 0 and INT32_MAX
// is 2^32 - 1.
constexpr uint32_t sign_bit = 0x8000'0000U;

static uint32_t ordered(int32_t x)
{
    return static_cast<uint32_t>(x) ^ sign_bit;
}

// Whether x is one of the last + 1 values from lo, in that order.
static bool in_range(int32_t x, uint32_t lo, uint32_t last)
{
    return ordered(x) - lo <= last;
}

// The last + 1 values from lo, in that order.
struct Range {
    uint32_t lo;
    uint32_t last;
};

// The least and the greatest element of a run.
struct Extremes {
    int32_t low;
    int32_t high;
};

// Writes x at to, and returns 1 when it is in range: a branch-free way to keep it or not.
static uint32_t keep_in_range(int32_t* to, int32_t x, uint32_t lo, uint32_t last)
{
    *to = x;
    return in_range(x, lo, last) ? 1U : 0U;
}

// The elements that a scan finds in range wait here and go to the set in batches: a tight loop
// over them costs less than a branch for each group of lanes that holds one. The count of them
// stays in the scan's own local, where the stores into the batch cannot reach it.
struct Pending {
    // Room for a whole group of 32 lanes beyond a full batch.
    static constexpr uint32_t batch = 64;
    int32_t x[batch + 32];

    // Hands the batch to set once it is full; returns true when set has the answer.
    template <typename Set>
    bool hand_over_full(uint32_t& n, Set& set)
    {
        if (n < batch) return false;
        const uint32_t full = n;
        n = 0;
        return set.insert(x, full);
    }

    // Keeps those in range of the last few elements, then hands over what waits.
    template <typename Set>
    bool finish(const int32_t* rest, int32_t left, Range range, uint32_t n, Set& set)
    {
        for (int32_t k = 0; k < left; ++k) n += keep_in_range(x + n, rest[k], range.lo, range.last);
        return set.insert(x, n);
    }
};
// The bound is i < m, not i < m - 1, which would overflow for the most negative count.
static bool plain_distinct(const int32_t* b, int32_t m)
{
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = i + 1; j < m; ++j)
            if (b[i] == b[j]) return false;
    return true;
}

// Sums and products are taken in uint32_t, which wraps modulo 2^32 where int32_t would overflow.
constexpr auto add = [](uint32_t x, uint32_t y) { return x + y; };
constexpr auto multiply = [](uint32_t x, uint32_t y) { return x * y; };

// Short runs take their elements four at a time, and the first four need no identity to start
// from. Most of them are a handful of elements, the built-in run among them.
template <typename Operation>
static uint32_t short_fold(const int32_t* a, int32_t n, Operation operation, uint32_t identity)
{
    const auto element = [a](int32_t i) { return static_cast<uint32_t>(a[i]); };
    if (n < 4) {
        uint32_t s = identity;
        for (int32_t i = 0; i < n; ++i) s = operation(s, element(i));
        return s;
    }
    const auto four = [&](int32_t i) {
        return operation(operation(element(i), element(i + 1)), operation(element(i + 2), element(i + 3)));
    };
    uint32_t s = four(0);
    int32_t i = 4;
    for (; n - i >= 4; i += 4) [[unlikely]] s = operation(s, four(i));
    for (; i < n; ++i) s = operation(s, element(i));
    return s;
}

#ifdef ARRAY_REPORT_VECTORS
// The eight values from tail_lanes + k select the last k lanes of a vector of eight, and the four
// from tail_lanes + 4 + k the last k of a vector of four.
constexpr int32_t tail_lanes[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};

static __m128i load4(const int32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The last n % 4 elements of a run of n >= 4 in the high lanes, fill in the others: the run's
// tail in one step, without reading outside the run.
static __m128i sse2_tail(const int32_t* a, int32_t n, __m128i fill)
{
    const __m128i keep = load4(tail_lanes + 4 + n % 4);
    return _mm_or_si128(_mm_and_si128(keep, load4(a + n - 4)), _mm_andnot_si128(keep, fill));
}

// For n >= 4. This and sse2_product stay out of line, so that short runs do not pay for the frame
// their vectors need (on i686, a realigned stack).
[[gnu::noinline]] static uint32_t sse2_sum(const int32_t* a, int32_t n)
{
    __m128i s0 = sse2_tail(a, n, _mm_setzero_si128());
    __m128i s1 = _mm_setzero_si128();
    int32_t i = 0;
    for (; n - i >= 8; i += 8) {
        s0 = _mm_add_epi32(s0, load4(a + i));
        s1 = _mm_add_epi32(s1, load4(a + i + 4));
    }
    if (n - i >= 4) s0 = _mm_add_epi32(s0, load4(a + i));
    s0 = _mm_add_epi32(s0, s1);
    s0 = _mm_add_epi32(s0, _mm_shuffle_epi32(s0, _MM_SHUFFLE(1, 0, 3, 2)));
    s0 = _mm_add_epi32(s0, _mm_shuffle_epi32(s0, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s0));
}

// For n >= 4. SSE2 has no 32-bit vector multiply, and a compiler's emulation repacks the lanes
// after every multiply. _mm_mul_epu32 multiplies the even 32-bit lanes into 64 bits whose low half
// is the product modulo 2^32, so lanes kept in that form, the odd ones shifted down, need no
// repacking until the end.
[[gnu::noinline]] static uint32_t sse2_product(const int32_t* a, int32_t n)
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
static bool sse2_distinct(const int32_t* b, int32_t m)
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
[[gnu::target("avx2")]] static uint32_t avx2_fold(const int32_t* a, int32_t n)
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
[[gnu::target("avx2"), gnu::always_inline]] inline bool avx2_block_has_equal_pair(const int32_t* p)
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
[[gnu::target("avx2"), gnu::always_inline]] inline bool equal_in_tail(__m256i r0, __m256i r1, const int32_t* b,
                                                                      int32_t j, int32_t m)
{
    for (; j < m; ++j)
        if (any_lane(equal_to_either(r0, r1, b[j]))) return true;
    return false;
}

// Whether any element from j up to m equals one of the sixteen in r0 and r1. Each element,
// broadcast from memory, meets all sixteen in two comparisons; one test covers eight elements,
// four on i686, whose eight vector registers would not hold the broadcasts of eight.
[[gnu::target("avx2"), gnu::always_inline]] inline bool avx2_equal_later(__m256i r0, __m256i r1, const int32_t* b,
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

// The elements go in blocks of sixteen, held in two vectors; each block is checked within itself
// and against every later element.
template <bool (*equal_later)(__m256i, __m256i, const int32_t*, int32_t, int32_t)>
[[gnu::target("avx2")]] static bool blocks_distinct(const int32_t* b, int32_t m)
{
    int32_t i = 0;
    for (; m - i >= 16; i += 16) {
        if (avx2_block_has_equal_pair(b + i)) return false;
        if (equal_later(load8(b + i), load8(b + i + 8), b, i + 16, m)) return false;
    }
    // Fewer than sixteen elements are left, and their pairs with earlier ones are checked. The
    // last sixteen elements hold them all, and any equal pair among those is a real one.
    return i == m || !avx2_block_has_equal_pair(b + m - 16);
}

#if defined(__x86_64__)
// As avx2_equal_later, with AVX-512's three-input logic folding both comparisons into the
// accumulator in one instruction: comparing is what limits this loop.
[[gnu::target("avx512f,avx512vl")]] static bool avx512_equal_later(__m256i r0, __m256i r1, const int32_t* b, int32_t j,
                                                                   int32_t m)
{
    constexpr int either_of_three = 0xFE;
    for (; m - j >= 8; j += 8) {
        __m256i e = _mm256_setzero_si256();
        for (int32_t k = 0; k < 8; ++k) {
            const __m256i x = _mm256_set1_epi32(b[j + k]);
            e = _mm256_ternarylogic_epi32(e, _mm256_cmpeq_epi32(r0, x), _mm256_cmpeq_epi32(r1, x), either_of_three);
        }
        if (any_lane(e)) return true;
    }
    return equal_in_tail(r0, r1, b, j, m);
}
#endif

// libgcc reads CPUID and XGETBV (whether the system saves the wider registers) in a constructor
// that runs before main and before any other thread; a call that came earlier would see false
// and take narrower code, which gives the same answers.
static bool avx2_usable()
{
#ifdef ARRAY_REPORT_NO_AVX2
    return false;
#else
    return __builtin_cpu_supports("avx2");
#endif
}

#if defined(__x86_64__)
static bool avx512_usable()
{
#if defined(ARRAY_REPORT_NO_AVX2) || defined(ARRAY_REPORT_NO_AVX512)
    return false;
#else
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
}
#endif

// The scans of the value ranges below. Values compare as unsigned once the sign bit is flipped,
// and x - lo, with lo in that order and the sign bit flipped back, turns "lo <= value <= lo +
// last" into one signed comparison against last with its sign bit flipped.
struct sse2_scan {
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

    // Hands each element in range to set, until set has the answer; returns whether it has. Where
    // about expected of the m elements are in range, often enough that most groups hold one, every
    // group is packed without testing it first: a branch that goes either way costs more.
    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
    {
        const auto [lo, last] = range;
        const __m128i low = _mm_set1_epi32(static_cast<int32_t>(lo));
        const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(last ^ sign_bit));
        const auto outside = [&](int32_t i) { return _mm_cmpgt_epi32(_mm_sub_epi32(load4(b + i), low), limit); };
        const bool often = expected > static_cast<uint32_t>(m) / 16;
        Pending pending;
        uint32_t n = 0;
        int32_t i = 0;
        for (; m - i >= 16; i += 16) {
            const __m128i all_outside = _mm_and_si128(_mm_and_si128(outside(i), outside(i + 4)),
                                                      _mm_and_si128(outside(i + 8), outside(i + 12)));
            if (!often && _mm_movemask_epi8(all_outside) == 0xFFFF) continue;
            for (int32_t k = 0; k < 16; ++k) n += keep_in_range(pending.x + n, b[i + k], lo, last);
            if (pending.hand_over_full(n, set)) return true;
        }
        return pending.finish(b + i, m - i, range, n, set);
    }
};

// For each mask of eight lanes, the numbers of its set lanes from the lowest, four bits each.
constexpr struct LaneNumbers {
    uint32_t packed[256];
} set_lanes = [] {
    LaneNumbers numbers{};
    for (uint32_t mask = 0; mask < 256; ++mask)
        for (uint32_t lane = 0, found = 0; lane < 8; ++lane)
            if ((mask >> lane & 1U) != 0) numbers.packed[mask] |= lane << (4 * found++);
    return numbers;
}();

// A range as lanes to compare with: low, and the last value with its sign bit flipped, so that
// an element less low is in range when it is at most limit, compared as signed.
struct RangeLanes {
    __m256i low;
    __m256i limit;
};

// Stores at to the elements whose lanes of t, each element less low, are in range, packed from
// the lowest, and returns how many there are. All eight lanes are written.
[[gnu::target("avx2,popcnt"), gnu::always_inline]] inline uint32_t append_inside(int32_t* to, __m256i t,
                                                                                 const RangeLanes& range)
{
    const __m256i outside = _mm256_cmpgt_epi32(t, range.limit);
    const auto inside = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(outside))) & 0xFFU;
    const __m256i numbers = _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int32_t>(set_lanes.packed[inside])),
                                              _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28));
    const __m256i packed = _mm256_add_epi32(_mm256_permutevar8x32_epi32(t, numbers), range.low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), packed);
    return static_cast<uint32_t>(__builtin_popcount(inside));
}

struct avx2_scan {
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
    [[gnu::target("avx2,popcnt")]] static bool each_in_range(const int32_t* b, int32_t m, Range range,
                                                             uint32_t expected, Set& set)
    {
        const auto [lo, last] = range;
        const RangeLanes lanes{_mm256_set1_epi32(static_cast<int32_t>(lo)),
                               _mm256_set1_epi32(static_cast<int32_t>(last ^ sign_bit))};
        const bool often = expected > static_cast<uint32_t>(m) / 32;
        Pending pending;
        uint32_t n = 0;
        int32_t i = 0;
        for (; m - i >= 32; i += 32) {
            // Each element less lo, so that those in range are the ones at most limit.
            const __m256i t0 = _mm256_sub_epi32(load8(b + i), lanes.low);
            const __m256i t1 = _mm256_sub_epi32(load8(b + i + 8), lanes.low);
            const __m256i t2 = _mm256_sub_epi32(load8(b + i + 16), lanes.low);
            const __m256i t3 = _mm256_sub_epi32(load8(b + i + 24), lanes.low);
            if (!often) {
                const __m256i least = _mm256_min_epi32(_mm256_min_epi32(t0, t1), _mm256_min_epi32(t2, t3));
                if (_mm256_testc_si256(_mm256_cmpgt_epi32(least, lanes.limit), _mm256_set1_epi32(-1)) != 0) continue;
            }
            n += append_inside(pending.x + n, t0, lanes);
            n += append_inside(pending.x + n, t1, lanes);
            n += append_inside(pending.x + n, t2, lanes);
            n += append_inside(pending.x + n, t3, lanes);
            if (pending.hand_over_full(n, set)) return true;
        }
        return pending.finish(b + i, m - i, range, n, set);
    }
};

#else
// Addition and multiplication modulo 2^32 are associative and commutative, so independent lanes
// give the same result in any order while letting the compiler vectorize and overlap them.
template <typename Operation>
static uint32_t portable_fold(const int32_t* a, int32_t n, Operation operation, uint32_t identity)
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
static bool portable_distinct(const int32_t* b, int32_t m)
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
struct portable_scan {
    static Extremes extremes(const int32_t* b, int32_t m)
    {
        Extremes found{b[0], b[0]};
        for (int32_t i = 1; i < m; ++i) {
            found.low = min(found.low, b[i]);
            found.high = max(found.high, b[i]);
        }
        return found;
    }

    // Eight elements at a time are tested together, without a branch, before any is kept.
    template <typename Set>
    static bool each_in_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
    {
        const auto [lo, last] = range;
        const bool often = expected > static_cast<uint32_t>(m) / 8;
        Pending pending;
        uint32_t n = 0;
        int32_t i = 0;
        for (; m - i >= 8; i += 8) {
            bool any = false;
            for (int32_t k = 0; k < 8; ++k) any |= in_range(b[i + k], lo, last);
            if (!often && !any) continue;
            for (int32_t k = 0; k < 8; ++k) n += keep_in_range(pending.x + n, b[i + k], lo, last);
            if (pending.hand_over_full(n, set)) return true;
        }
        return pending.finish(b + i, m - i, range, n, set);
    }
};
#endif

// Long runs of erinevad, checked range of values by range without comparing every pair. A
// histogram splits the values into ranges that each fit a fixed scratch: as a bitmap when the
// range is narrow, as a hash set when it holds few elements. Each range takes one scan of the
// run, and equal values always fall in the same range, so each element is inserted once. A
// bucket of the histogram that fits neither way gets a finer histogram of its own, a level down.
// A hash set whose probes run long, which only values chosen against its hash can cause, tries a
// second hash, and past that gives way to sorting its range inside the scratch. A sorted run
// costs one pass, and so does one with a pair of equal neighbours found on the way.
#ifdef ARRAY_REPORT_TINY_SCRATCH
// Test builds reach every stage of it on runs of a few dozen elements.
constexpr int32_t ranges_from_avx2 = 20;
constexpr int32_t ranges_from_sse2 = 20;
constexpr int32_t ranges_from_portable = 20;
constexpr int32_t front = 16;
constexpr uint32_t buckets = 8;
constexpr uint32_t scratch_words = 64;
constexpr uint32_t most_table_slots = 12;
constexpr uint32_t most_bitmap_words = 4;
#else
// Where comparing pairs, at the speed of each code, starts to cost more than hashing.
constexpr int32_t ranges_from_avx2 = 256;
constexpr int32_t ranges_from_sse2 = 160;
constexpr int32_t ranges_from_portable = 128;
constexpr int32_t front = 48;
constexpr uint32_t buckets = 2048;
constexpr uint32_t scratch_words = 4096;
constexpr uint32_t most_table_slots = scratch_words;
constexpr uint32_t most_bitmap_words = scratch_words;
#endif
// The first front elements are compared pair by pair before anything else, so that an equal pair
// near the front ends the search at once. The block code needs at least 16.
static_assert(front >= 16 && front <= min({ranges_from_avx2, ranges_from_sse2, ranges_from_portable}));

// The scratch: the histogram of each level in use at its end, two 16-bit counts to a word, and
// the rest for the bitmap, the hash set or the sorted copy of the range in hand.
constexpr uint32_t count_words = buckets / 2;

constexpr uint32_t work_words(int level)
{
    return scratch_words - static_cast<uint32_t>(level + 1) * count_words;
}

constexpr uint32_t bitmap_bits(int level)
{
    return 32 * min(work_words(level), most_bitmap_words);
}

constexpr uint32_t table_slots(int level)
{
    return min(work_words(level), most_table_slots);
}

// At most four fifths full.
constexpr uint32_t table_capacity(int level)
{
    return table_slots(level) * 4 / 5;
}

// A bucket of level L is at most 2^32 / buckets^(L + 1) values wide, and only one wider than its
// level's bitmap goes a level down: these many levels suffice.
constexpr int histogram_levels()
{
    int level = 0;
    for (uint64_t width = (uint64_t{1} << 32) / buckets; width > bitmap_bits(level); width /= buckets) ++level;
    return level + 1;
}
constexpr int levels = histogram_levels();
static_assert(work_words(levels - 1) >= max(most_bitmap_words, most_table_slots) / 2 && table_capacity(levels - 1) >= 8,
              "the last level keeps room to work");

struct Scratch {
    uint32_t words[scratch_words];
    // Set once a range's probes ran long under the quick hash: the call's later ranges take the
    // mixing one at once.
    bool mixing;
};
static_assert(sizeof(Scratch::words) <= size_t{16} * 1024, "the scratch is at most 16 KiB");

// Counts stop at 65535, which is more than any range that is hashed or sorted holds.
constexpr uint32_t most_count = UINT16_MAX;

class Histogram {
public:
    Histogram(uint32_t* words, uint32_t used) : words_(words) { fill(words_, words_ + (used + 1) / 2, 0U); }

    uint32_t operator[](uint32_t k) const { return words_[k / 2] >> shift(k) & most_count; }

    void count(uint32_t k)
    {
        if ((*this)[k] != most_count) words_[k / 2] += 1U << shift(k);
    }

private:
    static uint32_t shift(uint32_t k) { return 16 * (k % 2); }
    uint32_t* words_;
};

static uint32_t add_counts(uint32_t x, uint32_t y)
{
    return min(x + y, most_count);
}

// Counts the elements in range of a level below the first into their buckets.
struct Tally {
    Histogram& counts;
    uint32_t lo;
    int shift;

    bool insert(const int32_t* x, uint32_t n)
    {
        for (uint32_t k = 0; k < n; ++k) counts.count((ordered(x[k]) - lo) >> shift);
        return false;
    }
};

// The histogram of a level over a range that holds count elements, in buckets of 2^shift values.
template <typename Scan, int level>
static void count_buckets(const int32_t* b, int32_t m, Range range, int shift, Histogram& counts, uint32_t count)
{
    if constexpr (level == 0) {
        // The whole run lies in range.
        for (int32_t i = 0; i < m; ++i) counts.count((ordered(b[i]) - range.lo) >> shift);
    } else {
        Tally tally{counts, range.lo, shift};
        Scan::each_in_range(b, m, range, count, tally);
    }
}

// Whether last + 1 values holding count elements fit the scratch of a level.
template <int level>
static bool fits(uint32_t last, uint32_t count)
{
    return last < bitmap_bits(level) || count <= table_capacity(level);
}

// Each set below takes the elements that a scan finds in range a batch at a time, and returns true
// from insert once it knows the answer; the scan then stops. Each works on copies of its state in
// locals, which no store to the scratch can change.
class BitmapSet {
public:
    BitmapSet(uint32_t* bits, uint32_t lo, uint32_t last) : bits_(bits), lo_(lo)
    {
        fill(bits, bits + last / 32 + 1, 0U);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        uint32_t* const bits = bits_;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t offset = ordered(x[k]) - lo_;
            const uint32_t bit = 1U << (offset % 32);
            const uint32_t word = bits[offset / 32];
            if ((word & bit) != 0) return equal_pair_ = true;
            bits[offset / 32] = word | bit;
        }
        return false;
    }
    bool equal_pair() const { return equal_pair_; }

private:
    uint32_t* bits_;
    uint32_t lo_;
    bool equal_pair_ = false;
};

enum class Verdict { distinct, equal_pair, probes_too_long };

// Open addressing with linear probing. 0 marks an empty slot, so the value 0 is remembered apart.
// The quick hash multiplies by an odd constant and takes the high bits, which spreads values that
// share their low bits, or their high bits, or that lie close together. Values chosen to defeat it
// (multiples of the constant's inverse share a slot) meet the mixing hash, MurmurHash3's
// finalizer, instead. The probes of the whole range have a budget, a few times what random values
// take: past it the set gives up.
struct QuickHash {
    static uint32_t of(uint32_t key) { return key * 0x9E37'79B1U; }
};

struct MixingHash {
    static uint32_t of(uint32_t key)
    {
        key ^= key >> 16;
        key *= 0x85EB'CA6BU;
        key ^= key >> 13;
        key *= 0xC2B2'AE35U;
        return key ^ (key >> 16);
    }
};

#ifdef ARRAY_REPORT_TINY_SCRATCH
constexpr uint32_t probes_per_element = 1;
constexpr uint32_t spare_probes = 1;
#else
constexpr uint32_t probes_per_element = 8;
constexpr uint32_t spare_probes = 64;
#endif

constexpr uint32_t probes_for(uint32_t count)
{
    return probes_per_element * count + spare_probes;
}

template <typename Hash>
class HashSet {
public:
    HashSet(uint32_t* table, uint32_t most_slots, uint32_t count)
        : table_(table), slots_(min(most_slots, max(16U, count + count / 4 + 1))), probes_left_(probes_for(count))
    {
        fill(table, table + slots_, 0U);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        uint32_t* const table = table_;
        const uint32_t slots = slots_;
        uint32_t probes_left = probes_left_;
        for (uint32_t k = 0; k < n; ++k) {
            const auto key = static_cast<uint32_t>(x[k]);
            if (key == 0) {
                if (zero_seen_) return stop(Verdict::equal_pair);
                zero_seen_ = true;
                continue;
            }
            const uint64_t hash = Hash::of(key);
            auto slot = static_cast<uint32_t>(hash * slots >> 32);
            for (uint32_t there = table[slot]; there != 0; there = table[slot]) {
                if (there == key) return stop(Verdict::equal_pair);
                if (++slot == slots) slot = 0;
                if (--probes_left == 0) return stop(Verdict::probes_too_long);
            }
            table[slot] = key;
        }
        probes_left_ = probes_left;
        return false;
    }
    Verdict verdict() const { return verdict_; }

private:
    bool stop(Verdict verdict)
    {
        verdict_ = verdict;
        return true;
    }
    uint32_t* table_;
    uint32_t slots_;
    uint32_t probes_left_;
    bool zero_seen_ = false;
    Verdict verdict_ = Verdict::distinct;
};

// The range's elements, no more than fit the table, copied into the scratch to be sorted there.
class SortedCopy {
public:
    explicit SortedCopy(uint32_t* copy) : copy_(copy) {}

    bool insert(const int32_t* x, uint32_t n)
    {
        for (uint32_t k = 0; k < n; ++k) copy_[copied_ + k] = static_cast<uint32_t>(x[k]);
        copied_ += n;
        return false;
    }
    bool distinct()
    {
        sort(copy_, copy_ + copied_);
        return adjacent_find(copy_, copy_ + copied_) == copy_ + copied_;
    }

private:
    uint32_t* copy_;
    uint32_t copied_ = 0;
};

template <typename Scan, int level>
static bool range_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t last, uint32_t count)
{
    if (last < bitmap_bits(level)) {
        BitmapSet bits(scratch.words, lo, last);
        Scan::each_in_range(b, m, {lo, last}, count, bits);
        return !bits.equal_pair();
    }
    if (!scratch.mixing) {
        HashSet<QuickHash> table(scratch.words, table_slots(level), count);
        Scan::each_in_range(b, m, {lo, last}, count, table);
        if (table.verdict() != Verdict::probes_too_long) return table.verdict() == Verdict::distinct;
        scratch.mixing = true;
    }
    HashSet<MixingHash> table(scratch.words, table_slots(level), count);
    Scan::each_in_range(b, m, {lo, last}, count, table);
    if (table.verdict() != Verdict::probes_too_long) return table.verdict() == Verdict::distinct;
    SortedCopy copy(scratch.words);
    Scan::each_in_range(b, m, {lo, last}, count, copy);
    return copy.distinct();
}

// Whether the count elements with values from lo to lo + last are distinct. A range that fits
// the scratch is checked at once; a wider one is split by a histogram of its own level into runs
// of buckets, each as long as still fits, and a bucket that alone does not fit goes a level down.
template <typename Scan, int level>
static bool sweep_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t last, uint32_t count)
{
    if (count - 1 > last) return false;  // more elements than values
    if (fits<level>(last, count)) return range_distinct<Scan, level>(b, m, scratch, lo, last, count);

    int shift = 0;
    while ((last >> shift) >= buckets) ++shift;
    const uint32_t used = (last >> shift) + 1;
    Histogram counts(scratch.words + work_words(level), used);
    count_buckets<Scan, level>(b, m, {lo, last}, shift, counts, count);

    for (uint32_t first = 0; first < used;) {
        uint32_t total = counts[first];
        if (total == 0) {
            ++first;
            continue;
        }
        // The last value of the buckets from first up to end, counted from the first one's start.
        const auto last_before = [&](uint32_t end) {
            return static_cast<uint32_t>(min<uint64_t>(last, (uint64_t{end} << shift) - 1) -
                                         (uint64_t{first} << shift));
        };
        const uint32_t start = lo + (first << shift);
        uint32_t end = first + 1;
        if (!fits<level>(last_before(end), total)) {
            // Never at the last level, whose buckets are all narrower than its bitmap.
            if constexpr (level + 1 < levels)
                if (!sweep_distinct<Scan, level + 1>(b, m, scratch, start, last_before(end), total)) return false;
            first = end;
            continue;
        }
        for (; end < used; ++end) {
            const uint32_t more = add_counts(total, counts[end]);
            if (!fits<level>(last_before(end + 1), more)) break;
            total = more;
        }
        if (!range_distinct<Scan, level>(b, m, scratch, start, last_before(end), total)) return false;
        first = end;
    }
    return true;
}

// Whether b[0] up to b[m - 1] rise or fall throughout; an equal pair of neighbours on the way
// answers the question too.
enum class Order { rising, falling, neither, equal_neighbours };

static Order order_of(const int32_t* b, int32_t m)
{
    int32_t i = 1;
    if (b[0] < b[1]) {
        while (i < m && b[i - 1] < b[i]) ++i;
        if (i == m) return Order::rising;
    } else if (b[0] > b[1]) {
        while (i < m && b[i - 1] > b[i]) ++i;
        if (i == m) return Order::falling;
    }
    return b[i - 1] == b[i] ? Order::equal_neighbours : Order::neither;
}

// For runs longer than front. The scratch lives in this call's frame: nothing is allocated, and nothing
// is kept from one call to the next.
template <typename Scan, bool (*compare_pairs)(const int32_t*, int32_t)>
static bool ranges_distinct(const int32_t* b, int32_t m)
{
    if (!compare_pairs(b, front)) return false;
    const Order order = order_of(b, m);
    if (order == Order::equal_neighbours) return false;
    if (order != Order::neither) return true;
    const auto [low, high] = Scan::extremes(b, m);
    Scratch scratch;
    scratch.mixing = false;
    return sweep_distinct<Scan, 0>(b, m, scratch, ordered(low), ordered(high) - ordered(low), static_cast<uint32_t>(m));
}

// Each function picks its code: short runs first, then the widest vectors this CPU has.
static uint32_t sum(const int32_t* a, int32_t n)
{
    if (n < short_run) return short_fold(a, n, add, 0);
#ifdef ARRAY_REPORT_VECTORS
    if (avx2_usable()) return avx2_fold<avx2_add>(a, n);
    return sse2_sum(a, n);
#else
    return portable_fold(a, n, add, 0);
#endif
}

static uint32_t product(const int32_t* a, int32_t n)
{
    if (n < short_run) return short_fold(a, n, multiply, 1);
#ifdef ARRAY_REPORT_VECTORS
    if (avx2_usable()) return avx2_fold<avx2_multiply>(a, n);
    return sse2_product(a, n);
#else
    return portable_fold(a, n, multiply, 1);
#endif
}

static bool distinct(const int32_t* b, int32_t m)
{
#ifdef ARRAY_REPORT_VECTORS
    if (m < short_run) return sse2_distinct(b, m);
    const bool avx2 = avx2_usable();
    if (avx2 && m >= ranges_from_avx2) return ranges_distinct<avx2_scan, blocks_distinct<avx2_equal_later>>(b, m);
    if (!avx2 && m >= ranges_from_sse2) return ranges_distinct<sse2_scan, sse2_distinct>(b, m);
#if defined(__x86_64__)
    if (avx512_usable()) return blocks_distinct<avx512_equal_later>(b, m);
#endif
    if (avx2) return blocks_distinct<avx2_equal_later>(b, m);
    return sse2_distinct(b, m);
#else
    if (m < short_run) return plain_distinct(b, m);
    if (m >= ranges_from_portable) return ranges_distinct<portable_scan, portable_distinct>(b, m);
    return portable_distinct(b, m);
#endif
}

int32_t summa(const int32_t* a, int32_t n)
{
    return static_cast<int32_t>(sum(a, n));
}

int32_t korrutis(const int32_t* a, int32_t n)
{
    return static_cast<int32_t>(product(a, n));
}

bool erinevad(const int32_t* b, int32_t m)
{
    return distinct(b, m);
}

// The errno of a failed write. msvcrt gives EINVAL for a pipe whose reader has gone, the
// system's ERROR_NO_DATA (232), where EPIPE says what happened.
static int write_errno()
{
#ifdef _WIN32
    if (errno == EINVAL && _doserrno == 232) return EPIPE;
#endif
    return errno;
}

// Writes one line of the report and flushes it. A failed line is remembered by its errno (-1 when
// the system gave none) and the stream is cleared, so that the next line is still attempted.
template <typename Value>
static void write_line(const Value& value, int& first_error)
{
    errno = 0;
    cout << value << endl;
    if (cout) return;
    if (first_error == 0) first_error = errno != 0 ? write_errno() : -1;
    cout.clear();
}

int main()
{
    const int32_t aaa[4] = {3, 4, 5, 3};
    int write_error = 0;
    write_line(summa(aaa, 4), write_error);
    write_line(korrutis(aaa, 4), write_error);
    write_line(erinevad(aaa, 4), write_error);
    if (write_error == 0) return 0;

    // One write, so that the diagnostic stays one line among other programs' output.
    string message = "array-report: write error";
    if (write_error > 0) message += string(": ") + strerror(write_error);
    cerr << message + '\n';
    return 1;
}
