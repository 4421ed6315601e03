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
// and c elements takes 2k + c of them (where its entries start, then where they end; the window's
// counts; the entries) and a heavy sub-bucket more than R alone. Of two steps in a row, the second
// not the last:
//   - the first ends where the next sub-bucket would not fit, so both hold more than R; or
//   - it ends with the window, and the window was as long as its room, R - k - c words, so both
//     hold at least R; a window that its budget cut holds more elements than a range takes.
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

#include "scan.h"
#include "tuning.h"

#ifdef ARRAY_REPORT_COUNT_SCANS
#include "scan_count.h"
#endif

namespace {

using std::adjacent_find;
using std::copy;
using std::fill;
using std::int32_t;
using std::max;
using std::min;
using std::sort;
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

// The elements of up to 2^bits values from lo, as a bitmap of words.
template <typename Word>
class BitmapSet {
public:
    BitmapSet(Word* bits, uint32_t lo, uint32_t span) : bits_(bits), lo_(lo), span_(span)
    {
        fill(bits, bits + span / word_bits<Word> + 1, Word{0});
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
// adds one to words[r] (a count stops at the most its word holds). A window whose counts pass a
// budget of elements ends sooner: at the sub-bucket where they pass half of it, so that no scan
// counts many more elements than the next range takes. Its sub-buckets past that are not counted
// any more, and the scan no longer hands their values over.
template <typename Word>
class Window {
public:
    Window(Word* counts, uint32_t sub_buckets) : counts_(counts), end_(sub_buckets)
    {
        fill(counts, counts + sub_buckets, Word{0});
    }

    uint32_t end() const { return end_; }

    // After a batch: counted is the elements counted in the window so far.
    void check_budget(uint32_t& counted)
    {
        if (counted <= next_check_) return;
        uint32_t sum = 0;
        uint32_t r = 0;
        while (r < end_ && sum <= window_budget<Word> / 2) sum += counts_[r++];
        end_ = r;
        counted = sum;
        next_check_ = sum + window_budget<Word> / 2;
    }

private:
    Word* counts_;
    uint32_t end_;
    uint32_t next_check_ = window_budget<Word>;
};

// The values of sub-buckets from first up to end (not included), as a span from first's lowest.
uint32_t span_of_sub_buckets(uint32_t span, int shift, uint64_t first, uint64_t end)
{
    return static_cast<uint32_t>(min<uint64_t>(span, (end << shift) - 1) - (first << shift));
}

// A range's scan: words[r] for each of the range's sub-buckets r < placed is where its next entry
// goes, and the window's counts follow. Everything is written without a branch: an element of the
// window writes its entry to the trash word and adds one to its count; one of the range writes its
// entry where its sub-bucket's next one goes and moves that on.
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
        const auto [in_range, in_window] = Scan::split(x, n, {lo, shift, placed, window}, into_range, into_window);
        Word* const counts = words + placed;
        for (uint32_t k = 0; k < in_window; ++k) {
            const Word count = counts[into_window[k]];
            if constexpr (sizeof(Word) < sizeof(uint32_t))
                counts[into_window[k]] = static_cast<Word>(count + (count != most_count<Word> ? 1 : 0));
            else
                counts[into_window[k]] = static_cast<Word>(count + 1);
        }
        const uint32_t entry_mask = static_cast<uint32_t>((uint64_t{1} << shift) - 1);
        for (uint32_t k = 0; k < in_range; ++k) {
            const uint32_t r = into_range[k] >> shift;
            const Word at = words[r];
            words[r] = static_cast<Word>(at + 1);
            words[at] = static_cast<Word>(into_range[k] & entry_mask);
        }
        counted_ += in_window;
        window_.check_budget(counted_);
        if (placed + window_.end() < end_) {
            end_ = placed + window_.end();
            span_ = span_of_sub_buckets(span_, shift, 0, end_);
        }
        return false;
    }
    uint32_t span() const { return span_; }
    uint32_t window() const { return window_.end(); }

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
        : bitmap_(words, range.lo, heavy_span), lo_(range.lo), span_(range.span), shift_(shift),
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
            } else if (r <= window_.end() && counts_[r] != most_count<Word>) {
                ++counts_[r];
                ++counted;
            }
        }
        counted_ = counted;
        window_.check_budget(counted_);
        span_ = span_of_sub_buckets(span_, shift_, 0, uint64_t{window_.end()} + 1);
        return false;
    }
    uint32_t span() const { return span_; }
    uint32_t window() const { return window_.end(); }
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

// Whether two of a sub-bucket's n >= 2 entries are equal: pair by pair where they are few, in the
// scan's own code, and else sorted in place.
template <typename Scan, typename Word>
bool entries_hold_equal_pair(Word* entries, uint32_t n)
{
    if (n <= pairs_up_to) return Scan::has_equal_pair(entries, n);
    sort(entries, entries + n);
    return adjacent_find(entries, entries + n) != entries + n;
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

// Whether the count elements with values from lo to lo + span are distinct, sub-bucket by
// sub-bucket. The words of the scratch hold, from the first: the range's sub-buckets (where their
// next entries go, then where they end), the window's counts, then the range's entries; the last
// word is the trash. A range of k sub-buckets with c elements is at most room_words - k - c words
// ahead of the window, so that the window can be as long as the range.
template <typename Scan, typename Word>
bool sub_buckets_distinct(const int32_t* b, int32_t m, Word* words, uint32_t lo, uint32_t span, uint32_t count)
{
    constexpr uint32_t room = room_words<Word>;
    const int shift = shift_for(span, count, widest_shift<Word>);
    const uint64_t sub_buckets = (uint64_t{span} >> shift) + 1;
    // The sub-bucket that the next step starts from, and the counts known from there on: known of
    // them, in words from the first.
    uint64_t first = 0;
    uint32_t known = 0;
    for (;;) {
        if (first == sub_buckets) return true;
        // The longest start of the known counts that fits the scratch with a window as long.
        uint32_t placed = 0;
        uint32_t elements = 0;
        while (placed < known && 2 * (placed + 1) + elements + words[placed] <= room) elements += words[placed++];

        if (placed == 0 && known != 0) {
            // A heavy sub-bucket: as a bitmap, if it fits half the scratch, with the window after it.
            const uint32_t heavy = words[0];
            const uint32_t heavy_lo = lo + static_cast<uint32_t>(first << shift);
            const uint32_t heavy_span = span_of_sub_buckets(span, shift, first, first + 1);
            if (heavy - 1 > heavy_span) return false;  // more elements than values
            if (uint64_t{heavy_span} + 1 > bitmap_values / 2) {
                if (!sub_buckets_distinct<Scan, Word>(b, m, words, heavy_lo, heavy_span, heavy)) return false;
                ++first;
                known = 0;
                continue;
            }
            const uint32_t bitmap_words = BitmapAndWindow<Word>::bitmap_words(heavy_span);
            const auto window = static_cast<uint32_t>(min<uint64_t>(room - bitmap_words, sub_buckets - first - 1));
            const Range range{heavy_lo, span_of_sub_buckets(span, shift, first, first + 1 + window)};
            BitmapAndWindow<Word> set(words, range, shift, heavy_span, window);
            scan_range<Scan>(b, m, range, heavy + window * spread_per_sub_bucket, set);
            if (set.equal_pair()) return false;
            copy(words + bitmap_words, words + bitmap_words + set.window(), words);
            ++first;
            known = set.window();
            continue;
        }

        // Each sub-bucket's entries start where the ones before it end.
        const auto window =
            static_cast<uint32_t>(min<uint64_t>(room - placed - elements, sub_buckets - first - placed));
        const uint32_t entries = placed + window;
        for (uint32_t r = 0, at = entries; r < placed; ++r) {
            const uint32_t n = words[r];
            words[r] = static_cast<Word>(at);
            at += n;
        }
        const Range range{lo + static_cast<uint32_t>(first << shift),
                          span_of_sub_buckets(span, shift, first, first + placed + window)};
        Placing<Scan, Word> set(words, range, shift, placed, window);
        scan_range<Scan>(b, m, range, elements + window * spread_per_sub_bucket, set);
        for (uint32_t r = 0, start = entries; r < placed; ++r) {
            const uint32_t end = words[r];
            if (end - start >= 2 && entries_hold_equal_pair<Scan>(words + start, end - start)) return false;
            start = end;
        }
        if (placed != 0) copy(words + placed, words + placed + set.window(), words);
        first += placed;
        known = set.window();
    }
}

// A range of values no wider than bitmap_values holds as bits, for each one scan.
template <typename Scan>
[[gnu::noinline]] bool bitmaps_distinct(const int32_t* b, int32_t m, uint32_t lo, uint32_t span)
{
    uint32_t words[scratch_words<uint32_t>];
    for (uint64_t from = 0; from <= span; from += bitmap_values) {
        const auto part = static_cast<uint32_t>(min<uint64_t>(span - from, bitmap_values - 1));
        BitmapSet<uint32_t> bits(words, lo + static_cast<uint32_t>(from), part);
        const uint64_t expected = uint64_t{static_cast<uint32_t>(m)} * (uint64_t{part} + 1) / (uint64_t{span} + 1);
        scan_range<Scan>(b, m, {lo + static_cast<uint32_t>(from), part}, static_cast<uint32_t>(expected), bits);
        if (bits.equal_pair()) return false;
    }
    return true;
}

// The scratch lives in this call's frame: nothing is allocated, and nothing is kept from one call
// to the next.
template <typename Scan, typename Word>
[[gnu::noinline]] bool sub_buckets_distinct(const int32_t* b, int32_t m, uint32_t lo, uint32_t span)
{
    // Zeroed once, so that the vector code reads no word that was never written.
    Word words[scratch_words<Word>];
    fill(words, words + scratch_words<Word>, Word{0});
    return sub_buckets_distinct<Scan, Word>(b, m, words, lo, span, static_cast<uint32_t>(m));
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
    if (order != Order::neither) return true;
    count_scan();
    const auto [low, high] = Scan::extremes(b, m);
    const uint32_t lo = ordered(low);
    const uint32_t span = ordered(high) - lo;
    const auto count = static_cast<uint64_t>(m);
    if (uint64_t{span} + 1 < count) return false;  // more elements than values
    if (uint64_t{span} + 1 <= bitmap_density * count) return bitmaps_distinct<Scan>(b, m, lo, span);
    // 16-bit words hold twice the entries; sub-buckets of 2^16 values pay for them from about
    // 1.6 elements each.
    if (shift_for(span, static_cast<uint32_t>(m), 31) <= 16 || 5 * (count << 16) >= 8 * (uint64_t{span} + 1))
        return sub_buckets_distinct<Scan, uint16_t>(b, m, lo, span);
    return sub_buckets_distinct<Scan, uint32_t>(b, m, lo, span);
}

}  // namespace
