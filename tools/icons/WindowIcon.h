// The window's icon, compiled in: the installed icons' drawing at
// WindowIconSize x WindowIconSize pixels of 8-bit red, green, blue and alpha,
// row-major (made by logoicon --format rgba).
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { WindowIconSize = 64 };

extern const uint8_t WindowIconRgba[];
extern const size_t WindowIconRgbaSize;  // WindowIconSize * WindowIconSize * 4
