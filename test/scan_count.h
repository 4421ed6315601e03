// The counting build's hooks: erinevad's long-run code counts its passes over the run here, and
// the tests hold them to the bound that src/ranges.h argues, added up below.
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

// The most scans of a run of m elements, one for its extremes included.
inline std::uint64_t most_scans(std::uint64_t m)
{
    using std::uint64_t;
    const uint64_t per = spread_per_sub_bucket;
    const auto ceil_of = [](uint64_t x, uint64_t y) { return (x + y - 1) / y; };
    const uint64_t bitmaps = 1 + ceil_of(bitmap_density * m, bitmap_values);

    const uint64_t room16 = room_words<std::uint16_t>;
    const uint64_t sub_buckets16 = std::max(2 * m / per + 1, std::min<uint64_t>(uint64_t{1} << 16, 5 * m / 8 + 1));
    const uint64_t words16 = 1 + 3 + ceil_of(2 * (2 * sub_buckets16 + m), room16);

    // 32-bit words: the run's level, and two below it of at most m / (R - 1) heavy sub-buckets
    // each, which count once more above them.
    const uint64_t room32 = room_words<std::uint32_t>;
    const uint64_t heavy = m / (room32 - 1);
    const uint64_t top = 3 + ceil_of(2 * (2 * (2 * m / per + 1) + m), room32);
    const uint64_t below = heavy * (3 + 1) + ceil_of(2 * (2 * (2 * m / per + heavy) + m), room32);
    const uint64_t words32 = 5 * (m << 16) >= 8 * (uint64_t{1} << 32) ? 0 : 1 + top + 2 * below;
    return std::max({bitmaps, words16, words32});
}
