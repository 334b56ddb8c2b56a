// What the programs built over the SDL layer may ask of it beyond the
// platform interface: error texts, the name used in messages, a look at the
// sound as it is written and played, and an orderly end.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// The name in front of the layer's own messages on stderr ("ornavel" unless set).
void SdlSetProgramName(const char* name);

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

// Closes the sound device (playback stops at once) and shuts SDL down.
// Called once, when the program ends.
void SdlShutdown();
