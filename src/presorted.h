// erinevad on long runs made of few rising and falling stretches: sorted ones, sorted but for a few
// elements, sorted batches one after another, falling chunks. One pass finds the stretches, each
// strictly rising or falling, and an equal pair of neighbours on the way; then the stretches are
// merged in value order, each walked from its least value, with their cursors in this call's frame.
// Within a stretch no two elements are equal, so only where one stretch's head meets another's can
// an equal pair lie: the merge takes each stretch's elements below every other head in one step,
// found by a galloping search, and a step costs a sift of the heap of heads, the logarithm of the
// stretches. Where the stretches interleave so finely that the steps take few elements each, the
// merge stops, and the values from its last head on are checked as any run's (ranges.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "scan.h"
#include "tuning.h"

namespace {

using std::int32_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;

// What the merge found: the run is distinct, it holds an equal pair, it is no run of few stretches,
// or the values from `from` on (in order as unsigned numbers) are still to be checked, left of them.
struct Presorted {
    enum class Answer { distinct, equal_pair, not_presorted, from_value } answer;
    uint32_t from = 0;
    uint32_t left = 0;
};

// A stretch as the merge walks it: next is its head's index, last the index past its end, above
// next where it rises and below where it falls.
struct Stretch {
    int32_t next;
    int32_t last;

    int32_t step() const { return last > next ? 1 : -1; }
    // The elements left, from the head on.
    int32_t left() const { return last > next ? last - next : next - last; }
};

// The last index from i on up to which b keeps going the way before says (b[i] before b[i + 1]),
// at most m - 1: sixteen neighbours at a time, in a loop that compilers vectorize, then one at a
// time.
template <typename Before>
int32_t stretch_end(const int32_t* b, int32_t i, int32_t m, Before before)
{
    constexpr int32_t block = 16;
    while (m - 1 - i >= block) {
        uint32_t holds = 1;
        for (int32_t k = 0; k < block; ++k) holds &= before(b[i + k], b[i + k + 1]) ? 1U : 0U;
        if (holds == 0) break;
        i += block;
    }
    while (i + 1 < m && before(b[i], b[i + 1])) ++i;
    return i;
}

// Whether the run surely has more than most stretches, judged from the turns among its first
// elements, without a branch for each: where an element and its two neighbours neither strictly
// rise nor strictly fall. A turn can only be a stretch's first or last element, so more than
// 2 * most turns take more than most stretches. Where any two of those elements are equal
// neighbours, the search might stop at them first, and the run is left to it. Random order turns
// at two elements in three, so 4 * most of them hold enough turns, where finding its stretches one
// by one costs a mispredicted branch at nearly every end.
bool surely_more_stretches(const int32_t* b, int32_t m, uint32_t most)
{
    const int32_t prefix = std::min(m, static_cast<int32_t>(4 * most + 2));
    uint32_t turns = 0;
    uint32_t equal_neighbours = 0;
    for (int32_t j = 1; j + 1 < prefix; ++j) {
        const uint32_t rises_on = (b[j - 1] < b[j] ? 1U : 0U) & (b[j] < b[j + 1] ? 1U : 0U);
        const uint32_t falls_on = (b[j - 1] > b[j] ? 1U : 0U) & (b[j] > b[j + 1] ? 1U : 0U);
        turns += 1U - (rises_on | falls_on);
        equal_neighbours |= b[j - 1] == b[j] ? 1U : 0U;
    }
    return turns > 2 * most && equal_neighbours == 0;
}

// The stretches of a run, each as long as its direction holds. Fewer than two elements are one
// stretch; an equal pair of neighbours ends the search.
class Stretches {
public:
    // Finds at most most_stretches stretches, and at most one per shortest_mean_stretch elements;
    // false where the run has more.
    bool find(const int32_t* b, int32_t m)
    {
        const auto rising = [](int32_t x, int32_t y) { return x < y; };
        const auto falling = [](int32_t x, int32_t y) { return x > y; };
        const uint32_t most = std::min(most_stretches, static_cast<uint32_t>(m) / shortest_mean_stretch);
        if (surely_more_stretches(b, m, most)) return false;
        int32_t i = 0;
        while (i < m) {
            if (count_ == most) return false;
            const int32_t first = i;
            if (i + 1 < m && b[i] > b[i + 1]) {
                i = stretch_end(b, i, m, falling);
                stretch_[count_++] = {i, first - 1};
            } else {
                i = stretch_end(b, i, m, rising);
                stretch_[count_++] = {first, i + 1};
            }
            if (i + 1 < m && b[i] == b[i + 1]) {
                equal_neighbours_ = true;
                return true;
            }
            ++i;
        }
        return true;
    }

    bool equal_neighbours() const { return equal_neighbours_; }
    uint32_t count() const { return count_; }
    Stretch* all() { return stretch_; }

private:
    Stretch stretch_[most_stretches];
    uint32_t count_ = 0;
    bool equal_neighbours_ = false;
};

// The merge's heap of stretches, least head first.
class Heads {
public:
    Heads(const int32_t* b, Stretch* stretches, uint32_t count) : b_(b), stretch_(stretches), size_(count)
    {
        for (uint32_t k = 0; k < count; ++k) heap_[k] = static_cast<uint16_t>(k);
        for (uint32_t k = count / 2; k-- > 0;) sift_down(k);
    }

    Stretch& least() { return stretch_[heap_[0]]; }
    int32_t head(uint32_t k) const { return b_[stretch_[heap_[k]].next]; }
    bool has_second() const { return size_ > 1; }
    // The least head but the first's.
    int32_t second() const { return size_ > 2 && head(2) < head(1) ? head(2) : head(1); }

    // After the least stretch's cursor moved on: it goes down the heap, or out where it is done.
    // Called while there is a second, so one is always left.
    void least_moved()
    {
        if (least().next == least().last) heap_[0] = heap_[--size_];
        sift_down(0);
    }

private:
    void sift_down(uint32_t k)
    {
        const uint16_t moving = heap_[k];
        const int32_t value = b_[stretch_[moving].next];
        for (;;) {
            uint32_t child = 2 * k + 1;
            if (child >= size_) break;
            if (child + 1 < size_ && head(child + 1) < head(child)) ++child;
            if (head(child) >= value) break;
            heap_[k] = heap_[child];
            k = child;
        }
        heap_[k] = moving;
    }

    const int32_t* b_;
    Stretch* stretch_;
    uint16_t heap_[most_stretches];
    uint32_t size_;
};

// How many of the stretch's elements from its head on lie below limit, which its head does: a
// galloping search, in steps that double, then halve.
uint32_t below(const int32_t* b, const Stretch& stretch, int32_t limit)
{
    const int32_t available = stretch.left();
    const int32_t step = stretch.step();
    const auto element = [&](int32_t k) { return b[stretch.next + k * step]; };
    int32_t low = 1;  // the first low are below
    int32_t high = 1;
    while (high < available && element(high) < limit) {
        low = high + 1;
        high = high < available - high ? 2 * high : available;
    }
    // The first at or above limit, or none, lies in [low, high]: high is at or above, or past the end.
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (element(middle) < limit)
            low = middle + 1;
        else
            high = middle;
    }
    return static_cast<uint32_t>(low);
}

// Merges the run's stretches, found into stretches, for runs of at least two elements.
Presorted merge_stretches(const int32_t* b, int32_t m, Stretches& stretches)
{
    // find writes each stretch before anything reads it; the caller's array starts unwritten.
    // cppcheck-suppress ctuuninitvar
    if (!stretches.find(b, m)) return {Presorted::Answer::not_presorted};
    if (stretches.equal_neighbours()) return {Presorted::Answer::equal_pair};
    count_scan();  // the whole run, once
    if (stretches.count() == 1) return {Presorted::Answer::distinct};
    // The elements taken are always the least of the run: every head but the least's lies at or
    // above the second head. So an equal pair meets as two equal heads.
    Heads heads(b, stretches.all(), stretches.count());
    auto left = static_cast<uint32_t>(m);
    uint32_t steps = 0;
    while (heads.has_second()) {
        Stretch& least = heads.least();
        const int32_t head = b[least.next];
        const int32_t second = heads.second();
        if (head == second) return {Presorted::Answer::equal_pair};
        // Steps that take few elements each, among many stretches, cost more than checking the
        // rest by values.
        if (++steps > merge_steps_before_check && stretches.count() > merge_always_up_to &&
            uint64_t{steps} * merge_elements_per_step > static_cast<uint32_t>(m) - left)
            return {Presorted::Answer::from_value, ordered(head), left};
        const uint32_t taken = below(b, least, second);
        least.next += static_cast<int32_t>(taken) * least.step();
        left -= taken;
        heads.least_moved();
    }
    // What one stretch has left lies above everything taken, and its neighbours differ.
    return {Presorted::Answer::distinct};
}

// A scan over the stretches that the merge left: the elements of each in a range lie next to each
// other, found by two binary searches, and go to the set a batch at a time. Its parting and its
// checks are Base's.
template <typename Base>
class StretchScan {
public:
    explicit StretchScan(Stretches& stretches) : stretches_(&stretches) {}

    Extremes extremes(const int32_t* b, int32_t /*m*/) const
    {
        Extremes found{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
        for (uint32_t k = 0; k < stretches_->count(); ++k) {
            const Stretch& stretch = stretches_->all()[k];
            if (stretch.next == stretch.last) continue;
            found.low = std::min(found.low, b[stretch.next]);
            found.high = std::max(found.high, b[stretch.last - stretch.step()]);
        }
        return found;
    }

    template <typename Set>
    bool each_in_range(const int32_t* b, int32_t /*m*/, Range range, uint32_t /*expected*/, Set& set) const
    {
        const uint64_t end = uint64_t{range.lo} + range.span + 1;
        for (uint32_t k = 0; k < stretches_->count(); ++k) {
            const Stretch& stretch = stretches_->all()[k];
            const int32_t from = first_at_least(b, stretch, range.lo);
            const int32_t to = first_at_least(b, stretch, end);
            // From the least value up, the stretch's elements lie at next, next + step, ...
            const int32_t first = stretch.step() > 0 ? stretch.next + from : stretch.next - to + 1;
            for (int32_t at = first, left = to - from; left > 0;) {
                const auto n = static_cast<uint32_t>(std::min<int32_t>(left, static_cast<int32_t>(scan_batch)));
                count_handed_over(n);
                if (set.insert(b + at, n)) return true;
                at += static_cast<int32_t>(n);
                left -= static_cast<int32_t>(n);
            }
        }
        return false;
    }

    static Split split(const int32_t* x, uint32_t n, Parts parts, PartsInto into)
    {
        return Base::split(x, n, parts, into);
    }

    template <typename Word>
    static bool has_equal_pair(Words<Word> e, uint32_t n)
    {
        return Base::has_equal_pair(e, n);
    }

private:
    // How many of the stretch's elements left, from its least value up, lie below value (in order
    // as unsigned numbers).
    static int32_t first_at_least(const int32_t* b, const Stretch& stretch, uint64_t value)
    {
        int32_t low = 0;
        int32_t high = stretch.left();
        const int32_t step = stretch.step();
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (ordered(b[stretch.next + middle * step]) < value)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    Stretches* stretches_;
};

}  // namespace
