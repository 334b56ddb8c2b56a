// The starfield flying towards the viewer.
#pragma once

#include <cstdint>

#include "frame/FrameBuffer.h"

// One star, in star space: the vanishing point is at x 0, y 0.
struct Star {
    int32_t x;      // -(width/2)..width/2 once wrapped (-119..119)
    int32_t y;      // -(height/2)..height/2 once wrapped (-150..150), positive is down
    int32_t z;      // depth, 1..255 whenever projected; smaller is nearer
    Rgb565 colour;  // grey the star was last drawn with; kept while off-screen
};

enum : int { StarfieldCapacity = 2000 };

// A plain object (the Scene's TheStarfield): zero-filled until StarfieldInit
// runs.
class Starfield {
public:
    // Sets every field and scatters `count` stars with NextRandom, drawing
    // from the generator whose state is *randomState.
    void StarfieldInit(uint32_t* randomState, int width, int height);
    // Draws every star as a two-pixel dash into pixels that are still 0, rows
    // `stride` pixels apart, then moves every star one frame on. The array
    // must have `height` rows of at least `width` + 1 pixels.
    void StarfieldDraw(Rgb565* pixels, int stride);

    int32_t count;                  // stars in use, 400 (at most StarfieldCapacity)
    int32_t width;                  // horizontal extent of star space and of the drawing area (238)
    int32_t height;                 // vertical extent of star space and of the drawing area (300)
    int32_t minX;                   // left visibility bound, exclusive (0)
    int32_t maxX;                   // right visibility bound, exclusive (width)
    int32_t minY;                   // top visibility bound, exclusive (0)
    int32_t maxY;                   // bottom visibility bound, exclusive (height)
    int32_t centreX;                // screen column of the vanishing point (width/2 = 119)
    int32_t centreY;                // screen row of the vanishing point (height/2 = 150)
    int32_t stepX;                  // change of x per frame (0)
    int32_t stepY;                  // change of y per frame (2)
    int32_t stepZ;                  // decrease of z per frame (4)
    Star stars[StarfieldCapacity];  // the first `count` are used
};

// The starfield's own generator: a linear congruential generator over
// *randomState (the Scene's randomState, 1 at start). Returns 0..32767.
int NextRandom(uint32_t* randomState);
