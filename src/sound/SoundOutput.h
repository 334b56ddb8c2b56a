// What the mixer and the wave output share: the sizes of the sound's blocks
// and ticks, the fill function, and the seam through which a mixer makes,
// opens and ends its wave output. The mixer links no output and no platform
// code: a program that plays through a device hands MixerInit the maker of
// its output (the intro: WaveOutputMaker, sound/WaveOutput.h); the library,
// a render to a file and most tests hand it none.
#pragma once

#include "platform/Platform.h"  // the device format

class WaveOutput;

enum : int {
    // The wave output's two buffers of 250 ms each. The mixer is filled in
    // blocks of this size, the tick timing repeating every two of them: so
    // the library and fctool mix in blocks of 11 025 frames too, and their
    // sound is the intro's sample for sample.
    WaveBufferMs = 250,
    WaveBufferSamples = WaveSamplesPerSecond * WaveBufferMs / 1000,  // 11 025
    WaveBufferBytes = WaveBufferSamples * WaveBytesPerSample,        // 22 050
    // The music's tick rate, which the player hands to MixerInit, and the
    // output samples of one tick.
    MixerTicksPerSecond = 50,
    MixerFramesPerTick = WaveSamplesPerSecond / MixerTicksPerSecond,  // 882
};

// Fills a whole buffer of `size` bytes before it is queued; `context` is the
// one given to the output's Open.
typedef void (*WaveFillFunction)(void* context, void* buffer, unsigned int size);

// A mixer's one way to its wave output. MixerInit makes the output with
// `make`, StartSoundOutput opens it with `open`, MixerEnd gives it back with
// `end`; while a mixer has an output, MixSamples yields the processor with
// `yield` after every slice, and in no other way.
struct MixerOutputMaker {
    WaveOutput* (*make)();  // a new output, constructed and not open; null when none can be made
    // Opens `output` (WaveOutput::Open): 1 when the device was opened, else 0.
    int (*open)(WaveOutput* output, WaveFillFunction fill, void* context, int length);
    void (*end)(WaveOutput* output);  // closes `output` and gives it back
    void (*yield)();                  // gives up the rest of the thread's time slice
};
