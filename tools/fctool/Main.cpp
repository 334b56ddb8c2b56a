// fctool: a command-line tool for Future Composer 1.3/1.4 module files.
#include <cstdio>
#include <cstring>

#include "fctool/Commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

const Command commands[] = {
    {"info", FctoolInfo, "show what a module holds and whether it is well-formed"},
    {"render", FctoolRender, "render a module's song to a WAV or raw PCM file"},
    {"play", FctoolPlay, "play a module in real time"},
    {"asm", FctoolAsm, "assemble a module from its text form"},
    {"dis", FctoolDis, "print a module in its text form"},
    {"gif", FctoolGif, "decode a GIF picture as the intro does, optionally to PNG"},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: fctool COMMAND [ARGS...]\n"
                 "\n"
                 "A tool for Future Composer 1.3 (\"SMOD\") and 1.4 (\"FC14\") module files.\n"
                 "\n"
                 "commands:\n");
    for (const Command& c : commands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n"
                 "Run 'fctool COMMAND --help' for the options of a command.\n"
                 "Exit codes: 0 success, 2 a bad file or bad arguments.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "fctool: unknown command '%s' (try 'fctool --help')\n", argv[1]);
    return 2;
}
