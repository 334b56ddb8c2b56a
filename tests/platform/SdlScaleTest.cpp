// The SDL layer's arithmetic of window and full-screen scales.
#include <gtest/gtest.h>

#include "platform/sdl/SdlPlatform.h"

namespace {

TEST(SdlScale, AWindowThatDoesNotFitTheUsableAreaTakesTheLargestScaleThatDoes)
{
    struct Case {
        int scale, areaWidth, areaHeight, expected;
    };
    const Case cases[] = {
        {3, 1366, 768, 2},   // 720 x 960 is too tall; 480 x 640 fits
        {3, 1366, 740, 2},   // a panel of 28 rows: 640 still fits
        {2, 1366, 639, 1},   // one row short of 640
        {2, 1366, 640, 2},   // exactly the height
        {3, 719, 2000, 2},   // one column short of 720
        {8, 1920, 1080, 3},  // 960 fits, 1280 does not
        {8, 1920, 2560, 8},  // 1920 x 2560: exactly
        {1, 100, 100, 1},    // scale 1 stays, fitting or not
        {4, 200, 200, 1},    // nothing fits: 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlLargestScaleThatFits(c.scale, 240, 320, c.areaWidth, c.areaHeight), c.expected)
            << "scale " << c.scale << " on " << c.areaWidth << " x " << c.areaHeight;
    }
}

TEST(SdlScale, FullScreenTakesTheLargestWholeScale)
{
    EXPECT_EQ(SdlFullScreenScale(1366, 768), 2);   // 768 / 320 = 2.4
    EXPECT_EQ(SdlFullScreenScale(1920, 1080), 3);  // 1080 / 320 = 3.375
    EXPECT_EQ(SdlFullScreenScale(720, 1280), 3);   // a portrait screen: 720 / 240
    EXPECT_EQ(SdlFullScreenScale(200, 200), 1);    // smaller than the frame: 1
}

}  // namespace
