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

#include <cstdint>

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

// A stretch as the merge walks it: next is its head's index, step +1 or -1, last the index past its
// end in that direction.
struct Stretch {
    int32_t next;
    int32_t last;
    int32_t step;
};

// The stretches of a run, each as long as its direction holds. Fewer than two elements are one
// stretch; an equal pair of neighbours ends the search.
class Stretches {
public:
    // Finds at most most_stretches stretches; false where the run has more.
    bool find(const int32_t* b, int32_t m)
    {
        int32_t i = 0;
        while (i < m) {
            if (count_ == most_stretches) return false;
            const int32_t first = i;
            if (i + 1 < m && b[i] > b[i + 1]) {
                while (i + 1 < m && b[i] > b[i + 1]) ++i;
                stretch_[count_++] = {i, first - 1, -1};
            } else {
                while (i + 1 < m && b[i] < b[i + 1]) ++i;
                stretch_[count_++] = {first, i + 1, 1};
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

    bool empty() const { return size_ == 0; }
    Stretch& least() { return stretch_[heap_[0]]; }
    int32_t head(uint32_t k) const { return b_[stretch_[heap_[k]].next]; }
    bool has_second() const { return size_ > 1; }
    // The least head but the first's.
    int32_t second() const { return size_ > 2 && head(2) < head(1) ? head(2) : head(1); }

    // After the least stretch's cursor moved on: it goes down the heap, or out where it is done.
    void least_moved()
    {
        if (least().next == least().last) heap_[0] = heap_[--size_];
        if (size_ != 0) sift_down(0);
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
    const int32_t available = (stretch.last - stretch.next) * stretch.step;
    const auto element = [&](int32_t k) { return b[stretch.next + k * stretch.step]; };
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

// For runs of at least two elements.
Presorted presorted_distinct(const int32_t* b, int32_t m)
{
    Stretches stretches;
    if (!stretches.find(b, m)) return {Presorted::Answer::not_presorted};
    if (stretches.equal_neighbours()) return {Presorted::Answer::equal_pair};
    count_scan();  // the whole run, once
    if (stretches.count() == 1) return {Presorted::Answer::distinct};
    // The elements taken are always the least of the run: every head but the least's lies at or
    // above the second head. So an equal pair meets as two equal heads.
    Heads heads(b, stretches.all(), stretches.count());
    auto left = static_cast<uint32_t>(m);
    uint32_t steps = 0;
    while (!heads.empty()) {
        Stretch& least = heads.least();
        const int32_t head = b[least.next];
        if (!heads.has_second()) return {Presorted::Answer::distinct};
        const int32_t second = heads.second();
        if (head == second) return {Presorted::Answer::equal_pair};
        // Steps that take few elements each, among many stretches, cost more than checking the
        // rest by values.
        if (++steps > merge_steps_before_check && stretches.count() > merge_always_up_to &&
            uint64_t{steps} * merge_elements_per_step > static_cast<uint32_t>(m) - left)
            return {Presorted::Answer::from_value, ordered(head), left};
        const uint32_t taken = below(b, least, second);
        least.next += static_cast<int32_t>(taken) * least.step;
        left -= taken;
        heads.least_moved();
    }
    return {Presorted::Answer::distinct};
}

}  // namespace
