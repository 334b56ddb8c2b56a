// The starfield: 400 stars projected towards the viewer in grey dashes.
#include "effects/Starfield.h"

int NextRandom(uint32_t* randomState)
{
    *randomState = *randomState * 214013u + 2531011u;
    // From state 1 the new state is 2745024, whose bits 16..30 give 41.
    return static_cast<int>((*randomState >> 16) & 32767u);
}

void Starfield::StarfieldInit(uint32_t* randomState, int width, int height)
{
    count = 400;
    this->width = width;
    this->height = height;
    minX = 0;
    maxX = width;
    minY = 0;
    maxY = height;
    centreX = width / 2;
    centreY = height / 2;
    stepX = 0;
    stepY = 2;
    stepZ = 4;
    for (int i = 0; i < count; ++i) {
        Star& star = stars[i];
        // The draws run x, y, z for each star, so one seed and size give the same field.
        star.x = NextRandom(randomState) % width - width / 2;
        star.y = NextRandom(randomState) % height - height / 2;
        star.z = NextRandom(randomState) % 255;
    }
}

void Starfield::StarfieldDraw(Rgb565* pixels, int stride)
{
    const int32_t halfWidth = width / 2;
    const int32_t halfHeight = height / 2;
    for (int i = 0; i < count; ++i) {
        Star& star = stars[i];
        // Wrapping comes before the projection so that the divisor is never 0: a star at depth 4
        // steps to 0 and returns at 255.
        if (star.z < 1) star.z = 255;
        if (star.z > 255) star.z = 1;
        if (star.x < -halfWidth) star.x = halfWidth;
        if (star.x > halfWidth) star.x = -halfWidth;
        if (star.y < -halfHeight) star.y = halfHeight;
        if (star.y > halfHeight) star.y = -halfHeight;

        // Multiplying before dividing keeps precision: x 50 at depth 64 lands 100 columns right of
        // centreX.
        const int32_t sx = star.x * 128 / star.z + centreX;
        const int32_t sy = star.y * 128 / star.z + centreY;
        // sx stays below maxX, so the dash's second pixel reaches column maxX at most.
        if (minX < sx && sx < maxX && minY < sy && sy < maxY) {
            // Bands of 16 in depth: 16..31 brightest (15), 240..255 dimmest
            // (1), and 1..15 black. level * 4226 is a neutral grey.
            const int32_t level = -(star.z / 16) & 15;
            star.colour = static_cast<Rgb565>(level * 4226);
            Rgb565* p = pixels + sy * stride + sx;
            // Only empty pixels are filled, so the scroller and logo drawn earlier stay in front.
            if (p[0] == 0) p[0] = star.colour;
            if (p[1] == 0) p[1] = star.colour;
        }

        star.x += stepX;
        star.y += stepY;
        star.z -= stepZ;
    }
}
