// erinevad on long runs: the run is checked range of values by range, without comparing every
// pair, in a fixed scratch in the call's own frame. Generic over a scan (see scan.h), so that each
// instruction set brings only its own code.
//
// A run of few rising and falling stretches is merged (presorted.h). A run whose values lie close
// together takes bitmaps, one scan (one pass over the run) for each bitmap_values of them. Any
// other is split into sub-buckets of 2^shift values, the shift chosen so that values spread evenly
// put about spread_per_sub_bucket elements into each. A step is one scan: it places the elements of
// a range of sub-buckets by counting sort, as their offsets within their sub-bucket (the entries),
// and in the same pass counts the elements of each sub-bucket of the window that follows the range.
// Equal values fall into one sub-bucket and have equal entries there, so after the scan each
// sub-bucket's few entries are compared with each other. The next range is the longest start of
// the known counts that fits the room with a window as long as itself. A sub-bucket that alone
// does not fit (a heavy one), or that holds more than half the room and whose bitmap takes fewer
// words than its entries would (a big one), is checked as a bitmap; where it is too wide for a
// bitmap, it becomes a level of its own, in 16-bit words where its sub-buckets are narrow enough,
// and the range before it is placed in that level's first scan. So does a sub-bucket too wide for a
// bitmap that holds more than half the room (a broad one) where a range stops before it: as a range
// it would fill the room alone, and its thousands of entries could only be checked by parting them
// in place first, a chain of dependent loads, where the level's own scan places them into
// sub-buckets of a few. The words of the scratch are 16 bits where sub-buckets are at most 2^16
// values wide, which holds twice the entries, and 32 bits elsewhere.
//
// The work of a step depends on the counts alone, never on the order in which the scan meets the
// elements: a window is counted whole, and the counts that a scan found beyond the next range are
// kept for the steps after it where they hold many elements (more than room / kept_share), in the
// words that a window would have taken, instead of being counted again. Where those words cannot
// hold them all, the window that counts the others again ends where they reach a room of elements
// (or as long as its range). So a scan hands over the elements of its range, of its window or its
// heavy sub-bucket; an element is placed once, checked in a bitmap at most once, and counted again
// only among few, or within a room of elements of a step that dropped it.
//
// The most scans of a level of sub-buckets (the run's, or a heavy or broad one's), with R the words
// of its room, N its sub-buckets and c its elements. A range of k sub-buckets and c' elements
// weighs 2k + c' words (a word for each sub-bucket, as many for the window it was counted in, and
// its entries), a bitmap step 2 and the elements of its sub-bucket; the weights of a level add up
// to at most 2N + c. Two steps in a row weigh at least R:
//   - where the first stops before a known sub-bucket s, because s would not fit, 2(k + 1) + c' +
//     c_s > R, and the second takes s, weighing at least 2 + c_s (where s needs a level of its
//     own, the first is placed in that level's first scan and costs none of its own);
//   - where the first took every known count and counted a window as long as its room, R - k - c',
//     and the second takes the whole window, 2(R - k - c') words; the window that a dropped count
//     ends holds a room of elements, and its range is full or stops before a sub-bucket;
//   - where the first is a bitmap step of a heavy sub-bucket, which weighs more than R alone, or
//     of a big one, more than R / 2, whose window of at least a quarter of the room the second
//     takes whole or stops in.
// A pair that weighs less is a range that took every known count and one that stopped early after
// it, before a big, heavy or broad sub-bucket: the step before it and its first weigh R (the first
// took a window as long as its room, or the sub-bucket that its step before stopped at), as do its
// second and the step after it. So the steps pair up into pairs of weight R, but at most for one
// step of each stretch between such light pairs: a level costs at most 3 + 2(2N + c) / R scans, its
// first count and its last step among them, and about twice the scans of spread values of its
// length.
// Each heavy or broad sub-bucket that becomes a level of its own (in 32-bit words only, so in runs
// of fewer than about 10^5 elements spread over int32_t) holds more than R / 2 elements and costs
// its own level's scans, in a room at least three quarters of R, and twice that in 16-bit words;
// the range before a broad one costs none, as before a heavy one. In the shipped scratch such a
// level takes 16-bit words, whose sub-buckets all fit as bitmaps, so levels go one deep; the tiny
// test scratch nests them further, in rooms of three quarters of their parents', where
// test/scan_count.h's doubled count of levels is measured slack rather than argued.
// test/scan_count.h adds the bound up; the counting test holds every input to it, and in the
// scratch as shipped to the header's figures against spread values.
//
// In five pieces: long_run_distinct takes the whole run and picks the merge of presorted runs,
// bitmaps or sub-buckets of one word size; SubBuckets walks a range of values sub-bucket by
// sub-bucket; and three sets that a step's scan fills: Placing, a range's; BitmapAndWindow, a
// heavy sub-bucket's; and PlacingThenCounting, a range's followed by the first count of a level of
// its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "presorted.h"
#include "scan.h"
#include "tuning.h"

namespace {

using std::int32_t;
using std::max;
using std::min;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;

// The run, and the scan that reads it: the run's elements in order, or its stretches (presorted.h).
template <typename Scan>
struct Run {
    const int32_t* b;
    int32_t m;
    Scan scan;
};

// One scan of the run for a range, counted.
template <typename Scan, typename Set>
void scan_range(const Run<Scan>& run, Range range, uint32_t expected, Set& set)
{
    count_scan();
    run.scan.each_in_range(run.b, run.m, range, expected, set);
}

template <typename Word>
constexpr uint32_t word_bits = 8 * sizeof(Word);

template <typename Word>
constexpr Word most_count = static_cast<Word>(~Word{0});

// The elements of a range of values, as a bitmap of words.
template <typename Word>
class BitmapSet {
public:
    BitmapSet(Words<Word> bits, Range values) : bits_(bits), lo_(values.lo)
    {
        bits.clear(0, values.span / word_bits<Word> + 1);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        const Words<Word> bits = bits_;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t offset = ordered(x[k]) - lo_;
            const auto bit = static_cast<Word>(Word{1} << (offset % word_bits<Word>));
            const Word word = bits[offset / word_bits<Word>];
            if ((word & bit) != 0) return equal_pair_ = true;
            bits.set(offset / word_bits<Word>, static_cast<Word>(word | bit));
        }
        return false;
    }
    bool equal_pair() const { return equal_pair_; }

private:
    Words<Word> bits_;
    uint32_t lo_;
    bool equal_pair_ = false;
};

// Adds one to count, which stops at the most its word holds: a saturated 16-bit count only ever
// marks a sub-bucket too heavy for a range.
template <typename Word>
Word counted_once_more(Word count)
{
    if constexpr (sizeof(Word) < sizeof(uint32_t))
        return static_cast<Word>(count + (count != most_count<Word> ? 1 : 0));
    else
        return static_cast<Word>(count + 1);
}

// Adds one to the count of each of n sub-buckets.
template <typename Word>
void count_each(Words<Word> counts, const uint32_t* sub_buckets, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k) counts.set(sub_buckets[k], counted_once_more(counts[sub_buckets[k]]));
}

// Places each of n offsets as an entry of its sub-bucket of 2^shift values: word r of sub-bucket r
// says where its next entry goes.
template <typename Word>
void place_each(Words<Word> words, int shift, const uint32_t* offsets, uint32_t n)
{
    const uint32_t entry_mask = static_cast<uint32_t>((uint64_t{1} << shift) - 1);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t r = offsets[k] >> shift;
        const Word at = words[r];
        words.set(r, static_cast<Word>(at + 1));
        words.set(at, static_cast<Word>(offsets[k] & entry_mask));
    }
}

// The values of sub-buckets from first up to end (not included), as a span from first's lowest.
uint32_t span_of_sub_buckets(uint32_t span, int shift, uint64_t first, uint64_t end)
{
    return static_cast<uint32_t>(min<uint64_t>(span, (end << shift) - 1) - (first << shift));
}

// A range's scan: word r for each of the range's sub-buckets r < placed is where its next entry
// goes, and the window's counts follow at counts. Each batch is parted into the range's elements
// and the window's (Scan::split), and each part goes through a loop without a branch: one adds to
// the window's counts, the other writes each entry where its sub-bucket's next one goes and moves
// that on. The parts of a batch wait for the next batch, or for finish: vector code writes them
// as whole vectors that overlap, which a CPU may not forward to the loads that follow at once, and
// those then wait for the stores to reach the cache; a batch later they have.
template <typename Scan, typename Word>
class Placing {
public:
    // The parts are written by each batch's split before anything reads them.
    // cppcheck-suppress uninitMemberVar
    Placing(Words<Word> words, Range range, int shift, uint32_t placed, Words<Word> counts, uint32_t window)
        : words_(words), counts_(counts), lo_(range.lo), shift_(shift), placed_(placed), window_(window)
    {
        counts.clear(0, window);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        finish();  // the batch before
        const Split split = Scan::split(x, n, {lo_, shift_, placed_, window_}, {into_range_, into_window_});
        to_place_ = split.to_place;
        to_count_ = split.to_count;
        return false;
    }

    // Counts and places the last batch's parts; the scan's caller calls it once the scan is done.
    void finish()
    {
        count_each(counts_, into_window_, to_count_);
        place_each(words_, shift_, into_range_, to_place_);
        to_place_ = 0;
        to_count_ = 0;
    }

private:
    Words<Word> words_;
    Words<Word> counts_;
    uint32_t lo_;
    int shift_;
    uint32_t placed_;
    uint32_t window_;
    uint32_t into_range_[batch_room + parts_slack];
    uint32_t into_window_[batch_room + parts_slack];
    uint32_t to_place_ = 0;
    uint32_t to_count_ = 0;
};

// A heavy sub-bucket's scan: its elements as a bitmap in the first bitmap_words words, and the
// window that follows it counted after them.
template <typename Word>
class BitmapAndWindow {
public:
    BitmapAndWindow(Words<Word> words, Range heavy, int shift, uint32_t window)
        : bitmap_(words, heavy), lo_(heavy.lo), shift_(shift), window_(window),
          counts_(words.from(bitmap_words(heavy.span) - 1))
    {
        counts_.clear(1, window);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t r = (ordered(x[k]) - lo_) >> shift_;
            if (r == 0) {
                if (bitmap_.insert(x + k, 1)) return true;
            } else if (r <= window_) {
                counts_.set(r, counted_once_more(counts_[r]));
            }
        }
        return false;
    }
    bool equal_pair() const { return bitmap_.equal_pair(); }
    static uint32_t bitmap_words(uint32_t span) { return span / word_bits<Word> + 1; }

private:
    BitmapSet<Word> bitmap_;
    uint32_t lo_;
    int shift_;
    uint32_t window_;
    Words<Word> counts_;
};

// The scan of a range followed by a heavy or broad sub-bucket that becomes a level of its own:
// the range's elements placed into its sub-buckets as Placing places them, though at once and
// parted element by element, and the sub-bucket's counted by the level's sub-buckets, of
// 2^level_shift values from level_lo, in the first window of them.
template <typename Word, typename Level>
class PlacingThenCounting {
public:
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the range's shift and the level's
    PlacingThenCounting(Words<Word> words, Range range, int shift, Words<Level> counts, uint32_t level_lo,
                        int level_shift, uint32_t window, bool mixed)
        : words_(words), counts_(counts), lo_(range.lo), shift_(shift), level_from_(level_lo - range.lo),
          level_shift_(level_shift), mixed_(mixed),
          // Less level_from_, the range's offsets (placed >= 1 sub-buckets below it) wrap round to
          // 2^32 - level_from_ or more, past any window of the level, which ends the scan's range.
          window_span_(
              static_cast<uint32_t>(min<uint64_t>(uint64_t{window} << level_shift, (uint64_t{1} << 32) - level_from_)))
    {
        counts.clear(0, window);
    }

    bool insert(const int32_t* x, uint32_t n)
    {
        if (mixed_) return insert_parted(x, n);
        // Beside a level that holds nearly all the elements, a branch for each is foreseen.
        const uint32_t entry_mask = static_cast<uint32_t>((uint64_t{1} << shift_) - 1);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t offset = ordered(x[k]) - lo_;
            const uint32_t level_offset = offset - level_from_;
            if (offset < level_from_) {
                const uint32_t r = offset >> shift_;
                const Word at = words_[r];
                words_.set(r, static_cast<Word>(at + 1));
                words_.set(at, static_cast<Word>(offset & entry_mask));
            } else if (level_offset < window_span_) {
                const uint32_t s = level_offset >> level_shift_;
                counts_.set(s, counted_once_more(counts_[s]));
            }
        }
        return false;
    }

private:
    // Where the range holds a fair share of the elements, the two kinds come mixed and a branch for
    // each would mispredict: the batch is parted first, without one.
    bool insert_parted(const int32_t* x, uint32_t n)
    {
        uint32_t into_range[batch_room];
        uint32_t into_level[batch_room];
        uint32_t to_place = 0;
        uint32_t to_count = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t offset = ordered(x[k]) - lo_;
            const uint32_t level_offset = offset - level_from_;
            into_range[to_place] = offset;
            into_level[to_count] = level_offset >> level_shift_;
            to_place += offset < level_from_ ? 1 : 0;
            to_count += level_offset < window_span_ ? 1 : 0;
        }
        count_each(counts_, into_level, to_count);
        place_each(words_, shift_, into_range, to_place);
        return false;
    }

    Words<Word> words_;
    Words<Level> counts_;
    uint32_t lo_;
    int shift_;
    uint32_t level_from_;
    int level_shift_;
    bool mixed_;
    uint32_t window_span_;
};

using PartEnds = uint16_t[parts_per_level];

// Parts n entries in place by their digit of part_bits bits from digit_shift, as a radix sort's
// pass: one pass counts, one moves each entry along a cycle until it meets its part. Where each
// part ends goes to end. The cursors live in this frame alone, which is gone before the parts are
// checked.
template <typename Word>
[[gnu::noinline]] void part_by_digit(Words<Word> entries, uint32_t n, int digit_shift, PartEnds& end)
{
    const auto digit = [digit_shift](Word entry) { return (uint32_t{entry} >> digit_shift) % parts_per_level; };
    uint16_t next[parts_per_level] = {};
    for (uint32_t k = 0; k < n; ++k) ++next[digit(entries[k])];
    for (uint32_t d = 0, at = 0; d < parts_per_level; ++d) {
        at += next[d];
        end[d] = static_cast<uint16_t>(at);
        next[d] = static_cast<uint16_t>(at - next[d]);
    }
    for (uint32_t d = 0; d < parts_per_level; ++d)
        while (next[d] < end[d]) {
            Word entry = entries[next[d]];
            for (uint32_t to = digit(entry); to != d; to = digit(entry)) {
                const Word displaced = entries[next[to]];
                entries.set(next[to]++, entry);
                entry = displaced;
            }
            entries.set(next[d]++, entry);
        }
}

// Whether two of n >= 2 entries that differ only in their low `bits` bits are equal: pair by pair
// where they are few, in the scan's own code. More are parted in place by their top digit, and
// each part is checked on the bits below: a crowded sub-bucket costs two passes over its entries
// for each digit at most, never a sort. Digits of 8 bits part a crowded sub-bucket of a few
// thousand entries in one level; the parts' ends in 16-bit words keep the four levels of 32-bit
// entries within about 2 KiB of stack. Entries that differ in no bit are equal, as n > 2^0 says.
template <typename Scan, typename Word>
bool entries_hold_equal_pair(Words<Word> entries, uint32_t n, int bits)
{
    if (n <= pairs_up_to) return Scan::has_equal_pair(entries, n);
    if (n > uint64_t{1} << bits) return true;  // more entries than values
    const int digit_shift = max(bits - part_bits, 0);
    PartEnds end;
    part_by_digit(entries, n, digit_shift, end);
    for (uint32_t d = 0, start = 0; d < parts_per_level; start = end[d++]) {
        const uint32_t count = end[d] - start;
        if (count < 2) continue;
        if (entries_hold_equal_pair<Scan>(entries.from(start), count, digit_shift)) return true;
    }
    return false;
}

template <typename Scan, typename Word>
bool sub_buckets_distinct(const Run<Scan>& run, Words<Word> words, uint32_t room, Range values, uint32_t count);

// The sub-buckets of a range of values, walked in order, a step (a scan) at a time, in the room
// words from words. The room holds, from its first word: a word for each of the range's
// sub-buckets (where its next entry goes, then where its entries end), the counts kept from the
// scan before or a count for each of the window's sub-buckets, then the range's entries. Before
// each step the counts of the sub-buckets from first_ on are known, known_ of them, from the first
// word.
template <typename Scan, typename Word>
class SubBuckets {
public:
    SubBuckets(const Run<Scan>& run, Words<Word> words, uint32_t room, Range values, uint32_t count)
        : run_(run), words_(words), room_(room), values_(values),
          shift_(shift_for(values.span, count, widest_shift<Word>)), sub_buckets_((uint64_t{values.span} >> shift_) + 1)
    {
    }

    int shift() const { return shift_; }
    uint64_t sub_buckets() const { return sub_buckets_; }
    // Where the counts of the first known sub-buckets were found before the level's first step.
    void start_with(uint32_t known) { known_ = known; }

    bool distinct()
    {
        while (first_ != sub_buckets_) {
            // The longest start of the known counts that fits the room with a window as long.
            uint32_t placed = 0;
            uint32_t elements = 0;
            while (placed < known_ && 2 * (placed + 1) + elements + words_[placed] <= room_)
                elements += words_[placed++];
            bool done = false;
            if (known_ != 0 && (placed == 0 || big(words_[0])))
                done = heavy_step(worth_keeping(1));
            else if (placed < known_ && needs_level(placed))
                done = range_then_level(placed, elements);
            else
                done = range_step(placed, elements, worth_keeping(placed));
            if (!done) return false;
        }
        return true;
    }

private:
    Range sub_bucket_values(uint64_t first, uint64_t end) const
    {
        return {values_.lo + static_cast<uint32_t>(first << shift_),
                span_of_sub_buckets(values_.span, shift_, first, end)};
    }

    uint32_t bitmap_words_of_first() const
    {
        return BitmapAndWindow<Word>::bitmap_words(sub_bucket_values(first_, first_ + 1).span);
    }

    // Whether the first sub-bucket, which holds count elements, would take more than half the room
    // as entries, where its bitmap fits beside a window and takes fewer words.
    bool big(uint32_t count) const
    {
        const uint32_t bitmap = bitmap_words_of_first();
        return count > room_ / 2 && bitmap <= room_ - room_ / window_share && count > bitmap;
    }

    // Whether the known sub-bucket first_ + r, which the range before it could not take, is too
    // wide for a bitmap and too heavy for a range, or broad: more than half the room, whose entries
    // a range would have to part in place before checking them.
    bool needs_level(uint32_t r) const
    {
        const uint32_t bitmap = BitmapAndWindow<Word>::bitmap_words(sub_bucket_values(first_ + r, first_ + r + 1).span);
        return uint32_t{words_[r]} > room_ / 2 && bitmap > room_ - room_ / window_share;
    }

    // The most elements of any of the first placed sub-buckets.
    uint32_t most_in_one(uint32_t placed) const
    {
        uint32_t most = 0;
        for (uint32_t r = 0; r < placed; ++r) most = max(most, uint32_t{words_[r]});
        return most;
    }

    // Whether the known counts from the from-th on hold enough elements to keep them for the next
    // steps rather than count them again.
    bool worth_keeping(uint32_t from) const
    {
        uint64_t beyond = 0;
        for (uint32_t r = from; r < known_; ++r) beyond += words_[r];
        return beyond > room_ / kept_share;
    }

    // Keeps kept of the known counts from the from-th on, at the first words. Where that leaves
    // some out, the window that will count them again ends where they reach a room of elements: so
    // a step that keeps few words, after a big sub-bucket, is never followed by one that counts all
    // that it dropped.
    void keep_known(uint32_t from, uint32_t kept)
    {
        note_dropped(from + kept);
        words_.move_to_front(from, kept);
    }

    // Where the known counts from the dropped-th on, which a step leaves out, reach a room of
    // elements: before the step's entries take their words.
    void note_dropped(uint32_t dropped)
    {
        uint64_t elements = 0;
        uint32_t r = dropped;
        while (r < known_ && elements <= room_) elements += words_[r++];
        if (r > dropped) window_end_ = first_ + r;
    }

    // The window after a range of placed sub-buckets, from sub-bucket `from` on, in free words: as
    // long as they are, or as the sub-buckets left; or, where a step dropped counts that lie there,
    // up to where those reach a room of elements, or as long as the range where that is longer.
    // Either way the window holds its room's worth, or a room of elements.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): two lengths, in words and in sub-buckets
    uint32_t window_from(uint64_t from, uint32_t free, uint32_t placed) const
    {
        uint64_t window = min<uint64_t>(free, sub_buckets_ - from);
        if (window_end_ > from) window = min(window, max<uint64_t>(window_end_ - from, placed));
        return static_cast<uint32_t>(window);
    }

    // The first sub-bucket as a bitmap, with the counts after it kept or a window counted after its
    // bitmap; or, where it is too wide for a bitmap, as sub-buckets of its own, after the counts
    // kept.
    bool heavy_step(bool keep)
    {
        const uint32_t heavy = words_[0];
        const Range heavy_values = sub_bucket_values(first_, first_ + 1);
        if (heavy - 1 > heavy_values.span) return false;  // more elements than values
        const uint32_t bitmap_words = bitmap_words_of_first();
        if (bitmap_words > room_ - room_ / window_share) {
            const uint32_t kept = keep ? min(known_ - 1, room_ / window_share) : 0;
            keep_known(1, kept);
            if (!nested_distinct(kept, heavy_values, heavy)) return false;
            ++first_;
            known_ = kept;
            return true;
        }
        const uint32_t kept = keep ? min(known_ - 1, room_ - bitmap_words) : 0;
        if (keep) keep_known(1, kept);
        const uint32_t window = keep ? 0 : window_from(first_ + 1, room_ - bitmap_words, 1);
        const Range range = sub_bucket_values(first_, first_ + 1 + window);
        BitmapAndWindow<Word> set(words_.from(kept), heavy_values, shift_, window);
        scan_range(run_, range, heavy + window * spread_per_sub_bucket, set);
        if (set.equal_pair()) return false;
        if (!keep) words_.move_to_front(bitmap_words, window);
        ++first_;
        known_ = kept + window;
        return true;
    }

    // A heavy sub-bucket's elements, count of them, as a level of their own after the first kept
    // words: in 16-bit words where its sub-buckets are narrow enough for them.
    bool nested_distinct(uint32_t kept, Range values, uint32_t count)
    {
        const uint32_t free_halves = (room_ - kept) * Words<Word>::halves;
        std::uint16_t* const storage = words_.from(kept).storage();
        if (takes_16_bit_words(values.span, count))
            return sub_buckets_distinct(run_, Words<uint16_t>(storage), free_halves, values, count);
        return sub_buckets_distinct(run_, Words<uint32_t>(storage), free_halves / 2, values, count);
    }

    // The range of the first placed sub-buckets, and the heavy or broad sub-bucket after it as a
    // level of its own, whose first window the same scan counts: a range before such a sub-bucket
    // costs no scan of its own.
    bool range_then_level(uint32_t placed, uint32_t elements)
    {
        const uint32_t level_count = words_[placed];
        const Range level_values = sub_bucket_values(first_ + placed, first_ + placed + 1);
        if (level_count - 1 > level_values.span) return false;  // more elements than values
        if (takes_16_bit_words(level_values.span, level_count))
            return range_then_level_in<uint16_t>(placed, elements, level_values, level_count);
        return range_then_level_in<uint32_t>(placed, elements, level_values, level_count);
    }

    // Kept counts after the level's sub-bucket, the range's words and entries, then the level's first
    // window; then the kept counts at the front, and the level's counts after them.
    template <typename Level>
    bool range_then_level_in(uint32_t placed, uint32_t elements, Range level_values, uint32_t level_count)
    {
        const uint32_t kept = worth_keeping(placed + 1) ? min(known_ - placed - 1, room_ / window_share) : 0;
        const uint32_t entries = placed + kept;
        // The level's first window, after the range's entries and the words that the checks read past
        // them; where the range leaves no room for it, the range goes alone.
        constexpr uint32_t per_word = Words<Word>::halves;
        constexpr uint32_t per_level_word = Words<Level>::halves;
        const uint32_t counts_at = per_word * (entries + elements + read_past_words<Word>) / per_level_word;
        if (counts_at >= room_ * per_word / per_level_word) return range_step(placed, elements, worth_keeping(placed));
        note_dropped(placed + 1 + kept);
        for (uint32_t r = 0; r < kept; ++r) words_.set(placed + r, words_[placed + 1 + r]);
        for (uint32_t r = 0, at = entries; r < placed; ++r) {
            const uint32_t n = words_[r];
            words_.set(r, static_cast<Word>(at));
            at += n;
        }
        SubBuckets<Scan, Level> level(run_, Words<Level>(words_.from(kept).storage()),
                                      (room_ - kept) * per_word / per_level_word, level_values, level_count);
        const uint32_t window =
            static_cast<uint32_t>(min<uint64_t>(room_ * per_word / per_level_word - counts_at, level.sub_buckets()));
        const Words<Level> counts(words_.storage() + counts_at * per_level_word);
        const Range range = sub_bucket_values(first_, first_ + placed + 1);
        PlacingThenCounting<Word, Level> set(words_, range, shift_, counts, level_values.lo, level.shift(), window,
                                             uint64_t{mixed_share} * elements > level_count);
        scan_range(run_, range, elements + level_count, set);
        if (placed_hold_equal_pair(placed, entries, elements)) return false;
        words_.move_to_front(placed, kept);
        std::memmove(words_.from(kept).storage(), counts.storage(), sizeof(Level) * window);
        level.start_with(window);
        if (!level.distinct()) return false;
        first_ += placed + 1;
        known_ = kept;
        return true;
    }

    // Whether the entries of the first placed sub-buckets, placed from word `entries` on, elements
    // of them, hold an equal pair. The pair checks read past the last entries: words that hold
    // nothing of the call's yet, cleared first.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): sub-buckets, a word and elements
    bool placed_hold_equal_pair(uint32_t placed, uint32_t entries, uint32_t elements) const
    {
        words_.clear(entries + elements, read_past_words<Word>);
        for (uint32_t r = 0, start = entries; r < placed; ++r) {
            const uint32_t end = words_[r];
            if (end - start >= 2 && entries_hold_equal_pair<Scan>(words_.from(start), end - start, shift_)) return true;
            start = end;
        }
        return false;
    }

    // The scan that places the first placed sub-buckets and counts the window after them. Out of
    // line, so that the parts that Placing holds are gone from the stack before the entries are
    // compared.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): sub-buckets placed, counted, and elements
    [[gnu::noinline]] void place_and_count(uint32_t placed, uint32_t window, uint32_t expected)
    {
        const Range range = sub_bucket_values(first_, first_ + placed + window);
        Placing<Scan, Word> set(words_, range, shift_, placed, words_.from(placed), window);
        scan_range(run_, range, expected, set);
        set.finish();
    }

    // The range of the first placed sub-buckets, which hold elements elements, placed by counting
    // sort, with the counts after it kept or the window after it counted; then each sub-bucket's
    // entries compared.
    bool range_step(uint32_t placed, uint32_t elements, bool keep)
    {
        const uint32_t free = room_ - placed - elements;
        const uint32_t kept = keep ? min(known_ - placed, free) : 0;
        if (keep) note_dropped(placed + kept);
        // Sub-buckets of one element at most hold no equal pair: with nothing to count, no scan.
        if (keep && most_in_one(placed) <= 1) {
            words_.move_to_front(placed, kept);
            first_ += placed;
            known_ = kept;
            return true;
        }
        const uint32_t window = keep ? 0 : window_from(first_ + placed, free, placed);
        // Each sub-bucket's entries start where the ones before it end.
        const uint32_t entries = placed + kept + window;
        for (uint32_t r = 0, at = entries; r < placed; ++r) {
            const uint32_t n = words_[r];
            words_.set(r, static_cast<Word>(at));
            at += n;
        }
        place_and_count(placed, window, elements + window * spread_per_sub_bucket);
        if (placed_hold_equal_pair(placed, entries, elements)) return false;
        words_.move_to_front(placed, kept + window);
        first_ += placed;
        known_ = kept + window;
        return true;
    }

    const Run<Scan>& run_;
    Words<Word> words_;
    uint32_t room_;
    Range values_;
    int shift_;
    uint64_t sub_buckets_;
    uint64_t first_ = 0;
    uint32_t known_ = 0;
    // Where the next window ends at the latest (see note_dropped).
    uint64_t window_end_ = 0;
};

// Whether the count elements with the given values are distinct, sub-bucket by sub-bucket, in the
// room words from words.
template <typename Scan, typename Word>
bool sub_buckets_distinct(const Run<Scan>& run, Words<Word> words, uint32_t room, Range values, uint32_t count)
{
    return SubBuckets<Scan, Word>(run, words, room, values, count).distinct();
}

// Values that lie close together, as bitmaps, one scan for each bitmap_values of them.
template <typename Scan>
[[gnu::noinline]] bool bitmaps_distinct(const Run<Scan>& run, Range values, uint32_t count)
{
    alignas(64) std::uint16_t storage[scratch_words<uint16_t>];
    const Words<uint32_t> words(storage);
    for (uint64_t from = 0; from <= values.span; from += bitmap_values) {
        const Range part{values.lo + static_cast<uint32_t>(from),
                         static_cast<uint32_t>(min<uint64_t>(values.span - from, bitmap_values - 1))};
        BitmapSet<uint32_t> bits(words, part);
        const uint64_t expected = uint64_t{count} * (uint64_t{part.span} + 1) / (uint64_t{values.span} + 1);
        scan_range(run, part, static_cast<uint32_t>(expected), bits);
        if (bits.equal_pair()) return false;
    }
    return true;
}

// The scratch lives in this call's frame: nothing is allocated, and nothing is kept from one call
// to the next.
template <typename Scan, typename Word>
[[gnu::noinline]] bool sub_buckets_in_frame(const Run<Scan>& run, Range values, uint32_t count)
{
    alignas(64) std::uint16_t storage[scratch_words<uint16_t>];
    return sub_buckets_distinct(run, Words<Word>(storage), room_words<Word>, values, count);
}

// The values of the run from `from` on (in order as unsigned numbers), left of them: bitmaps where
// they lie close together, else sub-buckets of one word size.
template <typename Scan>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a value and a count of elements
bool values_distinct(const Run<Scan>& run, uint32_t from, uint32_t left)
{
    count_scan();
    const auto [low, high] = run.scan.extremes(run.b, run.m);
    const uint32_t lo = max(ordered(low), from);
    const uint32_t span = ordered(high) - lo;
    const uint64_t count = left;
    if (uint64_t{span} + 1 < count) return false;  // more elements than values
    if (uint64_t{span} + 1 <= bitmap_density * count) return bitmaps_distinct(run, {lo, span}, left);
    if (takes_16_bit_words(span, left)) return sub_buckets_in_frame<Scan, uint16_t>(run, {lo, span}, left);
    return sub_buckets_in_frame<Scan, uint32_t>(run, {lo, span}, left);
}

// A run of few rising and falling stretches, merged; where they interleave finely, the values from
// the merge's last head on are checked over the stretches, each of whose elements in a range a
// search finds, instead of a pass over the run. Its frame holds the stretches alone.
template <typename Scan>
[[gnu::noinline]] Presorted::Answer presorted_check(const int32_t* b, int32_t m)
{
    Stretches stretches;
    const Presorted presorted = merge_stretches(b, m, stretches);
    if (presorted.answer != Presorted::Answer::from_value) return presorted.answer;
    const Run<StretchScan<Scan>> run{b, m, StretchScan<Scan>(stretches)};
    return values_distinct(run, presorted.from, presorted.left) ? Presorted::Answer::distinct
                                                                : Presorted::Answer::equal_pair;
}

// For runs of at least front_pairs elements. A run of few rising and falling stretches is merged;
// any other is checked by its values. Out of line, so that erinevad on a short run, which only
// chooses its code and jumps to it, sets up no frame for this one.
template <typename Scan, bool (*compare_pairs)(const int32_t*, int32_t)>
[[gnu::noinline]] bool long_run_distinct(const int32_t* b, int32_t m)
{
    start_counting_scans();
    if (!compare_pairs(b, front_pairs)) return false;
    switch (presorted_check<Scan>(b, m)) {
    case Presorted::Answer::distinct:
        return true;
    case Presorted::Answer::equal_pair:
        return false;
    case Presorted::Answer::from_value:
    case Presorted::Answer::not_presorted:
        break;
    }
    return values_distinct(Run<Scan>{b, m, Scan{}}, 0, static_cast<uint32_t>(m));
}

}  // namespace
