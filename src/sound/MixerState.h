// The mixer's state and inner steps, for tests and tools that look inside.
//
// Everything here lives for the whole process. The voice records, the volume
// tables and the idle area lie in the one heap block taken by MixerInit; until
// then the pointers are null and mixerReady is 0.
#pragma once

#include <cstdint>

#include "sound/Mixer.h"
#include "sound/WaveOutput.h"

// One of the four voices. The start and length handed to a voice are only
// latched; the voice takes them over at StartVoice and at each end of pass.
// While `playing` is 1, `latchedLength` is never 0.
struct MixerVoice {
    int32_t playing;         // 0 or 1: the voice sounds; the mixer skips it when 0
    uint8_t channelVolume;   // 64: second volume factor, set by ResetVoices only
    uint32_t latchedLength;  // 0..131070, even: bytes taken over at the next start or end of pass
    uint32_t currentLength;  // 0..131070, even: bytes in the pass being played
    const int8_t* latchedStart;  // sample taken over at the next start or end of pass
    const int8_t* currentStart;  // start of the pass being played
    uint32_t position;  // 20.12 fixed point: byte offset from currentStart, 12-bit fraction
    int32_t rate;       // 0..65535: sample bytes per second
    uint8_t volume;     // 0..64
};

enum : int {
    MixerVoiceCount = 4,
    MixerVolumeLevels = 65,  // volume tables 0..64
    MixerIdleSampleSize = 256,
};

extern int mixerReady;                  // 0 or 1: set once MixerInit has succeeded
extern MixerVoice* mixerVoices;         // voices 0..3, or null before MixerInit
extern int16_t (*VolumeTables)[256];    // 65 tables: [v][b] = v * (int8_t)b, -8192..8128
extern int8_t* idleSample;              // 256 bytes at which reset points every voice
extern MixerTickFunction tickFunction;  // called once per tick, or null; result ignored
extern int outputRate;                  // output samples per second: 44100
extern int samplesPerTick;              // outputRate / ticks per second: 882 for 50
extern int tickCounter;                 // 0..samplesPerTick - 1 between MixSamples calls
extern WaveOutput* mixerOutput;         // the output object made by MixerInit; null without one

// How spans are mixed, chosen by MixerInit from what the processor has: 0
// the plain loop; 1 blocks of samples with SSSE3's byte shuffles; 2 the same
// blocks in AVX's encoding. A lower level may be set afterwards (the tests
// run every level up to the one chosen); all give the same bits.
extern int mixerWideSpans;

// Fills the 65 volume tables.
void BuildVolumeTables();

// Puts all four voices back to idle and the tick counter to 0.
void ResetVoices();

// Adds one voice into `count` samples at `out`, following ends of pass.
void MixVoice(MixerVoice* voice, int16_t* out, int count);

// Adds n samples of `data` read at position, position + step, ... through
// the volume table `table` into `out`; returns position + n * step.
uint32_t MixSpan(const int8_t* data, int16_t* out, uint32_t position, uint32_t step, uint32_t n,
                 const int16_t* table);

// ------------------------------------------------------ for tests only ---

// Puts the mixer back to its state at process start, as before MixerInit:
// the heap block and the output object (with any buffers it holds) given
// back, every variable above at its start value. The program never calls
// it; tests call it in their fixtures so that a test binary passes however
// its cases are run. No sound thread may be running: tests open the output
// only over devices of their own that start none.
void MixerResetForTests();
