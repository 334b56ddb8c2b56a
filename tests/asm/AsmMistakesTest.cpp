// The mistakes musicians make that the assembler names, each with its exact
// message: silent notes (an empty sample, a waveform the module lacks), a
// loop past the sample's end, notes the period table does not play as
// written after the sequence's transposes, a row without an instrument, a
// speed that makes a row last a second or more, rows repeated past row 32,
// unknown names, names that are not ASCII, a missing sample file, notes in
// other spellings and 'tempo' for 'speed'.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "asm/AsmTestSupport.h"

namespace {

struct Outcome {
    bool ok;
    AsmDiagnostics diagnostics;
};

// Runs the assembler on text held in memory. No file called name has to exist: the name begins
// each diagnostic and, when file reads are on, gives the directory in which relative sample files
// are looked up.
Outcome Asm(const std::string& text, bool files = false, const std::string& name = "t.fcs")
{
    AsmOptions options;
    options.allowFileReads = files;
    options.decodeSound = SoundFileDecoder();
    std::vector<uint8_t> module;
    Outcome o;
    o.ok = AssembleModule(text, name, options, &module, &o.diagnostics);
    return o;
}

using Lines = std::vector<std::string>;

// Ends the expected text wherever a note spelling is suggested. It begins with a space because it
// is appended straight after the suggested note. As it is a plain pointer, the text before it must
// be a std::string for + to join them.
const char* const kNotePlease =
    " (a note is C, C#, D, D#, E, F, F#, G, G#, A, A# or B, then '-' where there is no '#', "
    "then the octave)";

struct WarningCase {
    // Becomes the end of the test's name through the generator that closes the table, so it must
    // be unique there and hold only letters, digits or underscores.
    const char* name;
    std::string source;
    // The full list in order; an empty one demands that the source gives no warning.
    Lines warnings;
};

// GoogleTest finds this overload through the namespace of its argument. It prints the case name
// where the default would dump the bytes of the struct.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class AsmMistakeWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(AsmMistakeWarnings, AreNamedWhereTheyStand)
{
    const Outcome o = Asm(GetParam().source);
    // The message is evaluated only when the assertion fails, so errors[0] is not touched after a
    // success; it relies on a failed run leaving at least one error.
    ASSERT_TRUE(o.ok) << o.diagnostics.errors[0];
    EXPECT_EQ(o.diagnostics.warnings, GetParam().warnings);
}

// One voice plays pattern p (row 0 the note, 31 empty rows) with instrument
// ins, whose frequency sequence starts `sound`.
std::string OneNote(const char* version, const std::string& sound, const std::string& more = "")
{
    return std::string("version ") + version +
           "\nsequence\n  p | empty | empty | empty\npattern p\n  C-2 ins\n  --- *31\n"
           "freqseq f\n  sound " +
           sound + " 0 end\nvolseq ins freq f\n  64 end\n" + more;
}

// Cases that warn stand beside near ones that must not: w40 is silent in a 1.4 module that does
// not define it but plays in 1.3, and speed 50 warns while 49 does not. The loop kept by 'beyond'
// has 4 words of 2 bytes, so from byte 0 it reaches byte 8 of a 4-byte sample. The suggested speed
// 6 follows from 125 beats a minute: a beat lasts 0.48 s, a row at four rows a beat 0.12 s, which
// is 6 ticks at 50 a second.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsmMistakeWarnings,
    testing::Values(
        WarningCase{"EmptySampleSlot", OneNote("1.3", "7"),
                    {"t.fcs:5:7: warning: pattern p, row 0, in sequence entry 0 (voice 0): "
                     "instrument ins plays sample 7, which is empty (frequency sequence 0), so "
                     "the note is silent"}},
        WarningCase{"SampleOfLengthOne", OneNote("1.3", "s", "sample s\n  length 1\n"),
                    {"t.fcs:5:7: warning: pattern p, row 0, in sequence entry 0 (voice 0): "
                     "instrument ins plays sample 0, which is empty (frequency sequence 0), so "
                     "the note is silent"}},
        WarningCase{"SampleWithSound", OneNote("1.3", "s", "sample s\n  data 01 02 03 04\n"), {}},
        WarningCase{"WaveformTheModuleLacks", OneNote("1.4", "w40"),
                    {"t.fcs:5:7: warning: pattern p, row 0, in sequence entry 0 (voice 0): "
                     "instrument ins plays waveform w40, which the module does not define "
                     "(frequency sequence 0), so the note is silent"}},
        WarningCase{"WaveformTheModuleDefines",
                    OneNote("1.4", "w0", "waveform\n  data 00 40 7F 40\n"), {}},
        WarningCase{"BuiltInWaveform", OneNote("1.3", "w40"), {}},
        WarningCase{"PastTheBuiltInWaveforms", OneNote("1.3", "57"),
                    {"t.fcs:5:7: warning: pattern p, row 0, in sequence entry 0 (voice 0): "
                     "instrument ins plays sound 57, past the 47 built-in waveforms (w0..w46) "
                     "(frequency sequence 0), so the note is silent"}},
        // The sound is found after a goto as well.
        WarningCase{"AfterAGoto",
                    "version 1.3\nsequence\n  p | empty | empty | empty\npattern p\n  C-2 ins\n"
                    "  --- *31\nfreqseq f\n  goto g\nfreqseq g\n  sound 3 0 end\n"
                    "volseq ins freq f\n  64 end\n",
                    {"t.fcs:5:7: warning: pattern p, row 0, in sequence entry 0 (voice 0): "
                     "instrument ins plays sample 3, which is empty (frequency sequence 1), so "
                     "the note is silent"}},
        WarningCase{"RowWithoutInstrument",
                    "version 1.3\nsequence\n  p | empty | empty | empty\npattern p\n  A-2\n"
                    "  --- *31\nvolseq lead\n  64 end\n",
                    {"t.fcs:5:3: warning: the row plays 'A-2' without an instrument, so it takes "
                     "instrument 0 (lead); write the instrument after the note (or 'info 0')"}},
        WarningCase{"RowWithInfo",
                    "version 1.3\nsequence\n  p | empty | empty | empty\npattern p\n  A-2 info 0\n"
                    "  --- *31\nvolseq lead\n  64 end\n",
                    {}},
        // 50 ticks a second: speed 125 is 2.5 s a row, 50 one second, 49 less.
        WarningCase{"SpeedOfBeatsAMinute",
                    "version 1.3\nsequence\n  empty | empty | empty | empty speed 125\n",
                    {"t.fcs:3:33: warning: sequence entry 0 sets speed 125: a row lasts 2.5 s: "
                     "speed counts ticks a row (50 a second); for 125 beats a minute write "
                     "speed 6"}},
        WarningCase{"SpeedOfOneSecond",
                    "version 1.3\nsequence\n  empty | empty | empty | empty speed 50\n",
                    {"t.fcs:3:33: warning: sequence entry 0 sets speed 50: a row lasts 1 s: "
                     "speed counts ticks a row (50 a second); for 125 beats a minute write "
                     "speed 6"}},
        // 'beyond' keeps a loop past the end, with the warning a module file gets.
        WarningCase{"LoopKeptBeyond",
                    "version 1.3\nsample\n  loop 0 4 beyond\n  data 01 02 03 04\n",
                    {"t.fcs:3:3: warning: sample 0: the loop (from byte 0, 4 words, to byte 8) "
                     "reaches past the end of the sample, which has 2 words (4 bytes): the "
                     "player plays what follows it"}},
        WarningCase{"SpeedJustBelow",
                    "version 1.3\nsequence\n  empty | empty | empty | empty speed 49\n", {}}),
    [](const testing::TestParamInfo<WarningCase>& i) { return std::string(i.param.name); });

// Six notes of 'lead' transposed up an octave reach 48..59, which all sound
// as B-3; three of 'hook' transposed two octaves reach 60..71, which lie an
// octave below C-0: nine notes, nine warnings, each with its entry and voice.
TEST(AsmMistakes, EveryTransposedNoteOutOfTheTableIsWarned)
{
    // A note's number is its octave times 12 plus its place in the octave: C-3 is 36 and F-3 is
    // 41. The '--- *26' and '--- *29' lines fill both patterns to 32 rows (6 + 26 and 3 + 29), so
    // the transposes are the only thing to warn about.
    const Outcome o = Asm(
        "version 1.3\nsequence\n  lead 12 | empty | empty | empty\n"
        "  empty | hook 24 | empty | empty\n"
        "pattern lead\n  C-3 ins\n  D-3 ins\n  E-3 ins\n  G-3 ins\n  A-3 ins\n  B-3 ins\n"
        "  --- *26\n"
        "pattern hook\n  C-3 ins\n  D-3 ins\n  F-3 ins\n  --- *29\n"
        "volseq ins\n  64 end\n");
    ASSERT_TRUE(o.ok) << o.diagnostics.errors[0];
    ASSERT_EQ(o.diagnostics.warnings.size(), 9u);
    // The lowest note of the first group: 36 + 12 = 48 is the lower end of the range that plays as
    // B-3.
    EXPECT_EQ(o.diagnostics.warnings[0],
              "t.fcs:6:3: warning: pattern lead, row 0, in sequence entry 0 (voice 0): note C-3 "
              "(36) with the note transpose 12 is note C-4 (48), which sounds as B-3: notes "
              "48..59 (C-4..B-4) all play period 113, the highest the player sends");
    EXPECT_EQ(o.diagnostics.warnings[5],
              "t.fcs:11:3: warning: pattern lead, row 5, in sequence entry 0 (voice 0): note B-3 "
              "(47) with the note transpose 12 is note B-4 (59), which sounds as B-3: notes "
              "48..59 (C-4..B-4) all play period 113, the highest the player sends");
    // Warnings follow the sequence: entry 1 comes after the six of entry 0, so its first is at
    // index 6. 36 + 24 = 60 is the lower end of the next range, where the pitch falls below C-0
    // instead of staying at B-3.
    EXPECT_EQ(o.diagnostics.warnings[6],
              "t.fcs:14:3: warning: pattern hook, row 0, in sequence entry 1 (voice 1): note C-3 "
              "(36) with the note transpose 24 is note C-5 (60), which sounds as C an octave "
              "below C-0: notes 60..71 (C-5..B-5) play the octave below C-0 (periods "
              "3424..1812)");
    EXPECT_EQ(o.diagnostics.warnings[8],
              "t.fcs:16:3: warning: pattern hook, row 2, in sequence entry 1 (voice 1): note F-3 "
              "(41) with the note transpose 24 is note F-5 (65), which sounds as F an octave "
              "below C-0: notes 60..71 (C-5..B-5) play the octave below C-0 (periods "
              "3424..1812)");
}

// 253 entries that cut the same pattern short: three are named, then one
// line says how many more.
TEST(AsmMistakes, AWarningRepeatedForManyEntriesIsShownAFewTimes)
{
    std::string text = "version 1.3\nsequence\n";
    for (int i = 0; i < 253; ++i) text += "  short | empty | empty | empty\n";
    text += "pattern short\n  ---\n  end\n";
    const Outcome o = Asm(text);
    ASSERT_TRUE(o.ok) << o.diagnostics.errors[0];
    // The part that is the same for each entry: 32 rows less the one played leaves 31 lost in the
    // other three voices. Only the line and entry number in front differ.
    const std::string cut =
        " lasts only 1 row: the end mark in pattern short (voice 0) ends it for all four voices; "
        "rows lost: 31 of the 32 rows of the empty pattern 255 (voices 1, 2 and 3)";
    EXPECT_EQ(o.diagnostics.warnings,
              (Lines{"t.fcs:3:3: warning: sequence entry 0" + cut,
                     "t.fcs:4:3: warning: sequence entry 1" + cut,
                     "t.fcs:5:3: warning: sequence entry 2" + cut,
                     "t.fcs:6:3: warning: 250 more sequence entries have the same warning as "
                     "sequence entry 0 (entries 3 to 252)"}));
}

struct ErrorCase {
    const char* name;
    std::string source;
    // One line for each source: the comparison takes the full list, so a follow-on error from the
    // same mistake fails the case.
    Lines errors;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class AsmMistakeErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(AsmMistakeErrors, GetOneErrorEach)
{
    const Outcome o = Asm(GetParam().source);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.diagnostics.errors, GetParam().errors);
}

std::string Row(const std::string& row)
{
    return "version 1.3\nsequence\n  p | empty | empty | empty\npattern p\n  " + row +
           "\n  --- *31\nvolseq lead\n  64 end\nsample kick\n  data 01 02 03 04\n";
}

// A loop's start counts bytes, its length words of 2 bytes. 'loop 2 2' ends at 2 + 2 * 2 = 6, past
// the 4 bytes there are; (4 - 2) / 2 = 1 word would fit. A start past the end, 20000 against 9416,
// gets no such hint. The suggested repeat fills the pattern: 32 - 22 = 10. A suggested note can
// change its octave, as Cb3 is B-2. In the name that is not ASCII, two escaped bytes form one
// UTF-8 letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsmMistakeErrors,
    testing::Values(
        // 4708 words are 9416 bytes.
        ErrorCase{"LoopPastTheEnd",
                  "version 1.3\nsample\n  length 4708\n  loop 0 20000\n  gen sine cycles 8\n",
                  {"t.fcs:4:3: the loop (from byte 0, 20000 words, to byte 40000) reaches past "
                   "the end of the sample, which has 4708 words (9416 bytes); from byte 0 at most "
                   "4708 words fit"}},
        ErrorCase{"LoopBeginningPastTheEnd",
                  "version 1.3\nsample\n  length 4708\n  loop 20000 100\n  gen sine cycles 8\n",
                  {"t.fcs:4:3: the loop (from byte 20000, 100 words, to byte 20200) reaches past "
                   "the end of the sample, which has 4708 words (9416 bytes)"}},
        ErrorCase{"LoopOneWordTooLong",
                  "version 1.3\nsample\n  loop 2 2\n  data 01 02 03 04\n",
                  {"t.fcs:3:3: the loop (from byte 2, 2 words, to byte 6) reaches past the end "
                   "of the sample, which has 2 words (4 bytes); from byte 2 at most 1 words fit"}},
        ErrorCase{"RepeatPastRow32",
                  "version 1.3\npattern\n  --- *22\n  --- *11\n",
                  {"t.fcs:4:7: '*11' after 22 rows makes 33 rows, more than the 32 of a pattern; "
                   "write *10 to fill it, or end it with 'end'"}},
        ErrorCase{"MisspelledInstrument", Row("A-2 leed"),
                  {"t.fcs:5:7: unknown volume sequence 'leed'; did you mean 'lead'?"}},
        ErrorCase{"SampleForAnInstrument", Row("A-2 kick"),
                  {"t.fcs:5:7: unknown volume sequence 'kick': 'kick' is a sample; an "
                   "instrument (a volume sequence) belongs here"}},
        ErrorCase{"MisspelledPattern",
                  "version 1.3\nsequence\n  verse | empty | empty | empty\n"
                  "pattern vers\n  --- *32\n",
                  {"t.fcs:3:3: unknown pattern 'verse'; did you mean 'vers'?"}},
        ErrorCase{"InstrumentForASound",
                  "version 1.3\nfreqseq\n  sound lead 0 end\nvolseq lead\n  64 end\n",
                  {"t.fcs:3:9: unknown sample or waveform 'lead': 'lead' is a volume sequence "
                   "(an instrument); a sample or waveform belongs here"}},
        ErrorCase{"UnknownWithNothingNear", Row("A-2 zzzz"),
                  {"t.fcs:5:7: unknown volume sequence 'zzzz'"}},
        // The word is named once, with what the language takes; the other
        // lines that use it are passed over.
        ErrorCase{"NotAscii",
                  "version 1.3\nsequence\n  m\xC3\xA9lodie | empty | empty | empty\n"
                  "pattern m\xC3\xA9lodie\n  C-2 m\xC3\xA9lodie\n  --- *31\n"
                  "volseq m\xC3\xA9lodie\n  64 end\n",
                  {"t.fcs:3:3: 'm\xC3\xA9lodie' is not ASCII: names and keywords are ASCII "
                   "letters, digits, '_' and '.' (other characters only in \"strings\" and "
                   "comments); the lines that use it again get no further error"}},
        ErrorCase{"GermanB", Row("H-2 lead"),
                  {std::string("t.fcs:5:3: unknown note 'H-2'; write B-2") + kNotePlease}},
        ErrorCase{"Flat", Row("Bb2 lead"),
                  {std::string("t.fcs:5:3: unknown note 'Bb2'; write A#2") + kNotePlease}},
        ErrorCase{"ESharp", Row("E#2 lead"),
                  {std::string("t.fcs:5:3: unknown note 'E#2'; write F-2") + kNotePlease}},
        ErrorCase{"NoDash", Row("c3 lead"),
                  {std::string("t.fcs:5:3: unknown note 'c3'; write C-3") + kNotePlease}},
        ErrorCase{"CFlat", Row("Cb3 lead"),
                  {std::string("t.fcs:5:3: unknown note 'Cb3'; write B-2") + kNotePlease}},
        ErrorCase{"Tempo",
                  "version 1.3\nsequence\n  empty | empty | empty | empty tempo 125\n",
                  {"t.fcs:3:33: unknown 'tempo': a sequence entry sets 'speed N', the ticks a "
                   "row (50 ticks a second; speed 6 is 125 beats a minute at four rows a "
                   "beat)"}},
        ErrorCase{"MisspelledFreqItem", "version 1.3\nfreqseq\n  vibarto 1 2\n",
                  {"t.fcs:3:3: unknown item in a frequency sequence: 'vibarto'; did you mean "
                   "'vibrato'?"}},
        ErrorCase{"NoteOfAnotherSpellingInAFreqseq", "version 1.3\nfreqseq\n  c3 end\n",
                  {std::string("t.fcs:3:3: unknown item in a frequency sequence: 'c3'; write C-3") +
                   kNotePlease}},
        ErrorCase{"MisspelledVolItem", "version 1.3\nvolseq\n  sustian 4 end\n",
                  {"t.fcs:3:3: unknown item in a volume sequence: 'sustian'; did you mean "
                   "'sustain'?"}},
        ErrorCase{"MisspelledSampleStatement", "version 1.3\nsample\n  lenght 4\n",
                  {"t.fcs:3:3: unknown statement in a sample: 'lenght'; did you mean 'length'?"}},
        ErrorCase{"WordForATranspose",
                  "version 1.3\nsequence\n  empty | empty | empty | empty loud\n",
                  {"t.fcs:3:33: expected a number for note transpose, '|' or 'speed', found "
                   "'loud'"}}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// A missing sample file says where it was looked for: beside the source.
TEST(AsmMistakes, AMissingSampleFileSaysWhereItWasLookedFor)
{
    // The paths below are joined without a separator, so they rely on the directory ending in one.
    const std::string dir = testing::TempDir();
    // This test does not write song.fcs; only its directory matters, as the place where the sample
    // is looked for. Reads must be on, or the error would be that files are not allowed.
    const Outcome o =
        Asm("version 1.3\nsample\n  file \"no_such_kick.wav\"\n", true, dir + "song.fcs");
    EXPECT_FALSE(o.ok);
    // The position is the opening quote of the file name. The reason in the middle is the system's
    // text for a file that does not exist, so nothing of that name may stand in the temporary
    // directory.
    EXPECT_EQ(o.diagnostics.errors,
              Lines{dir + "song.fcs:3:8: cannot read 'no_such_kick.wav': No such file or "
                          "directory (looked for it at '" +
                    dir + "no_such_kick.wav')"});
}

// The limits are named in the messages that meet them.
TEST(AsmMistakes, LimitsAreNamedWhereTheyAreMet)
{
    const std::string dir = testing::TempDir();
    {
        // The inner scope closes the stream, which writes out what is buffered, before the
        // assembler reads the file.
        std::ofstream f(dir + "asm_mistakes_long.raw", std::ios::binary);
        // 131072 bytes are one word more than the limit of 131070, which is 65535 words of 2
        // bytes, so this is the shortest file of whole words that must be refused.
        f << std::string(131072, '\x01');
    }
    const Outcome o =
        Asm("version 1.3\nsample\n  file \"asm_mistakes_long.raw\"\n", true, dir + "song.fcs");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.diagnostics.errors,
              Lines{dir + "song.fcs:3:8: cannot read 'asm_mistakes_long.raw': 131072 bytes: more "
                          "than the longest sample holds (131070 bytes)"});
    std::remove((dir + "asm_mistakes_long.raw").c_str());
}

}  // namespace
