// fctool: a command-line tool for Future Composer 1.3/1.4 module files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/ToolSupport.h"
#include "fctool/Commands.h"

namespace {

// Looks up the first argument in one table of commands and passes the rest of the command line to
// the function found there. The usage text, the lookup and the spelling suggestions all read that
// table, so a new row reaches all three. main tries its own options first, then the word help,
// then the command names; what is left over is reported as an unknown option or command. A
// command's result goes through EndWithStandardOutput together with the name to report under, and
// argument errors end with status 2.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

const Command commands[] = {
    {"info", FctoolInfo, "show what modules hold, how long they play, what looks wrong"},
    {"render", FctoolRender, "render a module's song to a WAV, raw PCM or FLAC file"},
    {"play", FctoolPlay, "play a module in real time"},
    {"asm", FctoolAsm, "assemble a module from its text form"},
    {"dis", FctoolDis, "print a module in its text form"},
    {"gif", FctoolGif, "decode a GIF picture as the intro does, optionally to PNG"},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "Usage: fctool COMMAND [ARGS...]\n"
                 "       fctool --help | --version\n"
                 "\n"
                 "A tool for Future Composer 1.3 (\"SMOD\") and 1.4 (\"FC14\") module files.\n"
                 "\n"
                 "Commands:\n");
    // Names are padded to eight columns, so one longer than that would push its summary out of
    // line.
    for (const Command& c : commands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n"
                 "Options:\n"
                 "  -h,--help      print this help and exit\n"
                 "  --version      print the version and exit\n"
                 "\n"
                 "Run 'fctool COMMAND --help' for the options of a command. A file name\n"
                 "of '-' is standard input or output.\n"
                 "\n"
                 "Exit status:\n"
                 "  0  success\n"
                 "  1  fctool play: no sound device\n"
                 "  2  a bad file, an output that could not be written, or bad arguments\n");
}

const Command* FindCommand(const char* name)
{
    // The match is exact and case-sensitive. The pointer returned goes into the static table, so
    // it stays valid for the whole run.
    for (const Command& c : commands) {
        if (std::strcmp(name, c.name) == 0) return &c;
    }
    return nullptr;
}

// "fctool: unknown command 'rendr'; did you mean render? (try 'fctool --help')"
int UnknownCommand(const char* name)
{
    std::vector<std::string> names;
    for (const Command& c : commands) names.push_back(c.name);
    // The suggestion follows the closing quote directly, so its text has to bring its own
    // separator.
    std::fprintf(stderr, "fctool: unknown command '%s'%s (try 'fctool --help')\n", name,
                 DidYouMean(name, names).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "fctool: no command given (try 'fctool --help')\n");
        return 2;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        PrintUsage(stdout);
        return EndWithStandardOutput("fctool", 0);
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("fctool %s\n%s\n", ProjectVersion(), LicenceLine);
        return EndWithStandardOutput("fctool", 0);
    }
    // "fctool help" and "fctool help COMMAND".
    if (std::strcmp(first, "help") == 0) {
        if (argc == 2) {
            PrintUsage(stdout);
            return 0;
        }
        const Command* c = FindCommand(argv[2]);
        if (!c) return UnknownCommand(argv[2]);
        // A writable array, because a command takes char* arguments and a string literal is const.
        // "fctool help render" thus runs as "render --help", with the closing null that an
        // argument vector has.
        char help[] = "--help";
        char* helpArgv[] = {argv[2], help, nullptr};
        return EndWithStandardOutput(std::string("fctool ") + c->name, c->run(2, helpArgv));
    }
    // The shift by one makes the command's own name its argv[0]: for "fctool info a.fc" the count
    // drops from 3 to 2 and argv[1] is "a.fc".
    if (const Command* c = FindCommand(first))
        return EndWithStandardOutput(std::string("fctool ") + c->name, c->run(argc - 1, argv + 1));
    if (first[0] == '-' && first[1] != '\0') {
        const std::string word = first;
        // Only the part before '=' is compared, so "--versoin=1" is looked up as "--versoin".
        // Without '=' find gives npos and substr keeps the whole word. A lone "-" never gets here
        // and counts as an unknown command.
        std::fprintf(stderr, "fctool: unknown option '%s' before the command%s (try 'fctool --help')\n",
                     first, DidYouMean(word.substr(0, word.find('=')), {"--help", "--version"}).c_str());
        return 2;
    }
    return UnknownCommand(first);
}
