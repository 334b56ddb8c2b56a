// Replacing the music at a buffer boundary: from the restart on, the stream
// is what a fresh player makes of the new module. Every expected sample
// follows from the mixer's rules by hand, as in RenderTest.cpp: volume 64
// times the sample byte 0x10 is 1024, the step of period 428 is 769 (20.12
// fixed point), one tick every 882 samples, the first before sample 0.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "assets/Assets.h"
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

enum : int { BufferSamples = 11025 };

class RestartTest : public rendertest::PlayerThroughMixerTest {};

using rendertest::ExpectRuns;
using rendertest::Mix;
using rendertest::Run;
using rendertest::player;
using rendertest::Start;

// One note of sample 0 (128 bytes of 0x10) at volume 64 on voice 0 from the
// pattern `notePattern` of `patternCount`, the sample looping whole when
// `loops`, else ending after one pass. Every other pattern is empty, and so
// is one more after them, which voices 1 to 3 play.
Module OneNote(int notePattern, int patternCount, bool loops)
{
    Module m;
    const uint8_t rest = uint8_t(patternCount);
    m.sequence = {Entry({uint8_t(notePattern), rest, rest, rest})};
    for (int i = 0; i <= patternCount; ++i) {
        m.patterns.push_back(i == notePattern ? Pattern({{24, 0x00}}) : Pattern({}));
    }
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {64, 0, uint16_t(loops ? 64 : 1), Bytes(128, 0x10)};
    return m;
}

// A module that plays nothing: one empty pattern for every voice.
Module Quiet()
{
    Module m;
    m.sequence = {Entry({0, 0, 0, 0})};
    m.patterns = {Pattern({})};
    return m;
}

int Restart(const Module& m, ModuleProblem* problem)
{
    Bytes image = m.Build();
    return PlayerRestartWithModule(player, image.data(), image.size(), problem);
}

}  // namespace

TEST_F(RestartTest, TheNextBufferIsTheNewModulesFirstEvenInTheMiddleOfATick)
{
    // Three buffers of 12.5 ticks leave the mixer half-way through a tick.
    Start(OneNote(0, 1, true));
    Mix(3);
    ModuleProblem problem;
    ASSERT_EQ(0, Restart(OneNote(0, 2, false), &problem)) << problem.text;
    // As a fresh start (RenderTest's first case): 128 bytes at step 769 are
    // ceil(128 * 4096 / 769) = 682 samples of 1024, then the one-word loop
    // ends the voice; the song's pass of 32 rows at speed 3 repeats at tick 96.
    std::vector<int16_t> out = Mix(8);
    ExpectRuns(
        out,
        {{0, 682, 1024}, {682, 84672, 0}, {84672, 84672 + 682, 1024}, {84672 + 682, 88200, 0}});
}

TEST_F(RestartTest, AVoiceOfTheOldModuleDoesNotPlayOn)
{
    Start(OneNote(0, 1, true));  // sample 0 loops for ever: 1024 throughout
    ExpectRuns(Mix(2), {{0, 22050, 1024}});
    ModuleProblem problem;
    ASSERT_EQ(0, Restart(Quiet(), &problem)) << problem.text;
    ExpectRuns(Mix(2), {{0, 22050, 0}});
}

TEST_F(RestartTest, BlocksTheOldModuleFilledAreEmptyForTheNewOne)
{
    // The old module has a note in pattern 2; the new one has a single
    // pattern, but its sequence names pattern 2, which must read as empty.
    Start(OneNote(2, 3, true));
    ExpectRuns(Mix(1), {{0, BufferSamples, 1024}});
    Module m = OneNote(0, 1, true);
    m.patterns = {Pattern({})};
    m.sequence = {Entry({2, 0, 0, 0})};
    ModuleProblem problem;
    ASSERT_EQ(0, Restart(m, &problem)) << problem.text;
    ExpectRuns(Mix(2), {{0, 22050, 0}});
}

struct RefusedCase {
    const char* name;
    Bytes image;
    int result;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.image.size() << " bytes)";
}

class RestartRefused : public RestartTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RestartRefused, ChangesNothing)
{
    Start(OneNote(0, 1, true));
    Mix(1);
    const RefusedCase& c = GetParam();
    ModuleProblem problem;
    EXPECT_EQ(c.result, PlayerRestartWithModule(player, c.image.data(), c.image.size(), &problem));
    EXPECT_NE('\0', problem.text[0]);
    // The old module plays on where it was, without a new first tick.
    ExpectRuns(Mix(2), {{0, 22050, 1024}});
    EXPECT_EQ(1, player->songTables.moduleLoaded);
}

Bytes Truncated()
{
    Bytes image = OneNote(0, 1, true).Build();
    image.resize(image.size() - 100);  // the sample data runs past the end
    return image;
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartRefused,
                         ::testing::Values(RefusedCase{"UnknownMagic", Bytes(300, 0x11), 1},
                                           RefusedCase{"TooShort", Bytes{'S', 'M'}, 1},
                                           RefusedCase{"Truncated", Truncated(), 2}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RestartTest, TheBuiltInSongAfterAnotherModuleIsTheSongFromAFreshStart)
{
    // A fresh player's first 40 buffers of the built-in song (10 s) ...
    PlayerInitWithoutOutput(player);
    ModuleProblem problem;
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, ModuleImage, ModuleImageSize, &problem)) << problem.text;
    PlayerStart(player);
    const std::vector<int16_t> fresh = Mix(40);

    // ... and the same after another module has played for a while, its
    // looping voice in the middle of a pass and the mixer in the middle of a tick.
    ASSERT_EQ(0, Restart(OneNote(0, 1, true), &problem)) << problem.text;
    Mix(5);
    ASSERT_EQ(0, PlayerRestartWithModule(player, ModuleImage, ModuleImageSize, &problem)) << problem.text;
    const std::vector<int16_t> restarted = Mix(40);
    size_t firstDifference = 0;
    while (firstDifference < fresh.size() && fresh[firstDifference] == restarted[firstDifference]) {
        ++firstDifference;
    }
    EXPECT_EQ(fresh.size(), firstDifference) << "first different sample: " << firstDifference;
}
