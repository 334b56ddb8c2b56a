// fctool gif: a picture decoded by the intro's GIF decoder, with the bounds
// checked, and optionally written out as a PNG file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "image/GifDecoder.h"

#if ORNAVEL_FCTOOL_PNG
#include "capture/PngWriter.h"
#endif

namespace {

enum : int {
    GifScreenFlagsOffset = 10,
    GifSeparatorOffset = 781,
    GifImageWidthOffset = 786,
    GifImageHeightOffset = 788,
    GifImageFlagsOffset = 790,
    MaxSide = 4096,   // pixels along either side of a picture this tool takes
};

void PrintGifUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: fctool gif FILE [-o OUT.png]\n"
                 "\n"
                 "Decodes the GIF picture FILE with the intro's decoder, which reads the\n"
                 "layout of the built-in pictures: a global colour table of 256 entries\n"
                 "followed directly by the image, no local colour table, no interlace.\n"
                 "Prints the picture's size and the number of pixels decoded. Every pixel\n"
                 "keeps the top 4 bits of each colour channel, as the intro shows it.\n"
                 "\n"
                 "options:\n"
                 "  -o OUT.png   also write the decoded picture as a PNG file\n"
                 "  --help       show this text\n"
                 "\n"
                 "Exit codes: 0 decoded, 2 an unreadable or malformed picture, bad\n"
                 "arguments or a file that could not be written.\n");
}

unsigned ReadU16LE(const std::vector<uint8_t>& bytes, size_t at)
{
    return unsigned(bytes[at]) | (unsigned(bytes[at + 1]) << 8);
}

// Why the picture is not of the layout the decoder reads, or empty.
std::string LayoutProblem(const std::vector<uint8_t>& gif)
{
    if (gif.size() < 6 ||
        (std::memcmp(gif.data(), "GIF87a", 6) != 0 && std::memcmp(gif.data(), "GIF89a", 6) != 0)) {
        return "not a GIF picture (no \"GIF87a\" or \"GIF89a\" signature)";
    }
    if (gif.size() < size_t(GifDataOffset)) {
        return "only " + std::to_string(gif.size()) + " bytes, shorter than the " +
               std::to_string(int(GifDataOffset)) + " bytes before the picture data";
    }
    if ((gif[GifScreenFlagsOffset] & 0x87) != 0x87) {
        return "no global colour table of 256 entries";
    }
    if (gif[GifSeparatorOffset] != 0x2C) {
        return "the image does not follow the colour table directly (extension blocks?)";
    }
    if ((gif[GifImageFlagsOffset] & 0xC0) != 0) {
        return "the image has a local colour table or is interlaced";
    }
    return std::string();
}

}  // namespace

int FctoolGif(int argc, char** argv)
{
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            PrintGifUsage(stdout);
            return 0;
        }
        if (std::strcmp(a, "-o") == 0) {
            if (i + 1 >= argc) {
                PrintError("fctool", a, "needs a value (try 'fctool gif --help')");
                return 2;
            }
            output = argv[++i];
        } else if (a[0] == '-' && a[1] != '\0') {
            PrintError("fctool", a, "unknown option (try 'fctool gif --help')");
            return 2;
        } else if (input.empty()) {
            input = a;
        } else {
            PrintError("fctool", a, "only one picture can be given");
            return 2;
        }
    }
    if (input.empty()) {
        PrintGifUsage(stderr);
        return 2;
    }
#if !ORNAVEL_FCTOOL_PNG
    if (!output.empty()) {
        PrintError("fctool", output, "this fctool was built without libpng: no PNG output");
        return 2;
    }
#endif

    std::vector<uint8_t> gif;
    std::string why;
    if (!ReadWholeFile(input, &gif, &why)) {
        PrintError("fctool", input, why);
        return 2;
    }
    why = LayoutProblem(gif);
    if (!why.empty()) {
        PrintError("fctool", input, why);
        return 2;
    }
    const unsigned width = ReadU16LE(gif, GifImageWidthOffset);
    const unsigned height = ReadU16LE(gif, GifImageHeightOffset);
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) {
        PrintError("fctool", input,
                   "image size " + std::to_string(width) + " x " + std::to_string(height) +
                       " is not within 1..4096 on each side");
        return 2;
    }
    const size_t pixels = size_t(width) * height;

    GifDecoder decoder;
    std::vector<Rgb565> image(pixels, 0);
    size_t written = 0;
    const GifStatus status =
        decoder.DecodeSized(gif.data(), gif.size(), image.data(), image.size(), &written);
    if (status != GifOk) {
        PrintError("fctool", input,
                   std::string(GifStatusText(status)) + " (after " + std::to_string(written) +
                       " of " + std::to_string(pixels) + " pixels)");
        return 2;
    }
    if (written != pixels) {
        PrintError("fctool", input,
                   "the picture data end after " + std::to_string(written) + " of " +
                       std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return 2;
    }

#if ORNAVEL_FCTOOL_PNG
    if (!output.empty()) {
        std::vector<uint8_t> png;
        if (!EncodePng565(image.data(), int(width), int(height), &png, &why)) {
            PrintError("fctool", output, why);
            return 2;
        }
        if (!WriteFileAtomically(output, png.data(), png.size(), &why)) {
            PrintError("fctool", output, why);
            return 2;
        }
    }
#endif
    std::printf("%s: %u x %u, %zu pixels\n", input.c_str(), width, height, written);
    return 0;
}
