// fctool play's pattern view as text: the rows around the row heard, four
// voices side by side, names where the module has them; and the module of
// one note that --instrument plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fctool/PatternView.h"
#include "fctool/SongLayout.h"

namespace {

// Two patterns: 0 named "bass" (C-1 with instrument 1 on row 0, A-2 with
// instrument 0 on row 2, the end mark on row 4), 1 unnamed (D#3 with
// instrument 2 on row 1). Instrument 1 is named "thump", the others are not.
SongLayout Example()
{
    SongLayout layout;
    layout.patternCount = 2;
    layout.patterns.assign(2 * 64, 0);
    layout.patterns[0] = 12;  // C-1
    layout.patterns[1] = 1;
    layout.patterns[4] = 33;
    layout.patterns[5] = 0;
    layout.patterns[8] = 0x49;    // end
    layout.patterns[64 + 2] = 39;  // D#3
    layout.patterns[64 + 3] = 2;
    layout.volumeSequences = 3;
    layout.names.patterns[0] = "bass";
    layout.names.volumeSequences[1] = "thump";
    SongLayout::Entry entry;
    entry.voice[0] = {0, 12, 0};
    entry.voice[1] = {1, -3, 1};
    entry.voice[2] = {7, 0, 0};  // a pattern the module does not hold: empty rows
    entry.voice[3] = {0, 0, -2};
    layout.entries.push_back(entry);
    return layout;
}

TEST(PatternView, RowsAroundTheRowHeard)
{
    // 80 columns: 79 characters, the row number in 4, each voice in 18.
    const std::vector<std::string> lines = PatternViewLines(Example(), 0, 1, 5, 80);
    const std::vector<std::string> expected = {
        "     bass +12 +0       1 -3 +1           7 +0 +0           bass +0 -2       ",
        "",  // row -1
        "   0 C-1 thump         ---               ---               C-1 thump",
        ">  1 ---               D#3 2             ---               ---",
        "   2 A-2 0             ---               ---               A-2 0",
        "   3 ---               ---               ---               ---",
    };
    EXPECT_EQ(lines, expected);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

TEST(PatternView, TheEndMarkTheLastRowsAndAnEntryOutsideTheSong)
{
    const std::vector<std::string> end = PatternViewLines(Example(), 0, 4, 1, 80);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_EQ(end[1], ">  4 end               ---               ---               end");
    const std::vector<std::string> last = PatternViewLines(Example(), 0, 31, 3, 80);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[1], "  30 ---               ---               ---               ---");
    EXPECT_EQ(last[2], "> 31 ---               ---               ---               ---");
    EXPECT_EQ(last[3], "");  // after row 31
    const std::vector<std::string> none = PatternViewLines(Example(), 5, 0, 3, 80);
    EXPECT_EQ(none, (std::vector<std::string>{"    ", "", "", ""}));
}

TEST(PatternView, NamesAreCutToTheirColumn)
{
    SongLayout layout = Example();
    layout.names.volumeSequences[1] = "averyveryverylongname";
    // 100 columns: 99 characters, each voice in (99 - 4) / 4 = 23.
    const std::vector<std::string> lines = PatternViewLines(layout, 0, 0, 1, 100);
    EXPECT_EQ(lines[1], ">  0 C-1 averyveryverylongn ---                    ---                    "
                        "C-1 averyveryverylongn");
}

TEST(PatternView, APortamentoValueIsNoInstrument)
{
    // Row 5 of pattern 0: A-2 with portamento on (0x80); row 6 holds the
    // portamento's value, 2, in its info byte: no instrument 2 there.
    SongLayout layout = Example();
    layout.patterns[10] = 33;
    layout.patterns[11] = 0x80 | 1;
    layout.patterns[13] = 2;
    layout.patterns[8] = 0;  // no end mark on row 4
    const std::vector<std::string> lines = PatternViewLines(layout, 0, 5, 3, 80);
    EXPECT_EQ(lines[2], ">  5 A-2 thump         ---               ---               A-2 thump");
    EXPECT_EQ(lines[3], "   6 ---               ---               ---               ---");
}

TEST(PatternView, RowsForTheTerminalsLines)
{
    // The keys, the head, the status and a spare line besides the rows: odd, at most 15.
    const struct {
        int lines, rows;
    } cases[] = {{12, 7}, {13, 9}, {14, 9}, {19, 15}, {24, 15}, {60, 15}, {5, 1}, {2, 1}};
    for (const auto& c : cases) EXPECT_EQ(PatternViewRows(c.lines), c.rows) << c.lines;
}

TEST(NoteText, NamesBothWays)
{
    const struct {
        const char* text;
        int note;
    } cases[] = {{"C-1", 12}, {"A-2", 33}, {"a#1", 22}, {"B-9", 119}, {"C#0", 1}, {"G-3", 43}};
    for (const auto& c : cases) {
        int note = -1;
        EXPECT_TRUE(ParseNoteText(c.text, &note)) << c.text;
        EXPECT_EQ(note, c.note) << c.text;
    }
    for (const char* bad : {"C-0", "H-2", "E#2", "B#1", "Bb2", "c3", "C-10", "", "A_2"}) {
        int note = -1;
        EXPECT_FALSE(ParseNoteText(bad, &note)) << bad;
    }
    EXPECT_EQ(NoteText(33), "A-2");
    EXPECT_EQ(NoteText(1), "C#0");
}

TEST(SongEntries, ByNumberOrByThePatternPlayed)
{
    SongLayout layout = Example();
    SongLayout::Entry second;
    second.voice[2] = {1, 0, 0};
    layout.entries.push_back(second);
    layout.names.patterns[1] = "lead";
    std::string why;
    EXPECT_EQ(FindSongEntry(layout, "1", &why), 1);
    EXPECT_EQ(FindSongEntry(layout, "bass", &why), 0);
    EXPECT_EQ(FindSongEntry(layout, "lead", &why), 0);  // voice 1 of entry 0 plays it first
    EXPECT_EQ(FindSongEntry(layout, "2", &why), -1);
    EXPECT_EQ(why, "the song has 2 entries (0 to 1)");
    EXPECT_EQ(FindSongEntry(layout, "leed", &why), -1);
    EXPECT_EQ(why, "not an entry number or a pattern's name; did you mean lead?");
    layout.names.patterns[5] = "unplayed";
    EXPECT_EQ(FindSongEntry(layout, "unplayed", &why), -1);
    EXPECT_EQ(why, "no sequence entry plays pattern 5");
}

TEST(SongEntries, InstrumentsByNumberOrName)
{
    SongLayout layout = Example();
    layout.names.sounds[0] = "kick";
    std::string why;
    EXPECT_EQ(FindInstrument(layout, "2", &why), 2);
    EXPECT_EQ(FindInstrument(layout, "thump", &why), 1);
    EXPECT_EQ(FindInstrument(layout, "3", &why), -1);
    EXPECT_EQ(why, "the module's instruments are 0 to 2");
    EXPECT_EQ(FindInstrument(layout, "kick", &why), -1);
    EXPECT_EQ(why, "kick is a sample; an instrument (volseq) belongs here");
    EXPECT_EQ(FindInstrument(layout, "thum", &why), -1);
    EXPECT_EQ(why, "not an instrument number or name; did you mean thump?");
}

}  // namespace
