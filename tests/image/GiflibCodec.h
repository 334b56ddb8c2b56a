// giflib as an independent encoder and reference decoder for the GIF decoder's
// tests and benchmark, through its public API only.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/FrameBuffer.h"

// Small deterministic generator (xorshift32) for the pictures of the tests
// and benchmarks.
struct Random {
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// A palette picture: width x height indices into 256 colours.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width * height, row by row
    std::vector<uint8_t> palette;  // 768: 256 x (red, green, blue)
};

// The conversion rule the decoder follows: top 4 bits of each channel into
// the top 4 bits of its 5-6-5 field.
inline Rgb565 ReferenceColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<Rgb565>(((red >> 4) << 12) | ((green >> 4) << 7) | ((blue >> 4) << 1));
}

namespace giflibcodec {

struct Sink {
    std::vector<uint8_t>* bytes;
};

inline int Write(GifFileType* file, const GifByteType* data, int length)
{
    Sink* sink = static_cast<Sink*>(file->UserData);
    sink->bytes->insert(sink->bytes->end(), data, data + length);
    return length;
}

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

inline int Read(GifFileType* file, GifByteType* data, int length)
{
    Source* source = static_cast<Source*>(file->UserData);
    const size_t n = std::min(static_cast<size_t>(length), source->size - source->pos);
    std::memcpy(data, source->data + source->pos, n);
    source->pos += n;
    return static_cast<int>(n);
}

}  // namespace giflibcodec

// Encodes with giflib: GIF87a, a global table of 256 colours with 8-bit colour
// resolution, one image covering the screen, no local table, no interlace,
// no extensions. Empty on failure.
inline std::vector<uint8_t> GiflibEncode(const IndexedPicture& picture)
{
    std::vector<uint8_t> bytes;
    giflibcodec::Sink sink{&bytes};
    int error = 0;
    GifFileType* file = EGifOpen(&sink, giflibcodec::Write, &error);
    if (file == nullptr) {
        return {};
    }
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = picture.palette[3 * i];
        colours[i].Green = picture.palette[3 * i + 1];
        colours[i].Blue = picture.palette[3 * i + 2];
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(file, false);
    bool ok = map != nullptr &&
              EGifPutScreenDesc(file, picture.width, picture.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(picture.width));
    for (int y = 0; ok && y < picture.height; ++y) {
        std::copy(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                  picture.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * picture.width,
                  row.begin());
        ok = EGifPutLine(file, row.data(), picture.width) == GIF_OK;
    }
    if (EGifCloseFile(file, &error) != GIF_OK) {
        ok = false;
    }
    if (map != nullptr) {
        GifFreeMapObject(map);
    }
    return ok ? bytes : std::vector<uint8_t>();
}

// Decodes the first image with giflib's DGifSlurp and maps it through the
// global colour table by the conversion rule. False on any giflib error.
inline bool GiflibDecodeRgb565(const std::vector<uint8_t>& gif, std::vector<Rgb565>* out)
{
    giflibcodec::Source source{gif.data(), gif.size(), 0};
    int error = 0;
    GifFileType* file = DGifOpen(&source, giflibcodec::Read, &error);
    if (file == nullptr) {
        return false;
    }
    bool ok = DGifSlurp(file) == GIF_OK && file->ImageCount >= 1 && file->SColorMap != nullptr;
    if (ok) {
        const SavedImage& image = file->SavedImages[0];
        const size_t count = static_cast<size_t>(image.ImageDesc.Width) *
                             static_cast<size_t>(image.ImageDesc.Height);
        const ColorMapObject* map = file->SColorMap;
        out->resize(count);
        for (size_t i = 0; i < count; ++i) {
            const int index = image.RasterBits[i];
            if (index >= map->ColorCount) {
                ok = false;
                break;
            }
            const GifColorType& c = map->Colors[index];
            (*out)[i] = ReferenceColour(c.Red, c.Green, c.Blue);
        }
    }
    DGifCloseFile(file, &error);
    return ok;
}
