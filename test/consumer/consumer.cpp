// A program of somebody else's that uses the installed functions: prints their answers for a run
// whose sum and product wrap around and which holds an equal pair far apart.
#include <array-report/functions.h>

#include <cstdint>
#include <cstdio>

int main()
{
    const std::int32_t run[] = {2147483647, 65536, -3, 7, 65536};
    std::printf("%d %d %d\n", summa(run, 5), korrutis(run, 5), erinevad(run, 5) ? 1 : 0);
    std::printf("%d %d %d\n", summa(run, 4), korrutis(run, 0), erinevad(run, 4) ? 1 : 0);
    return 0;
}
