// Two players at once, each with its own mixer: two different modules
// rendered interleaved call by call on one thread, and on two threads, give
// each the stream that module gives when it is rendered alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "assets/Assets.h"
#include "player/ModuleBuilder.h"
#include "player/Player.h"
#include "sound/Mixer.h"

namespace {

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Instrument;
using testmodule::Module;
using testmodule::Pattern;

enum : int { Buffers = 24, BufferSamples = 11025 };
const size_t TotalSamples = size_t(Buffers) * BufferSamples;

// A 1.3 module unlike the built-in one: four voices on built-in waveforms
// and a looping sample, with vibrato and a volume slide, over two entries.
Bytes SecondModule()
{
    Module m;
    m.sequence = {Entry({0, 1, 2, 3}, 4), Entry({1, 0, 3, 2}, 3, {2, -3, 0, 5})};
    m.patterns = {
        Pattern({{37, 0x00}, {0, 0}, {41, 0x00}, {0, 0}, {44, 0x01}, {0, 0}, {49, 0x00}}),
        Pattern({{25, 0x01}, {0, 0}, {0, 0}, {32, 0x01}, {0, 0}, {0, 0}, {30, 0x00}}),
        Pattern({{49, 0x02}, {53, 0x02}, {56, 0x02}, {61, 0x02}, {56, 0x02}, {53, 0x02}}),
        Pattern({{13, 0x00}, {0, 0}, {0, 0}, {0, 0}, {20, 0x02}, {0, 0}, {0, 0}, {0, 0}}),
    };
    m.frequencySequences = {
        {0xE2, 10, 0x00, 0x0C, 0x00, 0xE1},  // waveform 0, a step up and back
        {0xE2, 0, 0x00, 0xE1},               // sample 0
        {0xE2, 42, 0x00, 0x07, 0x00, 0xE1},  // waveform 32
    };
    m.volumeSequences = {
        Instrument(1, 0, 4, 6, 2, {0x40, 0x30, 0x20, 0xE1}),
        Instrument(2, 1, 0, 0, 0, {0x38, 0xEA, 0xFE, 0x10, 0xE1}),
        Instrument(1, 2, 8, 3, 0, {0x2A, 0x3A, 0xE1}),
    };
    Bytes ramp(256);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 5);
    m.samples[0] = {128, 64, 96, ramp};
    return m.Build();
}

// Makes a player of its own play `module` without a wave output.
std::unique_ptr<Player> StartPlayer(const Bytes& module)
{
    std::unique_ptr<Player> player(new Player());
    PlayerInitWithoutOutput(player.get());
    ModuleProblem problem;
    EXPECT_EQ(PlayerLoadModuleChecked(player.get(), module.data(), module.size(), &problem), 0)
        << problem.text;
    PlayerStart(player.get());
    return player;
}

// The size of call number `call` of a render: odd sizes that end anywhere
// in a tick, so that two players' ticks fall between each other's calls.
// (A tick comes with the call whose samples complete its period, so a
// stream depends on its call sizes: every render of a module here makes the
// same calls.) Offset 0 and 7 give the two modules different ones.
size_t CallSize(size_t call, size_t offset)
{
    return 1 + ((call + offset) * 2654435761u) % 3000;
}

// `module` rendered alone in calls of CallSize(call, offset).
std::vector<int16_t> RenderAlone(const Bytes& module, size_t offset)
{
    std::unique_ptr<Player> player = StartPlayer(module);
    std::vector<int16_t> out(TotalSamples);
    size_t at = 0;
    for (size_t call = 0; at < TotalSamples; ++call) {
        const size_t n = std::min(CallSize(call, offset), TotalSamples - at);
        MixSamples(PlayerMixer(player.get()), out.data() + at, int(n));
        at += n;
    }
    PlayerEnd(player.get());
    return out;
}

// The index of the first sample where two streams differ, or their size.
size_t FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

class TwoAtOnceTest : public ::testing::Test {
protected:
    const Bytes builtIn{ModuleImage, ModuleImage + ModuleImageSize};
    const Bytes second = SecondModule();
};

TEST_F(TwoAtOnceTest, TheModulesDifferAndBothSound)
{
    const std::vector<int16_t> a = RenderAlone(builtIn, 0);
    const std::vector<int16_t> b = RenderAlone(second, 0);
    EXPECT_LT(FirstDifference(a, b), TotalSamples);
    size_t loudA = 0, loudB = 0;
    for (size_t i = 0; i < TotalSamples; ++i) {
        loudA += a[i] != 0;
        loudB += b[i] != 0;
    }
    EXPECT_GT(loudA, TotalSamples / 2);
    EXPECT_GT(loudB, TotalSamples / 2);
}

TEST_F(TwoAtOnceTest, InterleavedCallByCallOnOneThreadEachStreamIsAsAlone)
{
    const std::vector<int16_t> aloneA = RenderAlone(builtIn, 0);
    const std::vector<int16_t> aloneB = RenderAlone(second, 7);

    std::unique_ptr<Player> a = StartPlayer(builtIn);
    std::unique_ptr<Player> b = StartPlayer(second);
    std::vector<int16_t> outA(TotalSamples), outB(TotalSamples);
    size_t atA = 0, atB = 0;
    for (size_t call = 0; atA < TotalSamples || atB < TotalSamples; ++call) {
        // One call for each in turn, of different sizes.
        const size_t n = std::min(CallSize(call, 0), TotalSamples - atA);
        if (n > 0) MixSamples(PlayerMixer(a.get()), outA.data() + atA, int(n));
        atA += n;
        const size_t m = std::min(CallSize(call, 7), TotalSamples - atB);
        if (m > 0) MixSamples(PlayerMixer(b.get()), outB.data() + atB, int(m));
        atB += m;
        // A position read from one player between the other's calls.
        if (call % 50 == 0) {
            EXPECT_LT(PlayerSongPosition(a.get()), 256);
            EXPECT_LE(PlayerSpeed(b.get()), 255);
        }
    }
    PlayerEnd(a.get());
    PlayerEnd(b.get());
    EXPECT_EQ(FirstDifference(outA, aloneA), TotalSamples) << "the built-in module";
    EXPECT_EQ(FirstDifference(outB, aloneB), TotalSamples) << "the second module";
}

TEST_F(TwoAtOnceTest, OnTwoThreadsEachStreamIsAsAlone)
{
    const std::vector<int16_t> aloneA = RenderAlone(builtIn, 0);
    const std::vector<int16_t> aloneB = RenderAlone(second, 7);

    std::unique_ptr<Player> a = StartPlayer(builtIn);
    std::unique_ptr<Player> b = StartPlayer(second);
    std::vector<int16_t> outA(TotalSamples), outB(TotalSamples);
    auto render = [](Player* player, std::vector<int16_t>* out, size_t offset) {
        size_t at = 0;
        for (size_t call = 0; at < out->size(); ++call) {
            const size_t n = std::min(CallSize(call, offset), out->size() - at);
            MixSamples(PlayerMixer(player), out->data() + at, int(n));
            at += n;
        }
    };
    std::thread first(render, a.get(), &outA, size_t(0));
    std::thread other(render, b.get(), &outB, size_t(7));
    first.join();
    other.join();
    PlayerEnd(a.get());
    PlayerEnd(b.get());
    EXPECT_EQ(FirstDifference(outA, aloneA), TotalSamples) << "the built-in module";
    EXPECT_EQ(FirstDifference(outB, aloneB), TotalSamples) << "the second module";
}

TEST_F(TwoAtOnceTest, EndingOnePlayerLeavesTheOtherPlaying)
{
    std::vector<int16_t> aloneB(TotalSamples);
    {
        std::unique_ptr<Player> alone = StartPlayer(second);
        for (size_t at = 0; at < TotalSamples; at += BufferSamples)
            MixSamples(PlayerMixer(alone.get()), aloneB.data() + at, BufferSamples);
        PlayerEnd(alone.get());
    }
    std::unique_ptr<Player> a = StartPlayer(builtIn);
    std::unique_ptr<Player> b = StartPlayer(second);
    std::vector<int16_t> outA(BufferSamples), outB(TotalSamples);
    MixSamples(PlayerMixer(a.get()), outA.data(), BufferSamples);
    MixSamples(PlayerMixer(b.get()), outB.data(), BufferSamples);
    PlayerEnd(a.get());
    // A player set up again starts from zeros: the other goes on unchanged.
    PlayerInitWithoutOutput(a.get());
    for (size_t at = BufferSamples; at < TotalSamples; at += BufferSamples)
        MixSamples(PlayerMixer(b.get()), outB.data() + at, BufferSamples);
    PlayerEnd(a.get());
    PlayerEnd(b.get());
    EXPECT_EQ(FirstDifference(outB, aloneB), TotalSamples);
}

}  // namespace
