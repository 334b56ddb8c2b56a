// The intro's spine: the main window and its window procedure, the start-up
// sequence and the paced frame loop. Platform-free: it reaches the machine
// only through platform/Platform.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/Scene.h"
#include "image/GifDecoder.h"
#include "platform/Platform.h"
#include "player/Player.h"

// The whole state of one intro. Each program entry owns one (the Windows
// program a static one) and hands it to every function below; a
// value-initialised Intro (`new Intro()`, or a static one) is the start
// state. It stays where it is for as long as the program runs: the window
// and the sound output keep pointers into it.
struct Intro {
    // 1 while the main window is the active window, else 0. Written only by
    // MainWindowProc, read by the frame loop.
    int32_t WindowActive = 0;
    // Clock value (ms, unsigned 32-bit, wrapping) at which the latest frame
    // was started.
    uint32_t LastFrameTime = 0;
    // The main window, stored by CreateMainWindow; null until then.
    PlatformWindow MainWindow = nullptr;
    // The module the start-up loads in place of the built-in ModuleImage
    // (SetIntroModule); null for the built-in one.
    const uint8_t* module = nullptr;
    size_t moduleSize = 0;
    // The one picture decoder: its tables are made with the Intro and
    // released with it.
    GifDecoder decoder;
    // The screen effects and everything they draw with.
    Scene scene;
    // The music: the player, its song tables and its mixer.
    Player player;
};

// Registers the class "SoundWindow", creates the 240 x 320 window "Ornavel 2oo1"
// centred on the screen with `intro` as its user data, shows and updates
// it, and stores MainWindow. Returns the window, or null when it could not
// be made.
PlatformWindow CreateMainWindow(Intro* intro, void* instance);

// The window procedure of class "SoundWindow"; it finds its Intro through
// the window's user data (PlatformWindowUserData).
intptr_t MainWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Chooses the module the start-up hands to the loader in place of the
// built-in ModuleImage: `size` bytes at `module`, which must stay in place
// until StartIntro has run. Null puts the built-in one back. Called before
// IntroMain; the module should have passed CheckModuleImage. The Windows
// program, which takes no command line, always plays the built-in module.
void SetIntroModule(Intro* intro, const uint8_t* module, size_t size);

// The start-up sequence: frame buffer and its first presentation, sine table,
// starfield, the two pictures, the player and its module, the music, and a
// pause of 150 ms.
void StartIntro(Intro* intro);

// Runs the frame loop for `window` until the quit message; returns its
// exit code.
int RunFrameLoop(Intro* intro, PlatformWindow window);

// The whole program: window, start-up, frame loop. Returns the process exit
// code: 1 when the window cannot be made, else the quit message's code (0).
int IntroMain(Intro* intro, void* instance);
