// array-report: prints the sum, the product and the pairwise distinctness of a built-in run of
// four integers, one line each.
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
#endif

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
#if defined(__x86_64__)
    if (avx512_usable()) return blocks_distinct<avx512_equal_later>(b, m);
#endif
    if (avx2_usable()) return blocks_distinct<avx2_equal_later>(b, m);
    return sse2_distinct(b, m);
#else
    if (m < short_run) return plain_distinct(b, m);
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
