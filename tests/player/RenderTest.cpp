// The player through the real mixer, rendered in buffers of 11 025 samples
// as the wave output asks for them. Every expected sample follows from the
// mixer's rules by hand: volume v times the sample byte, the step of period
// 428 being 769 (20.12 fixed point), one tick every 882 samples, the first
// before sample 0.
#include <gtest/gtest.h>

#include <vector>

#include "player/ModuleBuilder.h"
#include "player/RenderTestSupport.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Instrument;
using testmodule::Module;
using testmodule::Pattern;

namespace {

class RenderTest : public rendertest::PlayerThroughMixerTest {};

std::vector<int16_t> Render(const Module& m, int buffers)
{
    rendertest::Start(m);
    return rendertest::Mix(buffers);
}

using rendertest::ExpectRuns;
using rendertest::Run;
using rendertest::player;

}  // namespace

TEST_F(RenderTest, OneNoteOfAConstantSampleWithoutLoop)
{
    Module m;
    m.sequence = {Entry({0, 1, 1, 1})};  // speed 3: 96 ticks per pass
    m.patterns = {Pattern({{24, 0x00}}), Pattern({})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {64, 0, 1, Bytes(128, 0x10)};
    m.extraSampleBytes = false;  // the sample ends the file
    // 128 bytes at step 769: ceil(128 * 4096 / 769) = 682 samples of 64 * 16,
    // then the one-word loop ends the voice. The pass repeats at tick 96.
    std::vector<int16_t> out = Render(m, 8);
    ExpectRuns(
        out,
        {{0, 682, 1024}, {682, 84672, 0}, {84672, 84672 + 682, 1024}, {84672 + 682, 88200, 0}});
}

TEST_F(RenderTest, TwoLoopingVoicesWithVolumeChanges)
{
    Module m;
    m.sequence = {Entry({0, 1, 2, 2})};
    m.patterns = {Pattern({{24, 0x00}}), Pattern({{0, 0}, {24, 0x01}}), Pattern({})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}, {0xE2, 0x01, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x20, 0xE8, 0x02, 0x30, 0xE1}),
                         Instrument(1, 1, 0, 0, 0, {0x0A, 0xE1})};
    m.samples[0] = {16, 0, 16, Bytes(32, 0x40)};
    m.samples[1] = {8, 0, 8, Bytes(16, 0x81)};
    // Voice 0: 32 * 64 from tick 0, 48 * 64 from tick 4 (after E8 02).
    // Voice 1: 10 * -127 from its note on row 1, tick 3.
    std::vector<int16_t> out = Render(m, 2);
    ExpectRuns(
        out, {{0, 3 * 882, 2048}, {3 * 882, 4 * 882, 2048 - 1270}, {4 * 882, 22050, 3072 - 1270}});
}

TEST_F(RenderTest, E4TakesOverAtTheEndOfThePassBeingPlayed)
{
    Module m;
    m.sequence = {Entry({0, 1, 1, 1})};
    m.patterns = {Pattern({{24, 0x00}}), Pattern({})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE4, 0x01, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {64, 0, 64, Bytes(128, 0x10)};  // loops whole
    m.samples[1] = {8, 0, 8, Bytes(16, 0x20)};
    // Pass 1 of sample 0 takes 682 samples and leaves the position 170 into
    // pass 2, which ends after 682 more (170 + 682 * 769 >= 128 * 4096); the
    // E4 of tick 1 (sample 882) is taken over there, at sample 1364.
    std::vector<int16_t> out = Render(m, 2);
    ExpectRuns(out, {{0, 1364, 1024}, {1364, 22050, 2048}});
}

TEST_F(RenderTest, Version14WaveformPlaysAtTheStepOfItsPeriod)
{
    Module m;
    m.version14 = true;
    m.sequence = {Entry({0, 1, 1, 1})};
    m.patterns = {Pattern({{24, 0x00}}), Pattern({})};
    m.frequencySequences = {{0xE2, 0x0A, 0x00, 0xE1}};  // sound 10: waveform 0
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {4, 0, 1, Bytes(8, 0x55)};  // not played; the waveform follows it
    m.waveLengths[0] = 2;
    m.waveData = {0x7F, 0x7F, 0x80, 0x80};
    std::vector<int16_t> out = Render(m, 2);
    // The waveform repeats whole: sample k reads byte (k * 769 mod 16384) >> 12.
    size_t wrong = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        int expected = ((k * 769) % 16384) >> 12 < 2 ? 127 * 64 : -128 * 64;
        if (out[k] != expected && wrong++ < 3) {
            ADD_FAILURE() << "sample " << k << " is " << out[k] << ", not " << expected;
        }
    }
    EXPECT_EQ(0u, wrong);
}

TEST_F(RenderTest, NothingIsHeardWithoutAModule)
{
    PlayerInitWithoutOutput(player);
    Bytes junk(300, 0x11);
    EXPECT_EQ(1, PlayerLoadModule(player, junk.data()));
    PlayerStart(player);
    std::vector<int16_t> out(11025, 7);
    MixSamples(&player->mixer, out.data(), 11025);
    ExpectRuns(out, {{0, 11025, 0}});
}
