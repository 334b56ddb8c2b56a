// The per-frame clear.
#include "frame/FrameBuffer.h"

#include "frame/Frame.h"

void ClearFrame(Frame* frame, Rgb565 colour)
{
    Rgb565* pixels = frame->FrameBuffer;
    // RenderFrame clears to 0 first, because stars fill only pixels still 0.
    for (int i = 0; i < FramePixels; ++i) {
        pixels[i] = colour;
    }
}
