// Records the mixer calls of the player. Sample addresses are written as
// offsets into the player's sample memory ("sample 1 +304").
#include "player/FakeMixer.h"

#include <cstdio>

#include "player/Player.h"
#include "player/SongTables.h"

// Turns the player's mixer commands into lines of text, so that a test can compare them instead of
// listening to sound. Both init functions go through Init, which keeps the tick function, its
// context and its rate in globals, from where a test can run the ticks itself. The voice commands
// then append to one shared list in call order, and CallsForVoice picks one voice's lines out of
// it. The list and the globals outlive a mixer, so FakeMixerReset has to run before a test that
// counts on an empty list.
std::vector<std::string> mixerCalls;
MixerTickFunction fakeTickFunction = nullptr;
void* fakeTickContext = nullptr;
int fakeTicksPerSecond = 0;

namespace {

void Record(const char* op, int voice)
{
    mixerCalls.push_back(std::string(op) + " " + std::to_string(voice));
}

// The wide signed type holds both the int periods and the unsigned rates without changing their
// value.
void Record(const char* op, int voice, long long value)
{
    mixerCalls.push_back(std::string(op) + " " + std::to_string(voice) + " " +
                         std::to_string(value));
}

void Init(Mixer* mixer, MixerTickFunction tick, void* context, int ticksPerSecond,
          const char* what)
{
    fakeTickFunction = tick;
    fakeTickContext = context;
    fakeTicksPerSecond = ticksPerSecond;
    // What a mixer that is set up has to show; its voices stay unmade.
    *mixer = Mixer{};
    mixer->mixerReady = 1;
    mixer->tickFunction = tick;
    mixer->tickContext = context;
    mixerCalls.push_back(what);
}

}  // namespace

void FakeMixerReset()
{
    mixerCalls.clear();
    fakeTickFunction = nullptr;
    fakeTickContext = nullptr;
    fakeTicksPerSecond = 0;
}

std::vector<std::string> CallsForVoice(int voice)
{
    std::vector<std::string> out;
    for (const std::string& c : mixerCalls) {
        int named = -1;
        // Room for the 15 characters that %15s may store and the terminating zero.
        char op[16];
        // A line names a voice when a number follows its first word: "length 2 16" gives 2, while
        // "init without output" stops at "without" and "reset" has nothing more to read.
        if (std::sscanf(c.c_str(), "%15s %d", op, &named) == 2 && named == voice) out.push_back(c);
    }
    return out;
}

const MixerOutputMaker fakeOutputMaker = {nullptr, nullptr, nullptr, nullptr};

void MixerInit(Mixer* mixer, MixerTickFunction tick, void* context, int ticksPerSecond,
               const MixerOutputMaker* output)
{
    Init(mixer, tick, context, ticksPerSecond, output ? "init" : "init without output");
}

void MixerInitWithoutOutput(Mixer* mixer, MixerTickFunction tick, void* context,
                            int ticksPerSecond)
{
    Init(mixer, tick, context, ticksPerSecond, "init without output");
}

// Adds no line and leaves the fake globals alone, so they can still be read after the mixer has
// ended.
void MixerEnd(Mixer* mixer) { *mixer = Mixer{}; }

int MixerIsReady(const Mixer* mixer) { return mixer->mixerReady; }

void ResetVoices(Mixer*) { mixerCalls.push_back("reset"); }

void MixSamples(Mixer*, int16_t*, int) {}

void FillSoundBuffer(void*, void*, unsigned int) {}

int StartSoundOutput(Mixer*)
{
    mixerCalls.push_back("output");
    return 0;
}

int VoiceLevel(const Mixer*, int) { return 0; }
bool VoicePlaying(const Mixer*, int) { return false; }

void SetVoicePeriod(Mixer*, int voice, int period) { Record("period", voice, period); }
void SetVoiceRate(Mixer*, int voice, unsigned int rate) { Record("rate", voice, rate); }
void SetVoiceVolume(Mixer*, int voice, int volume) { Record("volume", voice, volume); }

// Needs a mixer whose init was given the Player as context, since the cast cannot check it.
void SetVoiceSample(Mixer* mixer, int voice, const int8_t* start)
{
    // The player that owns the mixer is its tick's context.
    const Player* owner = static_cast<const Player*>(mixer->tickContext);
    mixerCalls.push_back("sample " + std::to_string(voice) + " +" +
                         std::to_string(start - owner->songTables.sampleMemory));
}

void SetVoiceLength(Mixer*, int voice, uint16_t length) { Record("length", voice, length); }
void StartVoice(Mixer*, int voice) { Record("start", voice); }
void StopVoice(Mixer*, int voice) { Record("stop", voice); }
