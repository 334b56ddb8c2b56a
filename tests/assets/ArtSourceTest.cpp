// The text-art reader: painting, ramps, the generator steps and the errors,
// on small sources whose pixels are worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "gifenc/ArtSource.h"

namespace {

ArtPicture Read(const std::string& text)
{
    ArtPicture picture;
    std::string error;
    EXPECT_TRUE(ReadArtSource(text, "t.art", &picture, &error)) << error;
    return picture;
}

ArtColour At(const ArtPicture& p, int x, int y)
{
    return p.palette.at(p.pixels.at(static_cast<size_t>(y) * p.width + x));
}

// The picture drawn as one character per pixel: '.' for palette index 0,
// else 'a' + index - 1.
std::vector<std::string> Indices(const ArtPicture& p)
{
    std::vector<std::string> rows;
    for (int y = 0; y < p.height; ++y) {
        std::string row;
        for (int x = 0; x < p.width; ++x) {
            uint8_t i = p.pixels[static_cast<size_t>(y) * p.width + x];
            row += i == 0 ? '.' : static_cast<char>('a' + i - 1);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ArtSource, PaintsAnArtBlockWithPaletteInOrderOfFirstUse)
{
    ArtPicture p = Read(
        "picture 4 3   ; size\n"
        "background 0F0F0F\n"
        "colour r FF0000\n"
        "colour g 00FF00\n"
        "art 0 0\n"
        "  .g\n"
        "  r.g\n"
        "end\n");
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 3);
    ASSERT_EQ(p.palette.size(), 3u);
    EXPECT_EQ(p.palette[0], (ArtColour{0x0F, 0x0F, 0x0F}));
    EXPECT_EQ(p.palette[1], (ArtColour{0x00, 0xFF, 0x00}));  // g is met first
    EXPECT_EQ(p.palette[2], (ArtColour{0xFF, 0x00, 0x00}));
    EXPECT_EQ(Indices(p), (std::vector<std::string>{".a..", "b.a.", "...."}));
}

TEST(ArtSource, ScaleMakesEachSymbolASquareAtTheBlockPosition)
{
    ArtPicture p = Read(
        "picture 5 4\nbackground 000000\ncolour x 202020\nscale 2\n"
        "art 1 0\n"
        "x.\n"
        ".x\n"
        "end\n");
    EXPECT_EQ(Indices(p), (std::vector<std::string>{".aa..", ".aa..", "...aa", "...aa"}));
}

TEST(ArtSource, RampInterpolatesByPictureRowInFourBitSteps)
{
    // Stops at rows 0 and 2; row 1 lies half way: 127.5 of 255 rounds to step
    // 8 of 15, that is 0x88. Stops are rounded too: 0x12 -> 0x11, 0x34 ->
    // 0x33, 0x56 -> 0x55. Past the last stop its colour holds.
    ArtPicture p = Read(
        "picture 2 4\nbackground 000000\n"
        "ramp # 0:FF0000 2:0000FF\n"
        "ramp o 0:123456\n"
        "art 0 0\n#o\n#o\n#o\n#o\nend\n");
    EXPECT_EQ(At(p, 0, 0), (ArtColour{0xFF, 0x00, 0x00}));
    EXPECT_EQ(At(p, 0, 1), (ArtColour{0x88, 0x00, 0x88}));
    EXPECT_EQ(At(p, 0, 2), (ArtColour{0x00, 0x00, 0xFF}));
    EXPECT_EQ(At(p, 0, 3), (ArtColour{0x00, 0x00, 0xFF}));
    EXPECT_EQ(At(p, 1, 0), (ArtColour{0x11, 0x33, 0x55}));
    EXPECT_EQ(At(p, 1, 3), (ArtColour{0x11, 0x33, 0x55}));
}

TEST(ArtSource, GlyphsFillTheirCellsAndRampByLineOfTheCell)
{
    // Cells of 2 x 3, two per row; a glyph covers 2 x 2. "B" is cell 1 (top
    // right), "C" cell 2 (second row, left), whose line 0 is picture row 3.
    ArtPicture p = Read(
        "picture 4 6\nbackground 000000\n"
        "cells 2 3 2\nglyphsize 2 2\norder \"ABC\"\n"
        "ramp # 0:FFFFFF 1:FF0000\n"
        "glyph B\n"
        "#.\n"
        ".#\n"
        "glyph C\n"
        "##\n"
        "..\n");
    EXPECT_EQ(Indices(p),
              (std::vector<std::string>{"..a.", "...b", "....", "aa..", "....", "...."}));
    EXPECT_EQ(At(p, 2, 0), (ArtColour{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(At(p, 3, 1), (ArtColour{0xFF, 0x00, 0x00}));
    EXPECT_EQ(At(p, 0, 3), (ArtColour{0xFF, 0xFF, 0xFF}));
}

TEST(ArtSource, OutlineRingsEverythingPaintedOnePixelWide)
{
    ArtPicture p = Read(
        "picture 5 5\nbackground 000000\ncolour x FFFFFF\n"
        "art 2 2\nx\nend\n"
        "outline 112233\n");
    // The palette follows first use row by row, so the ring comes first.
    EXPECT_EQ(Indices(p), (std::vector<std::string>{".....", ".aaa.", ".aba.", ".aaa.", "....."}));
    EXPECT_EQ(p.palette[1], (ArtColour{0x11, 0x22, 0x33}));
    EXPECT_EQ(p.palette[2], (ArtColour{0xFF, 0xFF, 0xFF}));
    // A second outline grows the ring by one more pixel, to the border.
    ArtPicture q = Read(
        "picture 5 5\nbackground 000000\ncolour x FFFFFF\n"
        "art 2 2\nx\nend\n"
        "outline 112233\noutline 445566\n");
    EXPECT_EQ(Indices(q), (std::vector<std::string>{"aaaaa", "abbba", "abcba", "abbba", "aaaaa"}));
    EXPECT_EQ(q.palette[1], (ArtColour{0x44, 0x55, 0x66}));
}

TEST(ArtSource, ShadowFallsOnBackgroundOnly)
{
    // Painted: (1,1), (2,1), (2,2). Their shadows fall on (2,2), which is
    // painted and keeps its ink, (3,2) and (3,3).
    ArtPicture p = Read(
        "picture 4 4\nbackground 000000\ncolour x FFFFFF\n"
        "art 1 1\nxx\n.x\nend\n"
        "shadow 1 1 202020\n");
    EXPECT_EQ(Indices(p), (std::vector<std::string>{"....", ".aa.", "..ab", "...b"}));
}

TEST(ArtSource, BevelLightensUpperLeftEdgesAndDarkensLowerRight)
{
    ArtPicture p = Read(
        "picture 5 5\nbackground 000000\ncolour x 808080\n"
        "art 1 1\nxxx\nxxx\nxxx\nend\n"
        "bevel FFFFFF 202020\n");
    // Row 1 and column 1 are light; row 3 and column 3 below/right of them
    // dark; the centre keeps its ink.
    EXPECT_EQ(Indices(p), (std::vector<std::string>{".....", ".aaa.", ".abc.", ".acc.", "....."}));
    EXPECT_EQ(p.palette[1], (ArtColour{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(p.palette[2], (ArtColour{0x80, 0x80, 0x80}));
    EXPECT_EQ(p.palette[3], (ArtColour{0x20, 0x20, 0x20}));
}

struct BadSource {
    const char* text;
    const char* error;
};

// Names each case by the error it expects.
void PrintTo(const BadSource& source, std::ostream* out) { *out << source.error; }

class ArtSourceErrors : public ::testing::TestWithParam<BadSource> {};

TEST_P(ArtSourceErrors, NameTheLineAndTheFault)
{
    ArtPicture picture;
    picture.width = 99;
    std::string error;
    EXPECT_FALSE(ReadArtSource(GetParam().text, "t.art", &picture, &error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(picture.width, 99);  // left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArtSourceErrors,
    ::testing::Values(
        BadSource{"background 000000\n", "t.art:1: the first statement must be 'picture W H'"},
        BadSource{"picture 0 4\n", "t.art:1: 'picture' takes the width and height, 1 to 65535"},
        BadSource{"picture 4 4\nbackground 100000\n",
                  "t.art:2: the background 100000 must have every channel below 10 to decode "
                  "as transparent"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x 0F0F0F\n",
                  "t.art:3: the colour 0F0F0F would decode as transparent (every channel "
                  "below 10)"},
        BadSource{"picture 4 4\nbackground 000000\nramp x 0:FFFFFF 3:080808\n",
                  "t.art:3: the ramp colour 000000 would decode as transparent (every channel "
                  "below 10)"},
        BadSource{"picture 4 4\nbackground 000000\nramp x 2:FFFFFF 2:808080\n",
                  "t.art:3: the rows of a ramp's stops must increase"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\ncolour x 808080\n",
                  "t.art:4: the symbol 'x' has a colour already"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFF\n",
                  "t.art:3: 'colour' needs a colour as six hex digits RRGGBB"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\nart 0 0\n\nx.y\nend\n",
                  "t.art:6: the symbol 'y' has no colour or ramp"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\nart 2 0\nxxx\nend\n",
                  "t.art:5: the drawing runs outside the 4 x 4 picture"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\nart 0 0\nx\n",
                  "t.art:4: this 'art' block has no 'end'"},
        BadSource{"picture 4 4\nbackground 000000\nwibble 3\n",
                  "t.art:3: unknown statement 'wibble'"},
        BadSource{"picture 4 4\ncolour x FFFFFF\n",
                  "t.art:2: the source gives no 'background' colour"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\nglyph A\n",
                  "t.art:4: 'glyph' needs 'cells', 'glyphsize' and 'order' before it"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\ncells 2 2 2\nglyphsize 2 2\n"
                  "order \"AB\"\nglyph C\n",
                  "t.art:7: 'C' is not in the order string"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\ncells 2 2 2\nglyphsize 2 2\n"
                  "order \"AB\"\nglyph A\nxx\nxxx\n",
                  "t.art:9: a glyph line must be 2 symbols long"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\ncells 2 2 2\nglyphsize 2 2\n"
                  "order \"AB\"\nglyph A\nxx\n",
                  "t.art:7: the glyph of 'A' ends before its 2 lines"},
        BadSource{"picture 4 4\nbackground 000000\ncolour x FFFFFF\ncells 2 2 2\nglyphsize 2 2\n"
                  "order \"AB\"\nglyph A\nxx\nxx\nglyph A\nxx\nxx\n",
                  "t.art:10: the glyph of 'A' is given twice"},
        BadSource{"picture 4 4\nbackground 000000\ncells 2 2 2\norder \"ABCDE\"\n",
                  "t.art:4: the picture has too few rows of cells for 5 characters"},
        BadSource{"picture 4 4\nbackground 000000\ncells 2 2 2\norder \"ABA\"\n",
                  "t.art:4: 'A' appears twice in the order string"}));

TEST(ArtSource, RefusesMoreThan255ColoursBesidesTheBackground)
{
    // Sixteen symbols with sixteen red levels, each a ramp over sixteen green
    // levels (0x00 to 0xFF over rows 0..15, exactly 0x11 per row): 256
    // different colours, one too many beside the background.
    std::string text = "picture 16 16\nbackground 000000\n";
    std::string symbols;
    for (int i = 0; i < 16; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "ramp %c 0:%02X0011 15:%02XFF11\n", 'A' + i, i * 17,
                      i * 17);
        text += line;
        symbols += static_cast<char>('A' + i);
    }
    text += "art 0 0\n";
    for (int row = 0; row < 16; ++row) text += symbols + "\n";
    text += "end\n";
    ArtPicture picture;
    std::string error;
    EXPECT_FALSE(ReadArtSource(text, "t.art", &picture, &error));
    EXPECT_EQ(error, "t.art:36: the picture uses more than 255 colours besides the background");

    // One symbol fewer (240 colours) is accepted.
    text.replace(text.find("ramp P"),
                 text.find('\n', text.find("ramp P")) - text.find("ramp P") + 1, "");
    for (size_t at = text.find("P\n"); at != std::string::npos; at = text.find("P\n", at))
        text[at] = '.';
    ArtPicture fewer;
    EXPECT_TRUE(ReadArtSource(text, "t.art", &fewer, &error)) << error;
    EXPECT_EQ(fewer.palette.size(), 241u);
}

}  // namespace
