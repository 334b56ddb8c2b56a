// Placeholder until the 'render' command lands.
#include <cstdio>

#include "fctool/Commands.h"

int FctoolRender(int, char**)
{
    std::fprintf(stderr, "fctool: 'render' is not available in this build\n");
    return 2;
}
