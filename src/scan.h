// What the range algorithm and the scans of each instruction set share: values in order as
// unsigned numbers, a range of them, the batch in which a scan hands the elements it finds in range
// over to a set, and the scan itself, written once over each instruction set's pieces.
//
// A scan is a type with four functions (static, but for a scan over stretches, presorted.h):
//   Extremes extremes(const int32_t* b, int32_t m)     the least and greatest of m >= 16 elements
//   bool each_in_range(b, m, Range, expected, Set&)    hands each element in range to the set, a
//                                                       batch at a time, until the set has the
//                                                       answer; returns whether it has
//   Split split(x, n, Parts, PartsInto)                parts a batch into the offsets of a range's
//                                                       elements and the sub-bucket numbers of a
//                                                       window's (see Split below)
//   bool has_equal_pair(Words<Word> e, uint32_t n)     whether two of 2 <= n <= 32 entries are
//                                                       equal, for 16-bit and 32-bit words
// and a set one member function, bool insert(const int32_t* x, uint32_t n), which takes n elements
// and returns true once it knows the answer. An instruction set's each_in_range is scan_groups over
// its pieces (below), and its other three functions are its own; the scan over a presorted run's
// stretches (presorted.h) finds its elements by search and borrows the rest from its base.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tuning.h"

#ifdef ARRAY_REPORT_COUNT_SCANS
#include "scan_count.h"
#endif

namespace {

using std::int32_t;
using std::uint32_t;

#ifndef ARRAY_REPORT_COUNT_SCANS
// The counting build counts here each scan of a long run and each element that a scan hands over.
void count_scan() {}
void count_handed_over(uint32_t /*elements*/) {}
void start_counting_scans() {}
#endif

// erinevad's scratch is 16-bit storage, which a level of sub-buckets reads and writes as words of
// its own size, 16 or 32 bits, through memcpy: so a level of 16-bit words can run in the scratch of
// one of 32-bit words. Vector code loads the words at their addresses.
template <typename Word>
class Words {
public:
    static constexpr uint32_t halves = sizeof(Word) / 2;  // 16-bit halves

    explicit Words(std::uint16_t* storage) : storage_(storage) {}

    Word operator[](uint32_t i) const
    {
        Word word;
        std::memcpy(&word, at(i), sizeof word);
        return word;
    }
    void set(uint32_t i, Word word) const { std::memcpy(at(i), &word, sizeof word); }
    // The words from the i-th on.
    Words from(uint32_t i) const { return Words(at(i)); }
    const void* address(uint32_t i) const { return at(i); }
    std::uint16_t* storage() const { return storage_; }

    void clear(uint32_t first, uint32_t count) const { std::memset(at(first), 0, sizeof(Word) * count); }
    // Moves count words from the from-th on to the first.
    void move_to_front(uint32_t from, uint32_t count) const { std::memmove(storage_, at(from), sizeof(Word) * count); }

private:
    std::uint16_t* at(uint32_t i) const { return storage_ + static_cast<std::size_t>(halves) * i; }

    std::uint16_t* storage_;
};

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

// Packs those of the count elements from p that lie in range at to, without a branch; returns how
// many: the scalar pack of the scans that have no vector compress.
uint32_t pack_in_range(int32_t* to, const int32_t* p, int32_t count, uint32_t lo, uint32_t span)
{
    uint32_t n = 0;
    for (int32_t k = 0; k < count; ++k) n += keep_in_range(to + n, p[k], lo, span);
    return n;
}

// A batch parted by the sub-bucket of each element, from a range's first value lo: into the offsets
// (from lo) of those in the range's first placed sub-buckets, and into the numbers, less placed,
// of the sub-buckets of those in the window of window sub-buckets that follows. Each part has room
// for a batch and parts_slack words more.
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
        count_handed_over(full);
        return set.insert(x, full);
    }

    // Keeps those in range of the last few elements, then hands over what waits.
    template <typename Set>
    bool finish(const int32_t* rest, int32_t left, Range range, uint32_t n, Set& set)
    {
        n += pack_in_range(x + n, rest, left, range.lo, range.span);
        count_handed_over(n);
        return set.insert(x, n);
    }
};

// The scan, over an instruction set's pieces, a type with:
//   int32_t group, uint32_t dense_share     elements a group; see tuning.h
//   Lanes(Range)                            the range as that set's vectors
//   uint32_t pack(int32_t* to, p, lanes)    stores at to the elements in range of the group from p,
//                                           and returns how many; may write a whole group
//   bool any_inside(p, lanes)               whether any element of the group from p is in range
//   uint32_t keep(int32_t* to, p, lanes)    as pack, for a group that holds few
// Where many elements are expected in range, every group is packed. Where few are, most groups
// hold none: a first loop notes the groups that hold any, without a branch, and only those are
// kept. Each scan's each_in_range, compiled for its instruction set, takes it and its pieces in
// whole where the build optimizes (ARRAY_REPORT_WHOLE, cpu.h).
template <typename Pieces, typename Set>
bool scan_groups(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
{
    constexpr int32_t group = Pieces::group;
    static_assert(group <= static_cast<int32_t>(widest_group));
    const typename Pieces::Lanes lanes(range);
    Batch batch;
    uint32_t n = 0;
    int32_t i = 0;
    if (expected > static_cast<uint32_t>(m) / Pieces::dense_share) {
        for (; m - i >= group; i += group) {
            n += Pieces::pack(batch.x + n, b + i, lanes);
            if (batch.hand_over_full(n, set)) return true;
        }
        return batch.finish(b + i, m - i, range, n, set);
    }
    int32_t noted[groups_at_once];
    while (m - i >= group) {
        int32_t held = 0;
        const int32_t end = i + group * std::min(groups_at_once, (m - i) / group);
        for (; i < end; i += group) {
            noted[held] = i;
            held += Pieces::any_inside(b + i, lanes) ? 1 : 0;
        }
        for (int32_t g = 0; g < held; ++g) {
            n += Pieces::keep(batch.x + n, b + noted[g], lanes);
            if (batch.hand_over_full(n, set)) return true;
        }
    }
    return batch.finish(b + i, m - i, range, n, set);
}

}  // namespace
