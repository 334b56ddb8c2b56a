// The four-voice sample mixer.
#pragma once

#include <cstdint>

typedef int (*MixerTickFunction)();

// Sets the mixer up, with `tick` called every 44100 / ticksPerSecond output
// samples, and creates the wave output object.
void MixerInit(MixerTickFunction tick, int ticksPerSecond);

// Sets the mixer up as MixerInit does but makes no wave output object: for
// sound that its caller mixes with MixSamples into buffers of its own (a
// render to a file, a test). StartSoundOutput then opens nothing and
// returns 0.
void MixerInitWithoutOutput(MixerTickFunction tick, int ticksPerSecond);

// Overwrites `count` 16-bit mono samples at `buffer` with freshly mixed sound,
// calling the tick function at every tick boundary on the way.
void MixSamples(int16_t* buffer, int count);

// Where MixSamplesRouted adds a voice.
enum MixerRoute : uint8_t {
    MixerRouteFirst = 0,   // into the first output
    MixerRouteSecond = 1,  // into the second output
    MixerRouteNone = 2,    // nowhere: the voice plays on unheard
};

// MixSamples with each voice routed: overwrites `count` samples at `first`
// and, when it is not null, at `second`, and adds voice i into the output
// that routes[i] names, in the same 16-bit sums as MixSamples. The tick
// function is called exactly as by MixSamples, once per tick. A voice routed
// nowhere (or to a null second output, or by a value above 2) moves on
// through its passes exactly as if it were heard and reads no sample data.
// With every voice routed to the first output this is MixSamples.
void MixSamplesRouted(int16_t* first, int16_t* second, const uint8_t routes[4], int count);

// The wave output's fill function: MixSamples over size / 2 samples.
void FillSoundBuffer(void* buffer, unsigned int size);

// Opens the wave output with FillSoundBuffer and 500 ms; 1 when the device
// was opened, else 0.
int StartSoundOutput();

// Voice operations; `voice` is 0..3, any other index is ignored.
void SetVoicePeriod(int voice, int period);
void SetVoiceRate(int voice, unsigned int rate);
void SetVoiceVolume(int voice, int volume);
void SetVoiceSample(int voice, const int8_t* start);
void SetVoiceLength(int voice, uint16_t length);
void StartVoice(int voice);
void StopVoice(int voice);

// The level a status display shows for voice `voice`: its volume (0..64)
// while it is playing, 0 while it is idle, for any other index and before
// the mixer is set up. Read where the mixer runs: inside the tick, or on the
// thread that fills the buffers.
int VoiceLevel(int voice);
