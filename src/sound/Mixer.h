// The four-voice sample mixer.
//
// All of a mixer's state is one Mixer, owned by whoever plays through it (a
// player holds one; a test may make its own) and passed to every function.
// A Mixer as made (all zeros), or filled with zeros, is "not set up": every
// function then does nothing, and MixerEnd is safe.
#pragma once

#include <cstdint>

#include "sound/SoundOutput.h"

typedef int (*MixerTickFunction)(void* context);

struct MixerVoice;  // sound/MixerState.h
struct MixerKernels;  // sound/MixerKernels.h, the mixer's own
class WaveOutput;

// How a mixer mixes runs of samples, chosen once per mixer from what the
// processor has: all levels give the same bits.
enum MixerSpeedLevel : int {
    MixerSpeedPlain = 0,  // the plain loop
    MixerSpeedSsse3 = 1,  // blocks of samples with SSSE3's byte shuffles
    MixerSpeedAvx = 2,    // the same blocks in AVX's encoding
};

struct Mixer {
    int mixerReady = 0;                        // 0 or 1: set once MixerInit has succeeded
    MixerVoice* mixerVoices = nullptr;         // voices 0..3, or null before MixerInit
    int16_t (*VolumeTables)[256] = nullptr;    // 65 tables: [v][b] = v * (int8_t)b, -8192..8128
    int8_t* idleSample = nullptr;              // 256 bytes at which reset points every voice
    MixerTickFunction tickFunction = nullptr;  // called once per tick with tickContext, or null
    void* tickContext = nullptr;               // handed to tickFunction
    int outputRate = 0;                        // output samples per second: 44100
    int samplesPerTick = 0;                    // outputRate / ticks per second: 882 for 50
    int tickCounter = 0;                       // 0..samplesPerTick - 1 between MixSamples calls
    WaveOutput* mixerOutput = nullptr;  // the output object made by MixerInit; null without one
    const MixerOutputMaker* outputMaker = nullptr;  // how mixerOutput is opened and ended
    int speedLevel = 0;                 // a MixerSpeedLevel
    const MixerKernels* kernels = nullptr;  // the level's block kernels; null at MixerSpeedPlain
};

// Sets the mixer up, with `tick` called with `context` every 44100 /
// ticksPerSecond output samples, and creates the wave output object through
// `output` (none when `output` is null). A mixer that was set up before is
// ended first (MixerEnd).
void MixerInit(Mixer* mixer, MixerTickFunction tick, void* context, int ticksPerSecond,
               const MixerOutputMaker* output);

// MixerInit without an output: for sound that its caller mixes with
// MixSamples into buffers of its own (the library, a render to a file, a
// test). StartSoundOutput then opens nothing and returns 0, and MixSamples
// never yields.
void MixerInitWithoutOutput(Mixer* mixer, MixerTickFunction tick, void* context,
                            int ticksPerSecond);

// Gives back everything MixerInit took: the output is ended through its
// maker (an open one closed first: its refill thread stopped, its device
// closed). Leaves the mixer all zeros, as
// before MixerInit. Call it from the thread that set the mixer up, never
// from inside the tick.
void MixerEnd(Mixer* mixer);

// Hands the ticks to `tick` with `context` from now on (null: none). Before
// the output is opened, or on the thread that fills.
void MixerSetTickFunction(Mixer* mixer, MixerTickFunction tick, void* context);

// 1 once MixerInit has set the mixer up, else 0.
int MixerIsReady(const Mixer* mixer);

// The speed level the mixer runs at (a MixerSpeedLevel).
int MixerSpeedLevelOf(const Mixer* mixer);

// Has the mixer run at `level`, or at the highest level below it that the
// processor and this build have; returns the level now in force. MixerInit
// chooses the highest there is: this is for tests and benchmarks that
// compare the levels.
int MixerSetSpeedLevel(Mixer* mixer, int level);

// Overwrites `count` 16-bit mono samples at `buffer` with freshly mixed sound,
// calling the tick function at every tick boundary on the way.
void MixSamples(Mixer* mixer, int16_t* buffer, int count);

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
void MixSamplesRouted(Mixer* mixer, int16_t* first, int16_t* second, const uint8_t routes[4],
                      int count);

// The wave output's fill function: MixSamples over size / 2 samples of the
// Mixer that `context` points at.
void FillSoundBuffer(void* context, void* buffer, unsigned int size);

// Opens the wave output with FillSoundBuffer and 500 ms; 1 when the device
// was opened, else 0 (also when the mixer has no output).
int StartSoundOutput(Mixer* mixer);

// Puts all four voices back to idle and the tick counter to 0.
void ResetVoices(Mixer* mixer);

// Voice operations; `voice` is 0..3, any other index is ignored, as is a
// mixer that is not set up.
void SetVoicePeriod(Mixer* mixer, int voice, int period);
void SetVoiceRate(Mixer* mixer, int voice, unsigned int rate);
void SetVoiceVolume(Mixer* mixer, int voice, int volume);
void SetVoiceSample(Mixer* mixer, int voice, const int8_t* start);
void SetVoiceLength(Mixer* mixer, int voice, uint16_t length);
void StartVoice(Mixer* mixer, int voice);
void StopVoice(Mixer* mixer, int voice);

// The level a status display shows for voice `voice`: its volume (0..64)
// while it is playing, 0 while it is idle, for any other index and before
// the mixer is set up. Read where the mixer runs: inside the tick, or on the
// thread that fills the buffers.
int VoiceLevel(const Mixer* mixer, int voice);

// Whether voice `voice` sounds: 0 for any other index and before the mixer
// is set up. Read as VoiceLevel.
bool VoicePlaying(const Mixer* mixer, int voice);

// What a voice plays and has latched, as a copy, for checks from outside
// the mixer (a fuzz target, a test of a whole song). All zeros for any other
// index and before the mixer is set up. Read as VoiceLevel.
struct MixerVoiceView {
    bool playing;
    int volume;                  // 0..64
    int rate;                    // 0..65535: sample bytes per second
    const int8_t* currentStart;  // the pass being played
    uint32_t currentLength;      // bytes
    const int8_t* latchedStart;  // the pass taken over at the next start or end of pass
    uint32_t latchedLength;      // bytes
};
MixerVoiceView ViewVoice(const Mixer* mixer, int voice);

// The idle area at which reset points every voice, and its size in bytes
// (null and 0 before the mixer is set up).
const int8_t* MixerIdleArea(const Mixer* mixer, uint32_t* size);
