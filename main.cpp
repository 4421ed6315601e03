// array-report: prints the sum, the product and the pairwise distinctness of a built-in run of
// four integers, one line each.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace std;

// Addition and multiplication modulo 2^32 are associative and commutative, so independent lanes
// give the same result in any order while letting the compiler vectorize and overlap them;
// unsigned arithmetic wraps where signed overflow would be undefined.
template <typename Operation>
static uint32_t fold(const int32_t* a, int32_t n, Operation operation, uint32_t identity)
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

int32_t summa(const int32_t* a, int32_t n)
{
    return static_cast<int32_t>(fold(a, n, plus<uint32_t>(), 0));
}

int32_t korrutis(const int32_t* a, int32_t n)
{
#ifdef __SSE2__
    // SSE2 has no 32-bit vector multiply, and a compiler's emulation repacks the lanes after
    // every multiply. _mm_mul_epu32 multiplies the even 32-bit lanes into 64 bits whose low half
    // is the product modulo 2^32, so lanes kept in that form need no repacking until the end.
    constexpr ptrdiff_t vectors = 4;
    __m128i even[vectors];
    __m128i odd[vectors];
    for (ptrdiff_t k = 0; k < vectors; ++k) even[k] = odd[k] = _mm_set1_epi32(1);
    int32_t i = 0;
    for (; n - i >= 4 * vectors; i += 4 * vectors)
        for (ptrdiff_t k = 0; k < vectors; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 4 * k));
            even[k] = _mm_mul_epu32(even[k], x);
            odd[k] = _mm_mul_epu32(odd[k], _mm_srli_epi64(x, 32));
        }
    __m128i product = _mm_set1_epi32(1);
    for (ptrdiff_t k = 0; k < vectors; ++k) product = _mm_mul_epu32(product, _mm_mul_epu32(even[k], odd[k]));
    product = _mm_mul_epu32(product, _mm_srli_si128(product, 8));
    const auto s = static_cast<uint32_t>(_mm_cvtsi128_si32(product));
    return static_cast<int32_t>(s * fold(a + i, n - i, multiplies<uint32_t>(), 1));
#else
    return static_cast<int32_t>(fold(a, n, multiplies<uint32_t>(), 1));
#endif
}

bool erinevad(const int32_t* b, int32_t m)
{
    // Comparing an element with a block of later ones without a branch per pair lets the
    // compiler vectorize the comparisons; testing each block still stops at the first equal pair.
    constexpr int32_t block = 32;
    for (int32_t i = 0; i < m; ++i) {
        int32_t j = i + 1;
        for (; m - j >= block; j += block) {
            uint32_t equal = 0;
            for (int32_t k = 0; k < block; ++k) equal |= static_cast<uint32_t>(b[i] == b[j + k]);
            if (equal != 0) return false;
        }
        for (; j < m; ++j)
            if (b[i] == b[j]) return false;
    }
    return true;
}

// Writes one line of the report and flushes it. A failed line is remembered by its errno (-1 when
// the system gave none) and the stream is cleared, so that the next line is still attempted.
template <typename Value>
static void write_line(const Value& value, int& first_error)
{
    errno = 0;
    cout << value << endl;
    if (cout) return;
    if (first_error == 0) first_error = errno != 0 ? errno : -1;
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
