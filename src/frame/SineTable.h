// The sine table the effects ride on.
#pragma once

#include <cstdint>

// 256 entries, entry i = 80 * sin(i * s) truncated toward zero, with s the
// float nearest to 2*pi/256. Every entry lies in -79..79. All 0 until filled.
extern int32_t SineTable[256];

// Fills SineTable (once, at start-up).
void FillSineTable();
