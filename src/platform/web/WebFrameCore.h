// The frame in the canvas's pixel format: each 16-bit 5-6-5 pixel becomes
// four bytes red, green, blue, alpha, every channel widened by repeating its
// top bits below it (as a Windows DIB section is shown: 0xF800 is 255, 0, 0).
// Plain code without the browser, so that the native build tests it.
#pragma once

#include <cstddef>
#include <cstdint>

enum : size_t { WebRgbaTableSize = 65536 };

// The canvas pixel of a 5-6-5 pixel as a 32-bit word whose bytes in memory
// on a little-endian machine (WebAssembly is one) are red, green, blue and
// alpha 255: red in bits 0-7, alpha in bits 24-31.
uint32_t WebRgbaOf565(uint16_t pixel);

// table[p] = WebRgbaOf565(p) for all 65 536 pixel values.
void WebBuildRgbaTable(uint32_t* table);

// rgba[i] = table[frame[i]] for i < count.
void WebConvertFrame(const uint16_t* frame, const uint32_t* table, uint32_t* rgba, size_t count);
