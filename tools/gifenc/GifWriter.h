// Writes a picture as a GIF87a file in the layout the intro's decoder reads:
// the 13-byte screen descriptor with flags 0xF7 (a global colour table of 256
// entries, 8-bit colour resolution), the table at offset 13, the image
// descriptor at offset 781 with flags 0 (no local table, not interlaced),
// LZW minimum code size 8 at offset 791, no extension blocks, then the image
// data and the trailer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gifenc/ArtSource.h"

// On failure returns false and sets *error to a short reason.
bool EncodeGif87a(const ArtPicture& picture, std::vector<uint8_t>* gif, std::string* error);
