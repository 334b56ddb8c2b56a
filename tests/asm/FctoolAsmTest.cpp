// fctool asm and dis as a user runs them: exit codes, messages, files.
#include <gtest/gtest.h>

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
    EXPECT_NE(out.find("usage: fctool asm"), std::string::npos) << out;
    EXPECT_EQ(Fctool("dis --help", &out), 0);
    EXPECT_NE(out.find("usage: fctool dis"), std::string::npos) << out;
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
    WriteText(src, "version 1.3\nsequence\n  a | a | a | a speed 4\npattern a\n  C-3 v\n  end\n"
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

}  // namespace
