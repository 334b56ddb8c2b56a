/*
 * Draws an icon in steps: cuts the source text down to one art block, finds a 64 x 64 window
 * around the painted pixels of the picture read from it, copies that window onto a rounded black
 * square, then scales the drawing or turns it into SVG text. The caller runs the steps in that
 * order and reads the trimmed text into a picture between the first two. The functions pass
 * everything through arguments and results. DrawIcon sets alpha to 0 or 255 only, so partial alpha
 * first appears in ScaleIcon's averages.
 */
#include "icons/LogoIcon.h"

#include <algorithm>
#include <cstdio>

#include "common/PngFile.h"

#include <sstream>

namespace {

// The first word of a source line, comments left out.
std::string FirstWord(const std::string& line)
{
    // Without a ';' find returns npos and substr keeps the whole line. A blank or comment-only
    // line gives an empty word, which matches neither "art" nor "end".
    std::istringstream words(line.substr(0, line.find(';')));
    std::string word;
    words >> word;
    return word;
}

// Whether grid pixel (x, y) lies inside the rounded square, judged at its centre.
bool InsideRoundedSquare(int x, int y)
{
    const int n = IconGrid, r = IconCornerRadius;
    // -1 marks the middle band, 10 to 53, where no corner can cut. Otherwise the value is the
    // centre of the nearer corner circle, 10 or 54.
    int cx = x < r ? r : (x >= n - r ? n - r : -1);
    int cy = y < r ? r : (y >= n - r ? n - r : -1);
    if (cx < 0 || cy < 0) return true;
    // Doubled coordinates of the pixel's centre against the corner circle's.
    int dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
    // Doubling keeps the half-pixel centres whole, so the limit is 4 * 10 * 10 = 400. Pixel (2, 2)
    // gives 225 + 225 = 450 and is outside; (3, 3) gives 169 + 169 = 338 and is inside.
    return dx * dx + dy * dy <= 4 * r * r;
}

}  // namespace

std::string FirstArtBlockOnly(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, out;
    int blocks = 0;
    bool skipping = false;
    while (std::getline(lines, line)) {
        std::string word = FirstWord(line);
        if (skipping) {
            // The "end" line goes with its block. A later block that lacks one takes the rest of
            // the text with it.
            if (word == "end") skipping = false;
            continue;
        }
        if (word == "art" && ++blocks > 1) {
            skipping = true;
            continue;
        }
        out += line + "\n";
    }
    return out;
}

bool FindIconSquare(const ArtPicture& picture, int* left, int* top)
{
    // The box starts inside out, so the first painted pixel sets all four sides and x1 stays -1
    // when there is none.
    int x0 = picture.width, x1 = -1, y0 = picture.height, y1 = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.pixels[static_cast<size_t>(y) * picture.width + x] == 0) continue;
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
        }
    }
    // A box of up to 64 pixels each way lies wholly in the square, though the rounded corners can
    // still cut it. Columns 10 to 50 give 61 / 2 - 32 = -2, so a negative left or top is normal.
    if (x1 < 0 || x1 - x0 + 1 > IconGrid || y1 - y0 + 1 > IconGrid) return false;
    // The box's centre, rounded down, at the square's centre.
    *left = (x0 + x1 + 1) / 2 - IconGrid / 2;
    *top = (y0 + y1 + 1) / 2 - IconGrid / 2;
    return true;
}

RgbaPicture DrawIcon(const ArtPicture& picture, int left, int top)
{
    RgbaPicture icon;
    icon.width = icon.height = IconGrid;
    icon.rgba.assign(IconGrid * IconGrid * 4, 0);
    for (int y = 0; y < IconGrid; ++y) {
        for (int x = 0; x < IconGrid; ++x) {
            if (!InsideRoundedSquare(x, y)) continue;
            uint8_t* p = &icon.rgba[(y * IconGrid + x) * 4];
            p[3] = 255;  // black unless painted
            int px = left + x, py = top + y;
            // Alpha is already set here, so where the square overhangs the picture the icon stays
            // opaque black.
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
            uint8_t index = picture.pixels[static_cast<size_t>(py) * picture.width + px];
            if (index == 0) continue;
            const ArtColour& c = picture.palette[index];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return icon;
}

namespace {

// Length of the overlap of [a0, a1) and [b0, b1).
int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1)
{
    int64_t from = a0 > b0 ? a0 : b0, to = a1 < b1 ? a1 : b1;
    return to > from ? to - from : 0;
}

// Scaling by the area covered. In units of 1/size of a grid pixel, output
// pixel x spans [x * n, (x + 1) * n) and grid pixel i spans [i * size,
// (i + 1) * size), so every overlap is a whole number.
void ScaleByArea(const RgbaPicture& grid, int size, RgbaPicture* out)
{
    const int64_t n = grid.width;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint64_t sum[3] = {0, 0, 0}, alpha = 0;
            // At size 48, output pixel 0 spans [0, 64) and meets grid pixels [0, 48) and [48, 96)
            // with overlaps 48 and 16. The end test also keeps gy below n, as y + 1 is at most
            // size.
            for (int64_t gy = y * n / size; gy * size < (y + 1) * n; ++gy) {
                int64_t oy = Overlap(y * n, (y + 1) * n, gy * size, (gy + 1) * size);
                for (int64_t gx = x * n / size; gx * size < (x + 1) * n; ++gx) {
                    int64_t ox = Overlap(x * n, (x + 1) * n, gx * size, (gx + 1) * size);
                    const uint8_t* p = &grid.rgba[static_cast<size_t>(gy * n + gx) * 4];
                    uint64_t weight = static_cast<uint64_t>(ox * oy) * p[3];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * weight;
                    alpha += weight;
                }
            }
            uint8_t* to = &out->rgba[(static_cast<size_t>(y) * size + x) * 4];
            // The overlaps add up to n along each axis, so a fully opaque pixel has alpha 255 * n
            // * n and comes out as exactly 255.
            const uint64_t area = static_cast<uint64_t>(n * n);
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(alpha ? (sum[c] + alpha / 2) / alpha : 0);
            to[3] = static_cast<uint8_t>((alpha + area / 2) / area);
        }
    }
}

}  // namespace

bool ScaleIcon(const RgbaPicture& grid, int size, RgbaPicture* out)
{
    if (size <= 0 || size > IconMaxSize) return false;
    out->width = out->height = size;
    out->rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    // The cases below need an exact division, so this one must come first. Size 64 divides both
    // ways and is copied with k = 1.
    if (size % grid.width != 0 && grid.width % size != 0) {
        ScaleByArea(grid, size, out);
        return true;
    }
    if (size % grid.width == 0) {
        int k = size / grid.width;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* from = &grid.rgba[((y / k) * grid.width + x / k) * 4];
                uint8_t* to = &out->rgba[(static_cast<size_t>(y) * size + x) * 4];
                for (int c = 0; c < 4; ++c) to[c] = from[c];
            }
        }
        return true;
    }
    // At size 1, k is 64 and a colour sum reaches at most 4096 * 255 * 255 = 266342400, which fits
    // 32 bits.
    int k = grid.width / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Colours weighted by their alpha, so that transparent pixels
            // (black with alpha 0) do not darken the edge.
            uint32_t sum[3] = {0, 0, 0}, alpha = 0;
            for (int dy = 0; dy < k; ++dy) {
                for (int dx = 0; dx < k; ++dx) {
                    const uint8_t* p = &grid.rgba[((y * k + dy) * grid.width + x * k + dx) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * uint32_t(p[3]);
                    alpha += p[3];
                }
            }
            uint8_t* to = &out->rgba[(static_cast<size_t>(y) * size + x) * 4];
            // Adding half the divisor rounds to nearest. With k = 2, two opaque pixels of 200 and
            // two transparent ones give colour (102000 + 255) / 510 = 200 and alpha (510 + 2) / 4
            // = 128.
            uint32_t count = uint32_t(k) * uint32_t(k);
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(alpha ? (sum[c] + alpha / 2) / alpha : 0);
            to[3] = static_cast<uint8_t>((alpha + count / 2) / count);
        }
    }
    return true;
}

std::string IconSvg(const RgbaPicture& grid)
{
    std::string w = std::to_string(grid.width), h = std::to_string(grid.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width;) {
            const uint8_t* p = &grid.rgba[(static_cast<size_t>(y) * grid.width + x) * 4];
            int run = 1;
            // All four bytes must match the run's first pixel, so a change of alpha also ends a
            // run.
            while (x + run < grid.width &&
                   std::equal(p, p + 4, &grid.rgba[(static_cast<size_t>(y) * grid.width + x + run) * 4]))
                ++run;
            if (p[3] != 0) {
                // Room for '#', six hex digits and the closing null.
                char colour[8];
                std::snprintf(colour, sizeof colour, "#%02x%02x%02x", p[0], p[1], p[2]);
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(run) + "\" height=\"1\" fill=\"" + colour + "\"";
                if (p[3] != 255) {
                    char opacity[16];
                    std::snprintf(opacity, sizeof opacity, "%.3f", p[3] / 255.0);
                    svg += std::string(" fill-opacity=\"") + opacity + "\"";
                }
                svg += "/>\n";
            }
            // Transparent runs are stepped over too, which keeps the loop moving.
            x += run;
        }
    }
    return svg + "</svg>\n";
}

bool EncodeRgbaPng(const RgbaPicture& picture, std::vector<uint8_t>* png, std::string* error)
{
    return EncodePng(picture.rgba.data(), picture.width, picture.height, 4, png, error);
}
