// fctool info and fctool render, run as the built program on modules that
// the test writes into a temporary folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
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

// Adds nothing to the runner, but gives these tests a suite name of their own while they share its
// Write, Read, Run, Files and dir.
class FctoolPlayer : public fctooltest::FctoolRunner {};

// One note of a constant sample without loop, 32 rows at speed 3: the pass
// lasts 96 ticks (84 672 samples); the note sounds for the first 682 samples
// (128 bytes at step 769) at 64 * 16.
Module OneNoteModule()
{
    Module m;
    m.sequence = {Entry({0, 1, 1, 1})};
    m.patterns = {Pattern({{24, 0x00}}), Pattern({})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    // The 128 bytes are the 64 words declared in front of them, and the loop of one word at 0 is
    // what info reports as "played once". Each byte is 16, so volume 0x40 gives the level 64 * 16
    // = 1024 that the render tests look for.
    m.samples[0] = {64, 0, 1, Bytes(128, 0x10)};
    // Gives info a looping sample to list: 10 words are 20 bytes, and the loop starts at byte 4
    // and runs for 3 words, or 6 bytes. Slot 1 stays unset between the two and must be listed as
    // empty.
    m.samples[2] = {10, 4, 3, {}};
    return m;
}

// A module whose header points its pattern data outside the file. The resize fixes the size at
// 1000 bytes whatever Build returned, because the expected message quotes it; the data would then
// end at 1234 + 640 = 1874.
Bytes MalformedModule()
{
    Bytes image = OneNoteModule().Build();
    image.resize(1000, 0);
    testmodule::Put32(image, 8, 1234);
    testmodule::Put32(image, 12, 640);
    return image;
}

// Reads a signed 16-bit sample, low byte first: bytes 0x00 0x04 give 0x0400 = 1024. The offset is
// in bytes (44 skips a WAV header, 0 suits raw output) but the index is in samples. Nothing checks
// the range, so callers assert the file size first.
int SampleAt(const Bytes& data, size_t offset, size_t index)
{
    size_t at = offset + 2 * index;
    return int16_t(uint16_t(data[at] | (data[at + 1] << 8)));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(FctoolPlayer, InfoDescribesAWellFormedModule)
{
    std::string path = Write("song.fc", OneNoteModule().Build());
    Result r = Run("info " + path);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(Contains(r.out, "Future Composer 1.3 (\"SMOD\")")) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "1 sequence entry, 2 patterns, 1 frequency sequence, "
                         "1 volume sequence"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "0  64 words (128 bytes) at byte 0, played once")) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "2  10 words (20 bytes) at byte 130, then loops 3 words (6 bytes) "
                         "from byte 4"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "1  empty")) << r.out;
    // 32 rows at 3 ticks each are 96 ticks, and at 50 ticks a second that is 1.92 seconds.
    EXPECT_TRUE(Contains(r.out, "1 sequence entry, 32 rows, 96 ticks: 1.92 seconds")) << r.out;
    EXPECT_TRUE(Contains(r.out, "well-formed: yes")) << r.out;
}

TEST_F(FctoolPlayer, InfoOfAVersion14ModuleCountsItsWaveforms)
{
    Module m = OneNoteModule();
    m.version14 = true;
    // The second argument is the speed from that entry on, so the length has to be added up entry
    // by entry rather than as rows times one speed.
    m.sequence = {Entry({0, 1, 1, 1}, 2), Entry({1, 1, 1, 1}, 5)};
    m.waveLengths[0] = 16;
    m.waveLengths[3] = 200;
    // The 32 + 256 = 288 bytes are the total that info must print, and the two lengths set above
    // are the "2 of the module's 80".
    m.waveData = Bytes(32 + 256, 0);
    Result r = Run("info " + Write("song14.fc", m.Build()));
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "Future Composer 1.4 (\"FC14\")")) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 of the module's 80, 288 bytes")) << r.out;
    // 32 rows at speed 2, then 32 at speed 5: 224 ticks, 4.48 seconds.
    EXPECT_TRUE(Contains(r.out, "2 sequence entries, 64 rows, 224 ticks: 4.48 seconds")) << r.out;
}

TEST_F(FctoolPlayer, InfoShowsWhatIsKnownOfAMalformedModule)
{
    std::string path = Write("bad.fc", MalformedModule());
    Result r = Run("info " + path);
    // A malformed module still gets its listing on standard output; the fault shows in the exit
    // code, in the "well-formed" line and in the single line on standard error.
    EXPECT_EQ(2, r.code);
    EXPECT_TRUE(Contains(r.out, "64 words (128 bytes)")) << r.out;
    EXPECT_TRUE(Contains(r.out, "well-formed: no: pattern data")) << r.out;
    EXPECT_EQ("fctool info: " + path +
                  ": pattern data at offset 1234 (640 bytes) ends past the end of the 1000-byte "
                  "module\n",
              r.err);
}

TEST_F(FctoolPlayer, BadFilesGiveOneLineAndExitCode2)
{
    Bytes truncated = OneNoteModule().Build();
    // 60 bytes keep the start of the module intact but cut the header short, so this case reaches
    // a different message from the empty file.
    truncated.resize(60);
    Bytes foreign = OneNoteModule().Build();
    foreign[0] = 'X';
    const struct {
        std::string name;
        Bytes bytes;
        // False leaves the file uncreated, so that the path names something that does not exist.
        bool write;
        const char* reason;
    } cases[] = {
        {"missing.fc", {}, false, "No such file"},
        {"truncated.fc", truncated, true, "shorter than its 100-byte header"},
        {"foreign.fc", foreign, true, "not a Future Composer module"},
        {"empty.fc", {}, true, "0 bytes, too short"},
    };
    for (const auto& c : cases) {
        std::string path = c.write ? Write(c.name, c.bytes) : dir + "/" + c.name;
        const std::pair<std::string, std::string> runs[] = {
            {"info " + path, "fctool info: "},
            {"render " + path + " -o " + dir + "/o.wav", "fctool render: "},
        };
        for (const auto& [command, prefix] : runs) {
            Result r = Run(command);
            EXPECT_EQ(2, r.code) << command;
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the command and the path.
            EXPECT_EQ(0u, r.err.rfind(prefix + path + ": ", 0)) << r.err;
            EXPECT_TRUE(Contains(r.err, c.reason)) << r.err;
            EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        }
    }
    // Every render above named this output, so one check at the end covers all the failed runs.
    EXPECT_EQ(0u, Files().count("o.wav"));
}

TEST_F(FctoolPlayer, HelpOnBothCommands)
{
    for (const char* command : {"info --help"}) {
        Result r = Run(command);
        EXPECT_EQ(0, r.code) << command;
        EXPECT_TRUE(Contains(r.out, "Usage: fctool ")) << r.out;
    }
    for (const char* command : {"render --help", "render -h"}) {
        Result r = Run(command);
        EXPECT_EQ(0, r.code) << command;
        EXPECT_TRUE(Contains(r.out, "fctool render [OPTIONS] FILE")) << r.out;
        for (const char* option : {"--output", "--format", "--seconds", "--loops", "--start",
                                   "--stereo[=PERCENT]", "--solo", "--mute", "--fade", "--quiet"}) {
            EXPECT_TRUE(Contains(r.out, option)) << option << " in " << r.out;
        }
    }
}

TEST_F(FctoolPlayer, RenderWritesOnePassAsWav)
{
    std::string path = Write("song.fc", OneNoteModule().Build());
    Result r = Run("render " + path + " -o " + dir + "/out.wav");
    ASSERT_EQ(0, r.code) << r.err;
    Bytes wav = Read(dir + "/out.wav");
    // 96 ticks of 882 samples are 84 672, at two bytes each after the 44-byte header. This has to
    // be an ASSERT, since the reads below index up to that size.
    ASSERT_EQ(44u + 2 * 84672, wav.size());
    EXPECT_EQ("RIFF", std::string(wav.begin(), wav.begin() + 4));
    EXPECT_EQ("WAVE", std::string(wav.begin() + 8, wav.begin() + 12));
    EXPECT_EQ(1, wav[22]);                                          // mono
    EXPECT_EQ(44100u, wav[24] | (wav[25] << 8) | (wav[26] << 16));  // rate
    EXPECT_EQ(16, wav[34]);                                         // bits
    // Mismatches are counted and checked once, so a broken render gives one failure instead of
    // thousands.
    size_t wrong = 0;
    for (size_t i = 0; i < 84672; ++i) {
        if (SampleAt(wav, 44, i) != (i < 682 ? 1024 : 0)) ++wrong;
    }
    EXPECT_EQ(0u, wrong);
    // The folder must hold the module and the result and nothing else, so a leftover working file
    // would fail here.
    EXPECT_EQ((std::set<std::string>{"song.fc", "out.wav"}), Files());
}

TEST_F(FctoolPlayer, RenderWritesRawForTheSecondsAsked)
{
    std::string path = Write("song.fc", OneNoteModule().Build());
    // 2.5 seconds: past the pass of 84 672 samples, where the note starts again.
    Result r = Run("render " + path + " --seconds 2.5 -o " + dir + "/out.RAW");
    ASSERT_EQ(0, r.code) << r.err;
    Bytes raw = Read(dir + "/out.RAW");
    // 2.5 * 44100 = 110 250 samples with no header. The upper-case ending in the command is
    // accepted as raw too.
    ASSERT_EQ(2u * 110250, raw.size());
    EXPECT_EQ(0x00, raw[0]);
    EXPECT_EQ(0x04, raw[1]);
    // The pairs sit on both sides of each edge: the note ends after index 681, the pass after 84
    // 671, and the repeated note is again 682 samples long.
    EXPECT_EQ(1024, SampleAt(raw, 0, 681));
    EXPECT_EQ(0, SampleAt(raw, 0, 682));
    EXPECT_EQ(0, SampleAt(raw, 0, 84671));
    EXPECT_EQ(1024, SampleAt(raw, 0, 84672));
    EXPECT_EQ(1024, SampleAt(raw, 0, 84672 + 681));
    EXPECT_EQ(0, SampleAt(raw, 0, 84672 + 682));
}

TEST_F(FctoolPlayer, RenderRefusesBadArgumentsAndWritesNothing)
{
    std::string path = Write("song.fc", OneNoteModule().Build());
    std::string bad = Write("bad.fc", MalformedModule());
    const std::string cases[] = {
        "render " + path + " -o " + dir + "/out.mp3",
        "render " + path + " -o " + dir + "/out.wav --seconds 0",
        "render " + path + " -o " + dir + "/out.wav --seconds -1",
        "render " + path + " -o " + dir + "/out.wav --seconds abc",
        "render " + path + " -o " + dir + "/out.wav --seconds 3601",
        "render " + path + " -o " + dir + "/out.wav --seconds",
        "render " + path + " -o " + dir + "/out.wav --loud",
        "render " + path,
        "render " + bad + " -o " + dir + "/out.wav",
        "render " + path + " -o " + dir + "/no/such/folder/out.wav",
    };
    for (const std::string& command : cases) {
        Result r = Run(command);
        EXPECT_EQ(2, r.code) << command;
        EXPECT_FALSE(r.err.empty()) << command;
    }
    // Checked after all the commands: neither a rejected argument nor the malformed module may
    // leave an output behind.
    EXPECT_EQ((std::set<std::string>{"song.fc", "bad.fc"}), Files());
}
