// The decoded built-in pictures.
#pragma once

#include "frame/FrameBuffer.h"

enum : int {
    FontImageWidth = 256,
    FontImageHeight = 30,
    LogoImageWidth = 240,
    LogoImageHeight = 80,
};

// Row-major, no gaps, all 0 until the start-up decodes the pictures into them.
extern Rgb565 FontImage[FontImageWidth * FontImageHeight];
extern Rgb565 LogoImage[LogoImageWidth * LogoImageHeight];
