// Placeholder until the 'asm' command lands.
#include <cstdio>

#include "fctool/Commands.h"

int FctoolAsm(int, char**)
{
    std::fprintf(stderr, "fctool: 'asm' is not available in this build\n");
    return 2;
}
