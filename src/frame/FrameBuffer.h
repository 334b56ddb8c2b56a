// The frame every effect draws into, and its presentation.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// 16-bit pixel: red in bits 15-11, green in bits 10-5, blue in bits 4-0.
// Wherever a picture is copied with a mask, 0 is transparent.
typedef uint16_t Rgb565;

enum : int {
    FrameWidth = PlatformFrameWidth,    // 240
    FrameHeight = PlatformFrameHeight,  // 320
    FramePixels = PlatformFramePixels,  // 76 800
};

// 240 x 320 pixels, top row first, 240 pixels (480 bytes) per row, no gaps;
// pixel (x, y) is element y * 240 + x. Null until CreateFrameBuffer has made
// it (and for good if that failed).
extern Rgb565* FrameBuffer;

// Makes the frame buffer (once, at start-up).
void CreateFrameBuffer();
// Stores `colour` into all 76 800 pixels. Requires a frame buffer.
void ClearFrame(Rgb565 colour);
// Shows the whole frame one to one at the top-left of the window's client area.
void PresentFrame(PlatformWindow window);

// ------------------------------------------------------ for tests only ---

// Puts the frame library back to its state at process start: no frame
// buffer, the SineTable and both decoded pictures all 0. The pixels the
// frame buffer pointed at belong to the platform and are left alone. The
// program never calls it; tests call it in their fixtures so that a test
// binary passes however its cases are run.
void FrameResetForTests();
