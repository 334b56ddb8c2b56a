// Placeholder until the 'dis' command lands.
#include <cstdio>

#include "fctool/Commands.h"

int FctoolDis(int, char**)
{
    std::fprintf(stderr, "fctool: 'dis' is not available in this build\n");
    return 2;
}
