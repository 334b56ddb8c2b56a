// fctool gif run as the built program: standard input and output, and
// inputs larger than any picture it reads.
#include <gtest/gtest.h>

#include <string>

#include "tools/FctoolRunner.h"

namespace {

const std::string kFont = std::string(ORNAVEL_SOURCE_DIR) + "/src/assets/built/font.gif";

using fctooltest::Result;

class FctoolGif : public fctooltest::FctoolRunner {};

TEST_F(FctoolGif, ReadsStandardInputAndWritesThePngToStandardOutput)
{
    Result r = Run("gif -", kFont);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "standard input: 256 x 30, 7680 pixels\n");
    // With the PNG on standard output the size line goes to standard error.
    r = Run("gif " + kFont + " -o -");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(r.err, kFont + ": 256 x 30, 7680 pixels\n");
}

// The largest picture: 4096 x 4096 pixels in codes of 2 bytes each, in
// sub-blocks of 255 bytes with their length bytes, after the 792 bytes of
// header and colour table, with the terminator and the trailer: 33687066.
TEST_F(FctoolGif, StopsAtTheLargestPictureFile)
{
    const Result r = Run("gif /dev/zero");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "fctool gif: /dev/zero: more than 33687066 bytes: larger than any picture "
              "fctool gif reads\n");
}

TEST_F(FctoolGif, NeedsAPicture)
{
    const Result r = Run("gif");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "fctool gif: FILE is required (try 'fctool gif --help')\n");
}

#ifdef GIFPREVIEW_PATH
// gifpreview draws the colours fctool gif and the capture write (the top bits
// repeated), and at --scale 1 the very same PNG file.
TEST_F(FctoolGif, GifpreviewWritesTheSameColours)
{
    Result r = Run("gif " + kFont + " -o " + dir + "/gif.png");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string preview = GIFPREVIEW_PATH;
    r = Shell(preview + " " + kFont + " -o " + dir + "/preview.png --scale 1");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Read(dir + "/gif.png"), Read(dir + "/preview.png"));
}
#endif

}  // namespace
