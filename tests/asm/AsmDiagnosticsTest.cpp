// What the assembler says besides the first error: every error of a source
// (up to the limit), warnings with their places, voices with no pattern,
// pattern numbers the source does not define, the byte-order mark, the names
// kept after the module and given back by the disassembler, and samples read
// from WAV files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "asm/AsmTestSupport.h"
#include "fcasm/ModuleNames.h"

namespace {

struct Outcome {
    bool ok;
    std::vector<uint8_t> module;
    AsmDiagnostics diagnostics;
};

Outcome Asm(const std::string& text, bool keepNames = false, size_t maxErrors = 20)
{
    AsmOptions options;
    options.allowFileReads = false;
    options.keepNames = keepNames;
    options.maxErrors = maxErrors;
    Outcome o;
    o.ok = AssembleModule(text, "t.fcs", options, &o.module, &o.diagnostics);
    return o;
}

// ------------------------------------------------ every error, in order ---

TEST(FcasmDiagnostics, ReportsEveryErrorInTheOrderOfTheSource)
{
    // Four faults on four lines; each line is taken up again after its fault,
    // so nothing else is reported (the pattern keeps its row count of 32 with
    // the bad row counted).
    const Outcome o =
        Asm("version 1.3\n"
            "sequence\n"
            "  a | a | nowhere | a speed 300\n"  // 3:29: the line's names go with it
            "  a | a | a | missing\n"            // 4:15 unknown pattern
            "pattern a\n"
            "  C-3 0 wobble\n"  // 6:9
            "  --- *30\n"
            "  D-3 0\n"
            "volseq\n"
            "  64 200 -1 end\n");  // 10:10
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.module.empty());
    EXPECT_EQ(o.diagnostics.errors,
              (std::vector<std::string>{"t.fcs:3:29: speed 300 is out of range 0..255",
                                        "t.fcs:4:15: unknown pattern 'missing'",
                                        "t.fcs:6:9: unexpected 'wobble' in a row",
                                        "t.fcs:10:10: volume -1 is out of range 0..255"}));
    EXPECT_FALSE(o.diagnostics.moreErrors);
}

TEST(FcasmDiagnostics, StopsAfterTheLimit)
{
    std::string text = "version 1.3\nvolseq\n";
    for (int i = 0; i < 25; ++i) text += "  -" + std::to_string(i + 1) + "\n";
    Outcome o = Asm(text);
    ASSERT_EQ(o.diagnostics.errors.size(), 20u);
    EXPECT_TRUE(o.diagnostics.moreErrors);
    EXPECT_EQ(o.diagnostics.errors.front(), "t.fcs:3:3: volume -1 is out of range 0..255");
    EXPECT_EQ(o.diagnostics.errors.back(), "t.fcs:22:3: volume -20 is out of range 0..255");
    o = Asm(text, false, 3);
    EXPECT_EQ(o.diagnostics.errors.size(), 3u);
    EXPECT_TRUE(o.diagnostics.moreErrors);
}

// A section whose first line is at fault is passed over whole: its lines
// give no errors of their own.
TEST(FcasmDiagnostics, ASectionAtFaultIsPassedOver)
{
    const Outcome o =
        Asm("version 1.3\n"
            "pattern 300\n"
            "  C-3 nothing\n"
            "  nonsense here\n"
            "volseq\n"
            "  64 end wibble\n");
    EXPECT_EQ(
        o.diagnostics.errors,
        (std::vector<std::string>{"t.fcs:2:9: pattern 300 is out of range 0..254",
                                  "t.fcs:6:10: unknown item in a volume sequence: 'wibble'"}));
}

// The rest is read as 1.3; the section the first statement began is passed over.
TEST(FcasmDiagnostics, AFirstStatementOtherThanVersionIsReportedOnce)
{
    const Outcome o = Asm("sequence\n  a | a | a | a\npattern a\n  end\nvolseq\n  300\n");
    EXPECT_EQ(o.diagnostics.errors,
              (std::vector<std::string>{
                  "t.fcs:1:1: the first statement must be 'version 1.3' or 'version 1.4'",
                  "t.fcs:6:3: volume 300 is out of range 0..255"}));
}

// ------------------------------------- patterns the source does not define ---

struct PatternCase {
    const char* name;
    const char* sequence;        // the sequence line; the source defines patterns 0 and 2
    const char* error;           // "" for none
    std::vector<uint8_t> entry;  // the 12 voice bytes when it assembles
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class FcasmPatternNumbers : public testing::TestWithParam<PatternCase> {};

TEST_P(FcasmPatternNumbers, OnlyDefinedPatternsOrEmpty)
{
    const PatternCase& c = GetParam();
    const std::string text = std::string("version 1.3\nsequence\n  ") + c.sequence +
                             "\npattern a\n  end\npattern 2 b\n  end\n";
    const Outcome o = Asm(text);
    if (*c.error) {
        ASSERT_FALSE(o.ok);
        ASSERT_EQ(o.diagnostics.errors.size(), 1u);
        EXPECT_EQ(o.diagnostics.errors[0], c.error);
        return;
    }
    ASSERT_TRUE(o.ok) << o.diagnostics.errors[0];
    EXPECT_EQ(std::vector<uint8_t>(o.module.begin() + 100, o.module.begin() + 112), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FcasmPatternNumbers,
    testing::Values(
        PatternCase{
            "DefinedNumbersAndNames", "0 | 2 | a | b", "", {0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0}},
        PatternCase{"PastTheLast",
                    "0 | 3 | a | b",
                    "t.fcs:3:7: pattern 3 is not defined (the source defines patterns 0 and 2); "
                    "write 'empty' for a voice that plays nothing",
                    {}},
        PatternCase{"Skipped",
                    "0 | 1 | a | b",
                    "t.fcs:3:7: pattern 1 is not defined (the source defines patterns 0 and 2); "
                    "write 'empty' for a voice that plays nothing",
                    {}},
        // empty: pattern byte 255, or the number given; transposes as usual.
        PatternCase{"Empty",
                    "empty | empty 5 | empty 200 -3 4 | empty 1",
                    "",
                    {255, 0, 0, 5, 0, 0, 200, 253, 4, 1, 0, 0}},
        PatternCase{"EmptyOfADefinedPattern",
                    "0 | empty 2 | a | b",
                    "t.fcs:3:13: pattern 2 is defined; 'empty' takes a number the source does "
                    "not define",
                    {}}),
    [](const testing::TestParamInfo<PatternCase>& i) { return std::string(i.param.name); });

TEST(FcasmDiagnostics, EmptyIsNoName)
{
    const Outcome o = Asm("version 1.3\npattern empty\n  end\n");
    ASSERT_EQ(o.diagnostics.errors.size(), 1u);
    EXPECT_EQ(o.diagnostics.errors[0],
              "t.fcs:2:9: expected a name for the pattern, found 'empty', which is a keyword");
}

// ------------------------------------------------------- warnings ---

struct WarningCase {
    const char* name;
    const char* source;
    std::vector<std::string> warnings;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class FcasmWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(FcasmWarnings, PointAtTheSource)
{
    const Outcome o = Asm(GetParam().source);
    ASSERT_TRUE(o.ok) << o.diagnostics.errors[0];
    EXPECT_EQ(o.diagnostics.warnings, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FcasmWarnings,
    testing::Values(
        WarningCase{"None",
                    "version 1.3\nsequence\n  p | p | p | p\npattern p\n  C-3 v\n  end\n"
                    "volseq v\n  64 end\n",
                    {}},
        // Instrument 1 of one volume sequence: the warning points at the instrument.
        WarningCase{"InstrumentPastTheVolumeSequences",
                    "version 1.3\nsequence\n  p | p | p | p\npattern p\n  C-3 v\n  D-3 1\n  end\n"
                    "volseq v\n  64 end\n",
                    {"t.fcs:6:7: warning: pattern p, row 1: instrument 1 has no volume sequence "
                     "(the module has 1: 0), so the note is silent"}},
        // Without an instrument the row names instrument 0: the warning points at the note.
        WarningCase{"NoVolumeSequenceAtAll",
                    "version 1.3\nsequence\n  p | p | p | p\npattern p\n  --- *3\n  C-3\n  end\n",
                    {"t.fcs:6:3: warning: the row plays 'C-3' without an instrument, so it takes "
                     "instrument 0; write the instrument after the note (or 'info 0')",
                     "t.fcs:6:3: warning: pattern p, row 3: instrument 0 has no volume sequence "
                     "(the module has none), so the note is silent"}},
        WarningCase{"SoundTranspose",
                    "version 1.3\nsequence\n  p | p | p | p 0 1\npattern p\n  C-3 v\n  end\n"
                    "volseq v\n  64 end\n",
                    {"t.fcs:5:7: warning: pattern p, row 0: instrument 0 with the sound transpose "
                     "1 of sequence entry 0 (voice 3) is instrument 1, which has no volume "
                     "sequence (the module has 1: 0), so the note is silent"}},
        // The end mark of "short" on row 4 ends entry 1; the warning points at
        // that voice's pattern in the entry's line.
        WarningCase{"EndMarkCutsTheEntryShort",
                    "version 1.3\nsequence\n  long | long | long | long\n"
                    "  long | long | short | long\npattern long\n  C-3 v\n  --- *31\n"
                    "pattern short\n  C-3 v\n  --- *3\n  end\nvolseq v\n  64 end\n",
                    {"t.fcs:4:17: warning: sequence entry 1 lasts only 4 rows: the end mark in "
                     "pattern short (voice 2) ends it for all four voices; rows lost: 28 of the "
                     "32 rows of pattern long (voices 0, 1 and 3)"}}),
    [](const testing::TestParamInfo<WarningCase>& i) { return std::string(i.param.name); });

// The closing example of docs/fcasm.md before it was mended: two 4-row
// patterns beside 31-row ones cut both entries to 4 rows.
TEST(FcasmDiagnostics, TheOldClosingExampleIsCutShort)
{
    const Outcome o =
        Asm("version 1.3\nsequence\n"
            "  melody 0 0 | bass 0 0 | drums | 0     speed 6\n"
            "  melody 5 0 | bass 5 0 | drums | 0\n"
            "pattern melody\n  C-3 t\n  ---\n  E-3 t\n  ---\n  G-3 t porta 2\n  ---\n"
            "  --- *25\n  end\n"
            "pattern bass\n  C-1 t *4\n  end\n"
            "pattern drums\n  C-2 t\n  ---\n  C-2 t\n  ---\n  end\n"
            "volseq t\n  64 end\n");
    ASSERT_TRUE(o.ok) << o.diagnostics.errors[0];
    const std::string lost =
        " lasts only 4 rows: the end mark in pattern bass (voice 1) ends it "
        "for all four voices; rows lost: 27 of the 31 rows of pattern melody "
        "(voices 0 and 3)";
    // In the second entry, a fourth higher, G-3 becomes C-4, which plays as B-3.
    EXPECT_EQ(o.diagnostics.warnings,
              (std::vector<std::string>{
                  "t.fcs:3:16: warning: sequence entry 0" + lost,
                  "t.fcs:10:3: warning: pattern melody, row 4, in sequence entry 1 (voice 0): note "
                  "G-3 (43) with the note transpose 5 is note C-4 (48), which sounds as B-3: notes "
                  "48..59 (C-4..B-4) all play period 113, the highest the player sends",
                  "t.fcs:4:16: warning: sequence entry 1" + lost}));
}

// ------------------------------------------- one mistake, one error ---

// A misspelled section keyword, a '#' comment, a keyword or note name for a
// name: each gets one error, in words, and the rest of the source is read as
// meant (the misspelled section as the one it names, so its name is known
// and its lines are its own).
TEST(FcasmDiagnostics, OneMistakeGetsOneError)
{
    const std::string song =
        "version 1.3\n"
        "sequence\n"
        "  tune | tune | tune | tune\n"
        "pattern tune\n"
        "  C-3 ins\n"
        "  end\n";
    const std::string rest = "  64 end\n";
    struct Case {
        std::string source;
        std::string error;
    } cases[] = {
        {"version 1.3\nsequence\n  tune | tune | tune | tune\npatern tune\n  C-3 ins\n  end\n"
         "volseq ins\n" + rest,
         "t.fcs:4:1: unknown section keyword 'patern'; did you mean pattern?"},
        {song + "volseq ins\n  64 end\nfreqsequence f\n  sound w1 0 end\n",
         "t.fcs:9:1: unknown section keyword 'freqsequence'; did you mean freqseq?"},
        {song + "Volseq ins\n" + rest,
         "t.fcs:7:1: unknown section keyword 'Volseq'; did you mean volseq?"},
        {song + "volsequence ins\n" + rest,
         "t.fcs:7:1: unknown section keyword 'volsequence'; did you mean volseq?"},
        {song + "samples\n  length 2\n  data 00 01 02 03\nvolseq ins\n" + rest,
         "t.fcs:7:1: unknown section keyword 'samples'; did you mean sample?"},
        {song + "# the instrument\nvolseq ins\n" + rest,
         "t.fcs:7:1: comments begin with ';', not '#'"},
        {song + "volseq ins\n  64 end   # full volume\n",
         "t.fcs:8:12: comments begin with ';', not '#'"},
        {song + "volseq ins\n" + rest + "sample loop\n",
         "t.fcs:9:8: expected a name for the sample, found 'loop', which is a keyword"},
        {song + "volseq ins\n" + rest + "freqseq C-3\n",
         "t.fcs:9:9: expected a name for the frequency sequence, found 'C-3', which is a note "
         "name"},
        {song + "volseq ins freq w3\n" + rest,
         "t.fcs:7:17: expected a frequency sequence name or number, found 'w3', which names a "
         "waveform"},
    };
    for (const Case& c : cases) {
        const Outcome o = Asm(c.source);
        EXPECT_FALSE(o.ok) << c.source;
        EXPECT_EQ(o.diagnostics.errors, std::vector<std::string>{c.error}) << c.source;
    }
    // A pattern named like a section keyword stays a pattern where it is used.
    const Outcome named = Asm("version 1.3\nsequence\n  samples | samples | samples | samples\n"
                              "pattern samples\n  end\n");
    EXPECT_TRUE(named.ok) << named.diagnostics.errors[0];
}

// ------------------------------------------------ notes out of range ---

// Each note heard (the row's note plus the voice's note transpose, mod 128)
// that the period table does not play as written, in its own words; the
// warning points at the note and names the entry, voice and row.
TEST(FcasmDiagnostics, NotesThePeriodTableDoesNotPlayAsWritten)
{
    const std::string b3 = "sounds as B-3: notes 48..59 (C-4..B-4) all play period 113, the "
                           "highest the player sends";
    const std::string c5 = "sounds as C an octave below C-0: notes 72..83 (C-6..B-6) lie below "
                           "the lowest pitch the player sends, period 3424";
    const std::string low = "an octave below C-0: notes 60..71 (C-5..B-5) play the octave below "
                            "C-0 (periods 3424..1812)";
    const std::string again = "from note 84 (C-7) on the period table starts again at C-0";
    struct Case {
        const char* note;
        int transpose;
        std::string warning;  // after "t.fcs:6:3: warning: pattern p, row 1, in sequence
                              // entry 0 (voice 0): ", or "" for none
    } cases[] = {
        {"B-3", 0, ""},
        {"C-4", 0, "note C-4 (48) " + b3},
        {"B-4", 0, "note B-4 (59) " + b3},
        // C-5 is no higher than C-4: the table's fifth octave lies below C-0.
        {"C-5", 0, "note C-5 (60) sounds as C " + low},
        {"B-5", 0, "note B-5 (71) sounds as B " + low},
        {"C-6", 0, "note C-6 (72) " + c5},
        {"B-6", 0, "note B-6 (83) " + c5},
        {"C-7", 0, "note C-7 (84) sounds as C-0: " + again},
        {"127", 0, "note 127 sounds as G-3: " + again},
        {"C-3", 12, "note C-3 (36) with the note transpose 12 is note C-4 (48), which " + b3},
        {"C-4", -12, ""},
        {"C#0", -3, "note C#0 (1) with the note transpose -3 is note 126, which sounds as F#3: " +
                        again},
        {"0x81", 0, ""},       // bit 7 set: note 1
        {"0x81", 47, "note C#0 (1) with the note transpose 47 is note C-4 (48), which " + b3},
        {"A-4", 3, "note A-4 (57) with the note transpose 3 is note C-5 (60), which sounds as C " +
                       low},
        {"B-5", 1, "note B-5 (71) with the note transpose 1 is note C-6 (72), which " + c5},
    };
    for (const Case& c : cases) {
        const std::string t = std::to_string(c.transpose);
        const Outcome o = Asm("version 1.3\nsequence\n  p " + t + " | p " + t + " | p " + t +
                              " | p " + t + "\npattern p\n  ---\n  " + c.note +
                              " 0\n  --- *30\nvolseq\n  64 end\n");
        ASSERT_TRUE(o.ok) << c.note << ": " << o.diagnostics.errors[0];
        // Four voices play the row: it is named once, with the first.
        std::vector<std::string> expected;
        if (!c.warning.empty())
            expected.push_back(
                "t.fcs:6:3: warning: pattern p, row 1, in sequence entry 0 (voice 0): " +
                c.warning);
        EXPECT_EQ(o.diagnostics.warnings, expected) << c.note << " " << t;
    }
}

// ------------------------------------------------- byte-order mark ---

TEST(FcasmDiagnostics, AByteOrderMarkIsSkipped)
{
    const std::string text = "version 1.3\npattern\n  C-3 0\n  end\n";
    const Outcome plain = Asm(text), marked = Asm("\xEF\xBB\xBF" + text);
    ASSERT_TRUE(marked.ok) << marked.diagnostics.errors[0];
    EXPECT_EQ(marked.module, plain.module);
    // Columns count from after the mark.
    const Outcome bad = Asm("\xEF\xBB\xBFversion 1.5\n");
    ASSERT_EQ(bad.diagnostics.errors.size(), 1u);
    EXPECT_EQ(bad.diagnostics.errors[0], "t.fcs:1:9: unknown version '1.5'; write 1.3 or 1.4");
}

// ------------------------------------------------------------ names ---

const char* const kNamed =
    "version 1.3\n"
    "sequence\n"
    "  song 0 0 | song | song | empty   speed 4\n"
    "pattern song\n  C-3 lead\n  --- *31\n"
    "freqseq arp\n  sound kick 0\n  top: 4 7 loop top\n"
    "volseq lead freq arp\n  start: 64 60 loop start\n"
    "sample kick\n  data 00 40 7F 40\n";

TEST(FcasmNames, AreKeptAfterTheModuleAndGivenBack)
{
    const Outcome plain = Asm(kNamed), named = Asm(kNamed, true);
    ASSERT_TRUE(named.ok) << named.diagnostics.errors[0];
    // The module's bytes come first, unchanged; the names follow.
    ASSERT_GT(named.module.size(), plain.module.size());
    EXPECT_EQ(std::vector<uint8_t>(named.module.begin(),
                                   named.module.begin() + long(plain.module.size())),
              plain.module);
    ModuleNames names;
    size_t moduleSize = 0;
    ASSERT_TRUE(DecodeModuleNames(named.module.data(), named.module.size(), &names, &moduleSize));
    EXPECT_EQ(moduleSize, plain.module.size());
    EXPECT_EQ(names.patterns, (std::map<int, std::string>{{0, "song"}}));
    EXPECT_EQ(names.frequencySequences, (std::map<int, std::string>{{0, "arp"}}));
    EXPECT_EQ(names.volumeSequences, (std::map<int, std::string>{{0, "lead"}}));
    EXPECT_EQ(names.sounds, (std::map<int, std::string>{{0, "kick"}}));
    // "top:" stands before byte 3 of the frequency sequence (E2 00 00 first),
    // "start:" before byte 5 of the volume sequence.
    const std::map<int, std::string> top{{3, "top"}}, start{{5, "start"}};
    EXPECT_EQ(names.labels[std::make_pair('f', 0)], top);
    EXPECT_EQ(names.labels[std::make_pair('v', 0)], start);

    std::string text, error;
    ASSERT_TRUE(DisassembleModule(named.module.data(), named.module.size(), &text, &error))
        << error;
    for (const char* line :
         {"  song    0    0 | song    0    0 | song    0    0 | empty",
          "\npattern 0 song\n  C-3 lead\n", "\nfreqseq 0 arp\n  sound kick 0 top: 4 7 loop top\n",
          "\nvolseq 0 lead speed 1 freq arp\n  start: 64 60 loop start\n", "\nsample 0 kick\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("layout"), std::string::npos) << text;
    std::vector<uint8_t> again;
    AsmDiagnostics d;
    AsmOptions options;
    options.allowFileReads = false;
    options.keepNames = true;
    ASSERT_TRUE(AssembleModule(text, "again.fcs", options, &again, &d));
    EXPECT_EQ(again, named.module);

    // Without names the same module disassembles to numbers.
    DisOptions numbers;
    numbers.useNames = false;
    std::vector<DisFile> files;
    ASSERT_TRUE(DisassembleModule(named.module.data(), named.module.size(), numbers, &text, &files,
                                  &error));
    EXPECT_EQ(text.find("song"), std::string::npos) << text;
}

TEST(FcasmNames, ABlockThatDoesNotFitIsTrailingData)
{
    // A module with a names block whose last name is cut: the block is not
    // one, and the bytes after the module come back as they are.
    Outcome named = Asm(kNamed, true);
    ASSERT_TRUE(named.ok);
    std::vector<uint8_t> broken = named.module;
    broken[broken.size() - 12] ^= 0x20;  // a letter of the last name: still a block
    ModuleNames names;
    size_t moduleSize = 0;
    EXPECT_TRUE(DecodeModuleNames(broken.data(), broken.size(), &names, &moduleSize));
    broken[broken.size() - 5] ^= 1;  // the size: no block
    EXPECT_FALSE(DecodeModuleNames(broken.data(), broken.size(), &names, &moduleSize));
    EXPECT_EQ(moduleSize, broken.size());
    std::string text, error;
    ASSERT_TRUE(DisassembleModule(broken.data(), broken.size(), &text, &error)) << error;
    EXPECT_NE(text.find("fill"), std::string::npos) << text;
}

// 255 frequency sequences with 8 labels of 60 letters each: about 127000
// bytes of names, more than the 65536 a module file keeps.
TEST(FcasmNames, TooManyAreLeftOutWithAWarning)
{
    std::string text = "version 1.3\n";
    for (int f = 0; f < 255; ++f) {
        text += "freqseq\n";
        for (int l = 0; l < 8; ++l) text += "  " + std::string(58, 'a') + char('a' + l) + "x: 0\n";
    }
    const Outcome plain = Asm(text), named = Asm(text, true);
    ASSERT_TRUE(named.ok) << named.diagnostics.errors[0];
    EXPECT_EQ(named.module, plain.module);
    ASSERT_EQ(named.diagnostics.warnings.size(), 1u);
    EXPECT_EQ(named.diagnostics.warnings[0].rfind("t.fcs:1:1: warning: the names take ", 0), 0u)
        << named.diagnostics.warnings[0];
    EXPECT_NE(
        named.diagnostics.warnings[0].find("more than the 65536 a module file keeps; they are "
                                           "left out"),
        std::string::npos);
}

// ---------------------------------------------------- WAV samples ---

TEST(FcasmWavSamples, AreReadAsSignedPoints)
{
    const std::string dir = testing::TempDir();
    // 16-bit mono at 44100 points a second, taken as it is ('rate keep'):
    // 256 -> 1, -32768 -> -128, 127 -> 0, 384 -> 2.
    const uint8_t wav[] = {
        'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ', 16, 0,
        0,   0,   1,   0,   1,  0, 0x44, 0xAC, 0,    0,    0x88, 0x58, 1,    0,    2,    0,   16, 0,
        'd', 'a', 't', 'a', 8,  0, 0,    0,    0x00, 0x01, 0x00, 0x80, 0x7F, 0x00, 0x80, 0x01};
    {
        std::ofstream f(dir + "fcasm_wav_case.WAV", std::ios::binary);
        f.write(reinterpret_cast<const char*>(wav), sizeof wav);
    }
    std::vector<uint8_t> module;
    std::string error;
    ASSERT_TRUE(Assemble("version 1.3\nsample\n  file \"fcasm_wav_case.WAV\" rate keep\n", &module,
                         &error, true, dir + "song.fcs"))
        << error;
    // Sample 0: length 2 words, its 4 points at the start of the sample data (offset 100).
    ASSERT_GE(module.size(), 104u);
    EXPECT_EQ(module[40], 0);
    EXPECT_EQ(module[41], 2);
    EXPECT_EQ(std::vector<uint8_t>(module.begin() + 100, module.begin() + 104),
              (std::vector<uint8_t>{1, 0x80, 0, 2}));
    std::remove((dir + "fcasm_wav_case.WAV").c_str());
}

TEST(FcasmWavSamples, AFaultyWavFileNamesItsFault)
{
    const std::string dir = testing::TempDir();
    {
        std::ofstream f(dir + "fcasm_not_wav.wav", std::ios::binary);
        f << "RIFF....AVI LIST";
    }
    std::vector<uint8_t> module;
    std::string error;
    EXPECT_FALSE(Assemble("version 1.3\nsample\n  file \"fcasm_not_wav.wav\"\n", &module, &error,
                          true, dir + "song.fcs"));
    EXPECT_EQ(error, dir +
                         "song.fcs:3:8: 'fcasm_not_wav.wav': not a sound file that can be read "
                         "(Format not recognised.); write 'file \"fcasm_not_wav.wav\" raw' to "
                         "take its bytes as raw signed 8-bit points");
    std::remove((dir + "fcasm_not_wav.wav").c_str());
}

}  // namespace
