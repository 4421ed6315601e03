// The counting build's hooks: erinevad's long-run code counts its passes over the run here, and the
// elements that they hand over to their sets, and the tests hold them to the bound that
// src/ranges.h argues, added up below.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tuning.h"

namespace erinevad_scans_counted {
inline thread_local std::uint32_t scans = 0;
inline thread_local std::uint64_t handed_over = 0;
}  // namespace erinevad_scans_counted

inline void start_counting_scans()
{
    erinevad_scans_counted::scans = 0;
    erinevad_scans_counted::handed_over = 0;
}

inline void count_scan()
{
    ++erinevad_scans_counted::scans;
}

inline void count_handed_over(std::uint32_t elements)
{
    erinevad_scans_counted::handed_over += elements;
}

// The passes over the run that the calling thread's last long run made.
inline std::uint32_t erinevad_scans()
{
    return erinevad_scans_counted::scans;
}

// The elements that its scans handed over to their sets.
inline std::uint64_t erinevad_handed_over()
{
    return erinevad_scans_counted::handed_over;
}

// The most scans of a level of n sub-buckets and c elements in a room of r words, as src/ranges.h
// argues it: its first count, pairs of steps that weigh a room, and at most two more.
inline std::uint64_t most_level_scans(std::uint64_t n, std::uint64_t c, std::uint64_t r)
{
    return 3 + (2 * (2 * n + c) + r - 1) / r;
}

// The most scans of a run of m elements spread over all of int32_t or any narrower span, the
// merge's pass and one for its extremes included.
inline std::uint64_t most_scans(std::uint64_t m)
{
    using std::uint64_t;
    const auto count = static_cast<std::uint32_t>(m);
    const uint64_t bitmaps = 2 + (bitmap_density * m + bitmap_values - 1) / bitmap_values;
    // At most two sub-buckets for each spread_per_sub_bucket elements, or, at the widest
    // sub-buckets of 16-bit words, 2^16 and one for each 8 / 5 elements.
    const uint64_t sub_buckets = 2 * m / spread_per_sub_bucket + 1;
    const uint64_t wide_sub_buckets = std::min<uint64_t>(uint64_t{1} << 16, 5 * m / 8 + 1);
    const bool sixteen = takes_16_bit_words(0xFFFF'FFFFU, count);
    const uint64_t room = sixteen ? room_words<std::uint16_t> : room_words<std::uint32_t>;
    const uint64_t level_sub_buckets = sixteen ? std::max(sub_buckets, wide_sub_buckets) : sub_buckets;
    const uint64_t top = most_level_scans(level_sub_buckets, m, room);
    // A heavy or broad sub-bucket too wide for a bitmap beside a quarter of the room, which holds
    // more than half the room, becomes a level of its own in what the kept counts leave, at least
    // three quarters of the room, in words no wider. Such a level's own may again only in the tiny
    // scratch, in rooms of three quarters of their parents': the doubled count covers them there
    // as the counting tests measure, not as argued.
    const int shift =
        shift_for(0xFFFF'FFFFU, count, sixteen ? widest_shift<std::uint16_t> : widest_shift<std::uint32_t>);
    const uint64_t bitmap_words = (uint64_t{1} << shift) / (sixteen ? 16 : 32) + 1;
    uint64_t levels = 0;
    if (bitmap_words > room - room / window_share) {
        const uint64_t heavy = m / (room / 2 + 1);
        const uint64_t level_room = room - room / window_share;
        levels = 2 * (3 * heavy + (2 * (2 * (sub_buckets + heavy) + m) + level_room - 1) / level_room);
    }
    return std::max(bitmaps, 2 + top + levels);
}
