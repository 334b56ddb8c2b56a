// Hand-made GIF pictures for the decoder tests: the fixed layout around a
// code stream written code by code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/FrameBuffer.h"

struct PaletteColourEntry {
    int index;  // 0..255
    uint8_t red, green, blue;
};

// Packs codes least significant bit first, each with its own width.
class CodeWriter {
public:
    void Put(int code, int width)
    {
        for (int bit = 0; bit < width; ++bit) {
            if (bitCount % 8 == 0) {
                bytes.push_back(0);
            }
            if ((code >> bit) & 1) {
                bytes.back() = static_cast<uint8_t>(bytes.back() | (1 << (bitCount % 8)));
            }
            ++bitCount;
        }
    }
    std::vector<uint8_t> bytes;

private:
    size_t bitCount = 0;
};

// Code widths as the decoder reads them: m + 1 after a clear code, one more
// each time a table entry numbered 2^width - 1 has been added, 12 at most;
// no entries beyond 4095.
class CodeSchedule {
public:
    explicit CodeSchedule(int m) : m(m) { Clear(); }
    void Clear()
    {
        width = m + 1;
        nextFree = (1 << m) + 2;
    }
    // A data code (not the first after a clear) has been decoded.
    void Added()
    {
        if (nextFree < 4096) {
            ++nextFree;
        }
        if (nextFree == (1 << width) && width < 12) {
            ++width;
        }
    }
    int m;
    int width = 0;
    int nextFree = 0;
};

// Length-prefixed sub-blocks of the given sizes (the last size repeats),
// then the terminator when `terminate`.
inline std::vector<uint8_t> SubBlocks(const std::vector<uint8_t>& data,
                                      const std::vector<size_t>& sizes = {255},
                                      bool terminate = true)
{
    std::vector<uint8_t> out;
    size_t pos = 0;
    size_t which = 0;
    while (pos < data.size()) {
        size_t size = sizes[which < sizes.size() ? which : sizes.size() - 1];
        ++which;
        if (size > data.size() - pos) {
            size = data.size() - pos;
        }
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + size));
        pos += size;
    }
    if (terminate) {
        out.push_back(0);
    }
    return out;
}

// A picture of the accepted layout: GIF87a, 256-entry global table (all black
// but for `colours`), image descriptor, minimum code size `m`, then `data`
// (sub-blocks as they stand) and the trailer.
inline std::vector<uint8_t> MakeGif(int m, const std::vector<PaletteColourEntry>& colours,
                                    const std::vector<uint8_t>& data, bool trailer = true)
{
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 4, 0, 2, 0, 0xF7, 0, 0};
    gif.resize(13 + 768, 0);
    for (const PaletteColourEntry& c : colours) {
        gif[13 + 3 * c.index] = c.red;
        gif[13 + 3 * c.index + 1] = c.green;
        gif[13 + 3 * c.index + 2] = c.blue;
    }
    const uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0};
    gif.insert(gif.end(), descriptor, descriptor + 10);
    gif.push_back(static_cast<uint8_t>(m));
    gif.insert(gif.end(), data.begin(), data.end());
    if (trailer) {
        gif.push_back(0x3B);
    }
    return gif;
}
