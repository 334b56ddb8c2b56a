// The frame buffer pointer and the per-frame clear.
#include "frame/FrameBuffer.h"

#include <cstring>

#include "frame/Images.h"
#include "frame/SineTable.h"

// Pixel memory of the platform bitmap; null until CreateFrameBuffer has made it.
Rgb565* FrameBuffer = nullptr;

void ClearFrame(Rgb565 colour)
{
    Rgb565* pixels = FrameBuffer;
    for (int i = 0; i < FramePixels; ++i) {
        pixels[i] = colour;
    }
}

// ------------------------------------------------------ for tests only ---

void FrameResetForTests()
{
    FrameBuffer = nullptr;
    std::memset(SineTable, 0, sizeof SineTable);
    std::memset(FontImage, 0, sizeof FontImage);
    std::memset(LogoImage, 0, sizeof LogoImage);
}
