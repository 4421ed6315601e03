/* The floor for a whole run: a static C program that writes the report with three write calls. */
#include <unistd.h>

int main(void)
{
    write(1, "15\n", 3);
    write(1, "180\n", 4);
    write(1, "0\n", 2);
    return 0;
}
