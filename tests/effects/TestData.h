// Built-in data and small pictures of the effects tests' own, and their
// fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "effects/Effects.h"
#include "frame/FrameBuffer.h"

// Every case starts from the program's start state of the frame library and
// of the effects.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameResetForTests();
        EffectsResetForTests();
    }
};

// The test message: a space, 'A', 'B', then the end marker.
//   frame 8: ' ' (cell 0, empty), frame 16: 'A', frame 24: 'B',
//   frame 32: '|' brings back ' ', frame 40: 'A' ...
extern const char ScrollText[];

// Pixel (r, k) of the test glyph in font cell `cell`: lines 0..7 hold a
// pattern with holes (0 where (r + k) % 3 == 0), lines 8 and 9 are empty,
// and cell 0 (the space) is empty. Every non-zero value tells cell, line and
// column apart.
Rgb565 TestGlyphPixel(int cell, int r, int k);

// Fills FontImage with the test glyphs of all 96 cells.
void FillTestFont();

// A frame buffer with guard pixels on both sides, all set to `guard`.
struct GuardedFrame {
    enum : int { GuardPixels = 64 };
    Rgb565 storage[GuardPixels + FramePixels + GuardPixels];
    Rgb565* Pixels() { return storage + GuardPixels; }
    Rgb565& At(int x, int y) { return storage[GuardPixels + y * FrameWidth + x]; }
};

// Fills every pixel of `frame` (guards included) with `value` and points
// FrameBuffer at its pixels.
void UseFrame(GuardedFrame& frame, Rgb565 value);
