// The yardstick for fctool's start-up: a C++ hello world built with the
// project's flags, so that the two differ only in what fctool loads and does.
#include <iostream>

int main()
{
    std::cout << "hello, world\n";
    return 0;
}
