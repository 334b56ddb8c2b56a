/*
 * Encodes pixels held in memory as a PNG in a byte vector, through libpng. Both public encoders
 * hand Encode a function that returns the row for a given y, so the size checks, libpng's set-up
 * and its clean-up are in one place. The 565 encoder widens and scales its rows as they are asked
 * for, so it holds one output line, not a whole converted picture.
 */
#include "common/PngFile.h"

#include <csetjmp>

#include <png.h>

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Must be given although it does nothing: with a null flush function libpng falls back to its own,
// which takes the io pointer for a FILE, and here it is a vector.
void FlushNothing(png_structp) {}

// Encodes the picture whose rows `row(y)` gives.
template <typename Rows>
bool Encode(int width, int height, int channels, Rows row, std::vector<uint8_t>* png,
            std::string* error)
{
    png->clear();
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        *error = "no picture to encode";
        return false;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!writer || !info) {
        png_destroy_write_struct(&writer, nullptr);
        *error = "out of memory";
        return false;
    }
    // libpng reports an error by jumping back here, with setjmp then returning nonzero. Both
    // pointers are set before this and not changed until the end, so they are still valid for the
    // clean-up.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        png->clear();
        *error = "cannot encode the PNG picture";
        return false;
    }
    png_set_write_fn(writer, png, AppendBytes, FlushNothing);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) png_write_row(writer, const_cast<png_bytep>(row(y)));
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return true;
}

}  // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int channels,
               std::vector<uint8_t>* png, std::string* error)
{
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    return Encode(
        width, height, channels, [&](int y) { return pixels + static_cast<size_t>(y) * stride; },
        png, error);
}

void Rgb565ToRgb(uint16_t pixel, uint8_t rgb[3])
{
    const unsigned r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
    // The top bits are repeated in the low ones so that the full range is reached: 31 gives 248 |
    // 7 = 255, and 16 gives 128 | 4 = 132.
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

bool EncodePng565(const uint16_t* pixels, int width, int height, std::vector<uint8_t>* png,
                  std::string* error, int scale)
{
    if (scale < 1) {
        *error = "no picture to encode";
        return false;
    }
    const int outWidth = width * scale;
    // A negative width would become a huge size here; it gets an empty line instead, and Encode
    // then refuses the picture before asking for a row.
    std::vector<uint8_t> line(static_cast<size_t>(outWidth > 0 ? outWidth : 0) * 3);
    int lineOf = -1;
    return Encode(
        outWidth, height * scale, 3,
        [&](int y) {
            const int source = y / scale;
            // Each source row is converted once and reused: at scale 3, output rows 0 to 2 share
            // source row 0. The shared buffer is enough because Encode writes a row before it asks
            // for the next.
            if (source != lineOf) {
                lineOf = source;
                const uint16_t* p = pixels + static_cast<size_t>(source) * width;
                for (int x = 0; x < outWidth; ++x) Rgb565ToRgb(p[x / scale], &line[size_t(x) * 3]);
            }
            return static_cast<const uint8_t*>(line.data());
        },
        png, error);
}
