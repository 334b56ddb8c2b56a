// fctool asm: assembles a module from its text form (docs/fcasm.md).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "fctool/Commands.h"
#include "player/Player.h"

namespace {

void PrintAsmUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: fctool asm SRC -o FILE\n"
                 "\n"
                 "Assembles the module text SRC (the language of docs/fcasm.md) into the\n"
                 "Future Composer module FILE. FILE is written whole or not at all.\n"
                 "\n"
                 "options:\n"
                 "  -o FILE   the module to write (required)\n"
                 "  --force   write the module even when the player would refuse it\n"
                 "  --help    show this text\n"
                 "\n"
                 "Errors are printed as SRC:LINE:COL: message; the exit code is then 2.\n");
}

}  // namespace

int FctoolAsm(int argc, char** argv)
{
    std::string source, output;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintAsmUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) {
                PrintError("fctool asm", "-o", "needs a file name");
                return 2;
            }
            output = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            PrintError("fctool asm", argv[i], "unknown option (try 'fctool asm --help')");
            return 2;
        } else if (source.empty()) {
            source = argv[i];
        } else {
            PrintError("fctool asm", argv[i], "only one source file can be given");
            return 2;
        }
    }
    if (source.empty() || output.empty()) {
        PrintAsmUsage(stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    std::string why;
    if (!ReadWholeFile(source, &text, &why)) {
        PrintError("fctool asm", source, why);
        return 2;
    }
    std::vector<uint8_t> module;
    std::string error;
    if (!AssembleModuleText(std::string(text.begin(), text.end()), source, AsmOptions(), &module,
                            &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    ModuleProblem problem;
    problem.text[0] = '\0';
    if (!force && CheckModuleImage(module.data(), module.size(), &problem) != 0) {
        PrintError("fctool asm", source,
                   std::string("the module is not well-formed: ") + problem.text +
                       " (--force writes it all the same)");
        return 2;
    }
    if (!WriteFileAtomically(output, module.data(), module.size(), &why)) {
        PrintError("fctool asm", output, why);
        return 2;
    }
    return 0;
}
