// PNG pictures of 5-6-5 frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a PNG file (8-bit RGB) of the `width` x `height` 5-6-5 pixels
// at `pixels`, each channel widened by repeating its top bits
// (0xF800 -> 255,0,0; 0x07E0 -> 0,255,0). False with *error set on failure.
bool EncodePng565(const uint16_t* pixels, int width, int height, std::vector<uint8_t>* png,
                  std::string* error);
