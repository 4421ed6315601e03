// erinevad on long runs: the run is checked range of values by range, without comparing every
// pair, in a fixed scratch in the call's own frame. Generic over a scan (see scan.h), so that each
// instruction set brings only its scans.
//
// A histogram splits the values into ranges that each fit the scratch: as a bitmap when the range
// is narrow, as a hash set when it holds few elements. Each range takes one scan of the run, and
// equal values always fall in the same range, so each element is inserted once. A bucket of the
// histogram that fits neither way gets a finer histogram of its own, a level down. A hash set whose
// probes run long, which only values chosen against its hash can cause, tries a second hash, and
// past that gives way to sorting its range inside the scratch. A sorted run costs one pass, and so
// does one with a pair of equal neighbours found on the way.
//
// The most scans (passes over the run) that any m elements cost, with C0 and C1 the tables'
// capacities at the two levels (tuning.h's most_scans):
//   - one pass for the extremes and one for the first histogram;
//   - the ranges and the buckets that go a level down, in value order, are the level's units. Two
//     neighbouring units hold more than C0 elements together: a range ends only where its next
//     bucket would not fit with it, and a bucket goes down only when it holds more than C0 alone.
//     So a level holds at most 2m / C0 + 1 units, and at most m / C0 of them go down;
//   - a range takes one scan as a bitmap or a hash set, and one more to sort it when its probes
//     run long. The quick hash runs long at most once a call (the call's later ranges take the
//     mixing hash at once), which costs one scan more;
//   - a bucket that goes down takes one scan for its histogram, and its c elements make at most
//     2c / C1 + 1 units of the last level, whose buckets all fit;
// in all at most 3 + 2(2m / C0 + 1 - d) + d(1 + 2) + 4m / C1, with d <= m / C0 buckets gone down:
// 5 + 5m / C0 + 4m / C1. Values spread evenly cost about m / C0.
//
// In three steps: long_run_distinct takes the whole run, histogram_distinct splits a range of
// values by its histogram (a level of it), and one_range_distinct checks a range that fits the
// scratch.
#pragma once

#include <algorithm>
#include <cstdint>

#include "scan.h"
#include "tuning.h"

namespace {

using std::adjacent_find;
using std::fill;
using std::int32_t;
using std::max;
using std::min;
using std::sort;
using std::uint32_t;
using std::uint64_t;

struct Scratch {
    uint32_t words[scratch_words];
    // Set once a range's probes ran long under the quick hash: the call's later ranges take the
    // mixing one at once.
    bool mixing;
};

#ifdef ARRAY_REPORT_COUNT_SCANS
// A test build counts the passes over the run that the thread's last long run made.
thread_local uint32_t scans = 0;
#endif

// One definition for every build, so that coverage merges them line by line.
void count_scan()
{
#ifdef ARRAY_REPORT_COUNT_SCANS
    ++scans;
#endif
}

// One scan of the run for a range, counted.
template <typename Scan, typename Set>
void scan_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
{
    count_scan();
    Scan::each_in_range(b, m, range, expected, set);
}

// Counts stop at 65535, which is more than any range that is hashed or sorted holds.
constexpr uint32_t most_count = 0xFFFF;

class Histogram {
public:
    Histogram(uint32_t* words, uint32_t used) : words_(words) { fill(words_, words_ + (used + 1) / 2, 0U); }

    uint32_t operator[](uint32_t k) const { return words_[k / 2] >> shift(k) & most_count; }

    void count(uint32_t k)
    {
        if ((*this)[k] != most_count) words_[k / 2] += 1U << shift(k);
    }

private:
    static uint32_t shift(uint32_t k) { return 16 * (k % 2); }
    uint32_t* words_;
};

uint32_t add_counts(uint32_t x, uint32_t y)
{
    return min(x + y, most_count);
}

// Counts the elements in range of a level below the first into their buckets.
struct Tally {
    Histogram& counts;
    uint32_t lo;
    int shift;

    bool insert(const int32_t* x, uint32_t n)
    {
        for (uint32_t k = 0; k < n; ++k) counts.count((ordered(x[k]) - lo) >> shift);
        return false;
    }
};

// The histogram of a level over a range that holds count elements, in buckets of 2^shift values.
template <typename Scan, int level>
void count_buckets(const int32_t* b, int32_t m, Range range, int shift, Histogram& counts, uint32_t count)
{
    if constexpr (level == 0) {
        // The whole run lies in range.
        count_scan();
        for (int32_t i = 0; i < m; ++i) counts.count((ordered(b[i]) - range.lo) >> shift);
    } else {
        Tally tally{counts, range.lo, shift};
        scan_range<Scan>(b, m, range, count, tally);
    }
}

// Whether span + 1 values holding count elements fit the scratch of a level.
template <int level>
bool fits(uint32_t span, uint32_t count)
{
    return span < bitmap_bits(level) || count <= table_capacity(level);
}

// Each set below takes the elements that a scan finds in range a batch at a time, and returns true
// from insert once it knows the answer; the scan then stops. Each works on copies of its state in
// locals, which no store to the scratch can change.
class BitmapSet {
public:
    BitmapSet(uint32_t* bits, Range range) : bits_(bits), lo_(range.lo) { fill(bits, bits + range.span / 32 + 1, 0U); }

    bool insert(const int32_t* x, uint32_t n)
    {
        uint32_t* const bits = bits_;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t offset = ordered(x[k]) - lo_;
            const uint32_t bit = 1U << (offset % 32);
            const uint32_t word = bits[offset / 32];
            if ((word & bit) != 0) return equal_pair_ = true;
            bits[offset / 32] = word | bit;
        }
        return false;
    }
    bool equal_pair() const { return equal_pair_; }

private:
    uint32_t* bits_;
    uint32_t lo_;
    bool equal_pair_ = false;
};

enum class Verdict { distinct, equal_pair, probes_too_long };

// Open addressing with linear probing. 0 marks an empty slot, so the value 0 is remembered apart.
// The quick hash multiplies by an odd constant and takes the high bits, which spreads values that
// share their low bits, or their high bits, or that lie close together. Values chosen to defeat it
// (multiples of the constant's inverse share a slot) meet the mixing hash, MurmurHash3's
// finalizer, instead. The probes of the whole range have a budget, a few times what random values
// take: past it the set gives up.
struct QuickHash {
    static uint32_t of(uint32_t key) { return key * 0x9E37'79B1U; }
};

struct MixingHash {
    static uint32_t of(uint32_t key)
    {
        key ^= key >> 16;
        key *= 0x85EB'CA6BU;
        key ^= key >> 13;
        key *= 0xC2B2'AE35U;
        return key ^ (key >> 16);
    }
};

constexpr uint32_t probes_for(uint32_t count)
{
    return probes_per_element * count + spare_probes;
}

template <typename Hash>
class HashSet {
public:
    HashSet(uint32_t* table, uint32_t most_slots, uint32_t count)
        : table_(table), slots_(min(most_slots, max(16U, count + count / 4 + 1))), probes_left_(probes_for(count))
    {
        fill(table, table + slots_, 0U);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        uint32_t* const table = table_;
        const uint32_t slots = slots_;
        uint32_t probes_left = probes_left_;
        for (uint32_t k = 0; k < n; ++k) {
            const auto key = static_cast<uint32_t>(x[k]);
            if (key == 0) {
                if (zero_seen_) return stop(Verdict::equal_pair);
                zero_seen_ = true;
                continue;
            }
            const uint64_t hash = Hash::of(key);
            auto slot = static_cast<uint32_t>(hash * slots >> 32);
            for (uint32_t there = table[slot]; there != 0; there = table[slot]) {
                if (there == key) return stop(Verdict::equal_pair);
                if (++slot == slots) slot = 0;
                if (--probes_left == 0) return stop(Verdict::probes_too_long);
            }
            table[slot] = key;
        }
        probes_left_ = probes_left;
        return false;
    }
    Verdict verdict() const { return verdict_; }

private:
    bool stop(Verdict verdict)
    {
        verdict_ = verdict;
        return true;
    }
    uint32_t* table_;
    uint32_t slots_;
    uint32_t probes_left_;
    bool zero_seen_ = false;
    Verdict verdict_ = Verdict::distinct;
};

// The range's elements, no more than fit the table, copied into the scratch to be sorted there.
class SortedCopy {
public:
    explicit SortedCopy(uint32_t* copy) : copy_(copy) {}

    bool insert(const int32_t* x, uint32_t n)
    {
        for (uint32_t k = 0; k < n; ++k) copy_[copied_ + k] = static_cast<uint32_t>(x[k]);
        copied_ += n;
        return false;
    }
    bool distinct()
    {
        sort(copy_, copy_ + copied_);
        return adjacent_find(copy_, copy_ + copied_) == copy_ + copied_;
    }

private:
    uint32_t* copy_;
    uint32_t copied_ = 0;
};

template <typename Scan, int level>
bool one_range_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t span, uint32_t count)
{
    if (span < bitmap_bits(level)) {
        BitmapSet bits(scratch.words, {lo, span});
        scan_range<Scan>(b, m, {lo, span}, count, bits);
        return !bits.equal_pair();
    }
    if (!scratch.mixing) {
        HashSet<QuickHash> table(scratch.words, table_slots(level), count);
        scan_range<Scan>(b, m, {lo, span}, count, table);
        if (table.verdict() != Verdict::probes_too_long) return table.verdict() == Verdict::distinct;
        scratch.mixing = true;
    }
    HashSet<MixingHash> table(scratch.words, table_slots(level), count);
    scan_range<Scan>(b, m, {lo, span}, count, table);
    if (table.verdict() != Verdict::probes_too_long) return table.verdict() == Verdict::distinct;
    SortedCopy copy(scratch.words);
    scan_range<Scan>(b, m, {lo, span}, count, copy);
    return copy.distinct();
}

// Whether the count elements with values from lo to lo + span are distinct. A range that fits
// the scratch is checked at once; a wider one is split by a histogram of its own level into runs
// of buckets, each as long as still fits, and a bucket that alone does not fit goes a level down.
template <typename Scan, int level>
bool histogram_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t span, uint32_t count)
{
    if (count - 1 > span) return false;  // more elements than values
    if (fits<level>(span, count)) return one_range_distinct<Scan, level>(b, m, scratch, lo, span, count);

    int shift = 0;
    while ((span >> shift) >= buckets) ++shift;
    const uint32_t used = (span >> shift) + 1;
    Histogram counts(scratch.words + work_words(level), used);
    count_buckets<Scan, level>(b, m, {lo, span}, shift, counts, count);

    for (uint32_t first = 0; first < used;) {
        uint32_t total = counts[first];
        if (total == 0) {
            ++first;
            continue;
        }
        // The span of the buckets from first up to end.
        const auto span_to = [&](uint32_t end) {
            return static_cast<uint32_t>(min<uint64_t>(span, (uint64_t{end} << shift) - 1) -
                                         (uint64_t{first} << shift));
        };
        const uint32_t start = lo + (first << shift);
        uint32_t end = first + 1;
        if (!fits<level>(span_to(end), total)) {
            // Never at the last level, whose buckets are all narrower than its bitmap.
            if constexpr (level + 1 < levels)
                if (!histogram_distinct<Scan, level + 1>(b, m, scratch, start, span_to(end), total)) return false;
            first = end;
            continue;
        }
        for (; end < used; ++end) {
            const uint32_t more = add_counts(total, counts[end]);
            if (!fits<level>(span_to(end + 1), more)) break;
            total = more;
        }
        if (!one_range_distinct<Scan, level>(b, m, scratch, start, span_to(end), total)) return false;
        first = end;
    }
    return true;
}

// Whether b[0] up to b[m - 1] rise or fall throughout; an equal pair of neighbours on the way
// answers the question too.
enum class Order { rising, falling, neither, equal_neighbours };

Order order_of(const int32_t* b, int32_t m)
{
    int32_t i = 1;
    if (b[0] < b[1]) {
        while (i < m && b[i - 1] < b[i]) ++i;
        if (i == m) return Order::rising;
    } else if (b[0] > b[1]) {
        while (i < m && b[i - 1] > b[i]) ++i;
        if (i == m) return Order::falling;
    }
    return b[i - 1] == b[i] ? Order::equal_neighbours : Order::neither;
}

// For runs of at least front elements. The scratch lives in this call's frame: nothing is
// allocated, and nothing is kept from one call to the next.
template <typename Scan, bool (*compare_pairs)(const int32_t*, int32_t)>
bool long_run_distinct(const int32_t* b, int32_t m)
{
#ifdef ARRAY_REPORT_COUNT_SCANS
    scans = 0;
#endif
    if (!compare_pairs(b, front)) return false;
    const Order order = order_of(b, m);
    if (order == Order::equal_neighbours) return false;
    if (order != Order::neither) return true;
    count_scan();
    const auto [low, high] = Scan::extremes(b, m);
    Scratch scratch;
    scratch.mixing = false;
    return histogram_distinct<Scan, 0>(b, m, scratch, ordered(low), ordered(high) - ordered(low),
                                       static_cast<uint32_t>(m));
}

}  // namespace

#ifdef ARRAY_REPORT_COUNT_SCANS
// The passes over the run that the calling thread's last long run made, for the tests.
std::uint32_t erinevad_scans()
{
    return scans;
}
#endif
