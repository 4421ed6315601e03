// erinevad's passes over a long run, counted by a build of the shipped code that counts them: for
// values spread evenly, for the patterns of runs.h, and for inputs built from the code against its
// sub-buckets (attacks.h), none may exceed the bound that src/ranges.h argues, and at the lengths
// where 16-bit words are taken none may cost more than twice the scans of spread values and 4.
// Each run holds distinct values, so that the whole run must be checked.
#include <gtest/gtest.h>

#include <array-report/functions.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attacks.h"
#include "runs.h"
#include "scan_count.h"

namespace {

struct Attack {
    std::string name;
    std::vector<std::int32_t> run;
};

// The count starts again before each call, so that a run too short for the long-run code counts 0.
std::uint64_t scans_of(const std::vector<std::int32_t>& run)
{
    start_counting_scans();
    EXPECT_TRUE(erinevad(run.data(), static_cast<std::int32_t>(run.size())));
    return erinevad_scans();
}

// Spread values, every pattern and every attack, of about length elements.
std::vector<Attack> runs_of(std::size_t length)
{
    std::vector<Attack> attacks;
    attacks.push_back({"spread", runs::sparse_run(length, 20)});
    for (const runs::Pattern& pattern : runs::hostile_patterns())
        attacks.push_back({pattern.name, pattern.make(length)});
    for (const runs::Pattern& pattern : runs::attack_patterns())
        attacks.push_back({pattern.name, pattern.make(length)});
    return attacks;
}

// One row: name | elements | scans | bound | scans for spread values of the same length.
void check_scans(const Attack& attack)
{
    const std::uint64_t scans = scans_of(attack.run);
    const std::uint64_t spread = scans_of(runs::sparse_run(attack.run.size(), 24));
    const std::uint64_t bound = most_scans(attack.run.size());
    SCOPED_TRACE(attack.name + ": " + std::to_string(attack.run.size()) + " elements take " + std::to_string(scans) +
                 " scans, spread values " + std::to_string(spread));
    // An attack is no attack unless the run reaches the long-run code.
    EXPECT_GT(scans, 0U);
    EXPECT_LE(scans, bound);
    if (runs::sub_buckets_for(attack.run.size()).bits == 16) {
        EXPECT_LE(scans, 2 * spread + 4);
    }
    std::printf("%-45s %8zu elements %6llu scans (bound %llu, spread values %llu)\n", attack.name.c_str(),
                attack.run.size(), static_cast<unsigned long long>(scans), static_cast<unsigned long long>(bound),
                static_cast<unsigned long long>(spread));
}

TEST(Scans, EveryInputWithinTheBound)
{
    for (const std::size_t length :
         {std::size_t{1} << 12, std::size_t{1} << 16, std::size_t{1} << 18, std::size_t{1} << 20})
        for (const Attack& attack : runs_of(length)) check_scans(attack);
}

}  // namespace
