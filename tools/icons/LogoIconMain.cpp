// logoicon: the program's icon at one size, made at build time from the
// logo's source.
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "icons/LogoIcon.h"

int main(int argc, char** argv)
{
    ToolCommandLine cli("logoicon", "",
                        "Draws the program's icon from the logo's text-art source: its first\n"
                        "letter on a rounded black square, as a PNG of SIZE x SIZE pixels.");
    std::string input, output;
    int size = 0;
    cli.App().add_option("LOGO", input, "The logo's source (logo.art)")->required();
    cli.AddWholeNumber("--size", &size, 16, 512, "SIZE", "16, 32, 64, 128, 256 or 512")->required();
    cli.App().add_option("-o,--output", output, "The PNG to write")->required();
    int parsed = cli.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    std::vector<uint8_t> text;
    std::string why;
    if (!ReadWholeFile(input, &text, &why, MaxSourceFileSize,
                       "larger than the text sources logoicon reads")) {
        return cli.Fail(input, why);
    }
    ArtPicture letter;
    if (!ReadArtSource(FirstArtBlockOnly(std::string(text.begin(), text.end())), input, &letter,
                       &why))
        return cli.Fail("", why);
    int left = 0, top = 0;
    if (!FindIconSquare(letter, &left, &top))
        return cli.Fail(input, "its first art block is empty or larger than " +
                                   std::to_string(int(IconGrid)) + " x " +
                                   std::to_string(int(IconGrid)) + " pixels");
    RgbaPicture icon;
    if (!ScaleIcon(DrawIcon(letter, left, top), size, &icon))
        return cli.Fail(
            "", "--size " + std::to_string(size) + ": not one of 16, 32, 64, 128, 256, 512");
    std::vector<uint8_t> png;
    if (!EncodeRgbaPng(icon, &png, &why) ||
        !WriteFileAtomically(output, png.data(), png.size(), &why))
        return cli.Fail(output, why);
    return 0;
}
