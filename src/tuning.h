// Every tuning constant of the three functions, and the sizes of erinevad's scratch that they
// give. The shipped values come first; test builds (ARRAY_REPORT_TINY_SCRATCH) shrink the scratch
// so that runs of a few dozen elements reach every stage of the long-run code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// Runs shorter than this take code of their own: reaching the wide code, setting up its lanes and
// folding them would cost more than the work.
constexpr int32_t short_run = 16;

#ifndef ARRAY_REPORT_TINY_SCRATCH
// Where comparing pairs, at the speed of each code, starts to cost more than checking the run
// range of values by range.
constexpr int32_t ranges_from_avx2 = 256;
constexpr int32_t ranges_from_sse2 = 160;
constexpr int32_t ranges_from_portable = 128;
// The AVX-512 loop's call out of the AVX2 code costs more than it saves on fewer elements.
constexpr int32_t avx512_from = 64;
// The first elements compared pair by pair before anything else, so that an equal pair near the
// front ends the search at once.
constexpr int32_t front = 48;
// The histogram's buckets at each level, and the scratch: 4,096 words are 16 KiB.
constexpr uint32_t buckets = 2048;
constexpr uint32_t scratch_words = 4096;
constexpr uint32_t most_table_slots = scratch_words;
constexpr uint32_t most_bitmap_words = scratch_words;
// A hash set's probes over a whole range: a few times what random values take.
constexpr uint32_t probes_per_element = 8;
constexpr uint32_t spare_probes = 64;
#else
constexpr int32_t ranges_from_avx2 = 20;
constexpr int32_t ranges_from_sse2 = 20;
constexpr int32_t ranges_from_portable = 20;
constexpr int32_t avx512_from = 17;
constexpr int32_t front = 16;
constexpr uint32_t buckets = 8;
constexpr uint32_t scratch_words = 64;
constexpr uint32_t most_table_slots = 12;
constexpr uint32_t most_bitmap_words = 4;
constexpr uint32_t probes_per_element = 1;
constexpr uint32_t spare_probes = 1;
#endif

// The elements that a scan finds in range go to the set in batches of this many.
constexpr uint32_t scan_batch = 64;

// The block code needs at least 16 elements, and the front is compared before any range.
static_assert(front >= 16 && front <= std::min({ranges_from_avx2, ranges_from_sse2, ranges_from_portable}));

// The scratch: the histogram of each level in use at its end, two 16-bit counts to a word, and
// the rest for the bitmap, the hash set or the sorted copy of the range in hand.
constexpr uint32_t count_words = buckets / 2;

constexpr uint32_t work_words(int level)
{
    return scratch_words - static_cast<uint32_t>(level + 1) * count_words;
}

// The widest range, in values, that a level checks as a bitmap.
constexpr uint32_t bitmap_bits(int level)
{
    return 32 * std::min(work_words(level), most_bitmap_words);
}

constexpr uint32_t table_slots(int level)
{
    return std::min(work_words(level), most_table_slots);
}

// The most elements that a level's hash set takes: at most four fifths of its slots full.
constexpr uint32_t table_capacity(int level)
{
    return table_slots(level) * 4 / 5;
}

// A bucket of level L is at most 2^32 / buckets^(L + 1) values wide, and only one wider than its
// level's bitmap goes a level down: these many levels suffice.
constexpr int histogram_levels()
{
    int level = 0;
    for (uint64_t width = (uint64_t{1} << 32) / buckets; width > bitmap_bits(level); width /= buckets) ++level;
    return level + 1;
}
constexpr int levels = histogram_levels();

static_assert(scratch_words * sizeof(uint32_t) <= std::size_t{16} * 1024, "the scratch is at most 16 KiB");

static_assert(work_words(levels - 1) >= std::max(most_bitmap_words, most_table_slots) / 2 &&
                  table_capacity(levels - 1) >= 8,
              "the last level keeps room to work");
#ifndef ARRAY_REPORT_TINY_SCRATCH
static_assert(bitmap_bits(0) == 98'304 && table_slots(0) == 3'072 && table_capacity(0) == 2'457 && levels == 2,
              "the shipped scratch: a 98,304-bit bitmap or a table of 2,457 elements in 3,072 slots, two levels");

// The most passes over a run of m elements that erinevad's long-run code makes with two levels;
// ranges.h says why.
constexpr uint64_t most_scans(uint64_t m)
{
    const uint64_t c0 = table_capacity(0);
    const uint64_t c1 = table_capacity(1);
    return 5 + (5 * m + c0 - 1) / c0 + (4 * m + c1 - 1) / c1;
}
#endif

}  // namespace
