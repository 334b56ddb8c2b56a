#include "icons/LogoIcon.h"

#include "common/PngFile.h"

#include <sstream>

namespace {

// The first word of a source line, comments left out.
std::string FirstWord(const std::string& line)
{
    std::istringstream words(line.substr(0, line.find(';')));
    std::string word;
    words >> word;
    return word;
}

// Whether grid pixel (x, y) lies inside the rounded square, judged at its centre.
bool InsideRoundedSquare(int x, int y)
{
    const int n = IconGrid, r = IconCornerRadius;
    int cx = x < r ? r : (x >= n - r ? n - r : -1);
    int cy = y < r ? r : (y >= n - r ? n - r : -1);
    if (cx < 0 || cy < 0) return true;
    // Doubled coordinates of the pixel's centre against the corner circle's.
    int dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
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

bool ScaleIcon(const RgbaPicture& grid, int size, RgbaPicture* out)
{
    if (size <= 0 || (size % grid.width != 0 && grid.width % size != 0)) return false;
    out->width = out->height = size;
    out->rgba.assign(static_cast<size_t>(size) * size * 4, 0);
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
            uint32_t count = uint32_t(k) * uint32_t(k);
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(alpha ? (sum[c] + alpha / 2) / alpha : 0);
            to[3] = static_cast<uint8_t>((alpha + count / 2) / count);
        }
    }
    return true;
}

bool EncodeRgbaPng(const RgbaPicture& picture, std::vector<uint8_t>* png, std::string* error)
{
    return EncodePng(picture.rgba.data(), picture.width, picture.height, 4, png, error);
}
