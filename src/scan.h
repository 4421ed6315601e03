// What the range algorithm and the scans of each instruction set share: values in order as
// unsigned numbers, a range of them, and the batch in which a scan hands the elements it finds
// in range over to a set.
//
// A scan is a type with four static functions:
//   Extremes extremes(const int32_t* b, int32_t m)     the least and greatest of m >= 16 elements
//   bool each_in_range(b, m, Range, expected, Set&)    hands each element in range to the set, a
//                                                       batch at a time, until the set has the
//                                                       answer; returns whether it has
//   Split split(x, n, Parts, PartsInto)                parts a batch into the offsets of a range's
//                                                       elements and the sub-bucket numbers of a
//                                                       window's (see Split below)
//   bool has_equal_pair(const Word* e, uint32_t n)     whether two of n <= 32 entries are equal,
//                                                       for 16-bit and 32-bit words
// and a set two member functions: bool insert(const int32_t* x, uint32_t n), which takes n
// elements and returns true once it knows the answer, and uint32_t span(), the span of the values
// it still wants from the range's first one, which may shrink after an insert.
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

// A batch parted by the sub-bucket of each element, from a range's first value lo: into the offsets
// (from lo) of those in the range's first placed sub-buckets, and into the numbers, less placed,
// of the sub-buckets of those in the window of window sub-buckets that follows. Each part has room
// for a batch and eight words more.
struct Parts {
    uint32_t lo;
    int shift;
    uint32_t placed;
    uint32_t window;
};

// Where the parts go, and how many went into each.
struct PartsInto {
    uint32_t* offsets;
    uint32_t* sub_buckets;
};

struct Split {
    uint32_t to_place;
    uint32_t to_count;
};

// The parting without a branch, one element at a time.
Split split_one_by_one(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
{
    Split split{0, 0};
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t offset = ordered(x[k]) - parts.lo;
        const uint32_t r = offset >> parts.shift;
        into.offsets[split.to_place] = offset;
        into.sub_buckets[split.to_count] = r - parts.placed;
        split.to_place += r < parts.placed ? 1 : 0;
        // Below the window's first sub-bucket, r - placed wraps round past it.
        split.to_count += r - parts.placed < parts.window ? 1 : 0;
    }
    return split;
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
    bool finish(const int32_t* rest, int32_t left, uint32_t lo, uint32_t n, Set& set)
    {
        const uint32_t span = set.span();
        for (int32_t k = 0; k < left; ++k) n += keep_in_range(x + n, rest[k], lo, span);
        return set.insert(x, n);
    }
};

}  // namespace
