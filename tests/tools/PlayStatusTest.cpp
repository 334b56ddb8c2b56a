// fctool play's status line at many terminal widths, and its keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fctool/PlayStatus.h"

namespace {

// Song length, position, row and speed are fixed here because Head spells them out. A new value
// has to go into both places.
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
    s.levels[1] = 32;  // (32 * 8 + 63) / 64 = 4
    s.levels[2] = 0;
    s.levels[3] = 8;  // 1
    return s;
}

// Position is padded to the digits of the entry count (" 3/20") and speed to three places, so the
// line keeps its length while a song plays.
const std::string Head = "01:23  song 01:17  loop 1  pos  3/20  row 17  speed   6";  // 55

TEST(StatusLine, ShowsEverythingWhenThereIsRoom)
{
    // Four bars of 8 add 1 + 4 * (1 + 10) = 45 characters to the 55 of Head.
    const std::string full = Head + "  [########] [####    ] [        ] [#       ]";
    ASSERT_EQ(full.size(), 100u);
    EXPECT_EQ(FormatStatusLine(Example(), 200), full);
    EXPECT_EQ(FormatStatusLine(Example(), 101), full);  // the last column stays free
    // One column less: bars of 7.
    EXPECT_EQ(FormatStatusLine(Example(), 100), Head + "  [#######] [####   ] [       ] [#      ]");
}

// As the width shrinks, the bars go first, then speed, row, song length, loop and position. The
// played time stays longest and is finally cut: width 4 leaves three characters, "01:".
TEST(StatusLine, LeavesOutWhatDoesNotFitInOrder)
{
    const struct {
        int width;
        std::string line;
    } cases[] = {
        {60, Head},  // no room for bars of 2
        {56, Head},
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

// Large values stretch the fields past their padding, and each width from 0 to 200 must still
// leave the last column free. The character check also refuses control codes and bytes above
// ASCII, whether char is signed or not.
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
        EXPECT_LE(line.size(), size_t(width > 0 ? width - 1 : 0)) << width;
        for (char c : line) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << width;
    }
    // rfind with position 0 is a prefix test. The prefix has 51 characters and the room is 59, so
    // what follows it is left open.
    EXPECT_EQ(
        FormatStatusLine(s, 60).rfind("paused 2057:36  song 01:17  loop 12345  pos 255/256", 0), 0u)
        << FormatStatusLine(s, 60);
}

// 90 draws the same full bar as 64, and -4 the same empty bar as 0.
TEST(StatusLine, LevelsOutsideTheRangeAreHeldToIt)
{
    PlayStatus s = Example();
    s.levels[0] = 90;
    s.levels[1] = -4;
    EXPECT_EQ(FormatStatusLine(s, 200), Head + "  [########] [        ] [        ] [#       ]");
}

// One decoder takes all the bytes, so an escape sequence keeps its state from byte to byte. None
// results are dropped, which leaves just the keys that act.
std::vector<PlayKey> Keys(const std::string& bytes)
{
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
    // A \x escape swallows every hex digit after it, so a literal may follow \x1b directly with
    // '[', 'O' or 'q', but not with 'C'.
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
    for (const auto& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << c.bytes.size();
}

TEST(KeyDecoder, ASequenceSplitAcrossReads)
{
    KeyDecoder decoder;
    EXPECT_EQ(decoder.Feed('\x1b'), PlayKey::None);
    EXPECT_EQ(decoder.Feed('['), PlayKey::None);
    EXPECT_EQ(decoder.Feed('D'), PlayKey::Previous);
    EXPECT_EQ(decoder.Feed('C'), PlayKey::None);  // a plain C
}

}  // namespace
