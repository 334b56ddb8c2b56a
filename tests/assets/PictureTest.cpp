// The built-in font sheet and logo: their bytes hold the layout the decoder
// takes for granted, and through the decoder they give exactly the pixels
// of their art sources.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "assets/Expected565.h"
#include "common/ToolSupport.h"
#include "gifenc/ArtSource.h"
#include "image/GifDecoder.h"

namespace {

struct Picture {
    const char* name;
    const uint8_t* bytes;
    size_t size;
    int width;
    int height;
    const char* art;  // source, relative to the assets folder
};

const Picture kPictures[] = {
    {"font", FontPicture, FontPictureSize, 256, 30, "font/font.art"},
    {"logo", LogoPicture, LogoPictureSize, 240, 80, "logo/logo.art"},
};

ArtPicture ReadArt(const char* relative)
{
    std::string path = std::string(ORNAVEL_ASSETS_DIR) + "/" + relative;
    std::vector<uint8_t> text;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, &text, &error)) << path << ": " << error;
    ArtPicture art;
    EXPECT_TRUE(ReadArtSource(std::string(text.begin(), text.end()), path, &art, &error)) << error;
    return art;
}

// Decodes with the plain entry the start-up uses, into a buffer with a
// guard area after the picture that must stay untouched.
std::vector<Rgb565> DecodeBuiltIn(const Picture& p)
{
    const size_t count = static_cast<size_t>(p.width) * p.height;
    std::vector<Rgb565> out(count + 256, 0x1234);
    GifDecoder decoder;
    EXPECT_EQ(decoder.Decode(p.bytes, out.data()), 1) << p.name;
    for (size_t i = count; i < out.size(); ++i) {
        if (out[i] != 0x1234) {
            ADD_FAILURE() << p.name << ": a pixel was written beyond the picture, at " << i;
            break;
        }
    }
    out.resize(count);
    return out;
}

TEST(BuiltInPictures, HoldTheAcceptedLayout)
{
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        ASSERT_GT(p.size, 800u);
        EXPECT_EQ(std::memcmp(p.bytes, "GIF87a", 6), 0);
        EXPECT_EQ(p.bytes[6] | (p.bytes[7] << 8), p.width);
        EXPECT_EQ(p.bytes[8] | (p.bytes[9] << 8), p.height);
        EXPECT_EQ(p.bytes[10], 0xF7);
        // The image separator right after the 256-entry table: no 0x21
        // extension introducer can stand before the image.
        EXPECT_EQ(p.bytes[781], 0x2C);
        EXPECT_EQ(p.bytes[782] | (p.bytes[783] << 8), 0);
        EXPECT_EQ(p.bytes[784] | (p.bytes[785] << 8), 0);
        EXPECT_EQ(p.bytes[786] | (p.bytes[787] << 8), p.width);
        EXPECT_EQ(p.bytes[788] | (p.bytes[789] << 8), p.height);
        EXPECT_EQ(p.bytes[790], 0x00);
        EXPECT_EQ(p.bytes[791], 8);
        // The stream begins with a clear code.
        EXPECT_EQ(p.bytes[793] | ((p.bytes[794] & 1) << 8), 256);
        EXPECT_EQ(p.bytes[p.size - 1], 0x3B);
        // Palette entry 0 is the background and decodes as transparent.
        EXPECT_LT(p.bytes[13], 16);
        EXPECT_LT(p.bytes[14], 16);
        EXPECT_LT(p.bytes[15], 16);
    }
}

TEST(BuiltInPictures, DecodeToTheirArtSources)
{
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        ArtPicture art = ReadArt(p.art);
        ASSERT_EQ(art.width, p.width);
        ASSERT_EQ(art.height, p.height);
        std::vector<Rgb565> pixels = DecodeBuiltIn(p);
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint16_t want = Expected565(art.palette[art.pixels[i]]);
            if (pixels[i] != want && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << i % p.width << ", " << i / p.width << ") is 0x"
                              << std::hex << pixels[i] << ", the art gives 0x" << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BuiltInPictures, SizedDecodeYieldsExactlyThePicture)
{
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        const size_t count = static_cast<size_t>(p.width) * p.height;  // 7680, 19200
        std::vector<Rgb565> out(count);
        size_t written = 0;
        GifDecoder decoder;
        EXPECT_EQ(decoder.DecodeSized(p.bytes, p.size, out.data(), out.size(), &written), GifOk);
        EXPECT_EQ(written, count);
    }
}

TEST(BuiltInPictures, ArtColoursSurviveTheConversion)
{
    // No two different colours of a picture may become the same pixel
    // value, and only the background may become 0.
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        ArtPicture art = ReadArt(p.art);
        std::set<uint16_t> seen;
        for (size_t i = 0; i < art.palette.size(); ++i) {
            uint16_t v = Expected565(art.palette[i]);
            EXPECT_EQ(v == 0, i == 0) << "palette entry " << i;
            EXPECT_TRUE(seen.insert(v).second) << "palette entry " << i << " collides";
        }
    }
}

class FontSheet : public ::testing::Test {
protected:
    void SetUp() override { pixels = DecodeBuiltIn(kPictures[0]); }

    // Pixel (x, y) of cell i: the cell's top-left is column (i mod 32) x 8,
    // row (i / 32) x 10.
    Rgb565 Cell(int i, int x, int y) const
    {
        return pixels[static_cast<size_t>((i / 32) * 10 + y) * 256 + (i % 32) * 8 + x];
    }

    bool CellEmpty(int i, int fromLine, int toLine) const
    {
        for (int y = fromLine; y <= toLine; ++y)
            for (int x = 0; x < 8; ++x)
                if (Cell(i, x, y) != 0) return false;
        return true;
    }

    std::vector<Rgb565> pixels;
};

TEST(FontArt, PlacesTheGlyphsInTheOrderOfFontCharset)
{
    // The art names each glyph by its character and lays the cells out by its
    // own order string, which must therefore be the font's character order.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(std::string(ORNAVEL_ASSETS_DIR) + "/font/font.art", &bytes, &error))
        << error;
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("\norder \"");
    ASSERT_NE(at, std::string::npos);
    at += 8;
    size_t end = text.find('"', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(at, end - at), std::string(FontCharset));
}

TEST_F(FontSheet, LinesEightAndNineOfEveryCellAreEmpty)
{
    for (int i = 0; i < 96; ++i) EXPECT_TRUE(CellEmpty(i, 8, 9)) << "cell " << i;
}

TEST_F(FontSheet, SpaceAndTheCellsAfterTheLastGlyphAreEmpty)
{
    EXPECT_TRUE(CellEmpty(0, 0, 9));
    for (int i = 82; i < 96; ++i) EXPECT_TRUE(CellEmpty(i, 0, 9)) << "cell " << i;
}

TEST_F(FontSheet, EveryOtherCharacterHasAGlyphOfItsOwn)
{
    std::set<std::vector<Rgb565>> shapes;
    for (int i = 1; i < 82; ++i) {
        EXPECT_FALSE(CellEmpty(i, 0, 7)) << "cell " << i << " ('" << FontCharset[i] << "')";
        std::vector<Rgb565> shape;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) shape.push_back(Cell(i, x, y) != 0);
        EXPECT_TRUE(shapes.insert(shape).second)
            << "the glyph of '" << FontCharset[i] << "' repeats an earlier one";
    }
}

}  // namespace
