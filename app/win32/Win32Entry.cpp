// The program's own entry point on Windows.
//
// The C run-time start-up code is left out (it alone would make the program
// several times larger): the entry point runs the static constructors itself
// (among them the GIF decoder's), then the intro, then the functions
// registered to run at exit (among them the decoder's destructor), and ends
// the process with the intro's exit code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/win32/Win32Platform.h"
#include "shell/Shell.h"

extern "C" void __main();  // runs the static constructors (toolchain's own)

extern "C" void WINAPI OrnavelEntry()
{
    __main();
    void* instance = GetModuleHandleA(nullptr);
    Win32SetInstance(instance);
    int exitCode = IntroMain(instance);
    Win32RunExitFunctions();
    ExitProcess(static_cast<UINT>(exitCode));
}
