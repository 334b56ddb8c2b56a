// The logo, the blobs and the composition of a frame.
#include "effects/Effects.h"

#include "effects/Scroller.h"

namespace {

enum : int {
    ScrollerBaseRow = 210,
    LogoBaseRow = 50,
    BlobCentreX = 130,
    BlobCentreY = 120,
};

struct BlobKind {
    uint32_t stepX;  // added to the x phase every frame
    uint32_t stepY;  // added to the y phase every frame
    Rgb565 colour;
};

const BlobKind Blobs[3] = {
    {3, 2, 0xF58C},
    {2, 4, 0x5798},
    {1, 5, 0xC29E},
};

// Lays the logo's non-zero pixels over 80 consecutive frame rows. Written as
// a select over pointers that cannot overlap, so that the compiler can do it
// several pixels at a time; a transparent pixel stores back what the frame
// already holds.
void CopyLogoMasked(Rgb565* __restrict dst, const Rgb565* __restrict src)
{
    for (int i = 0; i < LogoImageWidth * LogoImageHeight; ++i) {
        const Rgb565 v = src[i];
        dst[i] = v != 0 ? v : dst[i];
    }
}

}  // namespace

void DrawLogo(Scene* scene)
{
    ScrollerStep(scene, ScrollerBaseRow);

    Frame& frame = scene->frame;
    const int top = (frame.SineTable[scene->LogoPhase] >> 1) + LogoBaseRow;  // halving rounds down
    // The logo is as wide as the frame, so its rows follow each other there too.
    CopyLogoMasked(frame.FrameBuffer + top * FrameWidth, frame.LogoImage);

    if (++scene->LogoPhase == 256) scene->LogoPhase = 0;
}

void DrawBlob(Scene* scene, int x, int y, Rgb565 colour)
{
    Rgb565* p = scene->frame.FrameBuffer + y * FrameWidth + x;
    for (int k = -1; k <= 1; ++k) p[k] = colour;
    p += FrameWidth;
    for (int k = -2; k <= 2; ++k) p[k] = colour;
    p += FrameWidth;
    for (int k = -2; k <= 2; ++k) p[k] = colour;
    p += FrameWidth;
    for (int k = -1; k <= 1; ++k) p[k] = colour;
}

void RenderFrame(Scene* scene)
{
    Frame& frame = scene->frame;
    if (frame.FrameBuffer == nullptr) return;

    ClearFrame(&frame, 0);
    DrawLogo(scene);
    scene->TheStarfield.StarfieldDraw(frame.FrameBuffer, FrameWidth);

    uint32_t* phases = scene->BlobPhases;
    for (int b = 0; b < 3; ++b) {
        phases[2 * b] += Blobs[b].stepX;
        phases[2 * b + 1] += Blobs[b].stepY;
    }
    for (int b = 0; b < 3; ++b) {
        const int x = frame.SineTable[phases[2 * b] & 255] + BlobCentreX;
        const int y = frame.SineTable[phases[2 * b + 1] & 255] + BlobCentreY;
        DrawBlob(scene, x, y, Blobs[b].colour);
    }
}
