// array-report's three functions over a run of 32-bit integers given by a pointer and a count.
//
// Each reads the run and nothing else: a count of 0 or below is an empty run, whose pointer is
// never read (it may be null). Sums and products wrap around modulo 2^32, as two's complement
// does. None of them throws, allocates or keeps anything from one call to the next, so any number
// of threads may call them at once, on the same run or on others. erinevad keeps a scratch of at
// most 16 KiB in its own stack frame for long runs, and no frame of a call takes more than 24 KiB.
// Measured on every code path, with the frames of all that it calls, a call of any of them takes
// at most 22 KiB of stack in all (40 KiB built without optimization).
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
// time grows linearly with n.
ARRAY_REPORT_NODISCARD std::int32_t summa(const std::int32_t* a, std::int32_t n) noexcept;

// The product of a[0] up to a[n - 1], modulo 2^32; 1 for an empty run. One pass over the run: the
// time grows linearly with n.
ARRAY_REPORT_NODISCARD std::int32_t korrutis(const std::int32_t* a, std::int32_t n) noexcept;

// Whether no two of b[0] up to b[m - 1] are equal; true for an empty run. Runs of up to a few
// hundred elements compare pairs; longer ones are checked range of values by range, each range one
// pass over the run. Values spread over all of int32_t take about m / 6,500 passes at a million
// elements, so that the time grows as the square of the length, and past a few million such
// values a sorted copy is faster. No input takes more than about twice the passes of spread values
// of the same length, plus 4; one of fewer than about 10^5 elements, which fits a CPU's caches,
// up to about 3.5 times.
ARRAY_REPORT_NODISCARD bool erinevad(const std::int32_t* b, std::int32_t m) noexcept;

#endif
