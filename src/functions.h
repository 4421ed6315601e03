// array-report's three functions over a run of 32-bit integers given by a pointer and a count.
//
// Each reads the run and nothing else: a count of 0 or below is an empty run, whose pointer is
// never read (it may be null). Sums and products wrap around modulo 2^32, as two's complement
// does. None of them allocates or keeps anything from one call to the next, so any number of
// threads may call them at once, on the same run or on others. erinevad keeps a scratch of at
// most 16 KiB in its own stack frame for long runs, and no frame of a call takes more than 24 KiB.
#ifndef ARRAY_REPORT_FUNCTIONS_H
#define ARRAY_REPORT_FUNCTIONS_H

#include <cstdint>

// The sum of a[0] up to a[n - 1], modulo 2^32; 0 for an empty run.
std::int32_t summa(const std::int32_t* a, std::int32_t n);

// The product of a[0] up to a[n - 1], modulo 2^32; 1 for an empty run.
std::int32_t korrutis(const std::int32_t* a, std::int32_t n);

// Whether no two of b[0] up to b[m - 1] are equal; true for an empty run.
bool erinevad(const std::int32_t* b, std::int32_t m);

#endif
