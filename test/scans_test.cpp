// erinevad's passes over a long run, counted by a build of the shipped code that counts them: for
// values spread evenly, for the patterns of runs.h, and for inputs built from the code against its
// histograms and its hashes, none may exceed the bound that src/ranges.h argues. Each run holds
// distinct values, so that the whole run must be checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attacks.h"
#include "functions.h"
#include "runs.h"
#include "tuning.h"

// The passes that the calling thread's last long run made.
std::uint32_t erinevad_scans();

namespace {

struct Attack {
    std::string name;
    std::vector<std::int32_t> run;
};

// The attacks on the mixing hash and the compact set start from the keys of chosen hashes.
TEST(Scans, UnmixedUndoesTheMixingHash)
{
    for (const std::uint32_t hash : {1U, 2U, 0xFFFF'FFFFU, 0x1234'5678U})
        ASSERT_EQ(runs::mixing_hash(runs::unmixed(hash)), hash);
    // The compact set's bijection, at the widths of its levels and of the tiny build's.
    for (const int bits : {25, 24, 19})
        for (const std::uint32_t mixed : {0U, 1U, 0x1234U, (1U << bits) - 1, 0x0155'5555U & ((1U << bits) - 1)})
            ASSERT_EQ(runs::compact_mix(runs::compact_unmix(mixed, bits), bits), mixed) << bits << " bits";
}

TEST(Scans, EveryInputWithinTheBound)
{
    constexpr std::size_t length = 1U << 18;
    std::vector<Attack> attacks;
    attacks.push_back({"spread", runs::sparse_run(length, 20)});
    for (const runs::Pattern& pattern : runs::hostile_patterns())
        attacks.push_back({pattern.name, pattern.make(length)});
    for (const runs::Pattern& pattern : runs::attack_patterns())
        attacks.push_back({pattern.name, pattern.make(length)});
    //  name | elements | scans | bound | scans for spread values of the same length
    for (const Attack& attack : attacks) {
        const auto m = static_cast<std::int32_t>(attack.run.size());
        ASSERT_TRUE(erinevad(attack.run.data(), m)) << attack.name;
        const std::uint64_t scans = erinevad_scans();
        const std::vector<std::int32_t> spread = runs::sparse_run(attack.run.size(), 24);
        ASSERT_TRUE(erinevad(spread.data(), m));
        const std::uint64_t spread_scans = erinevad_scans();
        EXPECT_LE(scans, most_scans(attack.run.size())) << attack.name << ": " << m << " elements take " << scans
                                                        << " scans (spread values " << spread_scans << ")";
        std::printf("%-40s %8d elements %6llu scans (bound %llu, spread values %llu)\n", attack.name.c_str(), m,
                    static_cast<unsigned long long>(scans),
                    static_cast<unsigned long long>(most_scans(attack.run.size())),
                    static_cast<unsigned long long>(spread_scans));
    }
}

}  // namespace
