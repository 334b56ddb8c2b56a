// The program's icon, made from the logo's source: its first letter alone
// (the other letters' art blocks left out, the shading and framing steps
// kept), on a rounded black square, the intro's own background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gifenc/ArtSource.h"

// A picture of 8-bit red, green, blue and alpha, row-major.
struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};

enum : int {
    IconGrid = 64,          // the icon is drawn on a 64 x 64 grid of logo pixels
    IconCornerRadius = 10,  // grid pixels
};

// The art source `text` with every art block but the first left out.
std::string FirstArtBlockOnly(const std::string& text);

// Where the icon's square lies in the picture: centred on the bounding box
// of its painted (non-background) pixels. False when nothing is painted or
// the box is larger than the square.
bool FindIconSquare(const ArtPicture& picture, int* left, int* top);

// The icon at IconGrid x IconGrid: the square of the picture at (left, top)
// (outside the picture: background) over black, inside a square with rounded
// corners; outside the corners fully transparent.
RgbaPicture DrawIcon(const ArtPicture& picture, int left, int top);

// The icon at `size` pixels (1 to IconMaxSize): each grid pixel as a block
// when size is a multiple of the grid, blocks averaged (weighted by alpha)
// when the grid is a multiple of size, and otherwise (24, 48, ...) each
// pixel the average of the grid pixels it covers, weighted by the area
// covered and by alpha. False for a size out of range.
enum : int { IconMaxSize = 1024 };
bool ScaleIcon(const RgbaPicture& grid, int size, RgbaPicture* out);

// A scalable (SVG) picture of the grid: one rectangle per run of a colour in
// a row, on a viewBox of the grid's size, transparent pixels left out.
std::string IconSvg(const RgbaPicture& grid);

// The bytes of an 8-bit RGBA PNG file of the picture.
bool EncodeRgbaPng(const RgbaPicture& picture, std::vector<uint8_t>* png, std::string* error);
