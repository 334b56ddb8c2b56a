// Composition of one frame of the intro: scroller, bobbing logo, starfield
// and three blobs.
#pragma once

#include <cstdint>

#include "frame/FrameBuffer.h"

// Draws one complete frame into the FrameBuffer and advances every effect
// by one frame; does nothing while there is no FrameBuffer.
void RenderFrame();

// Runs the scroller at base row 210, then lays the logo's non-zero pixels
// over the frame at its bobbing height and advances LogoPhase.
void DrawLogo();

// Writes `colour` into the 16 pixels of a blob whose top line is centred on
// (x, y): rows y and y + 3 span x - 1..x + 1, rows y + 1 and y + 2 span
// x - 2..x + 2.
void DrawBlob(int x, int y, Rgb565 colour);

// SineTable index of the logo's height in the next frame, 0..255; 0 at start.
extern int32_t LogoPhase;

// Phase counters of the three blobs: blob 1 x, blob 1 y, blob 2 x, blob 2 y,
// blob 3 x, blob 3 y; start values 85, 92, 134, 201, 134, 201. They only
// grow, wrapping modulo 2^32; their low 8 bits index the SineTable.
extern uint32_t BlobPhases[6];

// ------------------------------------------------------ for tests only ---

// Puts every effect back to its state at process start: the scroller's strip
// and counters, LogoPhase, BlobPhases, TheStarfield all zero and NextRandom's
// generator at 1. The frame library has a reset of its own
// (FrameResetForTests). The program never calls it; tests call it in their
// fixtures so that a test binary passes however its cases are run.
void EffectsResetForTests();
