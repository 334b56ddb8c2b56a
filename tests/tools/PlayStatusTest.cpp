// fctool play's status line at many terminal widths, and its keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fctool/PlayStatus.h"

namespace {

// The tests share this state, and Head and the width tables below are worked out from it: 83
// seconds prints as 01:23 and 77 as 01:17, so a change here changes them too. The fields not set
// (paused, heard, loopedEntry, sourceErrors) keep their defaults, which must add nothing to the
// line.
PlayStatus Example()
{
    PlayStatus s;
    s.playedSeconds = 83;
    s.songSeconds = 77;
    s.loops = 1;
    s.position = 3;
    s.entries = 20;
    s.row = 17;
    s.speed = 6;
    s.levels[0] = 64;  // 8 of 8 columns
    // The 63 makes the division round up, so by this formula even level 1 fills a column: (1 * 8 +
    // 63) / 64 = 1.
    s.levels[1] = 32;  // (32 * 8 + 63) / 64 = 4
    s.levels[2] = 0;
    s.levels[3] = 8;  // 1
    return s;
}

// Speed 6: 750 / 6 = 125 beats a minute at four rows a beat.
const std::string Head = "01:23  song 01:17  loop 1  pos  3/20  row 17  speed   6 125 bpm";  // 63

TEST(StatusLine, ShowsEverythingWhenThereIsRoom)
{
    // 63 for Head, 2 spaces, four bars of 8 + 2 brackets and 3 spaces between them: 108.
    const std::string full = Head + "  [########] [####    ] [        ] [#       ]";
    ASSERT_EQ(full.size(), 108u);
    EXPECT_EQ(FormatStatusLine(Example(), 200), full);
    EXPECT_EQ(FormatStatusLine(Example(), 109), full);  // the last column stays free
    // One column less: bars of 7.
    EXPECT_EQ(FormatStatusLine(Example(), 108), Head + "  [#######] [####   ] [       ] [#      ]");
}

TEST(StatusLine, LeavesOutWhatDoesNotFitInOrder)
{
    // Each width allows width - 1 characters. Parts go whole, in the order bars, speed, row, song
    // length, loop count, position; only the time is cut, as at width 4. At 37 the 36 characters
    // just fit; at 36 the song length goes and 24 remain.
    const struct {
        int width;
        std::string line;
    } cases[] = {
        {68, Head},  // no room for bars of 2
        {64, Head},
        {63, "01:23  song 01:17  loop 1  pos  3/20  row 17"},
        {55, "01:23  song 01:17  loop 1  pos  3/20  row 17"},
        {40, "01:23  song 01:17  loop 1  pos  3/20"},
        {37, "01:23  song 01:17  loop 1  pos  3/20"},
        {36, "01:23  loop 1  pos  3/20"},
        {20, "01:23  pos  3/20"},
        {16, "01:23"},
        {6, "01:23"},
        {4, "01:"},
        {1, ""},
        {0, ""},
        {-3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatStatusLine(Example(), c.width), c.line) << c.width;
}

TEST(StatusLine, NeverReachesTheLastColumn)
{
    PlayStatus s = Example();
    s.paused = true;
    s.playedSeconds = 123456;  // 2057:36
    s.loops = 12345;
    s.entries = 256;
    s.position = 255;
    s.speed = 255;
    for (int width = 0; width <= 200; ++width) {
        const std::string line = FormatStatusLine(s, width);
        // The test on width keeps 0 from becoming -1, which as a size_t would be a huge limit that
        // lets any line pass.
        EXPECT_LE(line.size(), size_t(width > 0 ? width - 1 : 0)) << width;
        for (char c : line) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << width;
    }
    // rfind with position 0 matches only at the start, so this checks a prefix and leaves what
    // follows the position open.
    EXPECT_EQ(
        FormatStatusLine(s, 60).rfind("paused 2057:36  song 01:17  loop 12345  pos 255/256", 0), 0u)
        << FormatStatusLine(s, 60);
}

TEST(StatusLine, LevelsOutsideTheRangeAreHeldToIt)
{
    // Unclamped, 90 would fill (90 * 8 + 63) / 64 = 12 columns of a bar that has 8.
    PlayStatus s = Example();
    s.levels[0] = 90;
    s.levels[1] = -4;
    EXPECT_EQ(FormatStatusLine(s, 200), Head + "  [########] [        ] [        ] [#       ]");
}

TEST(StatusLine, BeatsAMinuteAtFourRowsABeat)
{
    // 750 / speed, rounded: 50 ticks a second, 60 seconds, 4 rows a beat.
    const struct {
        int speed, bpm;
    } cases[] = {{6, 125}, {3, 250}, {1, 750}, {7, 107}, {4, 188}, {125, 6}, {255, 3}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(BeatsPerMinute(c.speed), c.bpm) << c.speed;
}

TEST(StatusLine, VoicesLeftOutTheEntryLoopedAndErrors)
{
    PlayStatus s = Example();
    // Bit n stands for voice n, so 0xA leaves out voices 0 and 2. Their bars turn to dashes
    // whatever the level: voice 0 is at 64.
    s.heard = 0xA;  // voices 1 and 3
    EXPECT_EQ(FormatStatusLine(s, 200), Head + "  [--------] [####    ] [--------] [#       ]");
    s.heard = 0xF;
    s.loopedEntry = 3;
    s.sourceErrors = true;
    const std::string head =
        "01:23  source has errors  song 01:17  loop 1  looping 3  pos  3/20  row 17  speed   6 "
        "125 bpm";
    EXPECT_EQ(FormatStatusLine(s, 200), head + "  [########] [####    ] [        ] [#       ]");
    // The looped entry goes after the loop count, the errors last but the time.
    EXPECT_EQ(FormatStatusLine(s, 60), "01:23  source has errors  loop 1  looping 3  pos  3/20");
    // 41 characters are allowed. Without the loop count the line would still take 46, so the
    // looped entry goes too and 35 remain.
    EXPECT_EQ(FormatStatusLine(s, 42), "01:23  source has errors  pos  3/20");
    EXPECT_EQ(FormatStatusLine(s, 26), "01:23  source has errors");
    EXPECT_EQ(FormatStatusLine(s, 24), "01:23");
}

std::vector<PlayKey> Keys(const std::string& bytes)
{
    // A new decoder for each string, so an unfinished sequence cannot leak into the next case.
    KeyDecoder decoder;
    std::vector<PlayKey> keys;
    for (char c : bytes) {
        PlayKey k = decoder.Feed(c);
        if (k != PlayKey::None) keys.push_back(k);
    }
    return keys;
}

TEST(KeyDecoder, SpaceArrowsAndQ)
{
    using K = PlayKey;
    const struct {
        std::string bytes;
        std::vector<PlayKey> keys;
    } cases[] = {
        {" ", {K::Pause}},
        {"q", {K::Quit}},
        {"Q", {K::Quit}},
        {"\x1b[C", {K::Next}},
        {"\x1b[D", {K::Previous}},
        {"\x1bOC\x1bOD", {K::Next, K::Previous}},  // application cursor mode
        {"\x1b[A\x1b[B", {}},                      // up and down do nothing
        {"\x1b[1;5C", {}},                         // ctrl-right is another key
        {"\x1b[1;5C \x1b[D", {K::Pause, K::Previous}},
        {"xz\r\n", {}},
        {"\x1bq", {K::Quit}},
        {"\x1b\x1b[C", {K::Next}},
    };
    // The size is printed because the bytes themselves hold escape characters.
    for (const auto& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << c.bytes.size();
}

TEST(KeyDecoder, VoicesSoloAndLoop)
{
    using K = PlayKey;
    const struct {
        std::string bytes;
        std::vector<PlayKey> keys;
        int voice;  // of the last key
    } cases[] = {
        {"1", {K::Mute}, 0},
        {"4", {K::Mute}, 3},
        {"5", {}, 0},
        {"0", {}, 0},
        {"s2", {K::Solo}, 1},
        {"S4", {K::Solo}, 3},
        {"s2 3", {K::Solo, K::Pause, K::Mute}, 2},  // s holds for the next key only
        {"sq", {K::Quit}, 0},
        {"sx1", {K::Mute}, 0},
        {"s\x1b[C1", {K::Next, K::Mute}, 0},
        {"l", {K::Loop}, 0},
        {"L", {K::Loop}, 0},
        {"ss3", {K::Solo}, 2},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        std::vector<PlayKey> keys;
        for (char b : c.bytes) {
            const PlayKey k = decoder.Feed(b);
            if (k != PlayKey::None) keys.push_back(k);
        }
        EXPECT_EQ(keys, c.keys) << c.bytes;
        // Voice() is read once, after the last byte, so it is compared only when the last key is
        // one that names a voice; the 0 in the other rows is a filler.
        if (!keys.empty() && (keys.back() == K::Mute || keys.back() == K::Solo)) {
            EXPECT_EQ(decoder.Voice(), c.voice) << c.bytes;
        }
    }
}

TEST(KeyDecoder, ASequenceSplitAcrossReads)
{
    // The decoder keeps its place between calls, since a read may end inside a sequence. The D
    // completes it and clears that state, so the C after it counts as a plain letter.
    KeyDecoder decoder;
    EXPECT_EQ(decoder.Feed('\x1b'), PlayKey::None);
    EXPECT_EQ(decoder.Feed('['), PlayKey::None);
    EXPECT_EQ(decoder.Feed('D'), PlayKey::Previous);
    EXPECT_EQ(decoder.Feed('C'), PlayKey::None);  // a plain C
}

}  // namespace
