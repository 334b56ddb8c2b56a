/*
 * Gives RenderFrame a scene to draw that needs no window. The scene is tied to a static pixel
 * block and gets its sine table and stars, then its two pictures, decoded from the built-in GIFs
 * or drawn from fixed patterns. The lit-pixel counts both decide between the two sources and go
 * back to the caller as a measure of the load.
 */
#include "RenderWorkload.h"

#include <cstdint>

#include "effects/Scene.h"
#include "frame/SineTable.h"

#if ORNAVEL_BENCH_REAL_PICTURES
#include "assets/Assets.h"
#include "image/GifDecoder.h"
#endif

namespace {

Rgb565 framePixels[FramePixels];

int CountLit(const Rgb565* pixels, int count)
{
    int lit = 0;
    for (int i = 0; i < count; ++i) lit += pixels[i] != 0;
    return lit;
}

// A fixed scramble of a few small numbers, for picture patterns.
uint32_t Scramble(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Glyphs on lines 0..7 of cells 1..81, about 40 % of their pixels lit.
void FillSyntheticFont(Rgb565* font)
{
    for (int i = 0; i < FontImageWidth * FontImageHeight; ++i) font[i] = 0;
    for (int cell = 1; cell < 82; ++cell) {
        // The sheet has 32 cells across and 10 rows per line of cells, so cell 81 starts at column
        // 136 of row 20.
        const int left = (cell % 32) * 8, top = (cell / 32) * 10;
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 8; ++k) {
                if (Scramble(cell, r, k) % 100 < 40) {
                    font[(top + r) * FontImageWidth + left + k] = 0xF79E;
                }
            }
        }
    }
}

// Block letters over the middle 64 rows: about half of the logo lit.
void FillSyntheticLogo(Rgb565* logo)
{
    for (int r = 0; r < LogoImageHeight; ++r) {
        for (int c = 0; c < LogoImageWidth; ++c) {
            const bool lit = r >= 8 && r < 72 && c >= 6 && c < 234 && (r / 8 + c / 12) % 3 != 0;
            // Adding r << 5 raises the green field by one per row; from 0x6A5F, whose green is 18,
            // it carries into red at row 46. The value stays non-zero, so CountLit sees every lit
            // pixel.
            logo[r * LogoImageWidth + c] = lit ? static_cast<Rgb565>(0x6A5F + (r << 5)) : 0;
        }
    }
}

}  // namespace

RenderWorkload SetUpRenderWorkload(Scene* scene)
{
    Frame& frame = scene->frame;
    frame.FrameBuffer = framePixels;
    FillSineTable(&frame);
    scene->TheStarfield.StarfieldInit(&scene->randomState, 238, 300);

    RenderWorkload load{false, 0, 0};
#if ORNAVEL_BENCH_REAL_PICTURES
    {
        GifDecoder decoder;
        decoder.Decode(FontPicture, frame.FontImage);
        decoder.Decode(LogoPicture, frame.LogoImage);
    }
    load.fontLit = CountLit(frame.FontImage, FontImageWidth * FontImageHeight);
    load.logoLit = CountLit(frame.LogoImage, LogoImageWidth * LogoImageHeight);
    // A stand-in blank picture would make the load unrealistically light.
    load.realPictures = load.fontLit > 0 && load.logoLit > 0;
#endif
    // One blank picture replaces both, so a run never mixes real and synthetic ones; the counts
    // are taken again to match.
    if (!load.realPictures) {
        FillSyntheticFont(frame.FontImage);
        FillSyntheticLogo(frame.LogoImage);
        load.fontLit = CountLit(frame.FontImage, FontImageWidth * FontImageHeight);
        load.logoLit = CountLit(frame.LogoImage, LogoImageWidth * LogoImageHeight);
    }
    return load;
}
