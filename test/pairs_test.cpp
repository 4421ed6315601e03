// The pair check of the scan that this build's code path takes, alone: whether two of n <= 32 of a
// sub-bucket's entries are equal, for 16-bit and 32-bit words, at every count from 2 to 32 (the
// boundaries between one, two, three and four vectors of every width among them), with an equal
// pair at every two positions, entries at both ends of what a word holds (where the lanes past the
// last take marker values), and, in the words that the check reads past the last entry, junk:
// zeros, copies of the entries, and the markers themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The code's headers come in whole, and only a few of their functions are called here.
#pragma GCC diagnostic ignored "-Wunused-function"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wunneeded-internal-declaration"
#endif
#include "avx2.h"
#include "avx512.h"
#include "cpu.h"
#include "portable.h"
#include "scan.h"
#include "sse2.h"
#include "tuning.h"

namespace {

#if !defined(ARRAY_REPORT_VECTORS)
using TestedScan = portable_scan;
bool can_run()
{
    return true;
}
#elif defined(ARRAY_REPORT_NO_AVX2)
using TestedScan = sse2_scan;
bool can_run()
{
    return true;
}
#elif !defined(ARRAY_REPORT_AVX512)
using TestedScan = avx2_scan;
bool can_run()
{
    return avx2_usable();
}
#else
using TestedScan = avx512_scan;
bool can_run()
{
    return avx512_usable();
}
#endif

// n distinct entries of a word's width, the least and the greatest that an entry can hold among
// them: 2^16 - 1 for 16-bit words, 2^31 - 1 for 32-bit ones (a shift of at most 31).
template <typename Word>
std::vector<Word> distinct_entries(std::uint32_t n)
{
    const std::uint64_t greatest = sizeof(Word) == 2 ? 0xFFFFU : 0x7FFF'FFFFU;
    std::vector<Word> entries;
    for (std::uint32_t k = 0; k < n; ++k) entries.push_back(static_cast<Word>(greatest * k / (n - 1)));
    // Neighbours in the lanes too, so that a comparison off by one lane would see equal ones.
    for (std::uint32_t k = 1; k + 1 < n; k += 4) entries[k] = static_cast<Word>(entries[k - 1] + 1);
    return entries;
}

// The kinds of junk in the words past the last entry.
enum class Junk { zeros, copies, markers };

template <typename Word>
bool check_of(const std::vector<Word>& entries, Junk junk)
{
    const auto n = static_cast<std::uint32_t>(entries.size());
    std::vector<std::uint16_t> storage(sizeof(Word) * (n + read_past_words<Word>) / 2 + 8);
    const Words<Word> words(storage.data());
    for (std::uint32_t k = 0; k < n; ++k) words.set(k, entries[k]);
    for (std::uint32_t k = n; k < n + read_past_words<Word>; ++k) {
        const std::uint32_t lane = k;
        Word filler = 0;
        if (junk == Junk::copies) filler = entries[k % n];
        if (junk == Junk::markers)
            filler = static_cast<Word>(sizeof(Word) == 2 ? lane : (std::uint32_t{1} << 31) | lane);
        words.set(k, filler);
    }
    return TestedScan::has_equal_pair(words, n);
}

// n distinct entries, then each pair of them made equal.
template <typename Word>
void check_pairs_of(std::uint32_t n, Junk junk)
{
    SCOPED_TRACE(std::to_string(8 * sizeof(Word)) + "-bit words, " + std::to_string(n) + " entries, junk " +
                 std::to_string(static_cast<int>(junk)));
    const std::vector<Word> entries = distinct_entries<Word>(n);
    ASSERT_FALSE(check_of(entries, junk));
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = i + 1; j < n; ++j) {
            std::vector<Word> twins = entries;
            twins[j] = twins[i];
            ASSERT_TRUE(check_of(twins, junk)) << "entries " << i << " and " << j << " made equal";
        }
}

template <typename Word>
void check_every_pair()
{
    for (std::uint32_t n = 2; n <= pairs_up_to; ++n)
        for (const Junk junk : {Junk::zeros, Junk::copies, Junk::markers}) check_pairs_of<Word>(n, junk);
}

TEST(Pairs, EveryPairAtEveryCount)
{
    if (!can_run()) GTEST_SKIP() << "this CPU cannot run this path's pair check";
    check_every_pair<std::uint16_t>();
    check_every_pair<std::uint32_t>();
}

}  // namespace
