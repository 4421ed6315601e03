// Which vector code this build holds, and which of it the CPU can run.
//
// x86 compilers of GCC's dialect get vector code: SSE2, the baseline of both builds, and AVX2 and
// AVX-512 where the CPU has them. Every other compiler and target takes the portable code. Test
// builds define ARRAY_REPORT_NO_AVX512, ARRAY_REPORT_NO_AVX2 or ARRAY_REPORT_NO_SIMD to run the
// narrower code on any CPU.
#pragma once

#if defined(__GNUC__) && defined(__SSE2__) && !defined(ARRAY_REPORT_NO_SIMD)
#define ARRAY_REPORT_VECTORS
#include <immintrin.h>
#endif

#ifdef ARRAY_REPORT_VECTORS
namespace {

// libgcc reads CPUID and XGETBV (whether the system saves the wider registers) in a constructor
// that runs before main and before any other thread; a call that came earlier would see false
// and take narrower code, which gives the same answers.
bool avx2_usable()
{
#ifdef ARRAY_REPORT_NO_AVX2
    return false;
#else
    return __builtin_cpu_supports("avx2");
#endif
}

#if defined(__x86_64__)
bool avx512_usable()
{
#if defined(ARRAY_REPORT_NO_AVX2) || defined(ARRAY_REPORT_NO_AVX512)
    return false;
#else
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
}
#endif

}  // namespace
#endif
