// Composition of one frame of the intro: scroller, bobbing logo, starfield
// and three blobs.
#pragma once

#include <cstdint>

#include "effects/Scene.h"

// Draws one complete frame into scene->frame.FrameBuffer and advances every
// effect by one frame; does nothing while there is no frame buffer.
void RenderFrame(Scene* scene);

// Runs the scroller at base row 210, then lays the logo's non-zero pixels
// over the frame at its bobbing height and advances LogoPhase.
void DrawLogo(Scene* scene);

// Writes `colour` into the 16 pixels of a blob whose top line is centred on
// (x, y): rows y and y + 3 span x - 1..x + 1, rows y + 1 and y + 2 span
// x - 2..x + 2.
void DrawBlob(Scene* scene, int x, int y, Rgb565 colour);
