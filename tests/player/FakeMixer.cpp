// Records the mixer calls of the player. Sample addresses are written as
// offsets into the player's sample memory ("sample 1 +304").
#include "player/FakeMixer.h"

#include <cstdio>

#include "player/SongTables.h"

std::vector<std::string> mixerCalls;
MixerTickFunction fakeTickFunction = nullptr;
int fakeTicksPerSecond = 0;

namespace {

void Record(const char* op, int voice)
{
    mixerCalls.push_back(std::string(op) + " " + std::to_string(voice));
}

void Record(const char* op, int voice, long long value)
{
    mixerCalls.push_back(std::string(op) + " " + std::to_string(voice) + " " +
                         std::to_string(value));
}

}  // namespace

void FakeMixerReset()
{
    mixerCalls.clear();
    fakeTickFunction = nullptr;
    fakeTicksPerSecond = 0;
}

std::vector<std::string> CallsForVoice(int voice)
{
    std::vector<std::string> out;
    for (const std::string& c : mixerCalls) {
        int named = -1;
        char op[16];
        if (std::sscanf(c.c_str(), "%15s %d", op, &named) == 2 && named == voice) out.push_back(c);
    }
    return out;
}

void MixerInit(MixerTickFunction tick, int ticksPerSecond)
{
    fakeTickFunction = tick;
    fakeTicksPerSecond = ticksPerSecond;
    mixerCalls.push_back("init");
}

void MixerInitWithoutOutput(MixerTickFunction tick, int ticksPerSecond)
{
    fakeTickFunction = tick;
    fakeTicksPerSecond = ticksPerSecond;
    mixerCalls.push_back("init without output");
}

void MixSamples(int16_t*, int) {}

void FillSoundBuffer(void*, unsigned int) {}

int StartSoundOutput()
{
    mixerCalls.push_back("output");
    return 0;
}

void SetVoicePeriod(int voice, int period) { Record("period", voice, period); }
void SetVoiceRate(int voice, unsigned int rate) { Record("rate", voice, rate); }
void SetVoiceVolume(int voice, int volume) { Record("volume", voice, volume); }

void SetVoiceSample(int voice, const int8_t* start)
{
    mixerCalls.push_back("sample " + std::to_string(voice) + " +" +
                         std::to_string(start - songTables.sampleMemory));
}

void SetVoiceLength(int voice, uint16_t length) { Record("length", voice, length); }
void StartVoice(int voice) { Record("start", voice); }
void StopVoice(int voice) { Record("stop", voice); }
