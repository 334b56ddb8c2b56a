// The starfield: generator, scattering, projection, wraps, bounds, colours.
#include <gtest/gtest.h>

#include "effects/Starfield.h"
#include "effects/TestData.h"

namespace {

using NextRandomTest = EffectsTest;
using StarfieldInitTest = EffectsTest;
using StarfieldDrawTest = EffectsTest;

// Each call advances the state it is given, so the order of the results matters. The first comes
// from state 1: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
TEST_F(NextRandomTest, FirstResultsFromStartState)
{
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int value : expected) EXPECT_EQ(NextRandom(&scene->randomState), value);
}

TEST_F(StarfieldInitTest, SetsTheFieldsForTheBuiltInArguments)
{
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    const Starfield& f = scene->TheStarfield;
    EXPECT_EQ(f.count, 400);
    EXPECT_EQ(f.width, 238);
    EXPECT_EQ(f.height, 300);
    EXPECT_EQ(f.minX, 0);
    EXPECT_EQ(f.maxX, 238);
    EXPECT_EQ(f.minY, 0);
    EXPECT_EQ(f.maxY, 300);
    EXPECT_EQ(f.centreX, 119);
    EXPECT_EQ(f.centreY, 150);
    EXPECT_EQ(f.stepX, 0);
    EXPECT_EQ(f.stepY, 2);
    EXPECT_EQ(f.stepZ, 4);
}

TEST_F(StarfieldInitTest, ScattersStarsFromTheGenerator)
{
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    struct Expected {
        int index;
        int32_t x, y, z;
    };
    // A star takes three results in the order x, y, z, and x and y are shifted to put 0 at the
    // centre. Star 0 gets 41, 18467 and 6334: 41 % 238 - 119 = -78, 18467 % 300 - 150 = 17 and
    // 6334 % 255 = 214.
    const Expected stars[] = {
        {0, -78, 17, 214},
        {1, -37, 119, 169},
        {399, 3, -57, 9},
    };
    for (const Expected& e : stars) {
        const Star& s = scene->TheStarfield.stars[e.index];
        EXPECT_EQ(s.x, e.x) << "star " << e.index;
        EXPECT_EQ(s.y, e.y) << "star " << e.index;
        EXPECT_EQ(s.z, e.z) << "star " << e.index;
    }
    // Three results per star: the next result is the generator's 1201st.
    // Run a second generator by hand from state 1 to find it.
    uint32_t state = 1;
    // Unsigned arithmetic wraps modulo 2^32, as the generator needs. A match also shows that
    // StarfieldInit wrote the advanced state back through the pointer.
    for (int i = 0; i < 1201; ++i) state = state * 214013u + 2531011u;
    EXPECT_EQ(NextRandom(&scene->randomState), static_cast<int>((state >> 16) & 32767u));
}

// The limits follow from the remainders: 0..237 less 119, 0..299 less 150, and 0..254 for depth.
// Scattering can thus give depth 0, which the draw has to turn into 255 before it divides.
TEST_F(StarfieldInitTest, EveryStarInItsRanges)
{
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    for (int i = 0; i < 400; ++i) {
        const Star& s = scene->TheStarfield.stars[i];
        EXPECT_TRUE(s.x >= -119 && s.x <= 118) << "star " << i << " x " << s.x;
        EXPECT_TRUE(s.y >= -150 && s.y <= 149) << "star " << i << " y " << s.y;
        EXPECT_TRUE(s.z >= 0 && s.z <= 254) << "star " << i << " z " << s.z;
    }
}

// Star 0 starts at (-78, 17, 214). -78 * 128 / 214 is -46 and 17 * 128 / 214 is 10, which from the
// centre (119, 150) gives column 73, row 160. Its level is 16 - 214 / 16 = 3, and 3 * 4226 =
// 12678. The position read afterwards has already moved: y 17 + 2, z 214 - 4.
TEST_F(StarfieldDrawTest, FirstFrameDrawsTheFirstStarAt73And74OfRow160)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);

    EXPECT_EQ(frame.At(73, 160), 12678);
    EXPECT_EQ(frame.At(74, 160), 12678);
    const Star& s = scene->TheStarfield.stars[0];
    EXPECT_EQ(s.colour, 12678);
    EXPECT_EQ(s.x, -78);
    EXPECT_EQ(s.y, 19);
    EXPECT_EQ(s.z, 210);
}

TEST_F(StarfieldDrawTest, TouchesOnlyColumns1To238AndRows1To299)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    // The frame is not cleared between draws, so it gathers the marks of all 300 frames and one
    // check at the end covers them.
    for (int n = 0; n < 300; ++n)
        scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
    int lit = 0;
    for (int i = 0; i < GuardedFrame::GuardPixels; ++i) {
        EXPECT_EQ(frame.storage[i], 0);
        EXPECT_EQ(frame.storage[GuardedFrame::GuardPixels + FramePixels + i], 0);
    }
    for (int y = 0; y < FrameHeight; ++y) {
        for (int x = 0; x < FrameWidth; ++x) {
            const Rgb565 v = frame.At(x, y);
            if (v == 0) continue;
            ++lit;
            EXPECT_TRUE(x >= 1 && x <= 238 && y >= 1 && y <= 299) << x << "," << y;
            EXPECT_EQ(v % 4226, 0) << "not a star grey at " << x << "," << y;
        }
    }
    // Without this the loop above would also pass on a frame where nothing was drawn.
    EXPECT_GT(lit, 0);
}

// One star of a field set up with the built-in arguments, placed by hand.
Star& OnlyStar(Scene* scene, int32_t x, int32_t y, int32_t z)
{
    // Init has to come first: it sets count and scatters the stars, and would overwrite the values
    // placed below.
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    scene->TheStarfield.count = 1;
    Star& s = scene->TheStarfield.stars[0];
    s.x = x;
    s.y = y;
    s.z = z;
    // No multiple of 4226, so it cannot be mistaken for a star grey and a test can tell whether
    // the colour was written.
    s.colour = 0x1234;
    return s;
}

TEST_F(StarfieldDrawTest, WrapsBeforeProjectingAndMovesAfter)
{
    struct Case {
        int32_t x, y, z;     // before the frame
        int32_t x1, y1, z1;  // after it
    };
    // Each result is the wrapped value plus one step: x + 0, y + 2, z - 4. A wrap sets the
    // opposite limit and drops the excess, so y 151 and 152 both become -150 and end at -148. The
    // move itself is not wrapped, which is why -3 and 152 can be left for the next frame.
    const Case cases[] = {
        {0, 0, 0, 0, 2, 251},                                     // depth 0 is drawn at 255
        {0, 0, -3, 0, 2, 251},                                    // any depth below 1 likewise
        {0, 0, 256, 0, 2, -3},                                    // above 255 becomes 1
        {0, 0, 255, 0, 2, 251},                                   // 255 stays
        {0, 0, 1, 0, 2, -3},                                      // 1 stays
        {-120, 0, 100, 119, 2, 96},                               // left of -119 becomes 119
        {-119, 0, 100, -119, 2, 96},                              // -119 stays
        {120, 0, 100, -119, 2, 96},                               // right of 119 becomes -119
        {119, 0, 100, 119, 2, 96},                                // 119 stays
        {0, 150, 100, 0, 152, 96},                                // 150 is not wrapped
        {0, 151, 100, 0, -148, 96},                               // above 150 becomes -150
        {0, 152, 100, 0, -148, 96},  {0, -151, 100, 0, 152, 96},  // below -150 becomes 150
        {0, -150, 100, 0, -148, 96},                              // -150 stays
    };
    static GuardedFrame frame;
    for (const Case& c : cases) {
        UseFrame(scene, frame, 0);
        Star& s = OnlyStar(scene, c.x, c.y, c.z);
        scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
        EXPECT_EQ(s.x, c.x1) << "from " << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(s.y, c.y1) << "from " << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(s.z, c.z1) << "from " << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(StarfieldDrawTest, DepthZeroProjectsAsDepth255)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    OnlyStar(scene, 10, 10, 0);
    scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
    // 1280 / 255 = 5: column 124, row 155, level 1.
    EXPECT_EQ(frame.At(124, 155), 4226);
    EXPECT_EQ(frame.At(125, 155), 4226);
}

TEST_F(StarfieldDrawTest, ProjectionTruncatesTowardZero)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    // -50 * 128 / 100 = -64; -7 * 128 / 100 = -8.96, truncated to -8
    OnlyStar(scene, -50, -7, 100);
    scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
    // Column 119 - 64 = 55, row 150 - 8 = 142; depth 100 is level 10.
    EXPECT_EQ(frame.At(55, 142), 42260);
    EXPECT_EQ(frame.At(56, 142), 42260);
    // Rounding down instead would give -9 and land on row 141. Column 54 is checked because the
    // dash grows only to the right.
    EXPECT_EQ(frame.At(55, 141), 0);
    EXPECT_EQ(frame.At(54, 142), 0);
}

TEST_F(StarfieldDrawTest, ColourBandsOfDepth)
{
    struct Band {
        int32_t z;
        Rgb565 colour;
    };
    // The level is 16 - z / 16 in whole numbers and the colour 4226 times that: depth 47 gives 14
    // and 59164, depth 48 gives 13 and 54938. Depths 1 to 15 would be level 16, past the last
    // level with a colour, and come out as 0.
    const Band bands[] = {
        {1, 0},      {8, 0},      {15, 0},      {16, 63390}, {31, 63390}, {32, 59164},
        {47, 59164}, {48, 54938}, {100, 42260}, {239, 8452}, {240, 4226}, {255, 4226},
    };
    static GuardedFrame frame;
    for (const Band& b : bands) {
        // Needed for each band: pixels that are not 0 are kept, so the mark of the band before
        // would stay at the centre and hide this one.
        UseFrame(scene, frame, 0);
        const Star& s = OnlyStar(scene, 0, 0, b.z);
        scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
        EXPECT_EQ(s.colour, b.colour) << "depth " << b.z;
        // At the vanishing point whatever the depth.
        EXPECT_EQ(frame.At(119, 150), b.colour) << "depth " << b.z;
        EXPECT_EQ(frame.At(120, 150), b.colour) << "depth " << b.z;
    }
}

TEST_F(StarfieldDrawTest, NearestBandLeavesNoMark)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    OnlyStar(scene, 0, 0, 9);
    scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
    for (const Rgb565 p : frame.storage) ASSERT_EQ(p, 0);
    EXPECT_EQ(scene->TheStarfield.stars[0].colour, 0);
}

TEST_F(StarfieldDrawTest, VisibilityBoundsAreStrict)
{
    // Depth 128 maps star space one to one: column x + 119, row y + 150,
    // level 8 (33808).
    struct Case {
        int32_t x, y;
        bool drawn;
    };
    // The edge positions are the wrap limits themselves, which are not wrapped, so the visibility
    // test alone decides. A star is drawn when 0 < column < 238 and 0 < row < 300.
    const Case cases[] = {
        {-119, 0, false},  // column 0
        {-118, 0, true},   // column 1
        {118, 0, true},    // column 237, dash reaches 238
        {119, 0, false},   // column 238
        {0, -150, false},  // row 0
        {0, -149, true},   // row 1
        {0, 149, true},    // row 299
        {0, 150, false},   // row 300
    };
    static GuardedFrame frame;
    for (const Case& c : cases) {
        UseFrame(scene, frame, 0);
        const Star& s = OnlyStar(scene, c.x, c.y, 128);
        scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
        const int sx = c.x + 119;
        const int sy = c.y + 150;
        int lit = 0;
        for (const Rgb565 p : frame.storage) lit += p != 0;
        if (c.drawn) {
            EXPECT_EQ(lit, 2) << sx << "," << sy;
            EXPECT_EQ(frame.At(sx, sy), 33808) << sx << "," << sy;
            EXPECT_EQ(frame.At(sx + 1, sy), 33808) << sx << "," << sy;
            EXPECT_EQ(s.colour, 33808);
        } else {
            EXPECT_EQ(lit, 0) << sx << "," << sy;
            EXPECT_EQ(s.colour, 0x1234) << "colour kept while off-screen";
        }
    }
}

TEST_F(StarfieldDrawTest, KeepsPixelsThatAreNotZero)
{
    struct Case {
        Rgb565 left, right;  // before
        Rgb565 leftAfter, rightAfter;
    };
    // The two pixels of the dash are tested separately, so one taken pixel does not stop the other
    // from being drawn. The star's colour is set even when both are taken.
    const Case cases[] = {
        {0, 0, 33808, 33808},
        {0x1111, 0, 0x1111, 33808},
        {0, 0x2222, 33808, 0x2222},
        {0x1111, 0x2222, 0x1111, 0x2222},
    };
    static GuardedFrame frame;
    for (const Case& c : cases) {
        UseFrame(scene, frame, 0);
        frame.At(119, 150) = c.left;
        frame.At(120, 150) = c.right;
        const Star& s = OnlyStar(scene, 0, 0, 128);
        scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
        EXPECT_EQ(frame.At(119, 150), c.leftAfter);
        EXPECT_EQ(frame.At(120, 150), c.rightAfter);
        EXPECT_EQ(s.colour, 33808);
    }
}

TEST_F(StarfieldDrawTest, RowsAreStridePixelsApart)
{
    const int stride = 300;
    static Rgb565 pixels[stride * 300];
    OnlyStar(scene, -50, -7, 100);  // column 55, row 142 (see the truncation case)
    // The scene's FrameBuffer is left unset here: the draw must go by the pointer and stride
    // passed in. Row 142 starts at 142 * 300 = 42600, so the dash is at 42655 and 42656.
    scene->TheStarfield.StarfieldDraw(pixels, stride);
    EXPECT_EQ(pixels[142 * stride + 55], 42260);
    EXPECT_EQ(pixels[142 * stride + 56], 42260);
    int lit = 0;
    for (const Rgb565 p : pixels) lit += p != 0;
    EXPECT_EQ(lit, 2);
}

TEST_F(StarfieldDrawTest, StarsDriftDownAndComeNearer)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    Star& s = OnlyStar(scene, 0, 148, 6);
    // Frame 1: y 148, z 6 -> y 150, z 2. Frame 2: y 150, z 2 -> 152, -2.
    // Frame 3: wraps to y -150, z 255 -> y -148, z 251.
    const int32_t expectedY[] = {150, 152, -148};
    const int32_t expectedZ[] = {2, -2, 251};
    // The star is placed once, so each frame starts from what the last one left. In frame 2 it
    // projects to row 150 + 150 * 128 / 2 = 9750, far off the picture, and it still moves.
    for (int n = 0; n < 3; ++n) {
        scene->TheStarfield.StarfieldDraw(scene->frame.FrameBuffer, FrameWidth);
        EXPECT_EQ(s.y, expectedY[n]) << "frame " << n + 1;
        EXPECT_EQ(s.z, expectedZ[n]) << "frame " << n + 1;
        EXPECT_EQ(s.x, 0);
    }
}

}  // namespace
