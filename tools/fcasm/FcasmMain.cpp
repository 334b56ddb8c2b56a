// fcasm: the small host assembler that turns the built-in music's text into
// the module the intro embeds, so that the intro builds without fctool (and
// so without libFLAC and libsamplerate). It assembles as `fctool asm
// --no-names` does, and reads no files but the source: the built-in music
// has no sample files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "player/Player.h"

namespace {

const char* const Usage =
    "usage: fcasm SRC -o MODULE\n"
    "Assembles the module text SRC (docs/fcasm.md) into the Future Composer module\n"
    "MODULE, written whole or not at all, without the source's names and reading\n"
    "no sample files (a `file` statement is an error); errors and warnings go to\n"
    "standard error as SRC:LINE:COL: message. For all of the language, use\n"
    "fctool asm. Exit codes: 0 written, 2 errors in SRC, a module the player\n"
    "would refuse, a file that could not be read or written, or bad arguments.\n";

// Returns the exit code 2 so that callers can write `return Fail(...)`. An empty `what` drops its
// colon too: ("", "x") prints "fcasm: x", while ("a", "x") prints "fcasm: a: x".
int Fail(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "fcasm: %s%s%s\n", what.c_str(), what.empty() ? "" : ": ", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string source, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // An `-o` that comes last has no value to take, so it falls through to the next branch and
        // is reported as an unknown option. When `-o` is repeated, the last one wins.
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Fail("", "unknown option '" + a + "' (fcasm --help)");
        } else if (source.empty()) {
            source = a;
        } else {
            return Fail("", "one source only (fcasm --help)");
        }
    }
    // Checked only after the loop, because SRC and `-o MODULE` may come in either order.
    if (source.empty() || output.empty()) return Fail("", "needs SRC and -o MODULE (fcasm --help)");

    std::vector<uint8_t> text;
    std::string why;
    if (!ReadWholeFile(source, &text, &why, MaxSourceFileSize,
                       "larger than any module text (at most 16 MiB)")) {
        return Fail(source, why);
    }
    AsmOptions options;
    // The other defaults matter as well: `keepNames` stays false, so the source's names are not
    // appended to the module.
    options.allowFileReads = false;
    std::vector<uint8_t> module;
    AsmDiagnostics diagnostics;
    // Building the string from the iterator range keeps the full length, even if the source holds
    // zero bytes.
    const bool ok = AssembleModule(std::string(text.begin(), text.end()), source, options, &module,
                                   &diagnostics);
    // Messages already begin with FILE:LINE:COL, so they are printed as they are and not through
    // Fail, which would put "fcasm: " in front.
    for (const std::string& e : diagnostics.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!ok) return 2;
    for (const std::string& w : diagnostics.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    ModuleProblem problem;
    // Runs before the write, so a module that is refused here leaves an existing output file
    // untouched.
    if (CheckModuleImage(module.data(), module.size(), &problem) != 0) {
        return Fail(source, std::string("the module is not well-formed: ") + problem.text);
    }
    if (!WriteFileAtomically(output, module.data(), module.size(), &why)) return Fail(output, why);
    return 0;
}
