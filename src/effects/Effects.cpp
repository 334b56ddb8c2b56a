// The logo, the blobs and the composition of a frame.
#include "effects/Effects.h"

#include <cstring>

#include "effects/Scroller.h"
#include "effects/Starfield.h"
#include "frame/Images.h"
#include "frame/SineTable.h"

int32_t LogoPhase = 0;
uint32_t BlobPhases[6] = {85, 92, 134, 201, 134, 201};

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

void DrawLogo()
{
    ScrollerStep(ScrollerBaseRow);

    const int top = (SineTable[LogoPhase] >> 1) + LogoBaseRow;  // halving rounds down
    // The logo is as wide as the frame, so its rows follow each other there too.
    CopyLogoMasked(FrameBuffer + top * FrameWidth, LogoImage);

    if (++LogoPhase == 256) LogoPhase = 0;
}

void DrawBlob(int x, int y, Rgb565 colour)
{
    Rgb565* p = FrameBuffer + y * FrameWidth + x;
    for (int k = -1; k <= 1; ++k) p[k] = colour;
    p += FrameWidth;
    for (int k = -2; k <= 2; ++k) p[k] = colour;
    p += FrameWidth;
    for (int k = -2; k <= 2; ++k) p[k] = colour;
    p += FrameWidth;
    for (int k = -1; k <= 1; ++k) p[k] = colour;
}

void RenderFrame()
{
    if (FrameBuffer == nullptr) return;

    ClearFrame(0);
    DrawLogo();
    TheStarfield.StarfieldDraw(FrameBuffer, FrameWidth);

    for (int b = 0; b < 3; ++b) {
        BlobPhases[2 * b] += Blobs[b].stepX;
        BlobPhases[2 * b + 1] += Blobs[b].stepY;
    }
    for (int b = 0; b < 3; ++b) {
        const int x = SineTable[BlobPhases[2 * b] & 255] + BlobCentreX;
        const int y = SineTable[BlobPhases[2 * b + 1] & 255] + BlobCentreY;
        DrawBlob(x, y, Blobs[b].colour);
    }
}

// ------------------------------------------------------ for tests only ---

void EffectsResetForTests()
{
    std::memset(ScrollStrip, 0, sizeof ScrollStrip);
    ScrollCountdown = 8;
    ScrollTextPos = 0;
    ScrollPhase = 0;
    ScrollAmplitude = 1.0f;
    ScrollAmplitudeDir = 1;

    LogoPhase = 0;
    const uint32_t blobStarts[6] = {85, 92, 134, 201, 134, 201};
    std::memcpy(BlobPhases, blobStarts, sizeof BlobPhases);

    std::memset(&TheStarfield, 0, sizeof TheStarfield);
    randomState = 1;
}
