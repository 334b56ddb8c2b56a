// What the Windows entry point tells the platform layer.
#pragma once

// The instance handle of the program, used for the window class and window.
void Win32SetInstance(void* instance);

// Runs the functions registered with atexit, the latest first.
void Win32RunExitFunctions();
