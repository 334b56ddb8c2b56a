// The one PNG writer: its pictures read back with libpng give the pixels
// given, 5-6-5 colours widened by repeating their top bits, enlarged as
// asked.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/PngFile.h"

namespace {

// Rows lie top to bottom without padding, so pixel (x, y) starts at byte (y * width + x) * 4.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA, 4 bytes a pixel
};

// Reads in two steps, header and then pixels. If the second step fails, out already has its size,
// so callers stop on false before looking at it.
bool Decode(const std::vector<uint8_t>& png, Decoded* out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    // Must be set between the two steps: the first fills in the file's own format, and
    // PNG_IMAGE_SIZE below counts bytes by this field. A picture without alpha then reads back
    // with 255 there.
    image.format = PNG_FORMAT_RGBA;
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) != 0;
}

TEST(PngFile, FiveSixFiveColoursRepeatTheirTopBits)
{
    struct Case {
        uint16_t pixel;
        // Five bits v widen to v << 3 | v >> 2 and six bits to v << 2 | v >> 4, so full stays 255.
        // In the last case 30 gives 240 + 7 = 247, 40 gives 160 + 2 = 162 and 10 gives 80 + 2 =
        // 82.
        uint8_t r, g, b;
    } const cases[] = {
        {0xF800, 255, 0, 0},
        {0x07E0, 0, 255, 0},
        {0x001F, 0, 0, 255},
        {0xFFFF, 255, 255, 255},
        {0x0000, 0, 0, 0},
        // 00001 000010 00001: 8 | 0, 8 | 0, 8 | 0 -- the top bits repeated.
        {0x0841, 8, 8, 8},
        // 10000 100000 10000: 128 + 4, 128 + 2, 128 + 4.
        {0x8410, 132, 130, 132},
        // A colour of the pictures' 4 bits a channel: 0xF0,0xA0,0x50 in 5-6-5
        // is 11110 101000 01010.
        {uint16_t(0x1E << 11 | 0x28 << 5 | 0x0A), 247, 162, 82},
    };
    std::vector<uint16_t> row;
    for (const Case& c : cases) row.push_back(c.pixel);
    std::vector<uint8_t> png;
    std::string why;
    ASSERT_TRUE(EncodePng565(row.data(), int(row.size()), 1, &png, &why)) << why;
    Decoded d;
    ASSERT_TRUE(Decode(png, &d));
    ASSERT_EQ(d.width, int(row.size()));
    ASSERT_EQ(d.height, 1);
    for (size_t i = 0; i < row.size(); ++i) {
        const uint8_t* p = &d.pixels[4 * i];
        EXPECT_EQ(p[0], cases[i].r) << i;
        EXPECT_EQ(p[1], cases[i].g) << i;
        EXPECT_EQ(p[2], cases[i].b) << i;
        EXPECT_EQ(p[3], 255) << i;
        // The conversion function must agree with the encoder, because the scaling test below
        // takes its expected colours from it.
        uint8_t rgb[3];
        Rgb565ToRgb(cases[i].pixel, rgb);
        EXPECT_EQ(rgb[0], cases[i].r);
        EXPECT_EQ(rgb[1], cases[i].g);
        EXPECT_EQ(rgb[2], cases[i].b);
    }
}

TEST(PngFile, AScaledPictureDrawsEachPixelAsABlock)
{
    const uint16_t pixels[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // 2 x 2
    std::vector<uint8_t> png;
    std::string why;
    ASSERT_TRUE(EncodePng565(pixels, 2, 2, &png, &why, 3)) << why;
    Decoded d;
    ASSERT_TRUE(Decode(png, &d));
    ASSERT_EQ(d.width, 6);
    ASSERT_EQ(d.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            uint8_t rgb[3];
            // Integer division finds the source pixel: x = 4, y = 2 gives 0 * 2 + 1 = 1, the green
            // one.
            Rgb565ToRgb(pixels[(y / 3) * 2 + x / 3], rgb);
            const uint8_t* p = &d.pixels[size_t(y * 6 + x) * 4];
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3), std::vector<uint8_t>(rgb, rgb + 3))
                << x << "," << y;
        }
    }
}

TEST(PngFile, RgbaKeepsItsAlpha)
{
    const uint8_t pixels[] = {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255};
    std::vector<uint8_t> png;
    std::string why;
    ASSERT_TRUE(EncodePng(pixels, 3, 1, 4, &png, &why)) << why;
    Decoded d;
    ASSERT_TRUE(Decode(png, &d));
    ASSERT_EQ(d.width, 3);
    // Read back as RGBA with alpha not premultiplied; a fully transparent
    // pixel keeps no colour in libpng's simplified reader, the others do.
    EXPECT_EQ(d.pixels[3], 0);
    EXPECT_EQ(std::vector<uint8_t>(d.pixels.begin() + 4, d.pixels.end()),
              std::vector<uint8_t>(pixels + 4, pixels + 12));
    // A width of zero is refused with a reason; no empty PNG counts as success.
    EXPECT_FALSE(EncodePng(pixels, 0, 1, 4, &png, &why));
    EXPECT_EQ(why, "no picture to encode");
}

}  // namespace
