// Composition of one frame of the intro.
#pragma once

// Draws one complete frame into the FrameBuffer and advances every effect
// by one frame; does nothing while there is no FrameBuffer.
void RenderFrame();
