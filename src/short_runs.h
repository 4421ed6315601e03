// Runs of a handful of elements, the built-in run among them: plain loops, which cost less than
// reaching the wide code, setting up its lanes and folding them. The pair loop also finishes the
// last few elements of the longer codes, and add and multiply are the folds' operations.
#pragma once

#include <cstdint>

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

// Short runs take their elements four at a time, and the first four need no identity to start
// from.
template <typename Operation>
uint32_t short_fold(const int32_t* a, int32_t n, Operation operation, uint32_t identity)
{
    const auto element = [a](int32_t i) { return static_cast<uint32_t>(a[i]); };
    if (n < 4) {
        uint32_t s = identity;
        for (int32_t i = 0; i < n; ++i) s = operation(s, element(i));
        return s;
    }
    const auto four = [&](int32_t i) {
        return operation(operation(element(i), element(i + 1)), operation(element(i + 2), element(i + 3)));
    };
    uint32_t s = four(0);
    int32_t i = 4;
    for (; n - i >= 4; i += 4) [[unlikely]] s = operation(s, four(i));
    for (; i < n; ++i) s = operation(s, element(i));
    return s;
}

}  // namespace
