// fctool gif: a picture decoded by the intro's GIF decoder, with the bounds
// checked, and optionally written out as a PNG file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/OutputFile.h"
#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "image/GifDecoder.h"

#if ORNAVEL_FCTOOL_PNG
#include "common/PngFile.h"
#endif

namespace {

// The offsets are fixed because the signature takes 6 bytes, the screen descriptor 7 and a colour
// table of 256 entries 768, so the image starts at 6 + 7 + 768 = 781. They hold only for pictures
// that LayoutProblem accepts.
enum : int {
    GifScreenFlagsOffset = 10,
    GifSeparatorOffset = 781,
    GifImageWidthOffset = 786,
    GifImageHeightOffset = 788,
    GifImageFlagsOffset = 790,
};

// Why the picture is not of the layout the decoder reads, or empty.
std::string LayoutProblem(const std::vector<uint8_t>& gif)
{
    // The length is tested first, so memcmp never reads past the end of a shorter or empty file.
    if (gif.size() < 6 ||
        (std::memcmp(gif.data(), "GIF87a", 6) != 0 && std::memcmp(gif.data(), "GIF89a", 6) != 0)) {
        return "not a GIF picture (no \"GIF87a\" or \"GIF89a\" signature)";
    }
    // The reads at fixed offsets below and in FctoolGif, up to byte 790, rely on this check.
    if (gif.size() < size_t(GifDataOffset)) {
        return "only " + std::to_string(gif.size()) + " bytes, shorter than the " +
               std::to_string(int(GifDataOffset)) + " bytes before the picture data";
    }
    // Bit 7 says that a global table exists and the low three bits give its size as 2^(n+1). So
    // 0xF7 passes with 256 entries, while 0xF6 fails with 128.
    if ((gif[GifScreenFlagsOffset] & 0x87) != 0x87) {
        return "no global colour table of 256 entries";
    }
    // 0x2C introduces an image. An extension block starts with 0x21 instead and would shift every
    // later offset.
    if (gif[GifSeparatorOffset] != 0x2C) {
        return "the image does not follow the colour table directly (extension blocks?)";
    }
    // Bit 7 marks a local colour table, bit 6 interlaced rows.
    if ((gif[GifImageFlagsOffset] & 0xC0) != 0) {
        return "the image has a local colour table or is interlaced";
    }
    return std::string();
}

}  // namespace

// Runs as a chain of checks that each end in cl.Fail: arguments, file size, layout, dimensions,
// decoding, pixel count. The PNG is written only once all of them have passed, and the size line
// comes last.
int FctoolGif(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "gif",
                       "Decodes the GIF picture FILE with the intro's decoder, which reads the\n"
                       "layout of the built-in pictures: a global colour table of 256 entries\n"
                       "followed directly by the image, no local colour table, no interlace.\n"
                       "Prints the picture's size and the number of pixels decoded. Every pixel\n"
                       "keeps the top 4 bits of each colour channel, as the intro shows it.\n"
                       "A picture may have up to 4096 pixels on each side; a file larger than\n"
                       "33687066 bytes (every pixel in two 12-bit codes) is refused unread.");
    cl.SetUsage("fctool gif FILE [-o OUT.png]");
    std::string input, output;
    cl.App()
        .add_option("FILE", input, "the GIF picture; '-' reads standard input")
        ->required()
        ->type_name("");
    cl.App()
        .add_option("-o,--output", output,
                    "also write the decoded picture as a PNG file; '-' writes it to standard "
                    "output (the size line then goes to standard error)")
        ->type_name("OUT.png");
    cl.App().footer(
        "Exit codes: 0 decoded, 2 an unreadable or malformed picture, bad\n"
        "arguments or a file that could not be written.");
    const int parsed = cl.Parse(argc, argv);
    // A negative result means carry on; any other value is the exit code to hand back.
    if (parsed >= 0) return parsed;
    const std::string shown = input == "-" ? "standard input" : input;
    if (output == "-" && StdoutIsTerminal()) {
        return cl.Fail("",
                       "standard output is a terminal; write the PNG file with -o FILE or pipe it");
    }
#if !ORNAVEL_FCTOOL_PNG
    // Tested before the input is read, so a request for a PNG fails at once rather than after
    // decoding.
    if (!output.empty()) {
        return cl.Fail(output, "this fctool was built without libpng: no PNG output");
    }
#endif

    std::vector<uint8_t> gif;
    std::string why;
    if (!ReadWholeFile(input, &gif, &why, MaxGifFileSize,
                       "larger than any picture fctool gif reads")) {
        return cl.Fail(shown, why);
    }
    // Must precede the two size reads, which have no bounds check of their own.
    why = LayoutProblem(gif);
    if (!why.empty()) return cl.Fail(shown, why);
    // Low byte first: the bytes 40 01 give 0x0140, a width of 320.
    const unsigned width = ReadU16LE(gif.data() + GifImageWidthOffset);
    const unsigned height = ReadU16LE(gif.data() + GifImageHeightOffset);
    // The upper bound also caps the buffer allocated below, at 4096 * 4096 = 16777216 pixels.
    if (width == 0 || height == 0 || width > MaxGifSide || height > MaxGifSide) {
        return cl.Fail(shown, "image size " + std::to_string(width) + " x " +
                                  std::to_string(height) + " is not within 1..4096 on each side");
    }
    const size_t pixels = size_t(width) * height;

    GifDecoder decoder;
    std::vector<Rgb565> image(pixels, 0);
    size_t written = 0;
    // The decoder gets both buffer sizes, and the count in `written` goes into the messages for
    // failed and short pictures.
    const GifStatus status =
        decoder.DecodeSized(gif.data(), gif.size(), image.data(), image.size(), &written);
    if (status != GifOk) {
        return cl.Fail(shown, std::string(GifStatusText(status)) + " (after " +
                                  std::to_string(written) + " of " + std::to_string(pixels) +
                                  " pixels)");
    }
    // GifOk alone is not taken as success: data that stop early would leave the rest of the image
    // at its initial 0.
    if (written != pixels) {
        return cl.Fail(shown, "the picture data end after " + std::to_string(written) + " of " +
                                  std::to_string(width) + " x " + std::to_string(height) +
                                  " pixels");
    }

#if ORNAVEL_FCTOOL_PNG
    if (!output.empty()) {
        std::vector<uint8_t> png;
        if (!EncodePng565(image.data(), int(width), int(height), &png, &why)) {
            return cl.Fail(output, why);
        }
        if (!WriteFileAtomically(output, png.data(), png.size(), &why)) {
            return cl.Fail(ShownOutputName(output), why);
        }
    }
#endif
    // With the PNG on standard output this line moves to standard error, so that no text is mixed
    // into the image data.
    std::fprintf(output == "-" ? stderr : stdout, "%s: %u x %u, %zu pixels\n", shown.c_str(), width,
                 height, written);
    return 0;
}
