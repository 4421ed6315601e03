// libFuzzer target: reads its input as a run of 32-bit integers and checks summa, korrutis and
// erinevad against independent answers, and negative counts with a null pointer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

std::int32_t summa(const std::int32_t* a, std::int32_t n);
std::int32_t korrutis(const std::int32_t* a, std::int32_t n);
bool erinevad(const std::int32_t* b, std::int32_t m);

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

    // An exactly sized heap block, so that AddressSanitizer catches a read past its end.
    const std::unique_ptr<std::int32_t[]> run(count == 0 ? nullptr : new std::int32_t[count]);
    if (count != 0) std::memcpy(run.get(), data, count * sizeof(std::int32_t));
    const auto n = static_cast<std::int32_t>(count);

    std::int64_t sum = 0;
    std::uint64_t product = 1;
    for (std::size_t i = 0; i < count; ++i) {
        sum += run[i];
        product = (product * static_cast<std::uint32_t>(run[i])) & 0xFFFF'FFFFU;
    }
    std::vector<std::int32_t> sorted(run.get(), run.get() + count);
    std::sort(sorted.begin(), sorted.end());
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();

    expect(summa(run.get(), n) == static_cast<std::int32_t>(static_cast<std::uint64_t>(sum)), "summa", count);
    expect(korrutis(run.get(), n) == static_cast<std::int32_t>(product), "korrutis", count);
    expect(erinevad(run.get(), n) == distinct, "erinevad", count);

    check_empty(0);
    check_empty(-1);
    check_empty(std::numeric_limits<std::int32_t>::min());
    if (count != 0) check_empty(run[0] | std::numeric_limits<std::int32_t>::min());  // any negative count
    return 0;
}
