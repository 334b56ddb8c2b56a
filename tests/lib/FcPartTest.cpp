// libornavel-fc's calls for players that loop a part of the song, change the
// voices heard while playing and show the row heard: ornavel_fc_set_range,
// ornavel_fc_change_voices and ornavel_fc_position_at, on songs whose sound
// and timing are worked out by hand.
//
// Timing: the mixer calls the tick before the slice that completes a tick
// period, and a block of 11 025 frames ends half-way through a period: in
// every two blocks (22 050 frames) tick r (0..24) of the pair comes at frame
// r * 882, except tick 12, which comes with the second block, at 11 025.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/FcSong.h"
#include "lib/SongFixtures.h"
#include "ornavel/fc.h"

using fcsong::Open;
using fcsong::Render;
using fcsong::Song;
using songfixtures::ConstantVoices;
using songfixtures::ExpectNotes;
using songfixtures::TwoEntries;
using testmodule::Bytes;

namespace {

enum : size_t { Block = 11025, FramesPerTick = 882 };

TEST(FcRange, APartOfTheOneEntryOfASongEnds)
{
    // ConstantVoices: one entry of 32 rows at speed 3, 96 ticks. Its part
    // 0..0 goes back to entry 0 where the song would wrap to it anyway.
    Song song = Open(ConstantVoices(1).Build());
    ASSERT_EQ(0, ornavel_fc_set_range(song.get(), 0, 0));
    EXPECT_EQ(96u * FramesPerTick, ornavel_fc_pass_frames(song.get()));
    EXPECT_EQ(3 * 96u * FramesPerTick, ornavel_fc_frames_of_passes(song.get(), 3));
    Song ended = Open(ConstantVoices(1).Build());
    ASSERT_EQ(0, ornavel_fc_set_end(ended.get(), 0));
    EXPECT_EQ(96u * FramesPerTick, ornavel_fc_pass_frames(ended.get()));
}

TEST(FcRange, APassIsThePartAndEveryPassTheSame)
{
    // TwoEntries: entry 0 at speed 3 (96 ticks), entry 1 at speed 5 (160
    // ticks). Going back to entry 0 the part takes the speed in force there
    // from the song's start, 3: every pass of 0..1 is 256 ticks, where the
    // song's own second pass keeps speed 5 at entry 0 (320 ticks).
    const struct {
        int start, end;
        uint64_t passTicks;
    } cases[] = {{0, 1, 256}, {1, 1, 160}, {0, 0, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        Song song = Open(TwoEntries().Build());
        ASSERT_EQ(0, ornavel_fc_set_range(song.get(), c.start, c.end));
        EXPECT_EQ(c.passTicks * FramesPerTick, ornavel_fc_pass_frames(song.get()));
        for (unsigned passes : {1u, 2u, 3u, 7u, 1000u})
            EXPECT_EQ(passes * c.passTicks * FramesPerTick,
                      ornavel_fc_frames_of_passes(song.get(), passes))
                << passes;
    }
    Song whole = Open(TwoEntries().Build());
    EXPECT_EQ((256u + 320u) * FramesPerTick, ornavel_fc_frames_of_passes(whole.get(), 2));
    // -1 for the end: the whole song, as without a part.
    ASSERT_EQ(0, ornavel_fc_set_range(whole.get(), 0, -1));
    EXPECT_EQ((256u + 320u) * FramesPerTick, ornavel_fc_frames_of_passes(whole.get(), 2));
}

TEST(FcRange, GoesBackToTheStartOfThePart)
{
    // 1..1: sample 1's note (512) at every pass's first tick: ticks 0, 160,
    // 320, 480, at frames 0, 141120, 282240, 423360 (no tick 12 of a pair).
    Song song = Open(TwoEntries().Build());
    ASSERT_EQ(0, ornavel_fc_set_range(song.get(), 1, 1));
    const std::vector<int16_t> s = Render(song.get(), 4 * 160 * FramesPerTick);
    ExpectNotes(s, {{0, 512}, {141120, 512}, {282240, 512}, {423360, 512}});
    // The blocks mixed reach past the fourth pass's first tick (frame 564480,
    // in block 51): four returns to the start.
    EXPECT_EQ(4u, ornavel_fc_loops(song.get()));
    // 0..1: 1024 at ticks 0 and 256, 512 at ticks 96 and 352.
    Song both = Open(TwoEntries().Build());
    ASSERT_EQ(0, ornavel_fc_set_range(both.get(), 0, 1));
    ExpectNotes(Render(both.get(), 512 * FramesPerTick),
                {{0, 1024}, {84672, 512}, {225792, 1024}, {310464, 512}});
}

TEST(FcRange, TheStreamIsTheSameHoweverTheCallsCutIt)
{
    const size_t frames = 3 * 256 * FramesPerTick + 1234;
    Song whole = Open(TwoEntries().Build());
    ASSERT_EQ(0, ornavel_fc_set_range(whole.get(), 0, 1));
    const std::vector<int16_t> reference = Render(whole.get(), frames);
    for (size_t piece : {size_t(1), size_t(7), size_t(1000), size_t(Block), size_t(30000)}) {
        Song song = Open(TwoEntries().Build());
        ASSERT_EQ(0, ornavel_fc_set_range(song.get(), 0, 1));
        std::vector<int16_t> s;
        while (s.size() < frames) {
            const size_t n = std::min(piece, frames - s.size());
            const std::vector<int16_t> part = Render(song.get(), n);
            s.insert(s.end(), part.begin(), part.end());
        }
        EXPECT_EQ(reference, s) << "pieces of " << piece;
    }
}

TEST(FcRange, WhilePlayingFromTheNextBlockWithoutMovingTheSong)
{
    // Set during the first block: entry 0 ends at tick 96 and goes back to
    // itself: 1024 at ticks 0, 96, 192 (frames 0, 84672, 169344), never 512.
    Song song = Open(TwoEntries().Build());
    std::vector<int16_t> s = Render(song.get(), 100);
    ASSERT_EQ(0, ornavel_fc_set_range(song.get(), 0, 0));
    const std::vector<int16_t> rest = Render(song.get(), 2 * 96 * FramesPerTick + 1000 - 100);
    s.insert(s.end(), rest.begin(), rest.end());
    ExpectNotes(s, {{0, 1024}, {84672, 1024}, {169344, 1024}});
    // No part again: entry 1 follows the next time entry 0 ends (tick 288,
    // frame 254016).
    ASSERT_EQ(0, ornavel_fc_set_range(song.get(), 0, -1));
    const std::vector<int16_t> later = Render(song.get(), 288 * FramesPerTick + 1000 - s.size());
    s.insert(s.end(), later.begin(), later.end());
    ExpectNotes(s, {{0, 1024}, {84672, 1024}, {169344, 1024}, {254016, 512}});
}

TEST(FcRange, RefusesWhatIsNoPart)
{
    Song song = Open(TwoEntries().Build());
    EXPECT_EQ(-1, ornavel_fc_set_range(song.get(), 2, 2));
    EXPECT_EQ(-1, ornavel_fc_set_range(song.get(), 1, 0));
    EXPECT_EQ(-1, ornavel_fc_set_range(song.get(), -1, 1));
    EXPECT_EQ(-1, ornavel_fc_set_range(song.get(), 0, 2));
    EXPECT_EQ(-1, ornavel_fc_set_range(song.get(), 0, -2));
    EXPECT_EQ(-1, ornavel_fc_set_range(nullptr, 0, 0));
    // Nothing changed: the song's own passes.
    EXPECT_EQ((256u + 320u) * FramesPerTick, ornavel_fc_frames_of_passes(song.get(), 2));
    // A jump before the first render begins the song there and keeps the
    // part: entry 1 (160 ticks), then passes of 0..1 (256 ticks).
    Song jumped = Open(TwoEntries().Build());
    ASSERT_EQ(0, ornavel_fc_set_range(jumped.get(), 0, 1));
    ASSERT_EQ(0, ornavel_fc_jump(jumped.get(), 1));
    EXPECT_EQ(160u * FramesPerTick, ornavel_fc_pass_frames(jumped.get()));
    EXPECT_EQ((160u + 2 * 256u) * FramesPerTick, ornavel_fc_frames_of_passes(jumped.get(), 3));
    ExpectNotes(Render(jumped.get(), (160 + 256) * FramesPerTick),
                {{0, 512}, {160 * FramesPerTick, 1024}, {256 * FramesPerTick, 512}});
    // set_start afterwards keeps the part's end: past it, it is refused;
    // set_end(-1) takes the part away.
    ASSERT_EQ(0, ornavel_fc_set_range(song.get(), 0, 0));
    EXPECT_EQ(-1, ornavel_fc_set_start(song.get(), 1));
    ASSERT_EQ(0, ornavel_fc_set_end(song.get(), -1));
    ASSERT_EQ(0, ornavel_fc_set_start(song.get(), 1));
    EXPECT_EQ(160u * FramesPerTick, ornavel_fc_pass_frames(song.get()));
}

TEST(FcChangeVoices, FromTheNextBlockOn)
{
    // ConstantVoices: 997 with all four voices, 1024 with voice 0 alone,
    // 1024 - 21 = 1003 with 0 and 3.
    Song song = Open(ConstantVoices(1).Build());
    const std::vector<int16_t> first = Render(song.get(), 100);
    ASSERT_EQ(0, ornavel_fc_change_voices(song.get(), 0x1));
    const std::vector<int16_t> rest = Render(song.get(), Block - 100);
    const std::vector<int16_t> second = Render(song.get(), Block);
    ASSERT_EQ(0, ornavel_fc_change_voices(song.get(), 0x9));
    const std::vector<int16_t> third = Render(song.get(), Block);
    ASSERT_EQ(0, ornavel_fc_change_voices(song.get(), 0x0));
    const std::vector<int16_t> fourth = Render(song.get(), Block);
    for (int16_t v : first) ASSERT_EQ(997, v);
    for (int16_t v : rest) ASSERT_EQ(997, v);
    for (int16_t v : second) ASSERT_EQ(1024, v);
    for (int16_t v : third) ASSERT_EQ(1003, v);
    for (int16_t v : fourth) ASSERT_EQ(0, v);
    EXPECT_EQ(-1, ornavel_fc_change_voices(song.get(), 0x10));
    EXPECT_EQ(-1, ornavel_fc_change_voices(nullptr, 0x1));
}

TEST(FcPositionAt, TheRowHeardAtAnyFrameRendered)
{
    // ConstantVoices at speed 3: row n from tick 3n. Ticks of the first two
    // blocks: r * 882 but tick 12 at 11025.
    Song song = Open(ConstantVoices(1).Build());
    int entry = -1, row = -1, speed = -1;
    EXPECT_EQ(-1, ornavel_fc_position_at(song.get(), 0, &entry, &row, &speed));
    Render(song.get(), 2 * Block);
    const struct {
        uint64_t frame;
        int row;
    } cases[] = {
        {0, 0},        // tick 0
        {2645, 0},     // tick 2
        {2646, 1},     // tick 3
        {10583, 3},    // tick 11 (9702)
        {11024, 3},    // still tick 11: tick 12 comes with the next block
        {11025, 4},    // tick 12
        {11466, 4},    // tick 13
        {13229, 4},    // tick 14 (12348)
        {13230, 5},    // tick 15
        {22049, 8},    // tick 24 (21168)
    };
    for (const auto& c : cases) {
        entry = row = speed = -1;
        ASSERT_EQ(0, ornavel_fc_position_at(song.get(), c.frame, &entry, &row, &speed)) << c.frame;
        EXPECT_EQ(0, entry) << c.frame;
        EXPECT_EQ(c.row, row) << c.frame;
        EXPECT_EQ(3, speed) << c.frame;
    }
    EXPECT_EQ(-1, ornavel_fc_position_at(song.get(), 2 * Block, &entry, &row, &speed));
    EXPECT_EQ(0, ornavel_fc_position_at(song.get(), 5, nullptr, nullptr, nullptr));
    // Frames handed out count, not frames mixed: 10 frames of the third block.
    Render(song.get(), 10);
    EXPECT_EQ(0, ornavel_fc_position_at(song.get(), 2 * Block + 9, nullptr, &row, nullptr));
    EXPECT_EQ(8, row);  // tick 25 (22050) is row 8 too
    EXPECT_EQ(-1, ornavel_fc_position_at(song.get(), 2 * Block + 10, nullptr, &row, nullptr));
}

TEST(FcPositionAt, KeepsTheLastNineSecondsAtLeast)
{
    Song song = Open(ConstantVoices(1).Build());
    const uint64_t rendered = 120 * Block;  // 30 seconds
    Render(song.get(), rendered);
    const uint64_t nine = 9 * 44100;
    int row = -1;
    for (uint64_t frame = rendered - nine; frame < rendered; frame += 4410)
        EXPECT_EQ(0, ornavel_fc_position_at(song.get(), frame, nullptr, &row, nullptr)) << frame;
    // The song's start is long gone.
    EXPECT_EQ(-1, ornavel_fc_position_at(song.get(), 0, nullptr, &row, nullptr));
    // A seek back starts the positions anew: the frames rendered from there on.
    ASSERT_EQ(0, ornavel_fc_seek(song.get(), 0));
    Render(song.get(), 3000);
    ASSERT_EQ(0, ornavel_fc_position_at(song.get(), 2646, nullptr, &row, nullptr));
    EXPECT_EQ(1, row);
    EXPECT_EQ(-1, ornavel_fc_position_at(song.get(), 3000, nullptr, &row, nullptr));
}

}  // namespace
