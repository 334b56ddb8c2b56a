// logoicon: the program's icon at one size, made at build time from the
// logo's source: a PNG, a scalable SVG, or raw RGBA bytes for the window.
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "icons/LogoIcon.h"

// Parses the options, reads and trims the source, draws the 64 x 64 icon once, then converts it to
// the chosen format. Each failure returns through cli.Fail before the output is written.
int main(int argc, char** argv)
{
    ToolCommandLine cli("logoicon", "",
                        "Draws the program's icon from the logo's text-art source: its first\n"
                        "letter on a rounded black square, as a PNG of SIZE x SIZE pixels, an\n"
                        "SVG of the 64 x 64 drawing, or its raw RGBA bytes at SIZE.");
    std::string input, output, format = "png";
    // 0 means that --size was not given, since the option's own range starts at 1.
    int size = 0;
    cli.App().add_option("LOGO", input, "The logo's source (logo.art)")->required();
    cli.AddWholeNumber("--size", &size, 1, 1024, "SIZE",
                       "1 to 1024 pixels (16, 24, 32, 48, 64, 128, 256, 512 ...); not for svg");
    cli.App()
        .add_option("--format", format,
                    "png (default), svg, or rgba: width x height pixels of 8-bit red, green,\n"
                    "blue and alpha, row-major")
        ->check(CLI::IsMember({"png", "svg", "rgba"}));
    cli.App().add_option("-o,--output", output, "The file to write")->required();
    int parsed = cli.Parse(argc, argv);
    // A negative result means carry on; anything else is the program's exit status.
    if (parsed >= 0) return parsed;

    std::vector<uint8_t> text;
    std::string why;
    if (!ReadWholeFile(input, &text, &why, MaxSourceFileSize,
                       "larger than the text sources logoicon reads")) {
        return cli.Fail(input, why);
    }
    ArtPicture letter;
    // The text is trimmed before it is read, so the picture holds the first letter alone and the
    // bounding box below is that letter's.
    if (!ReadArtSource(FirstArtBlockOnly(std::string(text.begin(), text.end())), input, &letter,
                       &why))
        return cli.Fail("", why);
    int left = 0, top = 0;
    if (!FindIconSquare(letter, &left, &top))
        return cli.Fail(input, "its first art block is empty or larger than " +
                                   std::to_string(int(IconGrid)) + " x " +
                                   std::to_string(int(IconGrid)) + " pixels");
    RgbaPicture drawing = DrawIcon(letter, left, top);
    std::vector<uint8_t> bytes;
    if (format == "svg") {
        // The SVG comes straight from the unscaled grid, so a given size is refused rather than
        // ignored.
        if (size != 0) return cli.Fail("", "--size: an SVG is drawn at the 64 x 64 grid");
        std::string svg = IconSvg(drawing);
        bytes.assign(svg.begin(), svg.end());
    } else {
        RgbaPicture icon;
        // A missing --size arrives here as 0 and is refused, which makes the option necessary for
        // png and rgba.
        if (!ScaleIcon(drawing, size, &icon))
            return cli.Fail("", "--size " + std::to_string(size) + ": not from 1 to " +
                                    std::to_string(int(IconMaxSize)));
        if (format == "rgba")
            bytes = icon.rgba;
        else if (!EncodeRgbaPng(icon, &bytes, &why))
            return cli.Fail(output, why);
    }
    // All three formats end up in bytes, so this single write serves them all.
    if (!WriteFileAtomically(output, bytes.data(), bytes.size(), &why)) return cli.Fail(output, why);
    return 0;
}
