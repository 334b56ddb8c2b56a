// The logo, the blobs and the composition of a frame.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/Effects.h"
#include "effects/Scroller.h"
#include "effects/Starfield.h"
#include "effects/TestData.h"
#include "frame/Images.h"
#include "frame/SineTable.h"

namespace {

using DrawLogoTest = EffectsTest;
using DrawBlobTest = EffectsTest;
using RenderFrameTest = EffectsTest;

const Rgb565 Sentinel = 0x7777;

// A logo pixel that tells row and column apart, never 0.
Rgb565 LogoValue(int r, int c) { return static_cast<Rgb565>(0x8000 | (r << 8) | c); }

void FillLogo(Scene* scene)
{
    for (int r = 0; r < 80; ++r) {
        for (int c = 0; c < 240; ++c) scene->frame.LogoImage[r * 240 + c] = LogoValue(r, c);
    }
}

struct Pixel {
    int x, y;
};

// The shape anchored at (100, 100), written out from its picture:
//   . X X X .
//   X X X X X
//   X X X X X
//   . X X X .
const Pixel BlobAt100[16] = {
    {99, 100}, {100, 100}, {101, 100}, {98, 101},  {99, 101},  {100, 101}, {101, 101}, {102, 101},
    {98, 102}, {99, 102},  {100, 102}, {101, 102}, {102, 102}, {99, 103},  {100, 103}, {101, 103},
};

TEST_F(DrawLogoTest, FirstFrameCoversRows50To129)
{
    FillSineTable(&scene->frame);
    FillLogo(scene);
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    DrawLogo(scene);
    for (int r = 0; r < 80; ++r) {
        for (int c = 0; c < 240; ++c) {
            ASSERT_EQ(frame.At(c, 50 + r), LogoValue(r, c)) << c << "," << 50 + r;
        }
    }
    for (int c = 0; c < 240; ++c) {
        EXPECT_EQ(frame.At(c, 49), Sentinel);
        EXPECT_EQ(frame.At(c, 130), Sentinel);
    }
    EXPECT_EQ(scene->LogoPhase, 1);
}

TEST_F(DrawLogoTest, TopRowIsHalfTheTableEntryRoundedDownPlus50)
{
    struct Case {
        int32_t phase;
        int top;  // from the entries 79, -79, -1, 1, 0, 5, 30, 56
    };
    const Case cases[] = {
        {64, 89}, {192, 10}, {255, 49}, {129, 49}, {1, 50}, {0, 50}, {3, 52}, {16, 65}, {32, 78},
    };
    FillLogo(scene);
    static GuardedFrame frame;
    for (const Case& t : cases) {
        FillSineTable(&scene->frame);
        UseFrame(scene, frame, Sentinel);
        scene->LogoPhase = t.phase;
        DrawLogo(scene);
        for (int r = 0; r < 80; ++r) {
            for (int c = 0; c < 240; ++c) {
                ASSERT_EQ(frame.At(c, t.top + r), LogoValue(r, c))
                    << "phase " << t.phase << " at " << c << "," << t.top + r;
            }
        }
        for (int c = 0; c < 240; ++c) ASSERT_EQ(frame.At(c, t.top - 1), Sentinel) << t.phase;
        EXPECT_EQ(scene->LogoPhase, t.phase == 255 ? 0 : t.phase + 1);
    }
}

TEST_F(DrawLogoTest, LogoLiesOverTheScrollerBand)
{
    // Entry 64 puts the logo on rows 89..168; amplitude 1.2 and phase 49152
    // (entries 192/193, -79) lift the scroller's first columns to 163..172.
    FillSineTable(&scene->frame);
    FillLogo(scene);
    for (int j = 0; j < 10; ++j) scene->ScrollStrip[j * 256 + 1] = 0x0101;
    scene->LogoPhase = 64;
    scene->ScrollPhase = 49152;
    scene->ScrollAmplitude = 1.2f;
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    DrawLogo(scene);
    for (int y = 163; y <= 168; ++y) EXPECT_EQ(frame.At(0, y), LogoValue(y - 89, 0)) << y;
    for (int y = 169; y <= 172; ++y) EXPECT_EQ(frame.At(0, y), 0x0101) << y;
}

TEST_F(DrawLogoTest, TransparentPixelsLeaveTheFrame)
{
    FillSineTable(&scene->frame);
    for (int r = 0; r < 80; ++r) {
        for (int c = 0; c < 240; ++c)
            scene->frame.LogoImage[r * 240 + c] = (r + c) % 2 ? 0 : LogoValue(r, c);
    }
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    DrawLogo(scene);
    for (int r = 0; r < 80; ++r) {
        for (int c = 0; c < 240; ++c) {
            const Rgb565 expected = (r + c) % 2 ? Sentinel : LogoValue(r, c);
            ASSERT_EQ(frame.At(c, 50 + r), expected) << c << "," << 50 + r;
        }
    }
}

TEST_F(DrawLogoTest, PhaseRunsThrough256Values)
{
    FillSineTable(&scene->frame);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    for (int n = 1; n <= 255; ++n) DrawLogo(scene);
    EXPECT_EQ(scene->LogoPhase, 255);
    DrawLogo(scene);
    EXPECT_EQ(scene->LogoPhase, 0);
    DrawLogo(scene);
    EXPECT_EQ(scene->LogoPhase, 1);
}

TEST_F(DrawBlobTest, WritesTheSixteenPixelsOfTheShapeOverAnything)
{
    static GuardedFrame frame;
    UseFrame(scene, frame, 0xFFFF);
    frame.At(100, 101) = 0;  // a black pixel under the blob is covered too
    DrawBlob(scene, 100, 100, 0x1234);
    int blob = 0;
    for (const Pixel& p : BlobAt100) EXPECT_EQ(frame.At(p.x, p.y), 0x1234) << p.x << "," << p.y;
    for (const Rgb565 v : frame.storage) blob += v == 0x1234;
    EXPECT_EQ(blob, 16);
    int untouched = 0;
    for (const Rgb565 v : frame.storage) untouched += v == 0xFFFF;
    EXPECT_EQ(untouched, static_cast<int>(sizeof frame.storage / sizeof(Rgb565)) - 16);
    // The corners of the shape are left alone.
    EXPECT_EQ(frame.At(98, 100), 0xFFFF);
    EXPECT_EQ(frame.At(102, 100), 0xFFFF);
    EXPECT_EQ(frame.At(98, 103), 0xFFFF);
    EXPECT_EQ(frame.At(102, 103), 0xFFFF);
}

TEST_F(RenderFrameTest, FirstFramePlacesTheBlobsAtTheirAnchors)
{
    // No pictures and no stars: the frame is black but for the blobs.
    FillSineTable(&scene->frame);
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    RenderFrame(scene);

    EXPECT_EQ(scene->BlobPhases[0], 88u);
    EXPECT_EQ(scene->BlobPhases[1], 94u);
    EXPECT_EQ(scene->BlobPhases[2], 136u);
    EXPECT_EQ(scene->BlobPhases[3], 205u);
    EXPECT_EQ(scene->BlobPhases[4], 135u);
    EXPECT_EQ(scene->BlobPhases[5], 206u);

    // Blob 1 at (196, 179), alone.
    const Pixel blob1[16] = {
        {195, 179}, {196, 179}, {197, 179}, {194, 180}, {195, 180}, {196, 180},
        {197, 180}, {198, 180}, {194, 181}, {195, 181}, {196, 181}, {197, 181},
        {198, 181}, {195, 182}, {196, 182}, {197, 182},
    };
    // Blob 3 at (117, 45), drawn last: all of it shows.
    const Pixel blob3[16] = {
        {116, 45}, {117, 45}, {118, 45}, {115, 46}, {116, 46}, {117, 46}, {118, 46}, {119, 46},
        {115, 47}, {116, 47}, {117, 47}, {118, 47}, {119, 47}, {116, 48}, {117, 48}, {118, 48},
    };
    // Blob 2 at (115, 45): what blob 3 leaves of it.
    const Pixel blob2[8] = {
        {114, 45}, {115, 45}, {113, 46}, {114, 46}, {113, 47}, {114, 47}, {114, 48}, {115, 48},
    };
    for (const Pixel& p : blob1) EXPECT_EQ(frame.At(p.x, p.y), 0xF58C) << p.x << "," << p.y;
    for (const Pixel& p : blob2) EXPECT_EQ(frame.At(p.x, p.y), 0x5798) << p.x << "," << p.y;
    for (const Pixel& p : blob3) EXPECT_EQ(frame.At(p.x, p.y), 0xC29E) << p.x << "," << p.y;

    int lit = 0;
    for (int i = 0; i < FramePixels; ++i) lit += scene->frame.FrameBuffer[i] != 0;
    EXPECT_EQ(lit, 40);
    // The guards show that the clear stayed inside the frame.
    EXPECT_EQ(frame.storage[0], Sentinel);
    EXPECT_EQ(frame.storage[GuardedFrame::GuardPixels + FramePixels], Sentinel);
}

TEST_F(RenderFrameTest, BlobPhasesWrapModulo2To32)
{
    FillSineTable(&scene->frame);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    scene->BlobPhases[0] = 0xFFFFFFFEu;  // + 3 gives 1
    scene->BlobPhases[1] = 0xFFFFFFFFu;  // + 2 gives 1
    RenderFrame(scene);
    EXPECT_EQ(scene->BlobPhases[0], 1u);
    EXPECT_EQ(scene->BlobPhases[1], 1u);
    // Entry 1 is 1: anchor (131, 121).
    EXPECT_EQ(frame.At(130, 121), 0xF58C);
    EXPECT_EQ(frame.At(131, 121), 0xF58C);
    EXPECT_EQ(frame.At(132, 121), 0xF58C);
    EXPECT_EQ(frame.At(129, 121), 0);
    EXPECT_EQ(frame.At(129, 122), 0xF58C);
}

TEST_F(RenderFrameTest, LayersFromBottomToTop)
{
    FillSineTable(&scene->frame);
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);

    // Logo on rows 89..168 (entry 64); scroller columns 1 and 2 on rows
    // 163..172 (phase 49152, amplitude 1.2: entries 192 and 193, -79, -47).
    scene->LogoPhase = 64;
    scene->ScrollPhase = 49152;
    scene->ScrollAmplitude = 1.2f;
    const Rgb565 logo = 0x0F0F, lit = 0x00A5;
    // Column c of the frame shows strip column c + 1 before the shift.
    for (int c = 2; c <= 3; ++c) {
        scene->ScrollStrip[0 * 256 + c] = lit;  // row 163, under a logo pixel
        scene->ScrollStrip[2 * 256 + c] = lit;  // row 165, no logo
    }
    for (int c = 1; c <= 2; ++c) {
        scene->frame.LogoImage[74 * 240 + c] = logo;  // row 163
        scene->frame.LogoImage[75 * 240 + c] = logo;  // row 164
    }
    // Blob 1 at (130, 120) (entries 0 and 0), over logo rows 31..34 at
    // columns 128..132.
    scene->BlobPhases[0] = 253;
    scene->BlobPhases[1] = 254;
    for (int r = 31; r <= 34; ++r) {
        for (int c = 128; c <= 132; ++c) scene->frame.LogoImage[r * 240 + c] = logo;
    }

    // Stars at depth 128 map to column x + 119, row y + 150; grey 33808.
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    const Pixel at[] = {{1, 163}, {1, 165}, {1, 166}, {1, 150}, {129, 121}};
    scene->TheStarfield.count = 5;
    for (int i = 0; i < 5; ++i) {
        scene->TheStarfield.stars[i] = Star{at[i].x - 119, at[i].y - 150, 128, 0};
    }

    RenderFrame(scene);

    const Rgb565 star = 33808;
    struct Expected {
        int x, y;
        Rgb565 value;
    } expected[] = {
        {1, 163, logo},     {2, 163, logo},  // logo over lit strip, star kept out
        {1, 164, logo},     {2, 164, logo},  // logo over a black strip pixel
        {1, 165, lit},      {2, 165, lit},   // lit strip, star kept out
        {1, 166, star},     {2, 166, star},  // black strip pixel, no logo: star
        {1, 167, 0},        {2, 167, 0},        {1, 150, star},   {2, 150, star},  // background
        {128, 120, logo},   {132, 120, logo},   {128, 123, logo}, {132, 123, logo},
        {129, 121, 0xF58C}, {130, 121, 0xF58C},  // the blob covers the star
        {130, 120, 0xF58C},                      // and the logo
        {0, 0, 0},          {239, 319, 0},       // cleared
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(frame.At(e.x, e.y), e.value) << e.x << "," << e.y;
    }
    for (const Pixel& p : BlobAt100) {
        EXPECT_EQ(frame.At(p.x + 30, p.y + 20), 0xF58C) << p.x + 30 << "," << p.y + 20;
    }
    // 4 + 4 logo, 2 strip, 4 star and 3 x 16 - 8 blob pixels, nothing else.
    int nonZero = 0;
    for (int i = 0; i < FramePixels; ++i) nonZero += scene->frame.FrameBuffer[i] != 0;
    EXPECT_EQ(nonZero, 54);
}

TEST_F(RenderFrameTest, FirstFrameWithTheRealFieldShowsItsFirstStar)
{
    FillSineTable(&scene->frame);
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    RenderFrame(scene);
    EXPECT_EQ(frame.At(73, 160), 12678);
    EXPECT_EQ(frame.At(74, 160), 12678);
    EXPECT_EQ(scene->TheStarfield.stars[0].y, 19);
    EXPECT_EQ(scene->TheStarfield.stars[0].z, 210);
}

TEST_F(RenderFrameTest, WithoutAFrameBufferNothingChanges)
{
    FillSineTable(&scene->frame);
    FillTestFont(scene);
    FillLogo(scene);
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    scene->ScrollCountdown = 1;  // a glyph would be drawn on the next step
    ASSERT_EQ(scene->frame.FrameBuffer, nullptr);

    static Starfield fieldBefore;
    std::memcpy(&fieldBefore, &scene->TheStarfield, sizeof fieldBefore);
    static Rgb565 stripBefore[256 * 10];
    std::memcpy(stripBefore, scene->ScrollStrip, sizeof stripBefore);
    uint32_t blobsBefore[6];
    std::memcpy(blobsBefore, scene->BlobPhases, sizeof blobsBefore);

    for (int n = 0; n < 3; ++n) RenderFrame(scene);

    EXPECT_EQ(scene->LogoPhase, 0);
    EXPECT_EQ(std::memcmp(blobsBefore, scene->BlobPhases, sizeof blobsBefore), 0);
    EXPECT_EQ(scene->ScrollCountdown, 1);
    EXPECT_EQ(scene->ScrollTextPos, 0);
    EXPECT_EQ(scene->ScrollPhase, 0);
    EXPECT_EQ(scene->ScrollAmplitude, 1.0f);
    EXPECT_EQ(scene->ScrollAmplitudeDir, 1);
    EXPECT_EQ(std::memcmp(stripBefore, scene->ScrollStrip, sizeof stripBefore), 0);
    EXPECT_EQ(std::memcmp(&fieldBefore, &scene->TheStarfield, sizeof fieldBefore), 0);
}

TEST_F(RenderFrameTest, EveryEffectAdvancesOneStepPerFrame)
{
    FillSineTable(&scene->frame);
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    RenderFrame(scene);
    RenderFrame(scene);
    EXPECT_EQ(scene->LogoPhase, 2);
    EXPECT_EQ(scene->ScrollCountdown, 6);
    EXPECT_EQ(scene->ScrollPhase, 65536 - 2 * 768);
    const uint32_t phases[6] = {91, 96, 138, 209, 136, 211};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(scene->BlobPhases[i], phases[i]) << "counter " << i;
    EXPECT_EQ(scene->TheStarfield.stars[0].y, 21);
    EXPECT_EQ(scene->TheStarfield.stars[0].z, 206);
}

}  // namespace
