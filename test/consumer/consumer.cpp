// A program of somebody else's that uses the installed functions: prints their answers for a run
// whose sum and product wrap around and which holds an equal pair far apart, then the library's
// version and the C++ standard it was built with (the oldest that the header claims, C++11).
#include <array-report/functions.h>
#include <array-report/version.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(noexcept(summa(nullptr, 0)) && noexcept(korrutis(nullptr, 0)) && noexcept(erinevad(nullptr, 0)),
              "the three functions are noexcept");

int main()
{
    const std::int32_t run[] = {2147483647, 65536, -3, 7, 65536};
    std::printf("%d %d %d\n", summa(run, 5), korrutis(run, 5), erinevad(run, 5) ? 1 : 0);
    std::printf("%d %d %d\n", summa(run, 4), korrutis(run, 0), erinevad(run, 4) ? 1 : 0);

    // The version's string and its three numbers say the same.
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "%d.%d.%d", ARRAY_REPORT_VERSION_MAJOR, ARRAY_REPORT_VERSION_MINOR,
                  ARRAY_REPORT_VERSION_PATCH);
    if (std::strcmp(numbers, ARRAY_REPORT_VERSION) != 0) {
        std::fprintf(stderr, "ARRAY_REPORT_VERSION is %s, its numbers %s\n", ARRAY_REPORT_VERSION, numbers);
        return 1;
    }
    std::printf("%s %ld\n", ARRAY_REPORT_VERSION, static_cast<long>(__cplusplus));
    return 0;
}
