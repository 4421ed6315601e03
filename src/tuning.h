// Every tuning constant of the three functions, the sizes of erinevad's scratch that they give,
// and the rules that pick the scratch's word size and the width of its sub-buckets. The shipped
// values come first; test builds (ARRAY_REPORT_TINY_SCRATCH) shrink the scratch so that runs of a
// few dozen elements reach every stage of the long-run code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// Runs shorter than this take code of their own: reaching the wide code, setting up its lanes and
// folding them would cost more than the work.
constexpr int32_t short_run = 16;
// On x86, from short_run up to this, sums take four SSE2 vectors and a few more chosen by the count
// (sse2_sum_16_to_31, written for these two lengths): a wide fold's loop, its accumulators and
// their fold cost as much as the adds there.
constexpr int32_t wide_sum_from = 32;

// The portable folds keep this many independent lanes, which compilers vectorize.
constexpr int32_t portable_lanes = 16;

#ifndef ARRAY_REPORT_TINY_SCRATCH
// Where comparing pairs, at the speed of each code, starts to cost more than checking the run
// range of values by range.
constexpr int32_t ranges_from_avx512 = 512;
constexpr int32_t ranges_from_avx2 = 512;
constexpr int32_t ranges_from_sse2 = 384;
constexpr int32_t ranges_from_portable = 192;
// Below this, AVX2's blocks of sixteen cover a run in as few steps as AVX-512's, and the
// AVX-512 pair check starts where its wider comparisons pay.
constexpr int32_t avx512_from = 64;
// The first elements compared pair by pair before anything else, so that an equal pair near the
// front ends the search at once.
constexpr int32_t front_pairs = 48;
// The scratch in erinevad's frame.
constexpr uint32_t scratch_bytes = 16 * 1024;
// Sub-buckets are made as wide as about this many values spread evenly fill.
constexpr uint32_t spread_per_sub_bucket = 16;
// A sub-bucket's entries are compared pair by pair up to this many; more are parted by their top
// bits first.
constexpr uint32_t pairs_up_to = 32;
// A run of at most this many rising and falling stretches is merged stretch by stretch, where they
// hold at least shortest_mean_stretch elements each on average: a random order's stretches hold
// about 2.5, and shorter ones cost the merge's searches more than a pass over the run saves.
constexpr uint32_t most_stretches = 256;
constexpr uint32_t shortest_mean_stretch = 32;
#else
constexpr int32_t ranges_from_avx512 = 20;
constexpr int32_t ranges_from_avx2 = 20;
constexpr int32_t ranges_from_sse2 = 20;
constexpr int32_t ranges_from_portable = 20;
constexpr int32_t avx512_from = 17;
constexpr int32_t front_pairs = 16;
constexpr uint32_t scratch_bytes = 512;
constexpr uint32_t spread_per_sub_bucket = 4;
constexpr uint32_t pairs_up_to = 4;
constexpr uint32_t most_stretches = 16;
constexpr uint32_t shortest_mean_stretch = 2;
#endif

// The block code needs at least 16 elements, and the front is compared before any range.
static_assert(front_pairs >= 16 && front_pairs <= ranges_from_avx512 && front_pairs <= ranges_from_avx2 &&
              front_pairs <= ranges_from_sse2 && front_pairs <= ranges_from_portable);
static_assert(scratch_bytes <= std::size_t{16} * 1024, "the scratch is at most 16 KiB");
static_assert(pairs_up_to <= 32, "the vector code compares at most 32 entries pair by pair");

// The merge of a presorted run's stretches checks the rest by values where, on more stretches
// than merge_always_up_to, its steps after the first merge_steps_before_check took fewer than
// merge_elements_per_step elements each.
#ifndef ARRAY_REPORT_TINY_SCRATCH
constexpr uint32_t merge_steps_before_check = 64;
constexpr uint32_t merge_always_up_to = 8;
#else
constexpr uint32_t merge_steps_before_check = 8;
constexpr uint32_t merge_always_up_to = 2;
#endif
constexpr uint32_t merge_elements_per_step = 8;

// A crowded sub-bucket's entries are parted by this many bits at a time, into 2^bits parts.
constexpr int part_bits = 8;
constexpr uint32_t parts_per_level = uint32_t{1} << part_bits;

// A scan reads its run in groups of lanes (16 to 64 elements, by instruction set). Where it expects
// more than a group's share of its m elements in range, 1 / dense_share of them, it packs every
// group without testing it first: a branch that goes either way costs more. Where it expects
// fewer, it first notes which of groups_at_once groups hold any, in a loop without a branch.
constexpr uint32_t dense_share_portable = 4;
constexpr uint32_t dense_share_sse2 = 4;
constexpr uint32_t dense_share_avx2 = 16;
constexpr uint32_t dense_share_avx512 = 16;
constexpr int32_t groups_at_once = 64;

// The elements that a scan finds in range go to the set in batches of this many, and a batch has
// room for the widest group beyond that.
constexpr uint32_t scan_batch = 64;
constexpr uint32_t widest_group = 64;
constexpr uint32_t batch_room = scan_batch + widest_group;
// Parting a batch writes whole vectors: up to this many words past the last element kept.
constexpr uint32_t parts_slack = 16;

// The scratch as words of one size: 16-bit words where a sub-bucket is at most 2^16 values wide,
// 32-bit ones for wider sub-buckets. The pair checks read a sub-bucket's entries a whole vector (or
// a fixed number of lanes) at a time, up to read_past_words words past the last one, so the room
// that ranges use ends that many words before the scratch does.
template <typename Word>
constexpr uint32_t scratch_words = scratch_bytes / sizeof(Word);

// Comparing n <= 32 entries a vector or a fixed number of lanes at a time reads at most 31 words
// past the last.
template <typename Word>
constexpr uint32_t read_past_words = 32;

template <typename Word>
constexpr uint32_t room_words = scratch_words<Word> - read_past_words<Word>;

template <typename Word>
constexpr int widest_shift = 8 * sizeof(Word) == 16 ? 16 : 31;

// A range's scan that also counts a level's first window parts each batch without a branch where
// the range holds more than 1 / (mixed_share + 1) of the elements handed over: fewer, and a branch
// for each element is foreseen and costs less.
constexpr uint32_t mixed_share = 8;

// The counts that a scan found beyond its range are kept for the next, instead of being counted
// again, where they hold more than 1 / kept_share of the room in elements.
constexpr uint32_t kept_share = 8;

// A heavy or broad sub-bucket too wide for a bitmap that leaves 1 / window_share of the room is
// split into sub-buckets of its own.
constexpr uint32_t window_share = 4;

// A run whose values span at most this many times as many values as it has elements is checked as
// bitmaps: a bitmap scan then covers more elements than a range of sub-buckets holds.
constexpr uint64_t bitmap_values = uint64_t{8} * scratch_bytes;
constexpr uint64_t bitmap_density = 16;

// The shift that makes count elements spread evenly over span + 1 values put about
// spread_per_sub_bucket into each sub-bucket of 2^shift values, at most widest.
constexpr int shift_for(uint32_t span, uint32_t count, int widest)
{
    const uint64_t target = (uint64_t{span} + 1) * spread_per_sub_bucket / (count == 0 ? 1 : count);
    int shift = 0;
    while (shift < widest && (uint64_t{2} << shift) <= target) ++shift;
    return shift;
}

// Whether count elements over span + 1 values take 16-bit words: where their sub-buckets are at
// most 2^16 values wide, and where sub-buckets of 2^16 values would hold at least 8 / 5 elements
// each, for which the words' doubled room pays.
constexpr uint64_t wide_sub_bucket_fill_numerator = 8;
constexpr uint64_t wide_sub_bucket_fill_denominator = 5;
constexpr bool takes_16_bit_words(uint32_t span, uint32_t count)
{
    return shift_for(span, count, 31) <= 16 || wide_sub_bucket_fill_denominator * (uint64_t{count} << 16) >=
                                                   wide_sub_bucket_fill_numerator * (uint64_t{span} + 1);
}

#ifndef ARRAY_REPORT_TINY_SCRATCH
static_assert(room_words<std::uint16_t> == 8'160 && room_words<std::uint32_t> == 4'064 && bitmap_values == 131'072,
              "the shipped scratch: room for 8,160 16-bit words or 4,064 32-bit ones, or a bitmap of 131,072 values");
#endif
static_assert(room_words<std::uint32_t> >= 16, "a range has room for a few sub-buckets");
// A heavy sub-bucket of 16-bit entries always goes as a bitmap beside a window of a quarter of the
// room, in the run's 16-bit words and in the level of a heavy or broad sub-bucket of 32-bit words,
// which takes 16-bit words after up to a quarter of the room of kept counts, the smaller room: so
// levels in the shipped scratch go one deep.
constexpr uint32_t least_level_room = 2 * (room_words<std::uint32_t> - room_words<std::uint32_t> / window_share);
static_assert(least_level_room <= room_words<std::uint16_t>, "a level's room is the smaller");
static_assert(scratch_bytes < 1024 || (uint32_t{1} << widest_shift<std::uint16_t>) / 16 <=
                                          least_level_room - least_level_room / window_share,
              "a sub-bucket of 16-bit entries fits three quarters of a level's room as a bitmap");

}  // namespace
