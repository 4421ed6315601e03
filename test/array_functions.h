// The program's three functions, for the tests, the benchmark and the fuzz target. The functions'
// object is compiled with this header included ahead of main.cpp, so the compiler holds each
// declaration here against its definition there.
#pragma once

#include <cstdint>

std::int32_t summa(const std::int32_t* a, std::int32_t n);
std::int32_t korrutis(const std::int32_t* a, std::int32_t n);
bool erinevad(const std::int32_t* b, std::int32_t m);
