/*
 * Builds test data for the effects: a font image of made-up glyphs, whose pixels come from
 * TestGlyphPixel so that tests can compute the same values, and a guarded frame filled and handed
 * to the scene.
 */
#include "effects/TestData.h"

#include "assets/Assets.h"
#include "frame/Images.h"

// The real glyph order of the font sheet.
extern const char FontCharset[] =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZ-+'()@abcdefghijklmnopqrstuvwxyz0123456789!,.#^$%&*/:<>";

extern const char ScrollText[] = " AB|";

Rgb565 TestGlyphPixel(int cell, int r, int k)
{
    if (cell == 0 || r >= 8 || (r + k) % 3 == 0) return 0;
    return static_cast<Rgb565>(0x8000 | (cell << 6) | (r << 3) | k);
}

void FillTestFont(Scene* scene)
{
    for (int cell = 0; cell < 96; ++cell) {
        const int left = (cell % 32) * 8;
        const int top = (cell / 32) * 10;
        for (int r = 0; r < 10; ++r) {
            for (int k = 0; k < 8; ++k) {
                scene->frame.FontImage[(top + r) * FontImageWidth + left + k] =
                    TestGlyphPixel(cell, r, k);
            }
        }
    }
}

void UseFrame(Scene* scene, GuardedFrame& frame, Rgb565 value)
{
    for (Rgb565& p : frame.storage) p = value;
    scene->frame.FrameBuffer = frame.Pixels();
}
