// The sine scroller.
#include "effects/Scroller.h"

#include <cstring>

#include "assets/Assets.h"
#include "effects/Scene.h"

namespace {

enum : int {
    FontCharsetLength = 82,
    FontCellsPerRow = FontImageWidth / GlyphWidth,  // 32
    ScrollEndMarker = '|',
    ScrollGlyphColumn = FrameWidth,  // strip column where each new glyph is drawn: just off screen
    ScrollVisibleColumns = FrameWidth,
};

// Amplitude constants, all single precision.
const float AmplitudeStep = 0.003f;
const float AmplitudeUpper = 1.2f;
const float AmplitudeLower = 0.2f;

}  // namespace

int GlyphOffset(char ch)
{
    for (int i = 0; i < FontCharsetLength && FontCharset[i] != '\0'; ++i) {
        if (FontCharset[i] == ch) {
            return (i / FontCellsPerRow) * (GlyphHeight * FontImageWidth) +
                   (i % FontCellsPerRow) * GlyphWidth;
        }
    }
    return -1;
}

void CopyGlyphMasked(Rgb565* dst, int stride, const Rgb565* src)
{
    for (int r = 0; r < GlyphHeight; ++r) {
        for (int k = 0; k < GlyphWidth; ++k) {
            const Rgb565 v = src[r * FontImageWidth + k];
            if (v != 0) dst[r * stride + k] = v;
        }
    }
}

void DrawGlyph(const Scene* scene, Rgb565* pixels, int stride, int x, int y, char ch)
{
    const int offset = GlyphOffset(ch);
    if (offset < 0) return;
    CopyGlyphMasked(pixels + y * stride + x, stride, scene->frame.FontImage + offset);
}

void ScrollerStep(Scene* scene, int baseRow)
{
    Scene& s = *scene;
    // A new character every 8 frames; the end marker brings back the first.
    if (--s.ScrollCountdown == 0) {
        char ch = ScrollText[s.ScrollTextPos];
        if (ch == ScrollEndMarker) {
            ch = ScrollText[0];
            s.ScrollTextPos = 0;
        }
        ++s.ScrollTextPos;
        DrawGlyph(scene, s.ScrollStrip, ScrollStripWidth, ScrollGlyphColumn, 0, ch);
        s.ScrollCountdown = 8;
    }

    // One pixel to the left; column 255 keeps its 0.
    for (int j = 0; j < ScrollStripHeight; ++j) {
        Rgb565* row = s.ScrollStrip + j * ScrollStripWidth;
        std::memmove(row, row + 1, (ScrollStripWidth - 1) * sizeof(Rgb565));
    }

    // The offset of a pixel depends only on its table index within a frame:
    // the table entry times the amplitude, truncated toward zero, then
    // halved by an arithmetic shift (rounding down). Work them all out once,
    // as offsets in frame pixels.
    const float amplitude = s.ScrollAmplitude;
    int32_t rowOffsets[256];
    for (int i = 0; i < 256; ++i) {
        const float scaled = static_cast<float>(s.frame.SineTable[i]) * amplitude;
        rowOffsets[i] = (static_cast<int32_t>(scaled) >> 1) * FrameWidth;
    }

    // Every pixel moves the phase on by 16, ten times per column; strip
    // pixels of value 0 are written too. The phase counts modulo 2^16, so
    // its high byte is bits 8..15.
    Rgb565* const band = s.frame.FrameBuffer + baseRow * FrameWidth;
    uint32_t p = s.ScrollPhase;
    for (int c = 0; c < ScrollVisibleColumns; ++c) {
        const Rgb565* src = s.ScrollStrip + c;
        Rgb565* dst = band + c;
        for (int j = 0; j < ScrollStripHeight; ++j) {
            dst[rowOffsets[(p >> 8) & 255] + j * FrameWidth] = src[j * ScrollStripWidth];
            p += 16;
        }
    }

    s.ScrollPhase = static_cast<uint16_t>(s.ScrollPhase - 768);

    s.ScrollAmplitude =
        s.ScrollAmplitude + static_cast<float>(s.ScrollAmplitudeDir) * AmplitudeStep;
    if (s.ScrollAmplitude >= AmplitudeUpper) s.ScrollAmplitudeDir = -s.ScrollAmplitudeDir;
    if (s.ScrollAmplitude <= AmplitudeLower) s.ScrollAmplitudeDir = -s.ScrollAmplitudeDir;
}
