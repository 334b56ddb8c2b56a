// The starfield flying towards the viewer.
#pragma once

#include "shell/FrameBuffer.h"

class Starfield {
public:
    void StarfieldInit(int width, int height);
    void StarfieldDraw(Rgb565* pixels, int stride);
    // (fields follow here)
};

// The one starfield of the program.
extern Starfield TheStarfield;
