// The GIF87a writer: the byte layout the intro's decoder takes for granted,
// and pixels that come back through that decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/Expected565.h"
#include "gifenc/GifWriter.h"
#include "image/GifDecoder.h"

namespace {

TEST(GifWriter, HelperFollowsTheDecodersColourRule)
{
    EXPECT_EQ(Expected565({255, 255, 255}), 0xF79E);
    EXPECT_EQ(Expected565({128, 64, 32}), 0x8204);
    EXPECT_EQ(Expected565({255, 0, 0}), 0xF000);
    EXPECT_EQ(Expected565({0, 255, 0}), 0x0780);
    EXPECT_EQ(Expected565({0, 0, 255}), 0x001E);
    EXPECT_EQ(Expected565({15, 15, 15}), 0);
}

ArtPicture SmallPicture()
{
    // 5 x 3, three colours; rows differ so that a row swap would show.
    ArtPicture p;
    p.width = 5;
    p.height = 3;
    p.palette = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x80, 0x40, 0x20}};
    p.pixels = {0, 1, 1, 2, 0, 2, 2, 2, 2, 2, 1, 0, 0, 0, 1};
    return p;
}

TEST(GifWriter, WritesTheAcceptedLayout)
{
    std::vector<uint8_t> gif;
    std::string error;
    ASSERT_TRUE(EncodeGif87a(SmallPicture(), &gif, &error)) << error;
    ASSERT_GT(gif.size(), 794u);
    EXPECT_EQ(std::memcmp(gif.data(), "GIF87a", 6), 0);
    EXPECT_EQ(gif[6] | (gif[7] << 8), 5);  // screen width
    EXPECT_EQ(gif[8] | (gif[9] << 8), 3);  // screen height
    EXPECT_EQ(gif[10], 0xF7);              // 256-entry global table, 8-bit resolution
    // The palette, then black for the unused entries.
    const uint8_t table[9] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x40, 0x20};
    EXPECT_EQ(std::memcmp(&gif[13], table, 9), 0);
    for (int i = 13 + 9; i < 781; ++i) ASSERT_EQ(gif[i], 0) << "table byte " << i;
    EXPECT_EQ(gif[781], 0x2C);  // image separator, no extension before it
    for (int i = 782; i < 786; ++i) EXPECT_EQ(gif[i], 0);  // left, top
    EXPECT_EQ(gif[786] | (gif[787] << 8), 5);
    EXPECT_EQ(gif[788] | (gif[789] << 8), 3);
    EXPECT_EQ(gif[790], 0x00);             // no local table, not interlaced
    EXPECT_EQ(gif[791], 8);                // LZW minimum code size
    EXPECT_EQ(gif.back(), 0x3B);           // trailer
    EXPECT_EQ(gif[gif.size() - 2], 0x00);  // block terminator
    // The stream opens with a clear code (256, 9 bits, least significant
    // bit first).
    ASSERT_GT(gif[792], 1);
    EXPECT_EQ(gif[793] | ((gif[794] & 1) << 8), 256);
}

TEST(GifWriter, PixelsComeBackThroughTheDecoder)
{
    ArtPicture p = SmallPicture();
    std::vector<uint8_t> gif;
    std::string error;
    ASSERT_TRUE(EncodeGif87a(p, &gif, &error)) << error;
    std::vector<uint16_t> out(15 + 8, 0xBEEF);
    GifDecoder decoder;
    EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 1);
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(out[i], Expected565(p.palette[p.pixels[i]])) << "pixel " << i;
    for (size_t i = 15; i < out.size(); ++i) EXPECT_EQ(out[i], 0xBEEF) << "beyond the picture";
}

TEST(GifWriter, RefusesAnIncompletePicture)
{
    ArtPicture p = SmallPicture();
    p.pixels.pop_back();
    std::vector<uint8_t> gif = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(EncodeGif87a(p, &gif, &error));
    EXPECT_EQ(error, "the picture is not complete");
    EXPECT_EQ(gif, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
