// What the tests of the player through the real mixer share: a fixture that
// begins every case from the start state of the player and the mixer, and a
// check of runs of equal samples.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/ModuleBuilder.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"

namespace rendertest {

// The player of the case being run.
inline Player* player = nullptr;

// Every case starts from a fresh player with its mixer, and ends it.
class PlayerThroughMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owned.reset(new Player());
        player = owned.get();
    }
    void TearDown() override
    {
        PlayerEnd(player);
        player = nullptr;
        owned.reset();
    }
    std::unique_ptr<Player> owned;
};

// Starts a player on `m` without a sound device.
inline void Start(const testmodule::Module& m)
{
    PlayerInitWithoutOutput(player);
    testmodule::Bytes image = m.Build();
    ModuleProblem problem;
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem)) << problem.text;
    PlayerStart(player);
}

// The next `buffers` wave buffers of 11 025 samples, mixed as the wave output does.
inline std::vector<int16_t> Mix(int buffers)
{
    const int samples = 11025;
    std::vector<int16_t> out(size_t(buffers) * samples);
    for (int b = 0; b < buffers; ++b) MixSamples(&player->mixer, out.data() + size_t(b) * samples, samples);
    return out;
}

// Compares runs of equal samples: [from, to) must all be `value`.
struct Run {
    size_t from, to;
    int value;
};

inline void ExpectRuns(const std::vector<int16_t>& samples, const std::vector<Run>& runs)
{
    for (const Run& r : runs) {
        size_t wrong = 0, first = 0;
        for (size_t i = r.from; i < r.to; ++i) {
            if (samples[i] != r.value) {
                if (wrong++ == 0) first = i;
            }
        }
        EXPECT_EQ(0u, wrong) << "run [" << r.from << ", " << r.to << ") of " << r.value
                             << ": first wrong sample " << first << " is " << samples[first];
    }
}

}  // namespace rendertest
