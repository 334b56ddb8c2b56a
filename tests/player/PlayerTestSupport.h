// Loading a test module into the player over the recording mixer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "player/FakeMixer.h"
#include "player/ModuleBuilder.h"
#include "player/Player.h"
#include "player/SongTables.h"

// The player of the case being run.
inline Player* player = nullptr;

// Every case starts from a fresh player (all zeros, as before PlayerInit),
// with nothing recorded by the mixer, and ends it.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owned.reset(new Player());
        player = owned.get();
        FakeMixerReset();
    }
    void TearDown() override
    {
        PlayerEnd(player);
        player = nullptr;
        owned.reset();
    }
    std::unique_ptr<Player> owned;
};

// A byte as two hexadecimal digits after 0x, for the names of table cases.
inline std::string HexByte(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// PlayerInit, the checked load and PlayerStart; the calls made so far are
// then forgotten, so mixerCalls holds only what the ticks do.
inline void LoadAndStart(const testmodule::Module& module)
{
    PlayerInit(player, &fakeOutputMaker);
    testmodule::Bytes image = module.Build();
    ModuleProblem problem;
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem)) << problem.text;
    PlayerStart(player);
    mixerCalls.clear();
}

// Runs `count` ticks.
inline void Ticks(int count)
{
    for (int i = 0; i < count; ++i) ASSERT_EQ(0, PlayerTick(player));
}

// The periods and volumes handed to voice `voice` since the last clear.
inline std::vector<int> PeriodsOf(int voice)
{
    std::vector<int> out;
    int v = 0, value = 0;
    for (const std::string& c : mixerCalls) {
        if (std::sscanf(c.c_str(), "period %d %d", &v, &value) == 2 && v == voice) {
            out.push_back(value);
        }
    }
    return out;
}

inline std::vector<int> VolumesOf(int voice)
{
    std::vector<int> out;
    int v = 0, value = 0;
    for (const std::string& c : mixerCalls) {
        if (std::sscanf(c.c_str(), "volume %d %d", &v, &value) == 2 && v == voice) {
            out.push_back(value);
        }
    }
    return out;
}
