// The sine scroller: glyph lookup and copy, text order, the strip, the wave
// and the pulsing amplitude.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/Assets.h"
#include "effects/Scroller.h"
#include "effects/TestData.h"
#include "frame/Images.h"
#include "frame/SineTable.h"

namespace {

using GlyphOffsetTest = EffectsTest;
using CopyGlyphMaskedTest = EffectsTest;
using DrawGlyphTest = EffectsTest;
using ScrollerStepTest = EffectsTest;

// Differs from 0 and from what StripValue yields for the strip (0x4000 to 0x4FE9), so a pixel
// still holding it was not written with a strip value.
const Rgb565 Sentinel = 0x7777;

// A flat table gives every pixel the same offset whatever the phase, which takes the wave out of a
// test. With value 0 the amplitude drops out too, and the band lies on rows 210..219.
void SetWholeSineTable(Scene* scene, int32_t value)
{
    for (int32_t& entry : scene->frame.SineTable) entry = value;
}

// A strip value that tells column and row apart, never 0.
Rgb565 StripValue(int c, int j) { return static_cast<Rgb565>(0x4000 | (c << 4) | j); }

// Fills strip columns 0..254 with StripValue; column 255 stays 0.
void FillStrip(Scene* scene)
{
    // The row stride is 256 although the frame shows 240 columns; the rest lies off the right
    // edge, where new glyphs enter.
    for (int j = 0; j < 10; ++j) {
        for (int c = 0; c < 255; ++c) scene->ScrollStrip[j * 256 + c] = StripValue(c, j);
        scene->ScrollStrip[j * 256 + 255] = 0;
    }
}

// Looks at the whole strip, the columns right of the visible 240 included, so a glyph waiting off
// screen counts as well.
bool StripIsEmpty(Scene* scene)
{
    for (const Rgb565 p : scene->ScrollStrip) {
        if (p != 0) return false;
    }
    return true;
}

// True when strip columns left..left+7 hold the glyph of `cell` (0 in its holes).
::testing::AssertionResult StripHoldsGlyph(const Scene* scene, int cell, int left)
{
    // Holes are compared too, so a stray pixel inside the 8 x 10 cell fails. The caller keeps left
    // at 248 or below, or the read would run into the next strip row.
    for (int r = 0; r < 10; ++r) {
        for (int k = 0; k < 8; ++k) {
            const Rgb565 got = scene->ScrollStrip[r * 256 + left + k];
            if (got != TestGlyphPixel(cell, r, k)) {
                return ::testing::AssertionFailure()
                       << "strip column " << left + k << " row " << r << " holds " << got;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Together with StripHoldsGlyph this rules out leftovers: when the count equals the pixels of the
// expected glyphs, nothing else in the strip is lit.
int LitStripPixels(Scene* scene)
{
    int lit = 0;
    for (const Rgb565 p : scene->ScrollStrip) lit += p != 0;
    return lit;
}

// Number of non-zero pixels of the test glyph of `cell`.
int GlyphPixels(int cell)
{
    int n = 0;
    for (int r = 0; r < 10; ++r) {
        for (int k = 0; k < 8; ++k) n += TestGlyphPixel(cell, r, k) != 0;
    }
    return n;
}

TEST_F(GlyphOffsetTest, CellRowTimes2560PlusCellColumnTimes8)
{
    struct Case {
        char ch;
        int offset;
    };
    // The cases sit at the ends of the cell rows, 32 cells to a row: ')' is the last of row 0 at
    // 31 * 8 = 248 and '@' opens row 1 at 2560. '>' is cell 81, row 2 column 17, so 2 * 2560 + 17
    // * 8 = 5256. The order is not that of ASCII: '-' follows 'Z'.
    const Case cases[] = {
        {' ', 0},    {'A', 8},    {'Z', 208},  {'-', 216},  {')', 248},
        {'@', 2560}, {'a', 2568}, {'z', 2768}, {'0', 2776}, {'4', 2808},
        {'5', 5120}, {'9', 5152}, {'!', 5160}, {'#', 5184}, {'>', 5256},
    };
    for (const Case& c : cases) EXPECT_EQ(GlyphOffset(c.ch), c.offset) << "'" << c.ch << "'";
}

TEST_F(CopyGlyphMaskedTest, CopiesEightByTenSkippingZeros)
{
    FillTestFont(scene);
    // Differs from the 256 pixels of a font sheet line, so a copy that mixed up the two strides
    // would land in the wrong places.
    const int stride = 20;
    Rgb565 dst[stride * 12];
    // A non-zero background tells a skipped hole from a hole written as 0.
    for (Rgb565& p : dst) p = 0xEEEE;
    // Cell 1 ('A') lies at column 8 of line 0 of the font sheet.
    CopyGlyphMasked(dst + 1 * stride + 2, stride, scene->frame.FontImage + 8);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < stride; ++x) {
            Rgb565 expected = 0xEEEE;
            // The glyph was placed at column 2, row 1, which leaves a border on all four sides
            // where a copy that ran too far would show.
            const int r = y - 1, k = x - 2;
            if (r >= 0 && r < 10 && k >= 0 && k < 8 && TestGlyphPixel(1, r, k) != 0) {
                expected = TestGlyphPixel(1, r, k);
            }
            EXPECT_EQ(dst[y * stride + x], expected) << x << "," << y;
        }
    }
}

TEST_F(DrawGlyphTest, DrawsTheCellOfTheCharacterAtXY)
{
    FillTestFont(scene);
    const int stride = 30;
    Rgb565 dst[stride * 16] = {};
    DrawGlyph(scene, dst, stride, 5, 3, '>');  // cell 81: cell row 2, cell column 17
    int lit = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < stride; ++x) {
            const int r = y - 3, k = x - 5;
            const bool inside = r >= 0 && r < 10 && k >= 0 && k < 8;
            const Rgb565 expected = inside ? TestGlyphPixel(81, r, k) : 0;
            EXPECT_EQ(dst[y * stride + x], expected) << x << "," << y;
            lit += dst[y * stride + x] != 0;
        }
    }
    EXPECT_EQ(lit, GlyphPixels(81));
}

TEST_F(DrawGlyphTest, CharacterOutsideTheCharsetDrawsNothing)
{
    // Fill the whole sheet, the unused cells 82..95 and the space included,
    // so that any read of it would show.
    for (Rgb565& p : scene->frame.FontImage) p = 0x3333;
    // '|' is the end marker of the scroll text and '\0' the end of a C string. 0xE9 is negative
    // where char is signed, so it also tries a lookup with a value below 0.
    const char outside[] = {'|', '~', '\0', '\n', '[', static_cast<char>(0xE9)};
    for (const char ch : outside) {
        Rgb565 dst[16 * 16] = {};
        DrawGlyph(scene, dst, 16, 4, 4, ch);
        for (const Rgb565 p : dst) ASSERT_EQ(p, 0) << "character " << int(ch);
    }
}

TEST_F(ScrollerStepTest, FirstSevenFramesWriteOnlyZerosIntoTheBand)
{
    FillSineTable(&scene->frame);
    FillTestFont(scene);
    static GuardedFrame frame;
    // The countdown starts at 8 and falls by one per step, so the first glyph is due on step 8 and
    // seven steps leave it at 1.
    for (int n = 1; n <= 7; ++n) {
        UseFrame(scene, frame, Sentinel);
        ScrollerStep(scene, 210);
        EXPECT_TRUE(StripIsEmpty(scene)) << "frame " << n;
        for (int y = 0; y < FrameHeight; ++y) {
            for (int x = 0; x < FrameWidth; ++x) {
                const Rgb565 v = frame.At(x, y);
                // The band is 210 - 47 = 163 up to 210 + 47 + 9 = 266: the largest offset either
                // way, plus the ten rows of the strip.
                if (y < 163 || y > 266) {
                    ASSERT_EQ(v, Sentinel) << "frame " << n << " at " << x << "," << y;
                } else {
                    // Both values are allowed because a column gets just ten writes, far fewer
                    // than the 104 rows of the band.
                    ASSERT_TRUE(v == 0 || v == Sentinel)
                        << "frame " << n << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_EQ(scene->ScrollCountdown, 1);
    EXPECT_EQ(scene->ScrollTextPos, 0);
}

TEST_F(ScrollerStepTest, ZeroStripPixelsOverwriteTheFrame)
{
    FillSineTable(&scene->frame);
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    ScrollerStep(scene, 210);
    // Phase 0: column 0's ten pixels all use entry 0 (0): rows 210..219.
    for (int y = 210; y < 220; ++y) EXPECT_EQ(frame.At(0, y), 0) << "row " << y;
    EXPECT_EQ(frame.At(0, 209), Sentinel);
    EXPECT_EQ(frame.At(0, 220), Sentinel);
    // Every column gets ten writes; a column may have fewer distinct rows
    // where two pixels share one, but never more.
    for (int x = 0; x < FrameWidth; ++x) {
        int written = 0;
        for (int y = 0; y < FrameHeight; ++y) written += frame.At(x, y) == 0;
        // Ten pixels span 9 * 16 = 144 phase units, less than the 256 of one table entry, so a
        // column meets at most two entries. Where the offset drops between them, rows overlap and
        // the count falls below ten.
        EXPECT_GE(written, 8) << "column " << x;
        EXPECT_LE(written, 10) << "column " << x;
    }
}

TEST_F(ScrollerStepTest, FirstCharacterOnFrame8AndSecondOnFrame16)
{
    SetWholeSineTable(scene, 0);
    FillTestFont(scene);
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    // The countdown reaches 0 on the eighth step, which draws ScrollText[0], moves the text
    // position on and sets the countdown back to 8.
    for (int n = 1; n <= 8; ++n) ScrollerStep(scene, 210);
    // The space: nothing to see, but the text has moved on.
    EXPECT_TRUE(StripIsEmpty(scene));
    EXPECT_EQ(scene->ScrollTextPos, 1);
    EXPECT_EQ(scene->ScrollCountdown, 8);

    for (int n = 9; n <= 15; ++n) ScrollerStep(scene, 210);
    EXPECT_TRUE(StripIsEmpty(scene));
    EXPECT_EQ(scene->ScrollTextPos, 1);

    ScrollerStep(scene, 210);  // frame 16: 'A', drawn at 240 and shifted to 239
    EXPECT_EQ(scene->ScrollTextPos, 2);
    EXPECT_EQ(scene->ScrollCountdown, 8);
    EXPECT_TRUE(StripHoldsGlyph(scene, 1, 239));
    // The space of frame 8 has no lit pixels, so the count is that of 'A' alone.
    EXPECT_EQ(LitStripPixels(scene), GlyphPixels(1));
    // Its left column shows at frame column 239, unshifted with a flat table.
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(frame.At(239, 210 + r), TestGlyphPixel(1, r, 0)) << "row " << r;
        // Column 238 still shows the space that went in ahead of 'A'.
        EXPECT_EQ(frame.At(238, 210 + r), 0) << "row " << r;
    }

    ScrollerStep(scene, 210);  // frame 17: one pixel further left
    EXPECT_TRUE(StripHoldsGlyph(scene, 1, 238));
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(frame.At(238, 210 + r), TestGlyphPixel(1, r, 0)) << "row " << r;
        EXPECT_EQ(frame.At(239, 210 + r), TestGlyphPixel(1, r, 1)) << "row " << r;
    }
}

TEST_F(ScrollerStepTest, EndMarkerBringsBackTheFirstCharacterWithoutAGap)
{
    SetWholeSineTable(scene, 0);
    FillTestFont(scene);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    // Frames 8, 16 and 24 have drawn the space, 'A' and 'B', which leaves the text position at 3
    // with one step to go before the next glyph.
    for (int n = 1; n <= 31; ++n) ScrollerStep(scene, 210);
    EXPECT_EQ(scene->ScrollTextPos, 3);  // at the '|'
    ScrollerStep(scene, 210);            // frame 32: ScrollText[0], the space
    // The marker takes no frames of its own: the same step goes back to index 0, draws the space
    // and moves on to 1.
    EXPECT_EQ(scene->ScrollTextPos, 1);
    // A glyph stands at 239 after the step that drew it and moves one column per frame: 239 - 16 =
    // 223 here, and 239 - 8 = 231 for 'B'.
    EXPECT_TRUE(StripHoldsGlyph(scene, 1, 223));  // 'A' of frame 16
    EXPECT_TRUE(StripHoldsGlyph(scene, 2, 231));  // 'B' of frame 24
    EXPECT_EQ(LitStripPixels(scene), GlyphPixels(1) + GlyphPixels(2));

    for (int n = 33; n <= 40; ++n) ScrollerStep(scene, 210);
    EXPECT_EQ(scene->ScrollTextPos, 2);
    EXPECT_TRUE(StripHoldsGlyph(scene, 1, 215));
    EXPECT_TRUE(StripHoldsGlyph(scene, 2, 223));
    EXPECT_TRUE(StripHoldsGlyph(scene, 0, 231));
    EXPECT_TRUE(StripHoldsGlyph(scene, 1, 239));  // 'A' again, right behind the space
    // 'A' is in the strip twice by now, and the old copy is still whole at 215..222.
    EXPECT_EQ(LitStripPixels(scene), 2 * GlyphPixels(1) + GlyphPixels(2));
}

TEST_F(ScrollerStepTest, ShiftsTheStripOneColumnLeft)
{
    SetWholeSineTable(scene, 0);
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    FillStrip(scene);
    // The first step draws no glyph, as the countdown is still at 8, so the strip changes by the
    // shift alone.
    ScrollerStep(scene, 210);
    for (int j = 0; j < 10; ++j) {
        for (int c = 0; c < 254; ++c) {
            ASSERT_EQ(scene->ScrollStrip[j * 256 + c], StripValue(c + 1, j)) << c << "," << j;
        }
        // Column 254 takes the 0 of column 255. The rows lie back to back in memory, so a shift
        // that ran on past the row end would pull in column 0 of the next row, which is not 0.
        EXPECT_EQ(scene->ScrollStrip[j * 256 + 254], 0);
        EXPECT_EQ(scene->ScrollStrip[j * 256 + 255], 0);
    }
}

TEST_F(ScrollerStepTest, OffsetIsTheTruncatedProductHalvedDownward)
{
    struct Case {
        int32_t sine;
        float amplitude;
        int offset;
    };
    // Two roundings follow each other: the product is cut toward zero, then halved downward. For
    // -79 at 1.2, -94.8 becomes -94 and then -47; rounding down both times would give -95 and -48.
    // For -79 at 0.2, -15.8 becomes -15 and then -8, while +79 gives 15 and 7.
    const Case cases[] = {
        {-79, 1.0f, -40}, {79, 1.0f, 39},   {-5, 1.0f, -3}, {5, 1.0f, 2},
        {0, 1.0f, 0},     {-1, 1.0f, -1},   {1, 1.0f, 0},   {-3, 1.5f, -2},  // -4.5 -> -4 -> -2
        {79, 1.2f, 47},   {-79, 1.2f, -47}, {79, 0.2f, 7},  {-79, 0.2f, -8},
    };
    static GuardedFrame frame;
    for (const Case& t : cases) {
        // ScrollerStep changes phase and amplitude as it runs. The flat table makes the phase
        // irrelevant, and the amplitude is set anew for each case.
        SetWholeSineTable(scene, t.sine);
        scene->ScrollAmplitude = t.amplitude;
        UseFrame(scene, frame, Sentinel);
        FillStrip(scene);
        ScrollerStep(scene, 210);
        const int top = 210 + t.offset;
        for (int c = 0; c < 240; ++c) {
            ASSERT_EQ(frame.At(c, top - 1), Sentinel) << "sine " << t.sine << " column " << c;
            for (int j = 0; j < 10; ++j) {
                ASSERT_EQ(frame.At(c, top + j), StripValue(c + 1, j))
                    << "sine " << t.sine << " column " << c << " row " << j;
            }
            ASSERT_EQ(frame.At(c, top + 10), Sentinel) << "sine " << t.sine << " column " << c;
        }
        // Nothing else in the frame is touched.
        int written = 0;
        for (const Rgb565 p : frame.storage) written += p != Sentinel;
        // 240 columns of ten pixels. The count runs over the guards as well, so a write outside
        // the frame would raise it.
        EXPECT_EQ(written, 2400) << "sine " << t.sine;
    }
}

TEST_F(ScrollerStepTest, PhaseMovesOnBy16AfterEveryPixel)
{
    // Entry 1 alone is non-zero: 20 gives an offset of 10. With phase 0,
    // pixels 16..31 (column 1 rows 6..9, column 2, column 3 rows 0..1) use it.
    SetWholeSineTable(scene, 0);
    // Pixels are numbered column by column, ten to a column, and pixel n reads entry n * 16 / 256.
    // Entry 1 therefore serves pixels 16..31, moved down by 20 / 2 = 10 rows.
    scene->frame.SineTable[1] = 20;
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    FillStrip(scene);
    ScrollerStep(scene, 210);
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(frame.At(0, 210 + j), StripValue(1, j)) << "column 0 row " << j;
        EXPECT_EQ(frame.At(2, 220 + j), StripValue(3, j)) << "column 2 row " << j;
    }
    for (int j = 0; j < 6; ++j) EXPECT_EQ(frame.At(1, 210 + j), StripValue(2, j)) << j;
    // Rows 6..9 of column 1 have moved from 216..219 to 226..229, which leaves 216..225 unwritten.
    for (int y = 216; y < 226; ++y) EXPECT_EQ(frame.At(1, y), Sentinel) << "row " << y;
    for (int j = 6; j < 10; ++j) EXPECT_EQ(frame.At(1, 220 + j), StripValue(2, j)) << j;
    // Pixels 30 and 31 are the last on entry 1; from row 2 of this column on, entry 2 puts the
    // pixels back at their unshifted rows.
    EXPECT_EQ(frame.At(3, 220), StripValue(4, 0));
    EXPECT_EQ(frame.At(3, 221), StripValue(4, 1));
    for (int j = 2; j < 10; ++j) EXPECT_EQ(frame.At(3, 210 + j), StripValue(4, j)) << j;
    EXPECT_EQ(frame.At(3, 210), Sentinel);
    EXPECT_EQ(frame.At(3, 211), Sentinel);
}

TEST_F(ScrollerStepTest, LaterStripRowWinsWhereTwoPixelsShareARow)
{
    // Entry 1 of -10 lifts column 1's rows 6..9 by 5 onto rows 211..214,
    // which its rows 1..4 have just written.
    SetWholeSineTable(scene, 0);
    scene->frame.SineTable[1] = -10;
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    FillStrip(scene);
    ScrollerStep(scene, 210);
    EXPECT_EQ(frame.At(1, 210), StripValue(2, 0));
    // Strip row j lands on 210 + j - 5. Drawing from top to bottom makes rows 6..9 the last to
    // write here; the opposite order would leave rows 1..4 showing.
    for (int j = 6; j < 10; ++j) EXPECT_EQ(frame.At(1, 205 + j), StripValue(2, j)) << j;
    // Row 5 is pixel 15, the last one on entry 0, so it keeps its place. Row 216 stays empty
    // because row 6 went up to 211.
    EXPECT_EQ(frame.At(1, 215), StripValue(2, 5));
    EXPECT_EQ(frame.At(1, 216), Sentinel);
}

TEST_F(ScrollerStepTest, PhaseFallsBy768PerFrameAndReturnsAfter256)
{
    SetWholeSineTable(scene, 0);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    ScrollerStep(scene, 210);
    // The phase wraps at 65536: 0 - 768 gives 64768.
    EXPECT_EQ(scene->ScrollPhase, 64768);
    ScrollerStep(scene, 210);
    EXPECT_EQ(scene->ScrollPhase, 64000);
    // 256 steps of 768 make 196608, exactly three times 65536, so the phase is back at 0.
    for (int n = 3; n <= 256; ++n) ScrollerStep(scene, 210);
    EXPECT_EQ(scene->ScrollPhase, 0);
}

TEST_F(ScrollerStepTest, WorkingPhaseStartsAtScrollPhase)
{
    // Phase 0x4000 puts column 0 on entry 64, the next columns' first
    // pixels on 64 + 0.625 per column.
    SetWholeSineTable(scene, 0);
    scene->frame.SineTable[64] = 30;  // offset 15
    static GuardedFrame frame;
    UseFrame(scene, frame, Sentinel);
    FillStrip(scene);
    scene->ScrollPhase = 0x4000;
    ScrollerStep(scene, 210);
    // Column 0 uses phases 0x4000 to 0x4090, all within entry 64, so its ten pixels share the
    // offset of 15 and start at row 225.
    for (int j = 0; j < 10; ++j) EXPECT_EQ(frame.At(0, 225 + j), StripValue(1, j)) << j;
    EXPECT_EQ(frame.At(0, 210), Sentinel);
    // The 16 per pixel advance a working copy; the stored phase moves by -768 alone, whatever was
    // drawn.
    EXPECT_EQ(scene->ScrollPhase, 0x4000 - 768);
}

TEST_F(ScrollerStepTest, AmplitudeTurnsAtItsBounds)
{
    FillSineTable(&scene->frame);
    static GuardedFrame frame;
    UseFrame(scene, frame, 0);
    // used[n] is the amplitude frame n draws with.
    static float used[1102];
    static int32_t dirAfter[1102];
    for (int n = 1; n <= 1100; ++n) {
        // The step draws first and updates the amplitude afterwards, so the value is read before
        // the call and the direction after it.
        used[n] = scene->ScrollAmplitude;
        ScrollerStep(scene, 210);
        dirAfter[n] = scene->ScrollAmplitudeDir;
    }
    EXPECT_EQ(used[1], 1.0f);
    EXPECT_NEAR(used[2], 1.003f, 1e-7);
    // The amplitude is not clamped. 67 steps of 0.003 carry it from 1.0 past the bound of 1.2, and
    // frame 68 draws with the overshoot before it falls again. The digits beyond 1.201 are
    // accumulated float rounding.
    EXPECT_EQ(used[68], 1.2010014f);
    EXPECT_LT(used[67], 1.2f);
    // The update after frame 67 yields 1.2010014 and turns the direction.
    EXPECT_EQ(dirAfter[66], 1);
    EXPECT_EQ(dirAfter[67], -1);
    EXPECT_EQ(used[69], 1.1980014f);
    // 334 steps down from frame 68 take off 1.002 and reach 0.199 at frame 402, the first value
    // below 0.2.
    EXPECT_NEAR(used[402], 0.1989971f, 5e-8);
    EXPECT_GT(used[401], 0.2f);
    EXPECT_EQ(dirAfter[400], -1);
    EXPECT_EQ(dirAfter[401], 1);
    EXPECT_GT(used[403], 0.2f);
    // Then a triangle with a period of 668 frames.
    for (int n = 69; n <= 1100; ++n) {
        // The turns are 334 frames apart: top at 68, bottom at 402, top at 736, bottom at 1070.
        const bool top = n == 736;
        const bool bottom = n == 402 || n == 1070;
        if (top) {
            EXPECT_GE(used[n], 1.2f);
            // The tolerance is wider than for the first turn, because rounding errors build up
            // over hundreds of additions.
            EXPECT_NEAR(used[n], 1.2010014f, 1e-5);
        } else if (bottom) {
            EXPECT_LE(used[n], 0.2f);
            EXPECT_NEAR(used[n], 0.1989971f, 1e-5);
        } else {
            EXPECT_TRUE(used[n] > 0.2f && used[n] < 1.2f) << "frame " << n << ": " << used[n];
        }
    }
}

TEST_F(ScrollerStepTest, BandStaysWithinRows163To266)
{
    FillSineTable(&scene->frame);
    FillTestFont(scene);
    static GuardedFrame frame;
    // Over a full amplitude period, with the strip full of lit pixels.
    for (int n = 1; n <= 668; ++n) {
        // Seven shifts bring the 0 of column 255 no further than column 248, right of what the
        // frame shows, so a refill every eight frames keeps the visible columns lit.
        if (n % 8 == 1) FillStrip(scene);
        UseFrame(scene, frame, Sentinel);
        ScrollerStep(scene, 210);
        for (int x = 0; x < FrameWidth; ++x) {
            // Rows 162 and 267 border the band directly, so an offset one row too large would
            // already show.
            ASSERT_EQ(frame.At(x, 162), Sentinel) << "frame " << n;
            ASSERT_EQ(frame.At(x, 267), Sentinel) << "frame " << n;
        }
    }
}

}  // namespace
