// fctool info run as the built program: several files, JSON, warnings,
// plain units and plurals, standard input, and inputs too large to read.
// The expected lines are worked out by hand from the modules the tests build.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "player/ModuleBuilder.h"
#include "tools/FctoolRunner.h"

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Instrument;
using testmodule::Module;
using testmodule::Pattern;

namespace {

using fctooltest::Result;

class FctoolInfo : public fctooltest::FctoolRunner {};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One of everything: one entry at speed 1 whose patterns end after row 0
// (an end mark on row 1), so a pass is one row step of one tick.
Module OneOfEach()
{
    Module m;
    m.sequence = {Entry({0, 0, 0, 0}, 1)};
    m.patterns = {Pattern({{24, 0x00}, {0x49, 0x00}})};
    // The note plays sample 1: sample 0 is empty and would leave it silent.
    m.frequencySequences = {{0xE2, 0x01, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {1, 0, 1, {}};  // length 1: empty
    m.samples[1] = {2, 0, 1, Bytes(4, 0x10)};
    return m;
}

TEST_F(FctoolInfo, SaysOneInTheSingular)
{
    const Result r = Run("info " + Write("one.fc", OneOfEach().Build()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out,
                         "counts:      1 sequence entry, 1 pattern, 1 frequency sequence, "
                         "1 volume sequence\n"))
        << r.out;
    // Sample 1 takes 2 words of sound and 2 further bytes: 6 bytes.
    EXPECT_TRUE(Contains(r.out, "samples:     1 of 10 hold sound, in 6 bytes of sample data"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "  0  empty (length 1)\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "  1  2 words (4 bytes) at byte 0, played once\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "song:        1 sequence entry, 1 row, 1 tick: 0.02 seconds"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "warning")) << r.out;
}

// Modules that play but hold a mistake, and the warning each gives.
struct WarningCase {
    const char* name;
    Module module;
    std::vector<std::string> warnings;  // the lines after "warning:     ", in order
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

std::vector<WarningCase> WarningCases()
{
    std::vector<WarningCase> cases;
    {
        // Instrument 3 in a module of one volume sequence; the row after it
        // starts no note (note byte 0x80), so it is not named.
        Module m = OneOfEach();
        m.patterns = {Pattern({{24, 0x03}, {0x80, 0x05}})};
        cases.push_back({"InstrumentWithoutVolumeSequence",
                         m,
                         {"pattern 0, row 0: instrument 3 has no volume sequence (the module has "
                          "1: 0), so the note is silent"}});
    }
    {
        // Instrument 0 is fine in entry 0; entry 1 adds a sound transpose of
        // 2 on voice 2 (instrument 2 of 1) and -1 on voice 3 (instrument -1).
        Module m = OneOfEach();
        m.sequence = {Entry({0, 0, 0, 0}, 1), Entry({0, 0, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 2, -1})};
        cases.push_back({"SoundTransposePastTheInstruments",
                         m,
                         {"pattern 0, row 0: instrument 0 with the sound transpose 2 of sequence "
                          "entry 1 (voice 2) is instrument 2, which has no volume sequence (the "
                          "module has 1: 0), so the note is silent",
                          "pattern 0, row 0: instrument 0 with the sound transpose -1 of sequence "
                          "entry 1 (voice 3) is instrument -1, which has no volume sequence (the "
                          "module has 1: 0), so the note is silent"}});
    }
    {
        // Pattern 1 ends after 4 rows (end mark on row 4), pattern 0 after 31,
        // pattern 2 (none: empty) after 32: entry 0 lasts 4 rows, 27 and 28
        // rows are lost.
        Module m;
        m.sequence = {Entry({0, 1, 2, 0}, 6)};
        m.patterns = {Pattern({{24, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                               {0, 0},  {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                               {0, 0},  {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                               {0, 0},  {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0x49, 0}}),
                      Pattern({{12, 0}, {0, 0}, {0, 0}, {0, 0}, {0x49, 0}})};
        m.frequencySequences = {{0xE2, 0x0A, 0x00, 0xE1}};
        m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
        cases.push_back({"EndMarkCutsTheEntryShort",
                         m,
                         {"sequence entry 0 lasts only 4 rows: the end mark in pattern 1 (voice 1) "
                          "ends it for all four voices; rows lost: 27 of the 31 rows of pattern 0 "
                          "(voices 0 and 3), 28 of the 32 rows of the empty pattern 2 (voice 2)"}});
    }
    {
        // Note 36 (C-3) with a note transpose of 12 on voice 1 of entry 1 is
        // note 48, period 113 like B-3; the end mark of row 1 ends the pattern.
        Module m = OneOfEach();
        m.patterns = {Pattern({{36, 0x00}, {0x49, 0x00}})};
        m.sequence = {Entry({0, 0, 0, 0}, 1), Entry({0, 0, 0, 0}, 0, {0, 12, 0, 0}, {0, 0, 0, 0})};
        cases.push_back({"NoteAboveTheTable",
                         m,
                         {"pattern 0, row 0, in sequence entry 1 (voice 1): note C-3 (36) with the "
                          "note transpose 12 is note C-4 (48), which sounds as B-3: notes 48..59 "
                          "(C-4..B-4) all play period 113, the highest the player sends"}});
    }
    {
        // The same mistakes the assembler warns about, in a module file: the
        // note's frequency sequence starts sample 0, which is empty (length 1).
        Module m = OneOfEach();
        m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}};
        cases.push_back({"SoundWithoutData",
                         m,
                         {"pattern 0, row 0, in sequence entry 0 (voice 0): instrument 0 plays "
                          "sample 0, which is empty (frequency sequence 0), so the note is silent"}});
    }
    {
        // Speed 125 at 50 ticks a second: 2.5 s a row.
        Module m = OneOfEach();
        m.sequence = {Entry({0, 0, 0, 0}, 125)};
        cases.push_back({"SpeedOfBeatsAMinute",
                         m,
                         {"sequence entry 0 sets speed 125: a row lasts 2.5 s: speed counts ticks "
                          "a row (50 a second); for 125 beats a minute write speed 6"}});
    }
    {
        // Note 60 (C-5) plays period 3424, an octave below C-0.
        Module m = OneOfEach();
        m.patterns = {Pattern({{60, 0x00}, {0x49, 0x00}})};
        cases.push_back({"NoteOfTheFifthOctave",
                         m,
                         {"pattern 0, row 0, in sequence entry 0 (voice 0): note C-5 (60) sounds "
                          "as C an octave below C-0: notes 60..71 (C-5..B-5) play the octave "
                          "below C-0 (periods 3424..1812)"}});
    }
    {
        // Five entries cut short by the same end mark: three are named, then
        // one line for the other two.
        Module m;
        for (int e = 0; e < 5; ++e) m.sequence.push_back(Entry({0, 1, 1, 1}, 6));
        m.patterns = {Pattern({{24, 0}, {0x49, 0}}),
                      Pattern({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                               {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                               {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                               {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}})};
        m.frequencySequences = {{0xE2, 0x0A, 0x00, 0xE1}};
        m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
        const std::string cut =
            " lasts only 1 row: the end mark in pattern 0 (voice 0) ends it for all four voices; "
            "rows lost: 31 of the 32 rows of pattern 1 (voices 1, 2 and 3)";
        cases.push_back({"RepeatedForManyEntries",
                         m,
                         {"sequence entry 0" + cut, "sequence entry 1" + cut,
                          "sequence entry 2" + cut,
                          "2 more sequence entries have the same warning as sequence entry 0 "
                          "(entries 3 to 4)"}});
    }
    {
        // Sample 1 has 2 words; a loop of 4 words from byte 0 reaches byte 8.
        Module m = OneOfEach();
        m.samples[1] = {2, 0, 4, Bytes(4, 0x10)};
        cases.push_back({"LoopPastTheSampleEnd",
                         m,
                         {"sample 1: the loop (from byte 0, 4 words, to byte 8) reaches past the "
                          "end of the sample, which has 2 words (4 bytes): the player plays what "
                          "follows it"}});
    }
    return cases;
}

class FctoolInfoWarnings : public FctoolInfo, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(FctoolInfoWarnings, NameTheMistake)
{
    const WarningCase& c = GetParam();
    const std::string path = Write("song.fc", c.module.Build());
    const Result r = Run("info " + path);
    EXPECT_EQ(r.code, 0) << r.err;  // warnings do not make a module bad
    EXPECT_EQ(r.err, "");
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = r.out.find("warning:     ", at)) != std::string::npos) {
        at += 13;
        found.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    }
    EXPECT_EQ(found, c.warnings) << r.out;
    EXPECT_TRUE(Contains(r.out, "well-formed: yes")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FctoolInfoWarnings, ::testing::ValuesIn(WarningCases()),
                         [](const ::testing::TestParamInfo<WarningCase>& i) {
                             return i.param.name;
                         });

TEST_F(FctoolInfo, ShowsSeveralFilesAndNamesEachBadOne)
{
    const std::string good = Write("good.fc", OneOfEach().Build());
    Bytes cut = OneOfEach().Build();
    cut.resize(cut.size() - 3);  // the last sample's sound runs past the end
    const std::string bad = Write("cut.fc", cut);
    const std::string junk = Write("junk.fc", {'A', 'B', 'C', 'D'});
    const std::string missing = dir + "/missing.fc";
    const Result r = Run("info " + good + " " + bad + " " + junk + " " + missing + " " + good);
    EXPECT_EQ(r.code, 2);
    // The two good reports and what is known of the cut one, separated by blank lines.
    const size_t first = r.out.find("file:        " + good + "\n");
    const size_t second = r.out.find("\n\nfile:        " + bad + "\n");
    const size_t third = r.out.find("\n\nfile:        " + good + "\n", first + 1);
    EXPECT_EQ(first, 0u) << r.out;
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(third, std::string::npos) << r.out;
    EXPECT_LT(second, third);
    EXPECT_TRUE(Contains(r.out, "well-formed: no: sample data")) << r.out;
    EXPECT_FALSE(Contains(r.out, junk)) << r.out;
    // One line for each bad file, in the order given.
    const std::vector<std::string> prefixes = {"fctool info: " + bad + ": sample data",
                                               "fctool info: " + junk + ": not a Future Composer",
                                               "fctool info: " + missing + ": No such file"};
    size_t line = 0, lines = 0;
    for (const std::string& p : prefixes) {
        EXPECT_EQ(r.err.compare(line, p.size(), p), 0) << r.err;
        line = r.err.find('\n', line) + 1;
        ++lines;
    }
    EXPECT_EQ(line, r.err.size()) << r.err;
}

// The JSON object of a small module, field by field as worked out from it:
// 1.3, one entry at speed 1 lasting one row of one tick, sample 1 of 2 words
// at byte 0 of the sample data (6 bytes with its 2 further bytes).
TEST_F(FctoolInfo, JsonHasEveryFieldWorkedOutByHand)
{
    const Bytes bytes = OneOfEach().Build();
    const std::string path = Write("one.fc", bytes);
    const Result r = Run("info --json " + path);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string samples;
    for (int i = 0; i < 10; ++i) {
        const int length = i == 0 ? 1 : (i == 1 ? 2 : 0);
        const int offset = i <= 1 ? 0 : 6;
        samples += std::string(i ? "," : "") + "{\"number\":" + std::to_string(i) +
                   ",\"lengthWords\":" + std::to_string(length) +
                   ",\"lengthBytes\":" + std::to_string(2 * length) +
                   ",\"offsetBytes\":" + std::to_string(offset) +
                   ",\"loopStartBytes\":0,\"loopLengthWords\":" + (i <= 1 ? "1" : "0") +
                   ",\"empty\":" + (i == 1 ? "false" : "true") + "}";
    }
    const std::string expected =
        "{\"file\":\"" + path + "\",\"bytes\":" + std::to_string(bytes.size()) +
        ",\"version\":\"1.3\",\"magic\":\"SMOD\",\"wellFormed\":true,\"problem\":null,"
        "\"counts\":{\"sequenceEntries\":1,\"patterns\":1,\"frequencySequences\":1,"
        "\"volumeSequences\":1},\"samples\":[" +
        samples +
        "],\"sampleDataBytes\":6,\"waveforms\":{\"builtIn\":true,\"count\":47,\"bytes\":1344},"
        "\"sequence\":[{\"entry\":0,\"speed\":1,\"bpm\":750,\"rows\":1,\"voices\":["
        "{\"pattern\":0,\"noteTranspose\":0,\"soundTranspose\":0},"
        "{\"pattern\":0,\"noteTranspose\":0,\"soundTranspose\":0},"
        "{\"pattern\":0,\"noteTranspose\":0,\"soundTranspose\":0},"
        "{\"pattern\":0,\"noteTranspose\":0,\"soundTranspose\":0}]}],"
        "\"song\":{\"entries\":1,\"rows\":1,\"ticks\":1,\"seconds\":0.02},\"names\":0,"
        "\"nameList\":[],\"namesProblem\":null,\"warnings\":[]}\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(FctoolInfo, JsonGivesOneObjectPerFileAlsoForBadOnes)
{
    const std::string good = Write("good.fc", OneOfEach().Build());
    const std::string junk = Write("junk \"q\".fc", {'A', 'B', 'C', 'D'});
    Bytes cut = OneOfEach().Build();
    cut.resize(120);
    const std::string bad = Write("cut.fc", cut);
    const Result r = Run("info --json " + good + " '" + junk + "' " + bad);
    EXPECT_EQ(r.code, 2);
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    const size_t l2 = r.out.find('\n') + 1, l3 = r.out.find('\n', l2) + 1;
    EXPECT_EQ(r.out.rfind("{\"file\":\"" + good + "\",", 0), 0u) << r.out;
    // The quotes of the name are escaped; an unreadable file holds only these three fields.
    std::string escaped = junk;
    escaped.replace(escaped.find("\"q\""), 3, "\\\"q\\\"");
    EXPECT_EQ(r.out.substr(l2, l3 - l2),
              "{\"file\":\"" + escaped +
                  "\",\"error\":\"not a Future Composer module (magic \\\"ABCD\\\", not "
                  "\\\"SMOD\\\" or \\\"FC14\\\")\",\"wellFormed\":false}\n");
    const std::string third = r.out.substr(l3);
    EXPECT_TRUE(Contains(third, "\"wellFormed\":false,\"problem\":\"")) << third;
    EXPECT_TRUE(Contains(third, "\"song\":null")) << third;
}

// A names block made by hand: "FCNM", the items, the block's size (4 bytes,
// big-endian, both tags counted) and "FCNM".
Bytes NamesBlock(const std::vector<Bytes>& items)
{
    Bytes block = {'F', 'C', 'N', 'M'};
    for (const Bytes& item : items) block.insert(block.end(), item.begin(), item.end());
    const size_t size = block.size() + 8;
    block.insert(block.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
                               uint8_t(size), 'F', 'C', 'N', 'M'});
    return block;
}

// An item: kind, number(s), then the name with its length.
Bytes Item(std::initializer_list<uint8_t> head, const std::string& name)
{
    Bytes item(head);
    item.push_back(uint8_t(name.size()));
    item.insert(item.end(), name.begin(), name.end());
    return item;
}

// Names crafted to fool a terminal or a JSON reader: a line break and a fake
// "well-formed: yes" line, escape codes, bytes that are not UTF-8.
Bytes HostileNames()
{
    Bytes m = OneOfEach().Build();
    const Bytes block = NamesBlock({Item({'p', 0}, "x\nwell-formed: yes"),
                                    Item({'v', 0}, "\x1b[31mred\x1b[0m"),
                                    Item({'s', 1}, "bad\xff\xfeutf"),
                                    Item({'l', 'f', 0, 3}, "ok_label")});
    m.insert(m.end(), block.begin(), block.end());
    return m;
}

TEST_F(FctoolInfo, ListsTheNamesEscaped)
{
    const Result r = Run("info " + Write("hostile.fc", HostileNames()));
    EXPECT_EQ(r.code, 0) << r.err;
    // Printable ASCII and line breaks only; one "well-formed" line, the last.
    for (char c : r.out) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << r.out;
    size_t lines = 0;
    for (size_t at = 0; (at = r.out.find("\nwell-formed", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nwell-formed: yes\n")) << r.out;
    const std::string pad = "                       ";  // the kind and number in 22 columns, a space
    auto line = [&](const std::string& what, const std::string& name) {
        return "\n  " + what + pad.substr(what.size()) + name + "\n";
    };
    EXPECT_TRUE(Contains(r.out,
                         "\nnames:       4 names kept by fctool asm after the module's data" +
                             line("pattern 0", "'x\\x0Awell-formed: yes'")))
        << r.out;
    EXPECT_TRUE(Contains(r.out, line("volume sequence 0", "'\\x1B[31mred\\x1B[0m'"))) << r.out;
    EXPECT_TRUE(Contains(r.out, line("sample 1", "'bad\\xFF\\xFEutf'"))) << r.out;
    EXPECT_TRUE(
        Contains(r.out, "\n  label of frequency sequence 0 at byte 3 'ok_label'\n"))
        << r.out;
}

// python3's json module reads --json for any name and any file name; bytes
// that are not UTF-8 come back as U+FFFD.
TEST_F(FctoolInfo, JsonIsValidWhateverTheNames)
{
    const std::string path = Write("m\x01\xff\x1b.fc", HostileNames());
    const std::string script =
        "import json, sys\n"
        "lines = sys.stdin.buffer.read().decode('utf-8').splitlines()\n"
        "assert len(lines) == 1, lines\n"
        "o = json.loads(lines[0])\n"
        "print(ascii(o['file'].rsplit('/', 1)[1]))\n"
        "print(ascii([(n['kind'], n['number'], n.get('position'), n['name']) "
        "for n in o['nameList']]))\n"
        "print(o['names'], o['namesProblem'], o['wellFormed'])\n";
    const std::string py = Write("check.py", Bytes(script.begin(), script.end()));
    const Result r = Shell("FCTOOL info --json '" + path + "' | python3 " + py);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "'m\\x01\\ufffd\\x1b.fc'\n"
              "[('pattern', 0, None, 'x\\nwell-formed: yes'), "
              "('volumeSequence', 0, None, '\\x1b[31mred\\x1b[0m'), "
              "('sample', 1, None, 'bad\\ufffd\\ufffdutf'), "
              "('frequencySequenceLabel', 0, 3, 'ok_label')]\n"
              "4 None True\n");
    // The text form shows the file name with its odd bytes escaped.
    const Result text = Run("info '" + path + "'");
    EXPECT_TRUE(Contains(text.out, "file:        " + dir + "/m\\x01\\xFF\\x1B.fc\n")) << text.out;
}

// A block framed as names whose insides cannot be read: said so, in words.
TEST_F(FctoolInfo, SaysWhyANamesBlockCannotBeRead)
{
    Bytes m = OneOfEach().Build();
    const Bytes block = NamesBlock({Item({'q', 0}, "what")});
    m.insert(m.end(), block.begin(), block.end());
    const Result r = Run("info " + Write("q.fc", m));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out,
                         "names:       none: the 19 bytes that end the file look like a names "
                         "block, but\n             it cannot be read (byte 4 of the block: an "
                         "item of unknown kind 'q')\n"))
        << r.out;
}

TEST_F(FctoolInfo, ReadsStandardInputOnce)
{
    const std::string path = Write("one.fc", OneOfEach().Build());
    Result r = Run("info -", path);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("file:        -\n", 0), 0u) << r.out;
    r = Run("info - -", path);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool info: -: standard input can be read only once\n");
}

// Inputs that never end or are far too large are refused after reading one
// byte past the largest module file, 1449204 bytes, and no more.
TEST_F(FctoolInfo, StopsAtTheLargestModuleFile)
{
    // A stream is stopped one byte past the limit; a regular file's size is told.
    const std::string reason =
        ": more than 1449204 bytes: larger than any module file (at most 1449204 bytes)\n";
    Result r = Run("info /dev/zero");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool info: /dev/zero" + reason);
    EXPECT_EQ(r.out, "");
    r = Run("info -", "/dev/zero");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool info: standard input" + reason);

    // A regular file one byte too long, and one of exactly the limit.
    const std::string big = dir + "/big.fc";
    ASSERT_EQ(truncate(Write("big.fc", {'S', 'M', 'O', 'D'}).c_str(), 1449205), 0);
    r = Run("info " + big);
    EXPECT_EQ(r.err, "fctool info: " + big +
                         ": 1449205 bytes: larger than any module file (at most 1449204 bytes)\n");
    // "SMOD" and zeros: no entries, no blocks, nothing out of place.
    ASSERT_EQ(truncate(big.c_str(), 1449204), 0);
    r = Run("info " + big);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "1449204 bytes")) << r.out;
}

TEST_F(FctoolInfo, HelpDescribesTheJsonFields)
{
    const Result r = Run("info --help");
    EXPECT_EQ(r.code, 0);
    for (const char* field : {"file", "error", "bytes", "version", "magic", "wellFormed", "problem",
                              "counts", "samples", "lengthWords", "offsetBytes", "sampleDataBytes",
                              "waveforms", "sequence", "song", "names", "warnings", "1449204"}) {
        EXPECT_TRUE(Contains(r.out, field)) << field;
    }
}

TEST_F(FctoolInfo, NeedsAFile)
{
    const Result r = Run("info");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool info: FILE is required (try 'fctool info --help')\n");
}

}  // namespace
