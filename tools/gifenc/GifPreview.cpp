// gifpreview: decodes a picture with the intro's own GIF decoder and writes
// what the intro would show as a PNG, enlarged for viewing. Transparent
// pixels (value 0) come out black, as on the intro's screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/FileLimits.h"
#include "common/PngFile.h"
#include "common/ToolSupport.h"
#include "image/GifDecoder.h"

namespace {

// Decodes a GIF into a buffer sized from its own header and writes the result as an enlarged PNG.
// The header is checked first, because its width and height fix the buffer, the capacity given to
// the decoder and the PNG's dimensions. A decode that fails or does not fill the whole buffer ends
// the run with code 2, so no partial picture reaches the output.
void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: gifpreview INPUT.gif -o OUTPUT.png [--scale N]\n"
                 "\n"
                 "Decodes INPUT with the intro's GIF decoder (the picture's size is\n"
                 "taken from its screen descriptor) and writes the 5-6-5 pixels as an\n"
                 "RGB PNG, each pixel N x N (default 3, 1 to 16). OUTPUT is written\n"
                 "whole or not at all.\n"
                 "\n"
                 "options:\n"
                 "  -o FILE     the PNG to write (required)\n"
                 "  --scale N   enlargement, 1 to 16 (default 3)\n"
                 "  --help      show this text\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    int scale = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--scale") == 0) {
            if (i + 1 >= argc) {
                PrintError("gifpreview", argv[i], "needs a value");
                return 2;
            }
            // Only "-o" and "--scale" get here, and their second characters differ ('o' against
            // '-'), so one character tells them apart.
            if (argv[i][1] == 'o') {
                output = argv[++i];
            } else {
                char* end = nullptr;
                long v = std::strtol(argv[++i], &end, 10);
                // Text after the number leaves end short of the terminator, so "4x" is refused. An
                // empty value parses as 0 and fails the lower bound. The range is tested on the
                // long, before the cast to int.
                if (*end != '\0' || v < 1 || v > 16) {
                    PrintError("gifpreview", "--scale", "takes a number from 1 to 16");
                    return 2;
                }
                scale = static_cast<int>(v);
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            PrintError("gifpreview", argv[i], "unknown option (try 'gifpreview --help')");
            return 2;
        } else if (input.empty()) {
            input = argv[i];
        } else {
            PrintError("gifpreview", argv[i], "only one input file can be given");
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        PrintUsage(stderr);
        return 2;
    }

    std::vector<uint8_t> gif;
    std::string why;
    if (!ReadWholeFile(input, &gif, &why, MaxGifFileSize,
                       "larger than the pictures gifpreview reads")) {
        PrintError("gifpreview", input, why);
        return 2;
    }
    // Ten bytes are needed because the size fields read below end at offset 9. Four characters are
    // compared, so both GIF87a and GIF89a pass this test.
    if (gif.size() < 10 || std::memcmp(gif.data(), "GIF8", 4) != 0) {
        PrintError("gifpreview", input, "not a GIF file");
        return 2;
    }
    // Both sizes are 16-bit with the low byte first: the bytes 40 01 (hex) give 0x40 + 0x100 =
    // 320.
    int width = gif[6] | (gif[7] << 8);
    int height = gif[8] | (gif[9] << 8);
    if (width == 0 || height == 0) {
        PrintError("gifpreview", input, "the picture has no pixels");
        return 2;
    }
    // Widening before the multiplication matters, since two sizes near 65535 give a product beyond
    // a 32-bit int. The buffer starts as zeros, the transparent value.
    std::vector<Rgb565> pixels(static_cast<size_t>(width) * height, 0);
    GifDecoder decoder;
    size_t written = 0;
    GifStatus status =
        decoder.DecodeSized(gif.data(), gif.size(), pixels.data(), pixels.size(), &written);
    if (status != GifOk) {
        PrintError("gifpreview", input, GifStatusText(status));
        return 2;
    }
    // An accepted status alone is not enough: the count must equal width times height, or the PNG
    // would include pixels that the image data never supplied.
    if (written != pixels.size()) {
        PrintError("gifpreview", input,
                   "the image data hold " + std::to_string(written) + " pixels, not " +
                       std::to_string(pixels.size()));
        return 2;
    }

    // The colours of fctool gif and the capture: the top bits repeated.
    std::vector<uint8_t> png;
    // The enlargement happens in the encoder, so the width and height passed are those of the
    // decoded picture; a 100 x 50 picture at scale 3 gives a 300 x 150 PNG.
    if (!EncodePng565(pixels.data(), width, height, &png, &why, scale)) {
        PrintError("gifpreview", output, why);
        return 2;
    }
    if (!WriteFileAtomically(output, png.data(), png.size(), &why)) {
        PrintError("gifpreview", output, why);
        return 2;
    }
    return 0;
}
