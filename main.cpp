// array-report: prints the sum, the product and the pairwise distinctness of a built-in run of
// four integers, one line each.
//
// This file is the program: which code each function takes, the three functions, and the report.
// The code itself lives in src/, a header for each job (see each header's first lines).
#include "include/array-report/functions.h"

#include <cstdint>

#include "src/avx2.h"
#include "src/avx512.h"
#include "src/cpu.h"
#include "src/portable.h"
#include "src/ranges.h"
#include "src/short_runs.h"
#include "src/sse2.h"
#include "src/tuning.h"

// Builds of the library leave the report and the entry point out.
#ifndef ARRAY_REPORT_FUNCTIONS_ONLY
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#endif

using namespace std;

// Which code each function takes, by run length (elements) and by what the CPU has:
//
//   function   length     x86-64 with AVX-512     x86 with AVX2           x86, SSE2 alone         other targets
//   summa      < 16       short_fold              short_fold              short_fold              short_fold
//              16 - 31    sse2_sum_16_to_31       sse2_sum_16_to_31       sse2_sum_16_to_31       portable_fold
//              >= 32      avx2_fold               avx2_fold               sse2_sum                portable_fold
//   korrutis   < 16       short_fold              short_fold              short_fold              short_fold
//              >= 16      avx2_fold               avx2_fold               sse2_product            portable_fold
//   erinevad   < 16       sse2_distinct           sse2_distinct           sse2_distinct           plain_distinct
//              16 - 63    avx2_blocks_distinct    avx2_blocks_distinct    sse2_distinct           portable_distinct
//              64 - 511   avx512_blocks_distinct  avx2_blocks_distinct    sse2_distinct up to     portable_distinct up
//                                                                         383, then as below      to 191, then as below
//              longer     long_run_distinct       long_run_distinct       long_run_distinct       long_run_distinct
//                         over avx512_scan        over avx2_scan          over sse2_scan          over portable_scan
//
// The lengths are those of tuning.h. The choices are made in uint32_t, whose sums and products wrap
// around modulo 2^32 where int32_t's would overflow; summa, korrutis and erinevad below give the
// results their types.
static uint32_t wrapped_sum(const int32_t* a, int32_t n)
{
    if (n < short_run) return short_fold(a, n, add, 0);
#ifdef ARRAY_REPORT_VECTORS
    if (n < wide_sum_from) return sse2_sum_16_to_31(a, n);
    if (avx2_usable()) return avx2_fold<avx2_add>(a, n);
    return sse2_sum(a, n);
#else
    return portable_fold(a, n, add, 0);
#endif
}

static uint32_t wrapped_product(const int32_t* a, int32_t n)
{
    if (n < short_run) return short_fold(a, n, multiply, 1);
#ifdef ARRAY_REPORT_VECTORS
    if (avx2_usable()) return avx2_fold<avx2_multiply>(a, n);
    return sse2_product(a, n);
#else
    return portable_fold(a, n, multiply, 1);
#endif
}

static bool all_distinct(const int32_t* b, int32_t m)
{
#ifdef ARRAY_REPORT_VECTORS
    if (m < short_run) return sse2_distinct(b, m);
#ifdef ARRAY_REPORT_AVX512
    if (m >= avx512_from && avx512_usable()) {
        if (m >= ranges_from_avx512) return long_run_distinct<avx512_scan, avx512_blocks_distinct>(b, m);
        return avx512_blocks_distinct(b, m);
    }
#endif
    if (avx2_usable()) {
        if (m >= ranges_from_avx2) return long_run_distinct<avx2_scan, avx2_blocks_distinct>(b, m);
        return avx2_blocks_distinct(b, m);
    }
    if (m >= ranges_from_sse2) return long_run_distinct<sse2_scan, sse2_distinct>(b, m);
    return sse2_distinct(b, m);
#else
    if (m < short_run) return plain_distinct(b, m);
    if (m >= ranges_from_portable) return long_run_distinct<portable_scan, portable_distinct>(b, m);
    return portable_distinct(b, m);
#endif
}

#ifdef ARRAY_REPORT_TEST_HOOKS
// The widest code that the choices above take on this CPU, so that a test of a forced code path
// can tell that it runs the path it forces.
const char* array_report_code_path()
{
#ifdef ARRAY_REPORT_VECTORS
#ifdef ARRAY_REPORT_AVX512_EMULATED
    return "avx512_emulated";
#elif defined(ARRAY_REPORT_AVX512)
    if (avx512_usable()) return "avx512";
#endif
    if (!avx2_usable()) return "sse2";
    return "avx2";
#else
    return "portable";
#endif
}
#endif

ARRAY_REPORT_NODISCARD int32_t summa(const int32_t* a, int32_t n) noexcept
{
    return static_cast<int32_t>(wrapped_sum(a, n));
}

ARRAY_REPORT_NODISCARD int32_t korrutis(const int32_t* a, int32_t n) noexcept
{
    return static_cast<int32_t>(wrapped_product(a, n));
}

ARRAY_REPORT_NODISCARD bool erinevad(const int32_t* b, int32_t m) noexcept
{
    return all_distinct(b, m);
}

#ifndef ARRAY_REPORT_FUNCTIONS_ONLY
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
#endif
