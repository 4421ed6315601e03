// The least that the formatted output stream costs a whole run: a static C++ program that writes
// the report's three lines with cout and endl, and does nothing else.
#include <iostream>

int main()
{
    std::cout << 15 << std::endl;
    std::cout << 180 << std::endl;
    std::cout << 0 << std::endl;
    return 0;
}
