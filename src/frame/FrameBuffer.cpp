// The frame buffer pointer and the per-frame clear.
#include "frame/FrameBuffer.h"

// Pixel memory of the platform bitmap; null until CreateFrameBuffer has made it.
Rgb565* FrameBuffer = nullptr;

void ClearFrame(Rgb565 colour) {
    Rgb565* pixels = FrameBuffer;
    for (int i = 0; i < FramePixels; ++i) {
        pixels[i] = colour;
    }
}
