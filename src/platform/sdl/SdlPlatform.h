// What the programs built over the SDL layer may ask of it beyond the
// platform interface: the window's scale and full screen, error texts, the
// name used in messages, a look at the sound as it is written and played,
// and an orderly end.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// The name in front of the layer's own messages on stderr ("ornavel" unless set).
void SdlSetProgramName(const char* name);

// The window's class under X11 and its app id under Wayland (the name of its
// desktop entry), unless SDL_VIDEO_X11_WMCLASS or SDL_VIDEO_WAYLAND_WMCLASS
// name others. Set before the window is made.
void SdlSetAppId(const char* id);
// The window's icon: width x height pixels of 8-bit red, green, blue and
// alpha, row-major; kept (not copied) until the window is made.
void SdlSetWindowIcon(const uint8_t* rgba, int width, int height);

// Why the window could not be made; null when nothing failed.
const char* SdlWindowError();
// Why the sound device could not be opened; null when nothing failed.
const char* SdlWaveError();

// Called on the writing thread for every buffer handed to the device, before
// it is queued (the buffer is full then and stays untouched until played).
typedef void (*SdlWaveWriteHook)(const WaveHeader* header, void* user);
void SdlSetWaveWriteHook(SdlWaveWriteHook hook, void* user);

// How many written buffers the device has played completely (any thread).
uint64_t SdlWaveBuffersFinished();

// Pauses the sound device at once (1) or lets it go on (0); while paused it
// asks for no sound, so no buffer finishes. Main thread, once the device is
// open; nothing happens without one.
void SdlPauseWave(int paused);

// The window's size: at scale N (1 to SdlMaxScale, default 1) the window is
// N times the size the program asks for, and every frame pixel is drawn as an
// N x N block, clipped by the client area as at 1. Set before the window is
// made.
enum : int { SdlMaxScale = 8 };
void SdlSetScale(int scale);
// Whether the window goes full screen as soon as it is shown (F11 and
// Alt+Enter switch between the window and full screen in any case).
void SdlSetStartFullScreen(bool fullScreen);
// The largest scale from `scale` down to 1 at which a window of width x
// height, made that many times as large, fits an area of areaWidth x
// areaHeight (1 when none does).
int SdlLargestScaleThatFits(int scale, int width, int height, int areaWidth, int areaHeight);
// The scale of the frame in full screen on a screen of width x height
// pixels: the largest whole number at which it fits, at least 1. It is
// centred on black.
int SdlFullScreenScale(int width, int height);

// Closes the sound device (playback stops at once) and shuts SDL down
// (under X11 all but the video, which the display server frees when the
// process ends). Called once, when the program ends.
void SdlShutdown();
