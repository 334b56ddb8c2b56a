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

struct Frame;  // frame/Frame.h

// Makes the frame buffer (once, at start-up) and stores it in
// frame->FrameBuffer; it stays null when the platform could not make it.
void CreateFrameBuffer(Frame* frame);
// Stores `colour` into all 76 800 pixels. Requires a frame buffer.
void ClearFrame(Frame* frame, Rgb565 colour);
// Shows the whole frame one to one at the top-left of the window's client area.
void PresentFrame(PlatformWindow window);
