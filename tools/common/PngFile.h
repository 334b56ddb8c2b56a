// The one PNG writer of the tools, on libpng: the capture's frames, fctool
// gif's pictures, gifpreview's enlargements and the program's icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a PNG file of the `width` x `height` pixels at `pixels`, row
// after row, `channels` 8-bit values each: 3 for red, green, blue; 4 with
// alpha after them. False with *error set on failure.
bool EncodePng(const uint8_t* pixels, int width, int height, int channels,
               std::vector<uint8_t>* png, std::string* error);

// A 5-6-5 pixel as 8-bit red, green and blue, each field widened by
// repeating its top bits (0xF800 -> 255,0,0; 0x07E0 -> 0,255,0; 0x0841 ->
// 8,4,8), as the intro's screens show it.
void Rgb565ToRgb(uint16_t pixel, uint8_t rgb[3]);

// The bytes of a PNG file (8-bit RGB) of the `width` x `height` 5-6-5 pixels
// at `pixels`, each pixel as Rgb565ToRgb gives it and drawn as a `scale` x
// `scale` block.
bool EncodePng565(const uint16_t* pixels, int width, int height, std::vector<uint8_t>* png,
                  std::string* error, int scale = 1);
