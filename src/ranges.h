// erinevad on long runs: the run is checked range of values by range, without comparing every
// pair, in a fixed scratch in the call's own frame. Generic over a scan (see scan.h), so that each
// instruction set brings only its own code.
//
// A run whose values lie close together takes bitmaps, one scan (one pass over the run) for each
// bitmap_values of them. Any other is split into sub-buckets of 2^shift values, the shift chosen
// so that values spread evenly put about spread_per_sub_bucket elements into each. A scan places
// the elements of a range of sub-buckets by counting sort, as their offsets within their
// sub-bucket (the entries), and in the same pass counts the elements of each sub-bucket of the
// window that follows the range. Equal values fall into one sub-bucket and have equal entries
// there, so after the scan each sub-bucket's few entries are compared with each other. The next
// range is the longest start of the window whose counts fit the scratch. A sub-bucket that alone
// does not fit (a heavy one) is checked as a bitmap in the scan that counts the next window, or,
// where it is too wide for that, split into sub-buckets of its own. The words of the scratch are
// 16 bits where sub-buckets are at most 2^16 values wide, which holds twice the entries, and 32
// bits elsewhere. A sorted run costs one pass, and so does one with a pair of equal neighbours
// found on the way.
//
// The most scans of a run of m elements. A step is one scan that places a range or checks a heavy
// sub-bucket, and counts a window; each level of sub-buckets (the run's, or a heavy sub-bucket's)
// starts with one scan that only counts. With R the words of the room, a range of k sub-buckets
// and c elements takes 2k + c of them (a word for each sub-bucket, as many kept for a window as
// long, and its entries), and a heavy sub-bucket more than R alone. Of two steps in a row, the second
// not the last:
//   - the first ends where the next sub-bucket would not fit, so both hold more than R; or
//   - it ends with the window, and the window was as long as its room, R - k - c words, so both
//     hold at least R; a window cut short ends with a sub-bucket that the next range cannot take.
// So a level of N sub-buckets and c elements takes at most 3 + 2(2N + c) / R scans. In 16-bit words
// no sub-bucket is too wide for a bitmap, and N is at most 2m / spread_per_sub_bucket + 1, or, at
// sub-buckets of 2^16 values, 2^16 and m / 1.6 + 1: for spread values over all of int32_t that is
// about twice the scans they take, plus 4. In 32-bit words, which only runs of fewer than about
// 10^5 elements take, a heavy sub-bucket too wide for a bitmap holds at least R - 1 elements, its
// own level's sub-buckets are at least (R - 1) / spread_per_sub_bucket times narrower, and the
// level above it counts once more after it: two levels below the run's at most, each of at most
// m / (R - 1) heavy sub-buckets. test/scan_count.h adds this up.
//
// In four steps: long_run_distinct takes the whole run and picks bitmaps or sub-buckets of one
// word size, sub_buckets_distinct walks a range of values sub-bucket by sub-bucket, Placing is the
// set that a range's scan fills, and BitmapAndWindow the one that a heavy sub-bucket's scan fills.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "scan.h"
#include "tuning.h"

#ifdef ARRAY_REPORT_COUNT_SCANS
#include "scan_count.h"
#endif

namespace {

using std::copy;
using std::fill;
using std::int32_t;
using std::max;
using std::min;
using std::swap;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;

#ifndef ARRAY_REPORT_COUNT_SCANS
void count_scan() {}
void start_counting_scans() {}
#endif

// One scan of the run for a range, counted.
template <typename Scan, typename Set>
void scan_range(const int32_t* b, int32_t m, Range range, uint32_t expected, Set& set)
{
    count_scan();
    Scan::each_in_range(b, m, range, expected, set);
}

template <typename Word>
constexpr uint32_t word_bits = 8 * sizeof(Word);

template <typename Word>
constexpr Word most_count = static_cast<Word>(~Word{0});

// The elements of a range of values, as a bitmap of words.
template <typename Word>
class BitmapSet {
public:
    BitmapSet(Word* bits, Range values) : bits_(bits), lo_(values.lo), span_(values.span)
    {
        fill(bits, bits + values.span / word_bits<Word> + 1, Word{0});
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        Word* const bits = bits_;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t offset = ordered(x[k]) - lo_;
            const auto bit = static_cast<Word>(Word{1} << (offset % word_bits<Word>));
            const Word word = bits[offset / word_bits<Word>];
            if ((word & bit) != 0) return equal_pair_ = true;
            bits[offset / word_bits<Word>] = static_cast<Word>(word | bit);
        }
        return false;
    }
    uint32_t span() const { return span_; }
    bool equal_pair() const { return equal_pair_; }

private:
    Word* bits_;
    uint32_t lo_;
    uint32_t span_;
    bool equal_pair_ = false;
};

// The counts of a window's sub-buckets, from words[0]: each element of sub-bucket r of the window
// adds one to words[r] (a count stops at the most its word holds). Once a window has counted more
// elements than a range takes, it ends after the first sub-bucket that a range from its start
// could not take: the next range ends there in any case, and no scan counts many more elements
// than that range and the next step take. Its sub-buckets past that are not counted any more, and
// the scan no longer hands their values over.
template <typename Word>
class Window {
public:
    Window(Word* counts, uint32_t sub_buckets) : counts_(counts), end_(sub_buckets)
    {
        fill(counts, counts + sub_buckets, Word{0});
    }

    uint32_t length() const { return end_; }

    // After a batch: counted is the elements counted in the window so far. Counts only grow, so
    // that a start of the window which a range cannot take now never fits later either.
    void check(uint32_t& counted)
    {
        if (counted <= next_check_) return;
        uint32_t words = 0;
        uint32_t r = 0;
        while (r < end_ && words <= room_words<Word>) words += 2U + counts_[r++];
        end_ = r;
        counted = 0;
        for (uint32_t k = 0; k < r; ++k) counted += uint32_t{counts_[k]};
        next_check_ = counted + room_words<Word> / 4;
    }

private:
    Word* counts_;
    uint32_t end_;
    uint32_t next_check_ = room_words<Word>;
};

// The values of sub-buckets from first up to end (not included), as a span from first's lowest.
uint32_t span_of_sub_buckets(uint32_t span, int shift, uint64_t first, uint64_t end)
{
    return static_cast<uint32_t>(min<uint64_t>(span, (end << shift) - 1) - (first << shift));
}

// A range's scan: words[r] for each of the range's sub-buckets r < placed is where its next entry
// goes, and the window's counts follow. Each batch is parted into the range's elements and the
// window's (Scan::split), and each part goes through a loop without a branch: one adds to the
// window's counts, the other writes each entry where its sub-bucket's next one goes and moves that
// on.
template <typename Scan, typename Word>
class Placing {
public:
    Placing(Word* words, Range range, int shift, uint32_t placed, uint32_t window)
        : words_(words), lo_(range.lo), span_(range.span), shift_(shift), placed_(placed),
          window_(words + placed, window), end_(placed + window)
    {
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        Word* const words = words_;
        const uint32_t lo = lo_;
        const int shift = shift_;
        const uint32_t placed = placed_;
        const uint32_t window = end_ - placed;
        // The batch parted into the range's offsets and the window's sub-buckets, then each part
        // in a loop of its own.
        uint32_t into_range[batch_room + 8];
        uint32_t into_window[batch_room + 8];
        const auto [to_place, to_count] = Scan::split(x, n, {lo, shift, placed, window}, {into_range, into_window});
        Word* const counts = words + placed;
        for (uint32_t k = 0; k < to_count; ++k) {
            const Word count = counts[into_window[k]];
            if constexpr (sizeof(Word) < sizeof(uint32_t))
                counts[into_window[k]] = static_cast<Word>(count + (count != most_count<Word> ? 1 : 0));
            else
                counts[into_window[k]] = static_cast<Word>(count + 1);
        }
        const uint32_t entry_mask = static_cast<uint32_t>((uint64_t{1} << shift) - 1);
        for (uint32_t k = 0; k < to_place; ++k) {
            const uint32_t r = into_range[k] >> shift;
            const Word at = words[r];
            words[r] = static_cast<Word>(at + 1);
            words[at] = static_cast<Word>(into_range[k] & entry_mask);
        }
        counted_ += to_count;
        window_.check(counted_);
        if (placed + window_.length() < end_) {
            end_ = placed + window_.length();
            span_ = span_of_sub_buckets(span_, shift, 0, end_);
        }
        return false;
    }
    uint32_t span() const { return span_; }
    uint32_t window_length() const { return window_.length(); }

private:
    Word* words_;
    uint32_t lo_;
    uint32_t span_;
    int shift_;
    uint32_t placed_;
    Window<Word> window_;
    uint32_t end_;
    uint32_t counted_ = 0;
};

// A heavy sub-bucket's scan: its elements as a bitmap in the first bitmap_words words, and the
// window that follows it counted after them.
template <typename Word>
class BitmapAndWindow {
public:
    BitmapAndWindow(Word* words, Range range, int shift, uint32_t heavy_span, uint32_t window)
        : bitmap_(words, {range.lo, heavy_span}), lo_(range.lo), span_(range.span), shift_(shift),
          window_(words + bitmap_words(heavy_span), window), counts_(words + bitmap_words(heavy_span) - 1)
    {
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        uint32_t counted = counted_;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t r = (ordered(x[k]) - lo_) >> shift_;
            if (r == 0) {
                if (bitmap_.insert(x + k, 1)) return true;
            } else if (r <= window_.length()) {
                if constexpr (sizeof(Word) < sizeof(uint32_t))
                    if (counts_[r] == most_count<Word>) continue;
                ++counts_[r];
                ++counted;
            }
        }
        counted_ = counted;
        window_.check(counted_);
        span_ = span_of_sub_buckets(span_, shift_, 0, uint64_t{window_.length()} + 1);
        return false;
    }
    uint32_t span() const { return span_; }
    uint32_t window_length() const { return window_.length(); }
    bool equal_pair() const { return bitmap_.equal_pair(); }
    static uint32_t bitmap_words(uint32_t span) { return span / word_bits<Word> + 1; }

private:
    BitmapSet<Word> bitmap_;
    uint32_t lo_;
    uint32_t span_;
    int shift_;
    Window<Word> window_;
    Word* counts_;
    uint32_t counted_ = 0;
};

// Whether two of n >= 2 entries that differ only in their low bits bits are equal: pair by pair
// where they are few, in the scan's own code. More are parted in place by their top digit of four
// bits, as a radix sort's pass (each entry moves at most once), and each part is checked on the
// bits below: a crowded sub-bucket costs two passes over its entries (one counts, one moves them)
// for each four bits at most, never a sort. An entry moves along a cycle until it meets its part,
// the parts' ends kept in 16-bit words, so that eight levels of this fit a few hundred bytes of
// stack. Entries that differ in no bit are equal, as n > 2^0 says.
template <typename Scan, typename Word>
bool entries_hold_equal_pair(Word* entries, uint32_t n, int bits)
{
    if (n <= pairs_up_to) return Scan::has_equal_pair(entries, n);
    if (n > uint64_t{1} << bits) return true;  // more entries than values
    constexpr uint32_t parts = 16;
    const int digit_shift = max(bits - 4, 0);
    const auto digit = [digit_shift](Word entry) { return (uint32_t{entry} >> digit_shift) % parts; };
    uint16_t next[parts] = {};
    uint16_t end[parts];
    for (uint32_t k = 0; k < n; ++k) ++next[digit(entries[k])];
    for (uint32_t d = 0, at = 0; d < parts; ++d) {
        at += next[d];
        end[d] = static_cast<uint16_t>(at);
        next[d] = static_cast<uint16_t>(at - next[d]);
    }
    for (uint32_t d = 0; d < parts; ++d)
        while (next[d] < end[d]) {
            Word entry = entries[next[d]];
            for (uint32_t to = digit(entry); to != d; to = digit(entry)) swap(entry, entries[next[to]++]);
            entries[next[d]++] = entry;
        }
    for (uint32_t d = 0, start = 0; d < parts; start = end[d++]) {
        const uint32_t count = end[d] - start;
        if (count < 2) continue;
        if (entries_hold_equal_pair<Scan>(entries + start, count, digit_shift)) return true;
    }
    return false;
}

// The shift that makes count elements spread evenly over span + 1 values put about
// spread_per_sub_bucket into each sub-bucket, at most widest.
int shift_for(uint32_t span, uint32_t count, int widest)
{
    const uint64_t target = (uint64_t{span} + 1) * spread_per_sub_bucket / max(count, 1U);
    int shift = 0;
    while (shift < widest && (uint64_t{2} << shift) <= target) ++shift;
    return shift;
}

template <typename Scan, typename Word>
bool sub_buckets_distinct(const int32_t* b, int32_t m, Word* words, Range values, uint32_t count);

// The sub-buckets of a range of values, walked in order, a step (a scan) at a time. The words of
// the room hold, from the first: a word for each of the range's sub-buckets (where its next entry
// goes, then where its entries end), a count for each of the window's, then the range's entries.
// A range of k sub-buckets and c elements takes at most room_words - k words with its entries, so
// that the window after it can be as long as itself. After each step the counts of the sub-buckets
// from first on are known, known of them, from the first word.
template <typename Scan, typename Word>
class SubBuckets {
public:
    SubBuckets(const int32_t* b, int32_t m, Word* words, Range values, uint32_t count)
        : b_(b), m_(m), words_(words), values_(values), shift_(shift_for(values.span, count, widest_shift<Word>)),
          sub_buckets_((uint64_t{values.span} >> shift_) + 1)
    {
    }

    bool distinct()
    {
        while (first_ != sub_buckets_) {
            // The longest start of the known counts that fits the room with a window as long.
            uint32_t placed = 0;
            uint32_t elements = 0;
            while (placed < known_ && 2 * (placed + 1) + elements + words_[placed] <= room)
                elements += words_[placed++];
            const bool distinct_so_far = placed == 0 && known_ != 0 ? heavy_step() : range_step(placed, elements);
            if (!distinct_so_far) return false;
        }
        return true;
    }

private:
    static constexpr uint32_t room = room_words<Word>;

    Range sub_bucket_values(uint64_t first, uint64_t end) const
    {
        return {values_.lo + static_cast<uint32_t>(first << shift_),
                span_of_sub_buckets(values_.span, shift_, first, end)};
    }

    // A sub-bucket that alone does not fit: as a bitmap where it leaves a quarter of the room to
    // the window after it, or else as sub-buckets of its own, after which the counts start again.
    bool heavy_step()
    {
        const uint32_t heavy = words_[0];
        const Range heavy_values = sub_bucket_values(first_, first_ + 1);
        if (heavy - 1 > heavy_values.span) return false;  // more elements than values
        const uint32_t bitmap_words = BitmapAndWindow<Word>::bitmap_words(heavy_values.span);
        if (bitmap_words > room - room / 4) {
            if (!sub_buckets_distinct<Scan, Word>(b_, m_, words_, heavy_values, heavy)) return false;
            ++first_;
            known_ = 0;
            return true;
        }
        const auto window = static_cast<uint32_t>(min<uint64_t>(room - bitmap_words, sub_buckets_ - first_ - 1));
        const Range range = sub_bucket_values(first_, first_ + 1 + window);
        BitmapAndWindow<Word> set(words_, range, shift_, heavy_values.span, window);
        scan_range<Scan>(b_, m_, range, heavy + window * spread_per_sub_bucket, set);
        if (set.equal_pair()) return false;
        copy(words_ + bitmap_words, words_ + bitmap_words + set.window_length(), words_);
        ++first_;
        known_ = set.window_length();
        return true;
    }

    // The range of the first placed sub-buckets, which hold elements elements, placed by counting
    // sort, with the window after it counted; then each sub-bucket's entries compared.
    bool range_step(uint32_t placed, uint32_t elements)
    {
        const auto window =
            static_cast<uint32_t>(min<uint64_t>(room - placed - elements, sub_buckets_ - first_ - placed));
        // Each sub-bucket's entries start where the ones before it end.
        const uint32_t entries = placed + window;
        for (uint32_t r = 0, at = entries; r < placed; ++r) {
            const uint32_t n = words_[r];
            words_[r] = static_cast<Word>(at);
            at += n;
        }
        const Range range = sub_bucket_values(first_, first_ + placed + window);
        Placing<Scan, Word> set(words_, range, shift_, placed, window);
        scan_range<Scan>(b_, m_, range, elements + window * spread_per_sub_bucket, set);
        // The vector code reads past the last entries: words that hold nothing of the call's yet.
        fill(words_ + entries + elements, words_ + entries + elements + read_past_words<Word>, Word{0});
        for (uint32_t r = 0, start = entries; r < placed; ++r) {
            const uint32_t end = words_[r];
            if (end - start >= 2 && entries_hold_equal_pair<Scan>(words_ + start, end - start, shift_)) return false;
            start = end;
        }
        if (placed != 0) copy(words_ + placed, words_ + placed + set.window_length(), words_);
        first_ += placed;
        known_ = set.window_length();
        return true;
    }

    const int32_t* b_;
    int32_t m_;
    Word* words_;
    Range values_;
    int shift_;
    uint64_t sub_buckets_;
    uint64_t first_ = 0;
    uint32_t known_ = 0;
};

// Whether the count elements with the given values are distinct, sub-bucket by sub-bucket.
template <typename Scan, typename Word>
bool sub_buckets_distinct(const int32_t* b, int32_t m, Word* words, Range values, uint32_t count)
{
    return SubBuckets<Scan, Word>(b, m, words, values, count).distinct();
}

// Values that lie close together, as bitmaps, one scan for each bitmap_values of them.
template <typename Scan>
[[gnu::noinline]] bool bitmaps_distinct(const int32_t* b, int32_t m, Range values)
{
    uint32_t words[scratch_words<uint32_t>];
    for (uint64_t from = 0; from <= values.span; from += bitmap_values) {
        const Range part{values.lo + static_cast<uint32_t>(from),
                         static_cast<uint32_t>(min<uint64_t>(values.span - from, bitmap_values - 1))};
        BitmapSet<uint32_t> bits(words, part);
        const uint64_t expected =
            uint64_t{static_cast<uint32_t>(m)} * (uint64_t{part.span} + 1) / (uint64_t{values.span} + 1);
        scan_range<Scan>(b, m, part, static_cast<uint32_t>(expected), bits);
        if (bits.equal_pair()) return false;
    }
    return true;
}

// The scratch lives in this call's frame: nothing is allocated, and nothing is kept from one call
// to the next.
template <typename Scan, typename Word>
[[gnu::noinline]] bool sub_buckets_distinct(const int32_t* b, int32_t m, Range values)
{
    Word words[scratch_words<Word>];
    return sub_buckets_distinct<Scan, Word>(b, m, words, values, static_cast<uint32_t>(m));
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

// For runs of at least front_pairs elements.
template <typename Scan, bool (*compare_pairs)(const int32_t*, int32_t)>
bool long_run_distinct(const int32_t* b, int32_t m)
{
    start_counting_scans();
    if (!compare_pairs(b, front_pairs)) return false;
    const Order order = order_of(b, m);
    if (order == Order::equal_neighbours) return false;
    if (order != Order::neither) {
        count_scan();  // the whole run, once
        return true;
    }
    count_scan();
    const auto [low, high] = Scan::extremes(b, m);
    const uint32_t lo = ordered(low);
    const uint32_t span = ordered(high) - lo;
    const auto count = static_cast<uint64_t>(m);
    if (uint64_t{span} + 1 < count) return false;  // more elements than values
    if (uint64_t{span} + 1 <= bitmap_density * count) return bitmaps_distinct<Scan>(b, m, {lo, span});
    // 16-bit words hold twice the entries; sub-buckets of 2^16 values pay for them from about
    // 1.6 elements each.
    if (shift_for(span, static_cast<uint32_t>(m), 31) <= 16 || 5 * (count << 16) >= 8 * (uint64_t{span} + 1))
        return sub_buckets_distinct<Scan, uint16_t>(b, m, {lo, span});
    return sub_buckets_distinct<Scan, uint32_t>(b, m, {lo, span});
}

}  // namespace
