// A player-like load for the mixer: four voices over looping samples of a
// few KB, with a tick that does what the player's tick does to the voices.
#pragma once

#include <cstdint>

#include "sound/Mixer.h"

namespace mixerbench {

// 16 KB of sample memory: four sounds of 2 KB played once, each followed
// by a repeating part of 1.5 KB.
inline int8_t sampleMemory[16384];
inline int tick;

// Per tick: a period (with a little vibrato) and a volume on every voice;
// every few ticks a voice starts a new note: the once-part, StartVoice, then
// the repeating part latched.
inline int Tick(void* context)
{
    Mixer* mixer = static_cast<Mixer*>(context);
    static const int notes[8] = {428, 381, 339, 320, 285, 254, 226, 214};
    ++tick;
    for (int v = 0; v < 4; ++v) {
        const int note = notes[(tick / 6 + v * 3) % 8] >> (v & 1);
        SetVoicePeriod(mixer, v, note + ((tick + v) & 3) - 2);
        SetVoiceVolume(mixer, v, 40 + ((tick * 3 + v * 7) % 25));
        if ((tick + v * 2) % 6 == 0) {
            SetVoiceSample(mixer, v, sampleMemory + 4096 * v);
            SetVoiceLength(mixer, v, 1024);
            StartVoice(mixer, v);
            SetVoiceSample(mixer, v, sampleMemory + 4096 * v + 2048);
            SetVoiceLength(mixer, v, 768);
        }
    }
    return 0;
}

// Sets `mixer` up (without a wave output: the benchmark mixes itself) with
// the tick above and its four voices playing.
inline void Setup(Mixer* mixer)
{
    uint32_t seed = 1;
    for (int8_t& s : sampleMemory) {
        seed = seed * 1103515245u + 12345u;
        s = int8_t(seed >> 16);
    }
    MixerInitWithoutOutput(mixer, Tick, mixer, 50);
    // The first tick starts every voice.
    for (int v = 0; v < 4; ++v) {
        SetVoiceSample(mixer, v, sampleMemory + 4096 * v);
        SetVoiceLength(mixer, v, 1024);
        StartVoice(mixer, v);
        SetVoiceSample(mixer, v, sampleMemory + 4096 * v + 2048);
        SetVoiceLength(mixer, v, 768);
        SetVoicePeriod(mixer, v, 428);
        SetVoiceVolume(mixer, v, 64);
    }
}

}  // namespace mixerbench
