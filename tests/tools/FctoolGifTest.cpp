// fctool gif run as the built program: standard input and output, and
// inputs larger than any picture it reads.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string kFont = std::string(ORNAVEL_SOURCE_DIR) + "/src/assets/built/font.gif";

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Result {
    int code;
    std::string out, err;
};

Result Gif(const std::string& arguments, const std::string& input = "/dev/null")
{
    const std::string base = ::testing::TempDir() + "fctool_gif_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string command = std::string(FCTOOL_PATH) + " " + arguments + " >" + base +
                                ".out 2>" + base + ".err <" + input;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(base + ".out"),
            Slurp(base + ".err")};
}

TEST(FctoolGif, ReadsStandardInputAndWritesThePngToStandardOutput)
{
    Result r = Gif("gif -", kFont);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "standard input: 256 x 30, 7680 pixels\n");
    // With the PNG on standard output the size line goes to standard error.
    r = Gif("gif " + kFont + " -o -");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(r.err, kFont + ": 256 x 30, 7680 pixels\n");
}

// The largest picture: 4096 x 4096 pixels in codes of 2 bytes each, in
// sub-blocks of 255 bytes with their length bytes, after the 792 bytes of
// header and colour table, with the terminator and the trailer: 33687066.
TEST(FctoolGif, StopsAtTheLargestPictureFile)
{
    const Result r = Gif("gif /dev/zero");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "fctool gif: /dev/zero: more than 33687066 bytes: larger than any picture "
              "fctool gif reads\n");
}

TEST(FctoolGif, NeedsAPicture)
{
    const Result r = Gif("gif");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool gif: FILE is required (try 'fctool gif --help')\n");
}

}  // namespace
