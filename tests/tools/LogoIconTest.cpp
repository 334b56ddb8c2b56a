// The icon: the first art block alone, the square around it, the rounded
// black background and the scaling to each size.
#include <gtest/gtest.h>

#include <string>

#include "icons/LogoIcon.h"

namespace {

// A picture whose painted pixels (index 1, colour 0x336699) fill the box
// from (x0, y0) to (x1, y1).
ArtPicture Box(int width, int height, int x0, int y0, int x1, int y1)
{
    ArtPicture p;
    p.width = width;
    p.height = height;
    p.palette = {ArtColour{0, 0, 0}, ArtColour{0x33, 0x66, 0x99}};
    p.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.pixels[static_cast<size_t>(y) * width + x] = 1;
    return p;
}

const uint8_t* Pixel(const RgbaPicture& p, int x, int y)
{
    return &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
}

}  // namespace

TEST(LogoIcon, KeepsTheFirstArtBlockAndEveryOtherStatement)
{
    const std::string source =
        "picture 20 10\n"
        "colour # 8899AA   ; an art block follows\n"
        "art 1 1\n"
        "  ##\n"
        "end\n"
        "art 5 1 ; the second letter\n"
        "  #.#\n"
        "  end   ; ends it, with a comment\n"
        "  ART 9 9\n"  // not the keyword: kept
        "art 8 1\n"
        "  #\n"
        "end\n"
        "outline 442266\n";
    EXPECT_EQ(FirstArtBlockOnly(source),
              "picture 20 10\n"
              "colour # 8899AA   ; an art block follows\n"
              "art 1 1\n"
              "  ##\n"
              "end\n"
              "  ART 9 9\n"
              "outline 442266\n");
}

TEST(LogoIcon, TheSquareIsCentredOnThePaintedPixels)
{
    struct Case {
        int x0, y0, x1, y1;
        int left, top;
    };
    const Case cases[] = {
        {19, 2, 58, 47, 7, -7},      // 40 x 46: centre (39, 25) rounded down from (38.5, 24.5)
        {0, 0, 63, 63, 0, 0},        // exactly the square
        {100, 70, 100, 70, 68, 38},  // one pixel: centre (100, 70) at grid (32, 32)
    };
    for (const Case& c : cases) {
        int left = 1000, top = 1000;
        ASSERT_TRUE(FindIconSquare(Box(240, 80, c.x0, c.y0, c.x1, c.y1), &left, &top));
        EXPECT_EQ(left, c.left) << c.x0 << "," << c.y0;
        EXPECT_EQ(top, c.top) << c.x0 << "," << c.y0;
    }
    int left, top;
    EXPECT_FALSE(FindIconSquare(Box(240, 80, 0, 0, 64, 10), &left, &top)) << "65 wide";
    ArtPicture empty = Box(240, 80, 0, 0, 0, 0);
    empty.pixels.assign(empty.pixels.size(), 0);
    EXPECT_FALSE(FindIconSquare(empty, &left, &top));
}

TEST(LogoIcon, DrawsTheLetterOnARoundedBlackSquare)
{
    // The painted box (10..13, 20..21) seen through the square at (-2, 5):
    // grid (12..15, 15..16). The picture ends at grid x 21 (column 19).
    ArtPicture picture = Box(20, 30, 10, 20, 13, 21);
    RgbaPicture icon = DrawIcon(picture, -2, 5);
    ASSERT_EQ(icon.width, 64);
    ASSERT_EQ(icon.rgba.size(), 64u * 64 * 4);
    const uint8_t painted[4] = {0x33, 0x66, 0x99, 255};
    const uint8_t black[4] = {0, 0, 0, 255};
    const uint8_t clear[4] = {0, 0, 0, 0};
    struct Case {
        int x, y;
        const uint8_t* rgba;
    };
    const Case cases[] = {
        {12, 15, painted}, {15, 16, painted}, {11, 15, black}, {16, 16, black},
        {30, 30, black},   {40, 3, black},  // beside and below the picture: black
        {0, 0, clear},     {63, 0, clear},    {0, 63, clear},  {63, 63, clear},
        {2, 2, clear},  // (2.5, 2.5) is 10.6 from the corner circle's centre (10, 10)
        {3, 3, black},  // (3.5, 3.5) is 9.2 from it
        {0, 10, black},    {10, 0, black},    {63, 32, black}, {32, 63, black},
    };
    for (const Case& c : cases) {
        const uint8_t* p = Pixel(icon, c.x, c.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[i], c.rgba[i]) << "(" << c.x << ", " << c.y << ") channel " << i;
    }
}

TEST(LogoIcon, ScalesByWholeBlocksAndAveragesDownWeightedByAlpha)
{
    RgbaPicture grid;
    grid.width = grid.height = 64;
    grid.rgba.assign(64 * 64 * 4, 0);
    auto set = [&grid](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = &grid.rgba[(static_cast<size_t>(y) * 64 + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    };
    // Block (0, 0) at half size: two opaque reds and two transparent pixels.
    set(0, 0, 255, 0, 0, 255);
    set(1, 1, 255, 0, 0, 255);
    // Block (1, 0): white, black, and two transparent ones.
    set(2, 0, 255, 255, 255, 255);
    set(3, 0, 0, 0, 0, 255);

    RgbaPicture big;
    ASSERT_TRUE(ScaleIcon(grid, 256, &big));
    ASSERT_EQ(big.width, 256);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(big, x, y)[0], 255) << x << "," << y;
    EXPECT_EQ(Pixel(big, 4, 0)[3], 0);     // grid (1, 0) is transparent
    EXPECT_EQ(Pixel(big, 11, 3)[0], 255);  // grid (2, 0): white
    EXPECT_EQ(Pixel(big, 12, 0)[1], 0);    // grid (3, 0): black
    EXPECT_EQ(Pixel(big, 12, 0)[3], 255);

    RgbaPicture small;
    ASSERT_TRUE(ScaleIcon(grid, 32, &small));
    ASSERT_EQ(small.width, 32);
    const uint8_t* red = Pixel(small, 0, 0);
    EXPECT_EQ(red[0], 255);  // the transparent pixels do not darken it
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[3], 128);  // (255 + 255) / 4 = 127.5, rounded
    const uint8_t* grey = Pixel(small, 1, 0);
    EXPECT_EQ(grey[0], 128);  // (255 + 0) / 2 = 127.5, rounded
    EXPECT_EQ(grey[3], 128);
    EXPECT_EQ(Pixel(small, 2, 0)[3], 0);

    RgbaPicture same;
    ASSERT_TRUE(ScaleIcon(grid, 64, &same));
    EXPECT_EQ(same.rgba, grid.rgba);
    for (int size : {0, -16, 1025}) {
        RgbaPicture out;
        EXPECT_FALSE(ScaleIcon(grid, size, &out)) << size;
    }

    // At 48 each pixel covers 4/3 x 4/3 grid pixels. Pixel (0, 0): grid
    // (0, 0) with 1 x 1 of it, (1, 0) and (0, 1) with 1/3 x 1, (1, 1) with
    // 1/3 x 1/3; only the reds at (0, 0) and (1, 1) are opaque: alpha
    // 255 * (1 + 1/9) / (16/9) = 159.4, the colour red alone.
    RgbaPicture mid;
    ASSERT_TRUE(ScaleIcon(grid, 48, &mid));
    ASSERT_EQ(mid.width, 48);
    const uint8_t* first = Pixel(mid, 0, 0);
    EXPECT_EQ((std::vector<int>{first[0], first[1], first[2], first[3]}),
              (std::vector<int>{255, 0, 0, 159}));
    // Pixel (1, 0) covers x from 4/3 to 8/3 and y from 0 to 4/3: the white at
    // (2, 0) with 2/3 x 1 and the red at (1, 1) with 2/3 x 1/3. Alpha 255 *
    // (2/3 + 2/9) / (16/9) = 127.5, rounded to 128; red 255; green and blue
    // 255 * (2/3) / (2/3 + 2/9) = 191.25.
    const uint8_t* second = Pixel(mid, 1, 0);
    EXPECT_EQ((std::vector<int>{second[0], second[1], second[2], second[3]}),
              (std::vector<int>{255, 191, 191, 128}));
    EXPECT_EQ(Pixel(mid, 47, 47)[3], 0);

    // At 24 (8/3 grid pixels a pixel) pixel (1, 0) covers x from 8/3 to 16/3:
    // the black at (3, 0) whole in x and 1 of 8/3 in y, (2, 0)'s white 1/3 x 1.
    RgbaPicture small24;
    ASSERT_TRUE(ScaleIcon(grid, 24, &small24));
    const uint8_t* edge = Pixel(small24, 1, 0);
    // alpha 255 * (1 + 1/3) / (64/9) = 47.8; colour (255 * 1/3) / (4/3) = 63.75.
    EXPECT_EQ((std::vector<int>{edge[0], edge[1], edge[2], edge[3]}),
              (std::vector<int>{64, 64, 64, 48}));
}

TEST(LogoIcon, SvgHasOneRectanglePerRunOfAColour)
{
    RgbaPicture grid;
    grid.width = grid.height = 4;
    grid.rgba.assign(4 * 4 * 4, 0);
    auto set = [&grid](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &grid.rgba[(static_cast<size_t>(y) * 4 + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    set(0, 0, 0, 0, 0);
    set(1, 0, 0, 0, 0);
    set(2, 0, 0xff, 0x11, 0x22);
    set(3, 2, 0, 0, 0);
    const std::string svg = IconSvg(grid);
    EXPECT_NE(svg.find("viewBox=\"0 0 4 4\""), std::string::npos) << svg;
    const std::string rects[] = {
        "<rect x=\"0\" y=\"0\" width=\"2\" height=\"1\" fill=\"#000000\"/>",
        "<rect x=\"2\" y=\"0\" width=\"1\" height=\"1\" fill=\"#ff1122\"/>",
        "<rect x=\"3\" y=\"2\" width=\"1\" height=\"1\" fill=\"#000000\"/>",
    };
    size_t at = 0;
    for (const std::string& rect : rects) {
        size_t found = svg.find(rect, at);
        EXPECT_NE(found, std::string::npos) << rect << " in order in\n" << svg;
        if (found != std::string::npos) at = found;
    }
    size_t count = 0;
    for (size_t p = svg.find("<rect"); p != std::string::npos; p = svg.find("<rect", p + 1)) ++count;
    EXPECT_EQ(count, 3u) << "transparent pixels are left out";
}
