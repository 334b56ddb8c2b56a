// Placeholder until the 'info' command lands.
#include <cstdio>

#include "fctool/Commands.h"

int FctoolInfo(int, char**)
{
    std::fprintf(stderr, "fctool: 'info' is not available in this build\n");
    return 2;
}
