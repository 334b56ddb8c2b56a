// fctool dis: prints a module in its text form (docs/fcasm.md).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "fctool/Commands.h"
#include "player/Player.h"

namespace {

void PrintDisUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: fctool dis FILE [-o OUT]\n"
                 "\n"
                 "Prints the well-formed Future Composer module FILE in the text form of\n"
                 "docs/fcasm.md; 'fctool asm' turns that text back into the same bytes.\n"
                 "\n"
                 "options:\n"
                 "  -o OUT    write the text to OUT (whole or not at all) instead of stdout\n"
                 "  --force   print a module that is not well-formed as far as it can be\n"
                 "  --help    show this text\n");
}

}  // namespace

int FctoolDis(int argc, char** argv)
{
    std::string input, output;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintDisUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) {
                PrintError("fctool dis", "-o", "needs a file name");
                return 2;
            }
            output = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            PrintError("fctool dis", argv[i], "unknown option (try 'fctool dis --help')");
            return 2;
        } else if (input.empty()) {
            input = argv[i];
        } else {
            PrintError("fctool dis", argv[i], "only one module can be given");
            return 2;
        }
    }
    if (input.empty()) {
        PrintDisUsage(stderr);
        return 2;
    }
    std::vector<uint8_t> module;
    std::string why;
    if (!ReadWholeFile(input, &module, &why)) {
        PrintError("fctool dis", input, why);
        return 2;
    }
    ModuleProblem problem;
    problem.text[0] = '\0';
    const int check = CheckModuleImage(module.data(), module.size(), &problem);
    if (check == 1 || (check != 0 && !force)) {
        PrintError("fctool dis", input,
                   std::string(problem.text[0] ? problem.text : "not a well-formed module") +
                       (check == 1 ? "" : " (--force prints it all the same)"));
        return 2;
    }
    std::string text;
    if (!DisassembleModule(module.data(), module.size(), &text, &why)) {
        PrintError("fctool dis", input, why);
        return 2;
    }
    if (output.empty()) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            PrintError("fctool dis", "stdout", "write failed");
            return 2;
        }
        return 0;
    }
    if (!WriteFileAtomically(output, text.data(), text.size(), &why)) {
        PrintError("fctool dis", output, why);
        return 2;
    }
    return 0;
}
