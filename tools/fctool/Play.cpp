// Placeholder until the 'play' command lands.
#include <cstdio>

#include "fctool/Commands.h"

int FctoolPlay(int, char**)
{
    std::fprintf(stderr, "fctool: 'play' is not available in this build\n");
    return 2;
}
