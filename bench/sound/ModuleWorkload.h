// The mixer playing real modules through the player: the built-in music and
// the waveform modules assembled from the sources beside this file
// (waves16.fcs: four voices on 16-byte loops; waves32-64.fcs: loops of 32 and
// 64 bytes over the whole range of pitch; peak.fcs: four voices at the highest
// pitch on loops of 32, 48 and 300 bytes, the most expensive case). MixSamples
// is then what the intro's refill thread runs, ticks and all, without a sound
// device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "assets/Assets.h"
#include "player/Player.h"

extern const uint8_t BenchWaves16[];
extern const size_t BenchWaves16Size;
extern const uint8_t BenchWaves32To64[];
extern const size_t BenchWaves32To64Size;
extern const uint8_t BenchPeak[];
extern const size_t BenchPeakSize;

namespace modulebench {

struct BenchModule {
    const char* name;
    const uint8_t* bytes;
    size_t size;
};

inline const BenchModule modules[] = {
    {"builtin", ModuleImage, ModuleImageSize},
    {"waves16", BenchWaves16, BenchWaves16Size},
    {"waves32-64", BenchWaves32To64, BenchWaves32To64Size},
    {"peak", BenchPeak, BenchPeakSize},
};
inline constexpr int moduleCount = int(sizeof modules / sizeof modules[0]);

// The module called `name`, or null.
inline const BenchModule* FindModule(const char* name)
{
    for (const BenchModule& m : modules) {
        if (std::strcmp(m.name, name) == 0) return &m;
    }
    return nullptr;
}

// Sets `player` and its mixer up afresh, without a wave output, and starts
// `size` bytes of module at `bytes`: every MixSamples after this plays the
// song from its first tick. Fills `problem` and returns false when the module
// is refused.
inline bool Start(Player* player, const uint8_t* bytes, size_t size, ModuleProblem* problem)
{
    PlayerInitWithoutOutput(player);
    if (PlayerLoadModuleChecked(player, bytes, size, problem) != 0) return false;
    PlayerStart(player);
    return true;
}

}  // namespace modulebench
