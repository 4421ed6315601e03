// array-report's three functions over a run of 32-bit integers given by a pointer and a count.
//
// Each reads the run and nothing else: a count of 0 or below is an empty run, whose pointer is
// never read (it may be null). Sums and products wrap around modulo 2^32, as two's complement
// does. None of them throws, allocates or keeps anything from one call to the next, so any number
// of threads may call them at once, on the same run or on others. The stack that a call takes in
// all, with the frames of all that it calls, is stated below for each function, as measured on
// every code path with GCC and Clang at every build type; no frame takes more than 24 KiB.
//
// The header needs C++11 or later; from C++17 on, a result left unused draws the compiler's
// warning ([[nodiscard]]). The library's version is in <array-report/version.h>, which this header
// does not include.
#ifndef ARRAY_REPORT_FUNCTIONS_H
#define ARRAY_REPORT_FUNCTIONS_H

#include <cstdint>

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(nodiscard) && (__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
#define ARRAY_REPORT_NODISCARD [[nodiscard]]
#endif
#endif
#ifndef ARRAY_REPORT_NODISCARD
#define ARRAY_REPORT_NODISCARD
#endif

// The sum of a[0] up to a[n - 1], modulo 2^32; 0 for an empty run. One pass over the run: the
// time grows linearly with n. A call of summa takes at most 1 KiB of stack in all (8 KiB built
// without optimization).
ARRAY_REPORT_NODISCARD std::int32_t summa(const std::int32_t* a, std::int32_t n) noexcept;

// The product of a[0] up to a[n - 1], modulo 2^32; 1 for an empty run. One pass over the run: the
// time grows linearly with n. A call of korrutis takes at most 1 KiB of stack in all (8 KiB built
// without optimization).
ARRAY_REPORT_NODISCARD std::int32_t korrutis(const std::int32_t* a, std::int32_t n) noexcept;

// Whether no two of b[0] up to b[m - 1] are equal; true for an empty run. Runs of up to a few
// hundred elements compare pairs. Longer ones made of at most 256 rising and falling stretches, of
// 32 elements each on average at least (sorted, sorted but for a few elements, sorted batches one
// after another), are merged stretch by stretch: about one pass over the run where the stretches
// interleave little, and m steps of a logarithm of the stretches at most. Any other long run is
// checked range of values by range in a 16 KiB scratch, each range one pass over the run: values
// spread over all of int32_t take passes in proportion to their length, so that the time grows as
// its square, and past a few million such values a sorted copy is faster. Whatever the values and
// their order, a long run takes at most 2 times the passes of spread values of the same length,
// plus 4, and hands its sets at most 2 times as many elements, plus 2 for each of its own, as a
// build that counts them measures. A call of erinevad takes at most 22 KiB of stack in all (32 KiB
// built without optimization), 16 KiB of it its scratch.
ARRAY_REPORT_NODISCARD bool erinevad(const std::int32_t* b, std::int32_t m) noexcept;

#endif
