// fctool asm and dis as a user runs them: exit codes, messages, files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "asm/AsmTestSupport.h"
#include "common/ToolSupport.h"

namespace {

// A prefix for this test's files, so that tests running side by side do
// not share them.
std::string Dir()
{
    return ::testing::TempDir() + "fctool_asm_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs fctool with `args`; returns its exit code, stdout and stderr in files.
int Fctool(const std::string& args, std::string* out = nullptr, std::string* err = nullptr)
{
    const std::string o = Dir() + "stdout", e = Dir() + "stderr";
    const std::string cmd = std::string(FCTOOL_PATH) + " " + args + " >" + o + " 2>" + e;
    const int status = std::system(cmd.c_str());
    if (out) *out = ReadText(o);
    if (err) *err = ReadText(e);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kSource = "version 1.3\npattern\n  C-3 0\n  end\n";

TEST(FctoolAsm, WritesTheModule)
{
    const std::string src = Dir() + "ok.fcs", mod = Dir() + "ok.fc";
    WriteText(src, kSource);
    std::remove(mod.c_str());
    ASSERT_EQ(Fctool("asm " + src + " -o " + mod), 0);
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(Assemble(kSource, &expected, &error)) << error;
    EXPECT_EQ(ReadText(mod), std::string(expected.begin(), expected.end()));
}

TEST(FctoolAsm, ABadSourceGivesExit2AndFileLineColumn)
{
    const std::string src = Dir() + "bad.fcs", mod = Dir() + "bad.fc";
    WriteText(src, "version 1.3\npattern\n  C-3 0 wobble\n  end\n");
    WriteText(mod, "old");
    std::string err;
    EXPECT_EQ(Fctool("asm " + src + " -o " + mod, nullptr, &err), 2);
    EXPECT_EQ(err.rfind(src + ":3:9: ", 0), 0u) << err;
    EXPECT_EQ(ReadText(mod), "old");  // untouched
}

TEST(FctoolAsm, ArgumentsAndHelp)
{
    std::string out, err;
    EXPECT_EQ(Fctool("asm --help", &out), 0);
    EXPECT_NE(out.find("Usage: fctool asm"), std::string::npos) << out;
    EXPECT_EQ(Fctool("dis --help", &out), 0);
    EXPECT_NE(out.find("Usage: fctool dis"), std::string::npos) << out;
    WriteText(Dir() + "ok.fcs", kSource);
    EXPECT_EQ(Fctool("asm " + Dir() + "ok.fcs"), 2);  // no -o
    EXPECT_EQ(Fctool("asm " + Dir() + "missing.fcs -o " + Dir() + "x.fc", nullptr, &err), 2);
    EXPECT_NE(err.find("missing.fcs"), std::string::npos) << err;
    EXPECT_EQ(Fctool("dis " + Dir() + "missing.fc", nullptr, &err), 2);
    EXPECT_EQ(Fctool("dis --frobnicate x"), 2);
}

TEST(FctoolDis, PrintsTextThatAssemblesBack)
{
    const std::string src = Dir() + "rt.fcs", mod = Dir() + "rt.fc", txt = Dir() + "rt.txt",
                      again = Dir() + "rt2.fc";
    WriteText(src,
              "version 1.3\nsequence\n  a | a | a | a speed 4\npattern a\n  C-3 v\n  end\n"
              "freqseq f\n  sound w3 0 end\nvolseq v freq f\n  50 end\n");
    ASSERT_EQ(Fctool("asm " + src + " -o " + mod), 0);
    std::string out;
    ASSERT_EQ(Fctool("dis " + mod, &out), 0);
    ASSERT_EQ(Fctool("dis " + mod + " -o " + txt), 0);
    EXPECT_EQ(ReadText(txt), out);
    ASSERT_EQ(Fctool("asm " + txt + " -o " + again), 0);
    EXPECT_EQ(ReadText(again), ReadText(mod));
}

TEST(FctoolDis, RefusesAFileThatIsNoModule)
{
    const std::string mod = Dir() + "junk.fc";
    WriteText(mod, "ABCD and more");
    std::string out, err;
    EXPECT_EQ(Fctool("dis " + mod, &out, &err), 2);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("junk.fc"), std::string::npos) << err;
}

// A module the player would refuse: its pattern block runs past the end.
TEST(FctoolAsm, RefusesToWriteAModuleThePlayerWouldRefuse)
{
    const std::string src = Dir() + "cut.fcs", mod = Dir() + "cut.fc";
    WriteText(src, "version 1.3\npattern\n  end\nlayout\n  filesize 150\n");
    std::remove(mod.c_str());
    std::string err;
    EXPECT_EQ(Fctool("asm " + src + " -o " + mod, nullptr, &err), 2);
    EXPECT_NE(err.find("not well-formed"), std::string::npos) << err;
    EXPECT_FALSE(std::ifstream(mod).good());
    ASSERT_EQ(Fctool("asm --force " + src + " -o " + mod), 0);
    EXPECT_EQ(ReadText(mod).size(), 150u);

    std::string out;
    EXPECT_EQ(Fctool("dis " + mod, &out, &err), 2);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("cut.fc"), std::string::npos) << err;
    ASSERT_EQ(Fctool("dis --force " + mod, &out), 0);
    EXPECT_NE(out.find("filesize 150"), std::string::npos) << out;
}

// Runs a shell pipeline (with FCTOOL standing for the program) and returns its exit code.
int Shell(std::string command)
{
    for (size_t at; (at = command.find("FCTOOL")) != std::string::npos;)
        command.replace(at, 6, FCTOOL_PATH);
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FctoolAsm, StandardInputAndOutput)
{
    const std::string src = Dir() + "pipe.fcs", mod = Dir() + "pipe.fc", txt = Dir() + "pipe.txt";
    WriteText(src, kSource);
    ASSERT_EQ(Shell("FCTOOL asm - -o - <" + src + " >" + mod), 0);
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(Assemble(kSource, &expected, &error)) << error;
    EXPECT_EQ(ReadText(mod), std::string(expected.begin(), expected.end()));
    // dis - and dis M -o - print the same text.
    ASSERT_EQ(Shell("FCTOOL dis - <" + mod + " >" + txt), 0);
    std::string out;
    ASSERT_EQ(Fctool("dis " + mod + " -o -", &out), 0);
    EXPECT_EQ(ReadText(txt), out);
    EXPECT_NE(out.find("version 1.3"), std::string::npos) << out;
    // An error in a source from standard input names it.
    WriteText(src, "version 1.3\npattern\n  C-9 0 x\n  end\n");
    std::string err;
    EXPECT_EQ(Fctool("asm - -o " + mod + " <" + src, nullptr, &err), 2);
    EXPECT_EQ(err.rfind("standard input:3:9: ", 0), 0u) << err;
}

struct RefusalCase {
    const char* name;
    std::string arguments;  // after "asm "; SRC is the prepared input
    std::string input;      // written to SRC ("" to leave it out)
    std::string expected;   // the whole of stderr, SRC standing for the input's path
};

TEST(FctoolAsm, RefusesInputThatIsNoSource)
{
    std::string module;
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Assemble(kSource, &bytes, &error)) << error;
        module.assign(bytes.begin(), bytes.end());
    }
    const RefusalCase cases[] = {
        {"Module", "SRC -o OUT", module, "fctool asm: SRC: this is a module; did you mean dis?\n"},
        {"Binary", "SRC -o OUT", std::string("version 1.3\n\0\x01", 15),
         "fctool asm: SRC: not a module text: byte 12 is 0x00, no character\n"},
        {"DevZero", "/dev/zero -o OUT", "",
         "fctool asm: /dev/zero: more than 16777216 bytes: larger than any module text (at most "
         "16 MiB)\n"},
        {"NoOutput", "SRC", kSource,
         "fctool asm: --output is required (try 'fctool asm --help')\n"},
    };
    for (const RefusalCase& c : cases) {
        const std::string src = Dir() + c.name + ".in", out = Dir() + c.name + ".fc";
        if (!c.input.empty()) WriteText(src, c.input);
        std::remove(out.c_str());
        std::string args = c.arguments, expected = c.expected, err;
        for (size_t at; (at = args.find("SRC")) != std::string::npos;) args.replace(at, 3, src);
        for (size_t at; (at = args.find("OUT")) != std::string::npos;) args.replace(at, 3, out);
        for (size_t at; (at = expected.find("SRC")) != std::string::npos;)
            expected.replace(at, 3, src);
        EXPECT_EQ(Fctool("asm " + args, nullptr, &err), 2) << c.name;
        EXPECT_EQ(err, expected) << c.name;
        EXPECT_FALSE(std::ifstream(out).good()) << c.name;
    }
}

TEST(FctoolAsm, ReportsEveryErrorAndWritesNothing)
{
    const std::string src = Dir() + "errors.fcs", mod = Dir() + "errors.fc";
    WriteText(src,
              "version 1.3\nsequence\n  a | 9 | a | a\npattern a\n  C-3 0 x\n  --- *31\n"
              "volseq\n  -5\n");
    WriteText(mod, "old");
    std::string err;
    EXPECT_EQ(Fctool("asm " + src + " -o " + mod, nullptr, &err), 2);
    EXPECT_EQ(err, src +
                       ":3:7: pattern 9 is not defined (the source defines pattern 0); write "
                       "'empty' for a voice that plays nothing\n" +
                       src + ":5:9: unexpected 'x' in a row\n" + src +
                       ":8:3: volume -5 is out of range 0..255\n");
    EXPECT_EQ(ReadText(mod), "old");

    // 25 faults: 20 are shown, and a last line says so.
    std::string text = "version 1.3\nvolseq\n";
    for (int i = 0; i < 25; ++i) text += "  300\n";
    WriteText(src, text);
    EXPECT_EQ(Fctool("asm " + src + " -o " + mod, nullptr, &err), 2);
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    EXPECT_EQ(lines, 21u) << err;
    EXPECT_NE(err.find("\nfctool asm: " + src + ": more than 20 errors; the first 20 are shown\n"),
              std::string::npos)
        << err;
}

TEST(FctoolAsm, WarnsAndWritesTheModule)
{
    const std::string src = Dir() + "warn.fcs", mod = Dir() + "warn.fc";
    WriteText(src, "version 1.3\nsequence\n  p | p | p | p\npattern p\n  C-3 2\n  --- *31\n");
    std::remove(mod.c_str());
    std::string err;
    EXPECT_EQ(Fctool("asm " + src + " -o " + mod, nullptr, &err), 0);
    EXPECT_EQ(err, src +
                       ":5:7: warning: pattern p, row 0: instrument 2 has no volume sequence (the "
                       "module has none), so the note is silent\n");
    EXPECT_TRUE(std::ifstream(mod).good());
    // fctool info shows the same warning for the module.
    std::string out;
    EXPECT_EQ(Fctool("info " + mod, &out), 0);
    EXPECT_NE(out.find("warning:     pattern p, row 0: instrument 2 has no volume sequence"),
              std::string::npos)
        << out;
}

// asm keeps the names after the module's data unless told not to; dis gives
// them back, and the text assembles to the same file again.
TEST(FctoolAsm, NamesGoThroughTheModuleFile)
{
    const std::string src = Dir() + "named.fcs", mod = Dir() + "named.fc", bare = Dir() + "bare.fc",
                      txt = Dir() + "named.txt", again = Dir() + "again.fc";
    WriteText(src,
              "version 1.3\nsequence\n  tune | tune | tune | tune speed 3\npattern tune\n"
              "  C-3 voice\n  end\nfreqseq shape\n  sound w3 0 end\nvolseq voice freq shape\n"
              "  50 end\n");
    ASSERT_EQ(Fctool("asm " + src + " -o " + mod), 0);
    ASSERT_EQ(Fctool("asm --no-names " + src + " -o " + bare), 0);
    const std::string named = ReadText(mod), plain = ReadText(bare);
    ASSERT_GT(named.size(), plain.size());
    EXPECT_EQ(named.substr(0, plain.size()), plain);
    EXPECT_EQ(named.substr(plain.size(), 4), "FCNM");
    EXPECT_EQ(named.substr(named.size() - 4), "FCNM");
    std::string out;
    ASSERT_EQ(Fctool("dis " + mod + " -o " + txt), 0);
    out = ReadText(txt);
    for (const char* part :
         {"pattern 0 tune\n", "freqseq 0 shape\n", "volseq 0 voice speed 1 freq shape\n",
          "  C-3 voice\n", "  tune    0    0 | tune"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }
    ASSERT_EQ(Fctool("asm " + txt + " -o " + again), 0);
    EXPECT_EQ(ReadText(again), named);
    ASSERT_EQ(Fctool("dis --no-names " + mod, &out), 0);
    EXPECT_EQ(out.find("tune"), std::string::npos) << out;
    ASSERT_EQ(Fctool("info " + mod, &out), 0);
    EXPECT_NE(out.find("names:       3 names kept by fctool asm"), std::string::npos) << out;
}

// A names block dis cannot use: one line on stderr says which and why, the
// text gives the block's bytes, and asm of the text the same file; with
// --no-names the block is kept the same way without a word.
TEST(FctoolDis, SaysWhyItLeavesANamesBlockAsItIs)
{
    const std::string src = Dir() + "k.fcs", mod = Dir() + "k.fc", txt = Dir() + "k.txt",
                      again = Dir() + "again.fc";
    WriteText(src, "version 1.3\npattern tune\n  C-3 0\n  end\n");
    ASSERT_EQ(Fctool("asm " + src + " -o " + mod), 0);
    std::string bytes = ReadText(mod);
    const size_t at = bytes.find("tune");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, "size");  // a keyword of the language
    WriteText(mod, bytes);
    std::string out, err;
    ASSERT_EQ(Fctool("dis " + mod + " -o " + txt, &out, &err), 0) << err;
    EXPECT_EQ(err, "fctool dis: " + mod +
                       ": the names block (the last 19 bytes) is not used and is printed as it "
                       "is, in 'names raw': the name of pattern 0, 'size', is a keyword\n");
    const std::string text = ReadText(txt);
    EXPECT_NE(text.find("\nnames raw\n  data 46 43 4E 4D 70 00 04 73 69 7A 65 00 00 00 13 46 43 "
                        "4E 4D\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(Fctool("asm " + txt + " -o " + again), 0);
    EXPECT_EQ(ReadText(again), bytes);
    ASSERT_EQ(Fctool("dis --no-names " + mod + " -o " + txt, &out, &err), 0);
    EXPECT_EQ(err, "");
    ASSERT_EQ(Fctool("asm " + txt + " -o " + again), 0);
    EXPECT_EQ(ReadText(again), bytes);
}

// dis --samples DIR writes each sample as a WAV file and the text reads it
// from there, as seen from the text's folder; asm of that text gives the
// same module.
TEST(FctoolDis, WritesSamplesAsWavFiles)
{
    const std::string src = Dir() + "samples.fcs", mod = Dir() + "samples.fc",
                      txt = Dir() + "samples.txt", again = Dir() + "samples-again.fc",
                      dir = Dir() + "sounds";
    std::system(("rm -rf '" + dir + "'").c_str());
    WriteText(src,
              "version 1.3\nsample kick\n  data 00 40 7F 40 00 C0 81 C0\n  loop 0 2\n"
              "sample 3\n  data 01 02 03 04\n  tail 05 06\n");
    ASSERT_EQ(Fctool("asm " + src + " -o " + mod), 0);
    ASSERT_EQ(Fctool("dis " + mod + " --samples " + dir + " -o " + txt), 0);
    const std::string text = ReadText(txt);
    // The folder is beside the text: the text names it by its last part.
    const std::string leaf = dir.substr(dir.find_last_of('/') + 1);
    EXPECT_NE(
        text.find("sample 0 kick\n  length 4\n  loop 0 2\n  file \"" + leaf + "/kick.wav\"\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("sample 3\n  length 2\n  loop 0 1\n  file \"" + leaf +
                        "/sample3.wav\"\n  tail 05 06\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("data"), std::string::npos) << text;
    // The WAV file: 8-bit mono at 8287 points a second, each point + 128.
    const std::string wav = ReadText(dir + "/kick.wav");
    ASSERT_EQ(wav.size(), 44u + 8);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(uint8_t(wav[24]) | uint8_t(wav[25]) << 8, 8287);
    EXPECT_EQ(wav.substr(44), std::string("\x80\xC0\xFF\xC0\x80\x40\x01\x40", 8));
    ASSERT_EQ(Fctool("asm " + txt + " -o " + again), 0);
    EXPECT_EQ(ReadText(again), ReadText(mod));
}

TEST(Fctool, WithoutACommandOrWithVersion)
{
    std::string out, err;
    EXPECT_EQ(Fctool("", &out, &err), 2);
    EXPECT_EQ(err, "fctool: no command given (try 'fctool --help')\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Fctool("--version", &out, &err), 0);
    EXPECT_EQ(out.rfind("fctool ", 0), 0u) << out;
    // The version, then the licence in one line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("\nCopyright (c) 2026 The Ornavel developers; released under the MIT licence.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Fctool("frobnicate", &out, &err), 2);
    EXPECT_EQ(err, "fctool: unknown command 'frobnicate' (try 'fctool --help')\n");
    EXPECT_EQ(Fctool("asm --version", &out), 0);
    EXPECT_EQ(out.rfind("fctool asm ", 0), 0u) << out;
    EXPECT_EQ(Fctool("help dis", &out), 0);
    EXPECT_EQ(out.rfind("Usage: fctool dis", 0), 0u) << out;
}

// On a terminal a successful asm says in one line what it wrote; -q and a
// pipe keep it quiet. `script` (bsdutils, part of every Debian system) gives
// the program a terminal.
TEST(FctoolAsm, SaysWhatItWroteOnATerminal)
{
    const std::string src = Dir() + "summary.fcs", mod = Dir() + "summary.fc", log = Dir() + "log";
    // One entry of 32 empty rows at speed 3: 96 ticks, 1.92 seconds.
    WriteText(src, "version 1.3\nsequence\n  p | p | p | p\npattern p\n  --- *32\n");
    ASSERT_EQ(Shell("script -qec 'FCTOOL asm " + src + " -o " + mod + "' /dev/null >" + log), 0);
    const std::string size = std::to_string(ReadText(mod).size());
    EXPECT_EQ(ReadText(log), "fctool asm: wrote " + mod + ": Future Composer 1.3, " + size +
                                 " bytes, 1 sequence entry, a song of 1.92 seconds\r\n");
    ASSERT_EQ(Shell("script -qec 'FCTOOL asm -q " + src + " -o " + mod + "' /dev/null >" + log), 0);
    EXPECT_EQ(ReadText(log), "");
    std::string err;
    ASSERT_EQ(Fctool("asm " + src + " -o " + mod, nullptr, &err), 0);
    EXPECT_EQ(err, "");
    // Nor is a module written to a terminal.
    // (script -e passes on the exit code 2.)
    ASSERT_EQ(Shell("script -qec 'FCTOOL asm " + src + " -o -' /dev/null >" + log), 2);
    EXPECT_NE(ReadText(log).find("fctool asm: standard output is a terminal"), std::string::npos)
        << ReadText(log);
}

}  // namespace
