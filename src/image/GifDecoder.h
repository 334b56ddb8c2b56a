// LZW decoder for GIF87a pictures of the built-in layout, writing Rgb565.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/FrameBuffer.h"

class GifDecoder {
public:
    GifDecoder();
    ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // Decodes the picture at `gif` into consecutive pixels from `output`.
    // 1 when the end code was reached, 0 when the LZW minimum code size lies
    // outside 2..9 (nothing written). Neither buffer has a length: the input
    // must be well-formed and the output large enough.
    int Decode(const uint8_t* gif, Rgb565* output);

    // (the sized entry for pictures from outside, the fields and the code
    // reader follow here)
};
