// Everything the effects draw with: the frame buffer, the sine table and the
// two decoded pictures, held in one Frame owned by whoever draws (the
// intro's Scene, a test, a benchmark).
#pragma once

#include <cstdint>

#include "frame/FrameBuffer.h"
#include "frame/Images.h"

// A value-initialised Frame (`Frame frame{}`, `new Frame()`) is the start
// state: no frame buffer, the table and both pictures all 0.
struct Frame {
    // 240 x 320 pixels, top row first, 240 pixels (480 bytes) per row, no
    // gaps; pixel (x, y) is element y * 240 + x. The platform's bitmap
    // memory; null until CreateFrameBuffer has made it (and for good if
    // that failed).
    Rgb565* FrameBuffer = nullptr;
    // 256 entries, entry i = 80 * sin(i * s) truncated toward zero, with s
    // the float nearest to 2*pi/256; every entry lies in -79..79. All 0
    // until FillSineTable, read-only after it.
    int32_t SineTable[256];
    // The decoded pictures, row-major, no gaps; all 0 until the start-up
    // decodes them.
    Rgb565 FontImage[FontImageWidth * FontImageHeight];
    Rgb565 LogoImage[LogoImageWidth * LogoImageHeight];
};
