// The mixer's voice records and inner steps, for the mixer and its tests.
//
// The voice records, the volume tables and the idle area lie in the one heap
// block taken by MixerInit; until then the Mixer's pointers are null and
// mixerReady is 0.
#pragma once

#include <cstdint>

#include "sound/Mixer.h"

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

// The speed level the processor allows (a MixerSpeedLevel): what MixerInit
// chooses.
int ProcessorSpeedLevel();

// Fills the mixer's 65 volume tables.
void BuildVolumeTables(Mixer* mixer);

// Adds one voice of `mixer` into `count` samples at `out`, following ends of
// pass.
void MixVoice(const Mixer* mixer, MixerVoice* voice, int16_t* out, int count);

// Adds n samples of `data` read at position, position + step, ... through
// the volume table `table` into `out`; returns position + n * step.
uint32_t MixSpan(const int8_t* data, int16_t* out, uint32_t position, uint32_t step, uint32_t n,
                 const int16_t* table);
