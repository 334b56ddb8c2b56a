// Built-in data and small pictures of the effects tests' own, and their
// fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "effects/Effects.h"
#include "effects/Scene.h"
#include "frame/FrameBuffer.h"

// Every case starts from a scene of its own in its start state: every
// effect as at start, no frame buffer, the sine table and the pictures all 0.
class EffectsTest : public ::testing::Test {
protected:
    std::unique_ptr<Scene> ownScene = std::make_unique<Scene>();
    Scene* const scene = ownScene.get();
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

// Fills the scene's FontImage with the test glyphs of all 96 cells.
void FillTestFont(Scene* scene);

// A frame buffer with guard pixels on both sides, all set to `guard`.
struct GuardedFrame {
    enum : int { GuardPixels = 64 };
    Rgb565 storage[GuardPixels + FramePixels + GuardPixels];
    Rgb565* Pixels() { return storage + GuardPixels; }
    Rgb565& At(int x, int y) { return storage[GuardPixels + y * FrameWidth + x]; }
};

// Fills every pixel of `frame` (guards included) with `value` and points
// the scene's FrameBuffer at its pixels.
void UseFrame(Scene* scene, GuardedFrame& frame, Rgb565 value);
