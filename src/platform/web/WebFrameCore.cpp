// The frame in the canvas's pixel format.
#include "platform/web/WebFrameCore.h"

// Converts 5-6-5 pixels through a table that must be built before WebConvertFrame uses it.
// Repeating the top bits makes a full channel 255: green 63 gives 252 | 3.
uint32_t WebRgbaOf565(uint16_t pixel)
{
    const uint32_t r5 = pixel >> 11, g6 = (pixel >> 5) & 0x3F, b5 = pixel & 0x1F;
    const uint32_t r = (r5 << 3) | (r5 >> 2);
    const uint32_t g = (g6 << 2) | (g6 >> 4);
    const uint32_t b = (b5 << 3) | (b5 >> 2);
    return r | g << 8 | b << 16 | 0xFFu << 24;
}

void WebBuildRgbaTable(uint32_t* table)
{
    // The counter is wider than 16 bits, as it has to reach 65536 to end the loop.
    for (size_t p = 0; p < WebRgbaTableSize; ++p) table[p] = WebRgbaOf565(uint16_t(p));
}

void WebConvertFrame(const uint16_t* frame, const uint32_t* table, uint32_t* rgba, size_t count)
{
    for (size_t i = 0; i < count; ++i) rgba[i] = table[frame[i]];
}
