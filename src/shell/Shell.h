// The intro's spine: the main window and its window procedure, the start-up
// sequence and the paced frame loop. Platform-free: it reaches the machine
// only through platform/Platform.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

struct Player;

// 1 while the main window is the active window, else 0. Written only by
// MainWindowProc, read by the frame loop. Starts at 0.
extern int32_t WindowActive;
// Clock value (ms, unsigned 32-bit, wrapping) at which the latest frame was
// started. Starts at 0.
extern uint32_t LastFrameTime;
// The main window, stored by CreateMainWindow; null until then.
extern PlatformWindow MainWindow;

// Registers the class "SoundWindow", creates the 240 x 320 window "Ornavel 2oo1"
// centred on the screen, shows and updates it, and stores MainWindow.
// Returns the window, or null when it could not be made.
PlatformWindow CreateMainWindow(void* instance);

// The window procedure of class "SoundWindow".
intptr_t MainWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Chooses the module the start-up hands to the loader in place of the
// built-in ModuleImage: `size` bytes at `module`, which must stay in place
// until StartIntro has run. Null puts the built-in one back. Called before
// IntroMain; the module should have passed CheckModuleImage. The Windows
// program, which takes no command line, always plays the built-in module.
void SetIntroModule(const uint8_t* module, size_t size);

// The start-up sequence: frame buffer and its first presentation, sine table,
// starfield, the two pictures, the player and its module, the music, and a
// pause of 150 ms.
void StartIntro();

// Runs the frame loop for `window` until the quit message; returns its
// exit code.
int RunFrameLoop(PlatformWindow window);

// The intro's player, the one of the program: StartIntro sets it up and
// starts it; the web page replaces its music.
Player* IntroPlayer();

// The whole program: window, start-up, frame loop. Returns the process exit
// code: 1 when the window cannot be made, else the quit message's code (0).
int IntroMain(void* instance);

// ------------------------------------------------------ for tests only ---

// Puts the shell back to its state at process start: WindowActive,
// LastFrameTime and MainWindow at 0, the built-in module as the one to load,
// and the one picture decoder as it is constructed before the entry point
// runs. The subsystems it starts have
// resets of their own. The program never calls it; tests call it in their
// fixtures so that a test binary passes however its cases are run.
void ShellResetForTests();
