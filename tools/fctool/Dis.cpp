// fctool dis: prints a module in its text form (docs/fcasm.md).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "fctool/Commands.h"
#include "player/Player.h"

namespace {

const char* const kDescription =
    "Prints the well-formed Future Composer module FILE in the text form of\n"
    "docs/fcasm.md; 'fctool asm' turns that text back into the same bytes.\n"
    "The names 'fctool asm' kept in the file are given back; without them\n"
    "everything is numbered and no name is made up: a loop target is a mark\n"
    "such as '@12:' (its byte position), which 'fctool asm' does not keep. A\n"
    "names block that cannot be used is printed as its bytes ('names raw'),\n"
    "and a line on stderr says why. '-' for FILE reads standard input. A file\n"
    "larger than 1449204 bytes (the largest well-formed module, 1383668 bytes,\n"
    "and 65536 bytes of names) is refused unread.";

// The folder the text reads the sample files from: DIR as seen from the
// folder of the text (the current folder for standard output).
std::string DirAsSeenFrom(const std::string& dir, const std::string& output)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path from = output.empty() || output == "-"
                        ? fs::current_path(ec)
                        : fs::absolute(fs::path(output), ec).parent_path();
    const fs::path target = fs::absolute(fs::path(dir), ec);
    if (ec) return dir;
    fs::path relative = target.lexically_normal().lexically_relative(from.lexically_normal());
    std::string text = relative.empty() ? dir : relative.generic_string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

int FctoolDis(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "dis", kDescription);
    cl.SetUsage("fctool dis FILE [-o OUT] [--samples DIR] [--force] [--no-names]");
    std::string input, output, samplesDir;
    bool force = false, noNames = false;
    cl.App()
        .add_option("FILE", input, "the module; '-' reads standard input")
        ->required()
        ->type_name("");
    cl.App()
        .add_option("-o,--output", output,
                    "write the text to OUT (whole or not at all) instead of standard output; "
                    "'-' is standard output")
        ->type_name("OUT");
    cl.App()
        .add_option("--samples", samplesDir,
                    "write each sample with sound to DIR/NAME.wav (its name, or sampleN) as an "
                    "8-bit mono WAV file at 8287 points a second, and read it from there in the "
                    "text instead of printing its bytes; DIR is made if it is missing")
        ->type_name("DIR");
    cl.App().add_flag("--force", force,
                      "print a module that is not well-formed as far as it can be");
    cl.App().add_flag("--no-names", noNames,
                      "number everything, also where the file keeps names (their block is "
                      "printed as its bytes, so that the text still gives back the same file)");
    cl.App().footer(
        "Exit codes: 0 printed, 2 a file that is no module or not well-formed\n"
        "(without --force), a file that could not be read or written, or bad\n"
        "arguments.");
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;
    const std::string shownInput = input == "-" ? "standard input" : input;

    std::vector<uint8_t> module;
    std::string why;
    if (!ReadWholeFile(input, &module, &why, MaxModuleFileSize, ModuleFileTooLarge)) {
        return cl.Fail(shownInput, why);
    }
    ModuleProblem problem;
    problem.text[0] = '\0';
    const int check = CheckModuleImage(module.data(), module.size(), &problem);
    if (check == 1 || (check != 0 && !force)) {
        return cl.Fail(shownInput,
                       std::string(problem.text[0] ? problem.text : "not a well-formed module") +
                           (check == 1 ? "" : " (--force prints it all the same)"));
    }
    DisOptions options;
    options.useNames = !noNames;
    if (!samplesDir.empty()) options.samplesDir = DirAsSeenFrom(samplesDir, output);
    std::string text;
    std::vector<DisFile> files;
    std::string namesNote;
    if (!DisassembleModule(module.data(), module.size(), options, &text, &files, &why,
                           &namesNote)) {
        return cl.Fail(shownInput, why);
    }
    if (!namesNote.empty()) {
        std::fprintf(stderr, "fctool dis: %s: %s\n", shownInput.c_str(), namesNote.c_str());
    }
    if (!files.empty()) {
        struct stat st;
        if (stat(samplesDir.c_str(), &st) != 0) {
            if (mkdir(samplesDir.c_str(), 0777) != 0) {
                return cl.Fail(samplesDir, std::strerror(errno));
            }
        } else if (!S_ISDIR(st.st_mode)) {
            return cl.Fail(samplesDir, "is not a folder");
        }
        for (const DisFile& f : files) {
            const std::string path = samplesDir + "/" + f.name;
            if (!WriteFileAtomically(path, f.bytes.data(), f.bytes.size(), &why)) {
                return cl.Fail(path, why);
            }
        }
    }
    const std::string target = output.empty() ? "-" : output;
    if (!WriteFileAtomically(target, text.data(), text.size(), &why)) {
        return cl.Fail(target == "-" ? "standard output" : output, why);
    }
    return 0;
}
