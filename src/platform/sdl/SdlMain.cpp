// The intro on Linux: the shell's entry sequence over the SDL layer.
#include <cstdio>

#include "platform/sdl/SdlPlatform.h"
#include "shell/Shell.h"

int main()
{
    int exitCode = IntroMain(nullptr);
    if (const char* why = SdlWindowError())
        std::fprintf(stderr, "ornavel: cannot open the window: %s\n", why);
    SdlShutdown();
    return exitCode;
}
