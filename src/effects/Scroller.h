// The sine scroller: one line of text in an 8 x 10 bitmap font riding a
// travelling sine wave of pulsing height. Its strip and counters are fields
// of the Scene (effects/Scene.h).
#pragma once

#include <cstdint>

#include "frame/FrameBuffer.h"

struct Scene;  // effects/Scene.h

enum : int {
    ScrollStripWidth = 256,
    ScrollStripHeight = 10,
    GlyphWidth = 8,
    GlyphHeight = 10,
};

// Advances the scroller by one frame and draws its band into the frame
// buffer around `baseRow` (the text's top row where the wave is 0).
// `baseRow` needs 48 rows above it and 57 below it inside the frame.
void ScrollerStep(Scene* scene, int baseRow);

// Draws the glyph of `ch` from the scene's FontImage with its top-left pixel
// at (x, y) of `pixels`, rows `stride` apart. A character outside
// FontCharset draws nothing.
void DrawGlyph(const Scene* scene, Rgb565* pixels, int stride, int x, int y, char ch);

// Index in FontImage of the top-left pixel of the cell of `ch`, or -1 when
// `ch` is not in FontCharset.
int GlyphOffset(char ch);

// Copies 8 x 10 pixels from `src` (rows 256 apart) to `dst` (rows `stride`
// apart), skipping source pixels of value 0.
void CopyGlyphMasked(Rgb565* dst, int stride, const Rgb565* src);
