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
constexpr int32_t ranges_from_sse2 = 112;
constexpr int32_t ranges_from_portable = 64;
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
// The compact set: buckets of this many 16-bit entries, no more buckets than this, filled to at
// most this share of its entries, with this many moves of entries between buckets over a range.
constexpr uint32_t compact_entries = 11;
constexpr uint32_t most_compact_buckets = 512;
constexpr uint32_t compact_load_percent = 85;
constexpr uint32_t moves_per_element = 4;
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
constexpr uint32_t compact_entries = 3;
constexpr uint32_t most_compact_buckets = 8;
constexpr uint32_t compact_load_percent = 85;
constexpr uint32_t moves_per_element = 1;
#endif

// The elements that a scan finds in range go to the set in batches of this many, and a batch has
// room for a whole group of 32 lanes beyond that.
constexpr uint32_t scan_batch = 64;
constexpr uint32_t batch_room = scan_batch + 32;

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

// The compact set keeps each element of a range in 16 bits: its bucket stands for the rest of
// them. A bucket is six words: a 16-bit header and eleven entries (in the shipped build).
constexpr uint32_t compact_bucket_words = (compact_entries + 2) / 2;

constexpr uint32_t compact_buckets(int level)
{
    return std::min(most_compact_buckets, work_words(level) / compact_bucket_words);
}

// The bits of a mixed value above its entry, which its bucket stands for: as many as the buckets
// tell apart.
constexpr int compact_bucket_bits(int level)
{
    int bits = 0;
    while ((2U << bits) <= compact_buckets(level)) ++bits;
    return bits;
}

// The values a compact set tells apart: 16 bits of an entry and the bits of its bucket.
constexpr uint64_t compact_values(int level)
{
    return uint64_t{1} << (16 + compact_bucket_bits(level));
}

constexpr uint32_t compact_capacity(int level)
{
    return compact_buckets(level) * compact_entries * compact_load_percent / 100;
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

// A scan compares a bucket's halves six words at a time, which must lie in the scratch, and their
// bits must fit a word; and an entry's two buckets must differ.
static_assert(compact_bucket_words <= 6 &&
                  compact_buckets(0) * compact_bucket_words + 6 <= scratch_words + compact_bucket_words &&
                  compact_buckets(levels - 1) >= 2,
              "a compact set's buckets fit the scans that compare them");

static_assert(scratch_words * sizeof(uint32_t) <= std::size_t{16} * 1024, "the scratch is at most 16 KiB");

static_assert(work_words(levels - 1) >= std::max(most_bitmap_words, most_table_slots) / 2 &&
                  table_capacity(levels - 1) >= 8,
              "the last level keeps room to work");
#ifndef ARRAY_REPORT_TINY_SCRATCH
static_assert(bitmap_bits(0) == 98'304 && table_slots(0) == 3'072 && table_capacity(0) == 2'457 && levels == 2,
              "the shipped scratch: a 98,304-bit bitmap or a table of 2,457 elements in 3,072 slots, two levels");
static_assert(compact_buckets(0) == 512 && compact_capacity(0) == 4'787 && compact_values(0) == uint64_t{1} << 25 &&
                  compact_buckets(1) == 341 && compact_capacity(1) == 3'188,
              "the compact set: 4,787 elements of a range of 2^25 values in 512 buckets, 3,188 in 341 a level down");
// The units that a compact set's elements make again when it gives up, at two scans each, cost
// fewer than the 10 scans that most_scans allows them (ranges.h).
static_assert(2 * (2 * compact_capacity(0) / table_capacity(0) + 1) < 10 &&
                  2 * (2 * compact_capacity(1) / table_capacity(1) + 1) < 10,
              "a compact set that gives up costs fewer than 10 scans more");

// The most passes over a run of m elements that erinevad's long-run code makes with two levels;
// ranges.h says why.
constexpr uint64_t most_scans(uint64_t m)
{
    const uint64_t c0 = table_capacity(0);
    const uint64_t c1 = table_capacity(1);
    return 15 + (5 * m + c0 - 1) / c0 + (4 * m + c1 - 1) / c1;
}
#endif

}  // namespace
