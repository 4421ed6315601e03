// libFuzzer target: reads its input as a run of 32-bit integers and checks summa, korrutis and
// erinevad against independent answers, and negative counts with a null pointer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <array-report/functions.h>

#include "oracles.h"

namespace {

void expect(bool holds, const char* what, std::size_t count)
{
    if (holds) return;
    std::fprintf(stderr, "%s is wrong for a run of %zu elements\n", what, count);
    std::abort();
}

void check_empty(std::int32_t count)
{
    expect(summa(nullptr, count) == 0, "summa of an empty run", 0);
    expect(korrutis(nullptr, count) == 1, "korrutis of an empty run", 0);
    expect(erinevad(nullptr, count), "erinevad of an empty run", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t count = size / sizeof(std::int32_t);
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;

    // A vector of exactly this size is an exactly sized heap block, so that AddressSanitizer
    // catches a read past its end.
    std::vector<std::int32_t> run(count);
    if (count != 0) std::memcpy(run.data(), data, count * sizeof(std::int32_t));
    const std::int32_t* first = count == 0 ? nullptr : run.data();
    const auto n = static_cast<std::int32_t>(count);

    expect(summa(first, n) == oracle_sum(run), "summa", count);
    expect(korrutis(first, n) == oracle_product(run), "korrutis", count);
    expect(erinevad(first, n) == oracle_distinct(run), "erinevad", count);

    check_empty(0);
    check_empty(-1);
    check_empty(std::numeric_limits<std::int32_t>::min());
    if (count != 0) check_empty(run[0] | std::numeric_limits<std::int32_t>::min());  // any negative count
    return 0;
}
