/*
 * Turns a 5-6-5 frame into a complete PNG file in memory through libpng. EncodePng565 widens one
 * row at a time, and libpng hands its output to AppendBytes, which adds it to the caller's vector.
 * A libpng error jumps back to the setjmp point.
 */
#include "capture/PngWriter.h"

#include <csetjmp>

#include <png.h>

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

}  // namespace

bool EncodePng565(const uint16_t* pixels, int width, int height, std::vector<uint8_t>* png,
                  std::string* error)
{
    png->clear();
    // Allocated before setjmp, so that a jump back skips no destructor and the early return still
    // frees it.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!writer || !info) {
        png_destroy_write_struct(&writer, nullptr);
        *error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(writer))) {
        // The caller's vector may already hold part of a file here.
        png_destroy_write_struct(&writer, &info);
        *error = "cannot encode the PNG picture";
        return false;
    }
    png_set_write_fn(writer, png, AppendBytes, FlushNothing);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) {
        const uint16_t* p = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // Full channels reach 255: red 31 gives 248 | 7 = 255, while green 32 gives 128 | 2 =
            // 130.
            unsigned r = (p[x] >> 11) & 0x1F, g = (p[x] >> 5) & 0x3F, b = p[x] & 0x1F;
            row[x * 3 + 0] = static_cast<uint8_t>((r << 3) | (r >> 2));
            row[x * 3 + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
            row[x * 3 + 2] = static_cast<uint8_t>((b << 3) | (b >> 2));
        }
        png_write_row(writer, row.data());
    }
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return true;
}
