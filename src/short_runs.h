// Runs of a handful of elements, the built-in run among them: plain scalar code, which costs less
// than reaching the wide code, setting up its lanes and folding them. The pair loop also finishes
// the last few elements of the longer codes, and add and multiply are the folds' operations.
#pragma once

#include <cstdint>

#include "tuning.h"

namespace {

using std::int32_t;
using std::uint32_t;

// Sums and products are taken in uint32_t, which wraps modulo 2^32 where int32_t would overflow.
constexpr auto add = [](uint32_t x, uint32_t y) { return x + y; };
constexpr auto multiply = [](uint32_t x, uint32_t y) { return x * y; };

// The bound is i < m, not i < m - 1, which would overflow for the most negative count.
bool plain_distinct(const int32_t* b, int32_t m)
{
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = i + 1; j < m; ++j)
            if (b[i] == b[j]) return false;
    return true;
}

// Folds the last n % 4 of n >= 4 elements into s, one by one.
template <typename Operation>
uint32_t fold_last_few(const int32_t* a, int32_t n, Operation operation, uint32_t s)
{
    const auto element = [a](int32_t i) { return static_cast<uint32_t>(a[i]); };
    switch (n % 4) {
    case 3:
        s = operation(s, element(n - 3));
        [[fallthrough]];
    case 2:
        s = operation(s, element(n - 2));
        [[fallthrough]];
    case 1:
        s = operation(s, element(n - 1));
        break;
    default:
        break;
    }
    return s;
}

// For n < 16: the first four, up to two fours more and up to three elements, chosen by the count
// alone. Without a loop or an index the fold takes few registers: a caller that inlines it saves
// one at its entry instead of three, on i686, and the longer runs that it hands on no longer pay
// for those saves.
template <typename Operation>
uint32_t short_fold(const int32_t* a, int32_t n, Operation operation, uint32_t identity)
{
    static_assert(short_run <= 16, "three fours and three elements cover a short run");
    const auto element = [a](int32_t i) { return static_cast<uint32_t>(a[i]); };
    if (n < 4) {
        uint32_t s = identity;
        if (n >= 1) s = element(0);
        if (n >= 2) s = operation(s, element(1));
        if (n == 3) s = operation(s, element(2));
        return s;
    }
    const auto four = [&](int32_t i) {
        return operation(operation(element(i), element(i + 1)), operation(element(i + 2), element(i + 3)));
    };
    uint32_t s = four(0);
    if (n >= 8) [[unlikely]] {
        s = operation(s, four(4));
        if (n >= 12) s = operation(s, four(8));
    }
    return fold_last_few(a, n, operation, s);
}

}  // namespace
