// gifenc: turns a text-art picture source into a GIF87a file in the layout the
// intro's decoder reads. Run by the build for the font sheet and the logo.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "gifenc/ArtSource.h"
#include "gifenc/GifWriter.h"

namespace {

// Converts one text-art source into a GIF held in memory and writes it out only when every stage
// has succeeded. The bytes read become an ArtPicture, the picture becomes GIF bytes, and those
// bytes go to the output file. The stages share one error string, and the first failure ends the
// run before anything is written to the output.
void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: gifenc SOURCE.art -o OUTPUT.gif\n"
                 "\n"
                 "Reads the text-art picture SOURCE (the language is described in\n"
                 "tools/gifenc/ArtSource.h) and writes it as a GIF87a picture with a\n"
                 "256-entry global colour table, no extension blocks and LZW minimum\n"
                 "code size 8. OUTPUT is written whole or not at all.\n"
                 "\n"
                 "options:\n"
                 "  -o FILE   the picture to write (required)\n"
                 "  --help    show this text\n"
                 "\n"
                 "Errors in the source are printed as SOURCE:LINE: message; the exit\n"
                 "code is then 2.\n");
}

}  // namespace

// Returns 0 after a successful conversion or a help request, and 2 for every failure, bad
// arguments included.
int main(int argc, char** argv)
{
    std::string source, output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) {
                PrintError("gifenc", "-o", "needs a file name");
                return 2;
            }
            // The extra increment steps over the file name so that the loop does not take it for
            // the source. If -o is repeated, the last name wins. A lone "-" is not an option here
            // and counts as a source name.
            output = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            PrintError("gifenc", argv[i], "unknown option (try 'gifenc --help')");
            return 2;
        } else if (source.empty()) {
            source = argv[i];
        } else {
            PrintError("gifenc", argv[i], "only one source file can be given");
            return 2;
        }
    }
    if (source.empty() || output.empty()) {
        PrintUsage(stderr);
        return 2;
    }

    std::vector<uint8_t> text;
    std::string why;
    if (!ReadWholeFile(source, &text, &why, MaxSourceFileSize,
                       "larger than the text sources gifenc reads")) {
        PrintError("gifenc", source, why);
        return 2;
    }
    ArtPicture picture;
    if (!ReadArtSource(std::string(text.begin(), text.end()), source, &picture, &why)) {
        // This message already begins with the source name and line, so it is printed directly
        // instead of giving PrintError the name again.
        std::fprintf(stderr, "gifenc: %s\n", why.c_str());
        return 2;
    }
    std::vector<uint8_t> gif;
    if (!EncodeGif87a(picture, &gif, &why)) {
        PrintError("gifenc", source, why);
        return 2;
    }
    if (!WriteFileAtomically(output, gif.data(), gif.size(), &why)) {
        PrintError("gifenc", output, why);
        return 2;
    }
    return 0;
}
