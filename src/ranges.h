// erinevad on long runs: the run is checked range of values by range, without comparing every
// pair, in a fixed scratch in the call's own frame. Generic over a scan (see scan.h), so that each
// instruction set brings only its scans.
//
// A histogram splits the values into ranges that each fit the scratch: as a bitmap when the range
// is narrow, as a hash set of whole values when it holds few elements, or as a compact set, which
// keeps 16 bits of each element and so takes about twice as many, when the range is narrower than
// 2^25 values. Each range takes one scan of the run, and equal values always fall in the same
// range, so each element is inserted once. A bucket of the histogram that fits none of these ways
// gets a finer histogram of its own, a level down. A hash set whose probes run long, which only
// values chosen against its hash can cause, tries a second hash, and past that gives way to
// sorting its range inside the scratch. A compact set that gives up, which values chosen against
// its key can cause, hands its range back to the others, and the call takes no more compact sets.
// A sorted run costs one pass, and so does one with a pair of equal neighbours found on the way.
//
// The most scans (passes over the run) that any m elements cost, with C0 and C1 the hash sets'
// capacities at the two levels and K0 and K1 the compact sets' (tuning.h's most_scans):
//   - one pass for the extremes and one for the first histogram;
//   - the ranges and the buckets that go a level down, in value order, are the level's units. Two
//     neighbouring units hold more than C0 elements together: a range ends only where its next
//     bucket would not fit with it, and a bucket goes down only when it holds more than C0 alone.
//     So a level holds at most 2m / C0 + 1 units, and at most m / C0 of them go down;
//   - a range takes one scan as a bitmap, a hash set or a compact set, and one more to sort it when
//     its probes run long. The quick hash runs long at most once a call (the call's later ranges
//     take the mixing hash at once), which costs one scan more;
//   - a bucket that goes down takes one scan for its histogram, and its c elements make at most
//     2c / C1 + 1 units of the last level, whose buckets all fit;
//   - a compact set gives up at most once a call; its c <= K0 elements then make at most
//     2c / C0 + 1 units more, of at most two scans each: 2(2K0 / C0 + 1) < 10 scans;
// in all at most 3 + 2(2m / C0 + 1 - d) + d(1 + 2) + 4m / C1 + 10, with d <= m / C0 buckets gone
// down: 15 + 5m / C0 + 4m / C1. Values spread evenly cost about m / K0 where a compact set's
// range holds as many as it takes, and m / C0 where they are too sparse for that.
//
// In four steps: long_run_distinct takes the whole run, histogram_distinct checks a range of
// values at once where it fits or else hands it to buckets_distinct, which splits it by its
// histogram (a level of it), and one_range_verdict checks a range that fits the scratch.
#pragma once

#include <algorithm>
#include <cstddef>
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

// A level of the histogram, as a type, for the sets whose sizes depend on it.
template <int level>
struct Level {
};

struct Scratch {
    uint32_t words[scratch_words];
    // Set once a range's probes ran long under the quick hash: the call's later ranges take the
    // mixing one at once.
    bool mixing;
    // Set once a compact set gave up: the call's later ranges, and that one again, take the others.
    bool compact_gave_up;
    // XORed into each value before it is hashed, and into each offset before it is mixed.
    uint32_t key;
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

// Whether span + 1 values holding count elements fit the scratch of a level: as a bitmap, as a hash
// set of whole values, or, unless that gave up on them already, as a compact set.
template <int level>
bool fits(uint32_t span, uint32_t count, bool compact)
{
    return span < bitmap_bits(level) || count <= table_capacity(level) ||
           (compact && span < compact_values(level) && count <= compact_capacity(level));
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

enum class Verdict { distinct, equal_pair, gave_up };

// Open addressing with linear probing. 0 marks an empty slot, so the value 0 is remembered apart.
// The quick hash multiplies by an odd constant and takes the high bits, which spreads values that
// share their low bits, or their high bits, or that lie close together. Values chosen to defeat it
// (multiples of the constant's inverse share a slot) meet the mixing hash, MurmurHash3's
// finalizer, instead. Both hash each value XOR the call's key, so that values chosen against them
// must know it. The probes of the whole range have a budget, a few times what random values take:
// past it the set gives up.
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
    HashSet(Scratch& scratch, uint32_t most_slots, uint32_t count)
        : table_(scratch.words), slots_(min(most_slots, max(16U, 2 * count))), key_(scratch.key),
          probes_left_(probes_for(count))
    {
        fill(table_, table_ + slots_, 0U);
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
            const uint64_t hash = Hash::of(key ^ key_);
            auto slot = static_cast<uint32_t>(hash * slots >> 32);
            for (uint32_t there = table[slot]; there != 0; there = table[slot]) {
                if (there == key) return stop(Verdict::equal_pair);
                if (++slot == slots) slot = 0;
                if (--probes_left == 0) return stop(Verdict::gave_up);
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
    uint32_t key_;
    uint32_t probes_left_;
    bool zero_seen_ = false;
    Verdict verdict_ = Verdict::distinct;
};

// Up to compact_capacity elements of a range narrower than compact_values, in 16 bits each. Each
// offset in the range is mixed by a bijection of its bits: the mixed value's high bits pick its
// home bucket, scaled to the number of buckets, and the bucket keeps its low 16 bits, the entry.
// There are at least as many buckets as values of the high bits, so different high bits never
// share a bucket. When the home bucket is full, the bucket a function of the entry further on
// (round the end) takes it as a guest. Homes lie at a bucket's front and guests at its back, so a
// bucket and an entry give back the mixed value, and so the element, exactly. A full pair of
// buckets makes room by moving entries on to their other buckets (cuckoo hashing), within a
// budget for the range; past it, which values chosen against the bijection can cause, the set
// gives up.
template <typename Scan>
class CompactSet {
public:
    template <int level>
    CompactSet(Scratch& scratch, Level<level> /*level*/, Range range, uint32_t count)
        : words_(scratch.words), buckets_(compact_buckets(level)), bits_(16 + compact_bucket_bits(level)),
          key_(scratch.key & ((1U << bits_) - 1)), lo_(range.lo), moves_left_(moves_per_element * count + spare_probes)
    {
        fill(words_, words_ + std::size_t{buckets_} * compact_bucket_words, 0U);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        // The batch is mixed first, in a loop that compilers vectorize, so that each element's
        // lookup starts from its mixed value.
        uint32_t mixed[batch_room];
        uint32_t other[batch_room];
        uint32_t home[batch_room];
        for (uint32_t k = 0; k < n; ++k) {
            mixed[k] = mix(ordered(x[k]) - lo_);
            home[k] = static_cast<uint32_t>(static_cast<uint64_t>(mixed[k]) * buckets_ >> bits_);
            other[k] = forward(home[k], partner(mixed[k] & 0xFFFFU));
        }
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t entry = mixed[k] & 0xFFFFU;
            const uint32_t* const at_home = bucket(home[k]);
            const uint32_t* const as_guest = bucket(other[k]);
            if (((Scan::equal_halves(at_home, entry) & home_halves(at_home)) |
                 (Scan::equal_halves(as_guest, entry) & guest_halves(as_guest))) != 0)
                return stop(Verdict::equal_pair);
            if (!place(home[k], entry)) return stop(Verdict::gave_up);
        }
        return false;
    }
    Verdict verdict() const { return verdict_; }

private:
    enum class Side { home, guest };

    // The header, the first half of a bucket's first word, counts homes in its low byte and guests
    // in its high one; entries follow from half 1.
    static constexpr uint32_t one_home = 1;
    static constexpr uint32_t one_guest = 0x100;
    static constexpr uint32_t last = compact_entries;

    static uint32_t half(const uint32_t* w, uint32_t i) { return w[i / 2] >> (16 * (i % 2)) & 0xFFFFU; }
    static void set_half(uint32_t* w, uint32_t i, uint32_t value)
    {
        const uint32_t shift = 16 * (i % 2);
        w[i / 2] = (w[i / 2] & ~(0xFFFFU << shift)) | value << shift;
    }
    static uint32_t homes(const uint32_t* w) { return w[0] & 0xFFU; }
    static uint32_t guests(const uint32_t* w) { return w[0] >> 8 & 0xFFU; }
    static bool full(const uint32_t* w) { return homes(w) + guests(w) == compact_entries; }

    // The bits of equal_halves for a bucket's homes and for its guests.
    static uint32_t home_halves(const uint32_t* w) { return (4U << (2 * homes(w))) - 4; }
    static uint32_t guest_halves(const uint32_t* w)
    {
        return (4U << (2 * last)) - (1U << (2 * (last + 1 - guests(w))));
    }

    static void add(uint32_t* w, uint32_t entry, Side side)
    {
        if (side == Side::home) {
            w[0] += one_home;
            set_half(w, homes(w), entry);
        } else {
            w[0] += one_guest;
            set_half(w, last + 1 - guests(w), entry);
        }
    }

    // The key XORed in, multiplications by odd numbers and a shift XORed in: each undone modulo
    // 2^bits.
    uint32_t mix(uint32_t offset) const
    {
        const uint32_t mask = (1U << bits_) - 1;
        uint32_t y = (offset ^ key_) * 0x9E37'79B1U & mask;
        y ^= y >> (bits_ / 2);
        return y * 0x85EB'CA6BU & mask;
    }

    // How far on an entry's guest bucket lies from its home one: from 1 to buckets - 1, so that
    // they differ.
    uint32_t partner(uint32_t entry) const
    {
        const uint32_t hashed = entry * 0x9E37'79B1U;
        const uint64_t scaled = static_cast<uint64_t>(hashed) * (buckets_ - 1);
        return 1 + static_cast<uint32_t>(scaled >> 32);
    }
    uint32_t forward(uint32_t number, uint32_t by) const
    {
        return number + by < buckets_ ? number + by : number + by - buckets_;
    }
    uint32_t back(uint32_t number, uint32_t by) const { return number >= by ? number - by : number + buckets_ - by; }

    uint32_t* bucket(uint32_t number) const { return &words_[std::size_t{number} * compact_bucket_words]; }

    bool place(uint32_t home, uint32_t entry)
    {
        if (!full(bucket(home))) {
            add(bucket(home), entry, Side::home);
            return true;
        }
        uint32_t number = forward(home, partner(entry));
        Side side = Side::guest;
        while (full(bucket(number))) {
            if (moves_left_ == 0) return false;
            --moves_left_;
            // The entries of a full bucket leave in turn; the one leaving goes on to its other bucket.
            uint32_t* const w = bucket(number);
            uint32_t slot = 1 + moves_left_ % compact_entries;
            const uint32_t leaving = half(w, slot);
            const Side leaving_side = slot <= homes(w) ? Side::home : Side::guest;
            if (leaving_side != side) {
                // The entry at the border between homes and guests fills the hole, and the border moves.
                const uint32_t border = leaving_side == Side::home ? homes(w) : last + 1 - guests(w);
                set_half(w, slot, half(w, border));
                w[0] = leaving_side == Side::home ? w[0] - one_home + one_guest : w[0] - one_guest + one_home;
                slot = border;
            }
            set_half(w, slot, entry);
            entry = leaving;
            number = leaving_side == Side::home ? forward(number, partner(leaving)) : back(number, partner(leaving));
            side = leaving_side == Side::home ? Side::guest : Side::home;
        }
        add(bucket(number), entry, side);
        return true;
    }

    bool stop(Verdict verdict)
    {
        verdict_ = verdict;
        return true;
    }
    uint32_t* words_;
    uint32_t buckets_;
    int bits_;
    uint32_t key_;
    uint32_t lo_;
    uint32_t moves_left_;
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

// The verdict on a range that fits the scratch. Only the compact set gives up: the range is then
// split into ranges that the other sets take.
template <typename Scan, int level>
Verdict one_range_verdict(const int32_t* b, int32_t m, Scratch& scratch, Range range, uint32_t count)
{
    if (range.span < bitmap_bits(level)) {
        BitmapSet bits(scratch.words, range);
        scan_range<Scan>(b, m, range, count, bits);
        return bits.equal_pair() ? Verdict::equal_pair : Verdict::distinct;
    }
    if (count > table_capacity(level)) {
        CompactSet<Scan> set(scratch, Level<level>{}, range, count);
        scan_range<Scan>(b, m, range, count, set);
        if (set.verdict() == Verdict::gave_up) scratch.compact_gave_up = true;
        return set.verdict();
    }
    if (!scratch.mixing) {
        HashSet<QuickHash> table(scratch, table_slots(level), count);
        scan_range<Scan>(b, m, range, count, table);
        if (table.verdict() != Verdict::gave_up) return table.verdict();
        scratch.mixing = true;
    }
    HashSet<MixingHash> table(scratch, table_slots(level), count);
    scan_range<Scan>(b, m, range, count, table);
    if (table.verdict() != Verdict::gave_up) return table.verdict();
    SortedCopy copy(scratch.words);
    scan_range<Scan>(b, m, range, count, copy);
    return copy.distinct() ? Verdict::distinct : Verdict::equal_pair;
}

// The elements with values from lo to lo + span, count of them, split by a histogram of a level
// into runs of buckets, each as long as still fits the scratch, and checked run by run; a bucket
// that alone does not fit goes a level down. Where a compact set gave up, its buckets are split
// again into ranges that the other sets take.
template <typename Scan, int level>
bool histogram_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t span, uint32_t count);

template <typename Scan, int level>
bool buckets_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t span, uint32_t count)
{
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
        const bool compact = !scratch.compact_gave_up;
        // The span of the buckets from first up to end.
        const auto span_to = [&](uint32_t end) {
            return static_cast<uint32_t>(min<uint64_t>(span, (uint64_t{end} << shift) - 1) -
                                         (uint64_t{first} << shift));
        };
        const uint32_t start = lo + (first << shift);
        uint32_t end = first + 1;
        if (!fits<level>(span_to(end), total, compact)) {
            // Never at the last level, whose buckets are all narrower than its bitmap.
            if constexpr (level + 1 < levels)
                if (!histogram_distinct<Scan, level + 1>(b, m, scratch, start, span_to(end), total)) return false;
            first = end;
            continue;
        }
        for (; end < used; ++end) {
            const uint32_t more = add_counts(total, counts[end]);
            if (!fits<level>(span_to(end + 1), more, compact)) break;
            total = more;
        }
        const Verdict verdict = one_range_verdict<Scan, level>(b, m, scratch, {start, span_to(end)}, total);
        if (verdict == Verdict::equal_pair) return false;
        // After a compact set gave up, the same buckets are split again without one.
        if (verdict == Verdict::distinct) first = end;
    }
    return true;
}

// Whether the count elements with values from lo to lo + span are distinct: at once where they fit
// the scratch, or else bucket by bucket.
template <typename Scan, int level>
bool histogram_distinct(const int32_t* b, int32_t m, Scratch& scratch, uint32_t lo, uint32_t span, uint32_t count)
{
    if (count - 1 > span) return false;  // more elements than values
    if (fits<level>(span, count, !scratch.compact_gave_up)) {
        const Verdict verdict = one_range_verdict<Scan, level>(b, m, scratch, {lo, span}, count);
        if (verdict != Verdict::gave_up) return verdict == Verdict::distinct;
    }
    return buckets_distinct<Scan, level>(b, m, scratch, lo, span, count);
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

// The key of a call's hash sets and compact sets, from the address of its scratch: the system
// places each process's stack at random, so no run can be chosen ahead of time against the key.
// The answers are the same under any key; only where values crowd a set depends on it. Test
// builds that attack the sets (ARRAY_REPORT_UNKEYED) take 0.
uint32_t key_of(const Scratch& scratch)
{
#ifdef ARRAY_REPORT_UNKEYED
    static_cast<void>(scratch);
    return 0;
#else
    const uint64_t address = reinterpret_cast<std::uintptr_t>(&scratch);
    return MixingHash::of(static_cast<uint32_t>(address ^ address >> 32));
#endif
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
    scratch.compact_gave_up = false;
    scratch.key = key_of(scratch);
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
