// The state of the intro's screen effects: one Scene, owned by whoever
// renders (the intro, a test, a benchmark) and passed to every effect.
#pragma once

#include <cstdint>

#include "effects/Scroller.h"
#include "effects/Starfield.h"
#include "frame/Frame.h"

// A value-initialised Scene (`Scene scene{}`, `new Scene()`) is the start
// state of every effect; the fields' start values are written here only.
// Rendering then needs a frame buffer, the sine table and the pictures in
// `frame`, and the starfield set up with StarfieldInit.
struct Scene {
    // What the effects draw into and with.
    Frame frame;

    // ---- starfield
    Starfield TheStarfield;    // zero-filled until StarfieldInit
    uint32_t randomState = 1;  // NextRandom's generator; nothing reseeds it

    // ---- scroller
    // Off-screen line, 256 x 10, row-major, all 0 at start. Columns 0..239
    // map onto frame columns 0..239; a new glyph lands at 240..247; columns
    // 248..255 are always 0.
    Rgb565 ScrollStrip[ScrollStripWidth * ScrollStripHeight];
    int32_t ScrollCountdown = 8;     // 1..8: frames until the next glyph
    int32_t ScrollTextPos = 0;       // index in ScrollText of the next character
    uint16_t ScrollPhase = 0;        // wave phase, high byte a SineTable index
    float ScrollAmplitude = 1.0f;    // factor on the SineTable value, about 0.199..1.201
    int32_t ScrollAmplitudeDir = 1;  // +1 while the amplitude rises, -1 while it falls

    // ---- logo and blobs
    int32_t LogoPhase = 0;  // SineTable index of the logo's height in the next frame, 0..255
    // Phase counters of the three blobs: blob 1 x, blob 1 y, blob 2 x,
    // blob 2 y, blob 3 x, blob 3 y. They only grow, wrapping modulo 2^32;
    // their low 8 bits index the SineTable.
    uint32_t BlobPhases[6] = {85, 92, 134, 201, 134, 201};
};
