// The sine scroller: one line of text in an 8 x 10 bitmap font riding a
// travelling sine wave of pulsing height.
#pragma once

#include <cstdint>

#include "frame/FrameBuffer.h"

enum : int {
    ScrollStripWidth = 256,
    ScrollStripHeight = 10,
    GlyphWidth = 8,
    GlyphHeight = 10,
};

// Off-screen line, 256 x 10, row-major, all 0 at program start. Columns
// 0..239 map onto frame columns 0..239; a new glyph lands at 240..247;
// columns 248..255 are always 0.
extern Rgb565 ScrollStrip[ScrollStripWidth * ScrollStripHeight];
extern int32_t ScrollCountdown;  // 1..8: frames until the next glyph; 8 at start
extern int32_t ScrollTextPos;    // index in ScrollText of the next character; 0 at start
extern uint16_t ScrollPhase;     // wave phase, high byte a SineTable index; 0 at start
extern float ScrollAmplitude;    // factor on the SineTable value, about 0.199..1.201; 1.0 at start
extern int32_t ScrollAmplitudeDir;  // +1 while the amplitude rises, -1 while it falls; +1 at start

// Advances the scroller by one frame and draws its band into the FrameBuffer
// around `baseRow` (the text's top row where the wave is 0). `baseRow` needs
// 48 rows above it and 57 below it inside the frame.
void ScrollerStep(int baseRow);

// Draws the glyph of `ch` with its top-left pixel at (x, y) of `pixels`,
// rows `stride` apart. A character outside FontCharset draws nothing.
void DrawGlyph(Rgb565* pixels, int stride, int x, int y, char ch);

// Index in FontImage of the top-left pixel of the cell of `ch`, or -1 when
// `ch` is not in FontCharset.
int GlyphOffset(char ch);

// Copies 8 x 10 pixels from `src` (rows 256 apart) to `dst` (rows `stride`
// apart), skipping source pixels of value 0.
void CopyGlyphMasked(Rgb565* dst, int stride, const Rgb565* src);
