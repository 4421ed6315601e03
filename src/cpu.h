// Which vector code this build holds, and which of it the CPU can run.
//
// x86 compilers of GCC's dialect get vector code: SSE2, the baseline of both builds, and AVX2 and
// AVX-512 (the 64-bit build's alone) where the CPU has them. Every other compiler and target takes
// the portable code. Test builds define ARRAY_REPORT_NO_AVX512, ARRAY_REPORT_NO_AVX2 or
// ARRAY_REPORT_NO_SIMD to run the narrower code on any CPU, and ARRAY_REPORT_AVX512_EMULATED to run
// the AVX-512 code, emulated, on any CPU.
#pragma once

#if defined(__GNUC__) && defined(__SSE2__) && !defined(ARRAY_REPORT_NO_SIMD)
#define ARRAY_REPORT_VECTORS
// GCC 12's AVX-512 intrinsics read _mm512_undefined_epi32(), a self-initialized register that it
// then takes for an uninitialized one wherever they are inlined (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#if defined(__x86_64__) && !defined(ARRAY_REPORT_NO_AVX2) && !defined(ARRAY_REPORT_NO_AVX512)
#define ARRAY_REPORT_AVX512
#endif
#endif

// Where the build is optimized, each scan takes its pieces and sets in whole (flatten), and the
// vector helpers are inlined; a build without optimization calls them instead, so that their many
// temporaries stay in frames of their own, each small, and no call's stack grows past its bound.
#ifdef __OPTIMIZE__
#define ARRAY_REPORT_WHOLE gnu::flatten
#define ARRAY_REPORT_HELPER gnu::always_inline
#else
#define ARRAY_REPORT_WHOLE gnu::noinline
#define ARRAY_REPORT_HELPER gnu::noinline
#endif

#ifdef ARRAY_REPORT_VECTORS
namespace {

// Each path asks for every extension that its code is compiled for. libgcc reads CPUID and XGETBV
// (whether the system saves the wider registers) in a constructor that runs before main and before
// any other thread; a call that came earlier would see false and take narrower code, which gives
// the same answers.
bool avx2_usable()
{
#ifdef ARRAY_REPORT_NO_AVX2
    return false;
#else
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
#endif
}

#ifdef ARRAY_REPORT_AVX512
bool avx512_usable()
{
#ifdef ARRAY_REPORT_AVX512_EMULATED
    return true;
#else
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
#endif
}
#endif

}  // namespace
#endif
