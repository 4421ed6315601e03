// What the range algorithm and the scans of each instruction set share: values in order as
// unsigned numbers, a range of them, and the batch in which a scan hands the elements it finds
// in range over to a set.
//
// A scan is a type with three static functions:
//   Extremes extremes(const int32_t* b, int32_t m)     the least and greatest of m >= 16 elements
//   bool each_in_range(b, m, Range, expected, Set&)    hands each element in range to the set, a
//                                                       batch at a time, until the set has the
//                                                       answer; returns whether it has
//   uint32_t equal_halves(const uint32_t* w, e)        bits 2i and 2i + 1 set where the 16-bit
//                                                       half i of w's words (the low half first)
//                                                       equals e, for the halves of a compact
//                                                       set's bucket; reads up to six words
// and a set one member function, bool insert(const int32_t* x, uint32_t n), which takes n
// elements and returns true once it knows the answer.
#pragma once

#include <cstdint>

#include "tuning.h"

namespace {

using std::int32_t;
using std::uint32_t;

// With the sign bit flipped, INT32_MIN is 0 and INT32_MAX is 2^32 - 1.
constexpr uint32_t sign_bit = 0x8000'0000U;

uint32_t ordered(int32_t x)
{
    return static_cast<uint32_t>(x) ^ sign_bit;
}

// The values from lo to lo + span, in that order.
struct Range {
    uint32_t lo;
    uint32_t span;
};

bool in_range(int32_t x, uint32_t lo, uint32_t span)
{
    return ordered(x) - lo <= span;
}

struct Extremes {
    int32_t low;
    int32_t high;
};

// Writes x at to, and returns 1 when it is in range: a branch-free way to keep it or not.
uint32_t keep_in_range(int32_t* to, int32_t x, uint32_t lo, uint32_t span)
{
    *to = x;
    return in_range(x, lo, span) ? 1U : 0U;
}

// The elements that a scan finds in range wait here and go to the set a batch at a time: a tight
// loop over them costs less than a branch for each group of lanes that holds one. The count of
// them stays in the scan's own local, where the stores into the batch cannot reach it.
struct Batch {
    int32_t x[batch_room];

    // Hands the batch to set once it is full; returns true when set has the answer.
    template <typename Set>
    bool hand_over_full(uint32_t& n, Set& set)
    {
        if (n < scan_batch) return false;
        const uint32_t full = n;
        n = 0;
        return set.insert(x, full);
    }

    // Keeps those in range of the last few elements, then hands over what waits.
    template <typename Set>
    bool finish(const int32_t* rest, int32_t left, Range range, uint32_t n, Set& set)
    {
        for (int32_t k = 0; k < left; ++k) n += keep_in_range(x + n, rest[k], range.lo, range.span);
        return set.insert(x, n);
    }
};

}  // namespace
