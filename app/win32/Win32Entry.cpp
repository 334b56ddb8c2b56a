// The program's own entry point on Windows.
//
// The C run-time start-up code is left out (it alone would make the program
// several times larger): the entry point runs the static constructors itself
// (among them the one Intro's, which makes its GIF decoder), then the intro,
// then the functions registered to run at exit (among them the Intro's
// destructor, which releases the decoder's tables), and ends the process
// with the intro's exit code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/win32/Win32Platform.h"
#include "shell/Shell.h"

extern "C" void __main();  // runs the static constructors (toolchain's own)

namespace {

// The program's one intro: a static object, so the program stays one image
// with no heap use beyond the decoder's tables and the sound's buffers.
Intro intro;

}  // namespace

extern "C" void WINAPI OrnavelEntry()
{
    __main();
    void* instance = GetModuleHandleA(nullptr);
    Win32SetInstance(instance);
    int exitCode = IntroMain(&intro, instance);
    Win32RunExitFunctions();
    ExitProcess(static_cast<UINT>(exitCode));
}
