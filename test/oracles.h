// Independent answers for summa, korrutis and erinevad, for the function tests and the fuzz
// target: 64-bit arithmetic taken modulo 2^32, and a sorted copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

inline std::int32_t wrap_to_int32(std::uint64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFF'FFFFU));
}

inline std::int32_t oracle_sum(const std::vector<std::int32_t>& run)
{
    std::int64_t sum = 0;
    for (const std::int32_t x : run) sum += x;
    return wrap_to_int32(static_cast<std::uint64_t>(sum));
}

inline std::int32_t oracle_product(const std::vector<std::int32_t>& run)
{
    std::uint64_t product = 1;
    for (const std::int32_t x : run) product = (product * static_cast<std::uint32_t>(x)) & 0xFFFF'FFFFU;
    return wrap_to_int32(product);
}

inline bool oracle_distinct(std::vector<std::int32_t> run)
{
    std::sort(run.begin(), run.end());
    return std::adjacent_find(run.begin(), run.end()) == run.end();
}
