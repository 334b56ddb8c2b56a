// fctool dis: prints a module in its text form (docs/fcasm.md).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ModuleFile.h"
#include "common/OutputFile.h"
#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "fcasm/SampleFile.h"
#include "fctool/Commands.h"
#include "fctool/SongSource.h"
#include "player/Player.h"

namespace {

// Turns a module into text and, on request, its samples into WAV files that the text refers to.
// FctoolDis reads and checks the module, has DisassembleModule fill text and files in memory, and
// passes both to WriteTextAndSamples. When there are sample files, that function first assembles
// the text again in memory through AssemblesBack and compares the bytes, then opens and fills all
// outputs, and commits them together at the end. The sample folder has two forms: the path as
// given, used for writing, and the path as seen from the text's folder, used inside the text.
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

// Module text rather than a module: no module's magic, and a name ending in
// .fcs or a first statement 'version' (after blank lines, comments and a
// byte-order mark).
bool LooksLikeModuleText(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // A module's magic settles the matter before the name is looked at, so a module stored under a
    // .fcs name is still printed.
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "SMOD", 4) == 0 ||
                              std::memcmp(bytes.data(), "FC14", 4) == 0))
        return false;
    if (EndsWithNoCase(name, ".fcs")) return true;
    // A byte-order mark is three bytes, EF BB BF; the scan starts behind it or at 0.
    size_t at = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    // Skips blanks and ';' comments up to the first byte of a statement. The comment loop stops at
    // the line end and leaves it to the blank test of the next round.
    while (at < bytes.size()) {
        const uint8_t c = bytes[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (c == ';') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        } else {
            break;
        }
    }
    static const char kVersion[] = "version";
    // More than 7 bytes must remain because the byte after the word is read too. It has to be a
    // space or tab, so a longer word such as "versions" does not count. The subtraction cannot
    // wrap, as at never passes the size.
    return bytes.size() - at > 7 && std::memcmp(bytes.data() + at, kVersion, 7) == 0 &&
           (bytes[at + 7] == ' ' || bytes[at + 7] == '\t');
}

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
    // Works on the spelling of the paths alone, so the folder need not exist yet and symbolic
    // links are not resolved. For the output songs/a.fcs the folder songs/smp becomes "smp", and
    // the folder smp becomes "../smp".
    fs::path relative = target.lexically_normal().lexically_relative(from.lexically_normal());
    // An empty result means there is no relative path between the two; the folder is then named as
    // given. A trailing slash is taken off below, so "smp/" is written as "smp", while a lone "/"
    // stays.
    std::string text = relative.empty() ? dir : relative.generic_string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The path `path` (as the text names it, read from the folder of `textPath`,
// or the current folder for "-") as an absolute path without "." or "..".
std::string AsSeenByAsm(const std::string& path, const std::string& textPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    // An absolute path is left alone, and with "-" a relative one counts from the current folder,
    // which fs::absolute supplies.
    if (p.is_relative() && textPath != "-") p = fs::path(textPath).parent_path() / p;
    return fs::absolute(p, ec).lexically_normal().generic_string();
}

// Whether the text, read as 'fctool asm' reads it from `textPath`, with the
// sample files it names taken from `files` (as they will lie in `dir`),
// assembles to exactly `module`. *why says what differs.
bool AssemblesBack(const std::vector<uint8_t>& module, const std::string& text,
                   const std::vector<DisFile>& files, const std::string& dir,
                   const std::string& textPath, std::string* why)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The keys are absolute paths without "." or "..", made the same way as in AsSeenByAsm, so
    // that different spellings of one file meet. The values point into files, which must stay
    // unchanged while the reader is in use.
    std::map<std::string, const std::vector<uint8_t>*> byPath;
    for (const DisFile& f : files) {
        byPath[fs::absolute(fs::path(dir) / f.name, ec).lexically_normal().generic_string()] =
            &f.bytes;
    }
    AsmOptions options;
    // The names have to go back into the image, or a module that carries them would differ from
    // the original in the comparison below.
    options.keepNames = true;
    options.decodeSound = SoundFileDecoder();
    // The assembler gets its files from memory here, so the trial works before any sample is on
    // disk and ignores files that already lie in the folder.
    options.readFile = InMemoryFileReader(
        [&](const std::string& path) -> const std::vector<uint8_t>* {
            // Passing "-" resolves the path from the current folder; textPath's folder is not put
            // in front of it here.
            auto found = byPath.find(AsSeenByAsm(path, "-"));
            return found == byPath.end() ? nullptr : found->second;
        },
        "it is not among the sample files written");
    std::vector<uint8_t> back;
    std::string error;
    if (!AssembleModuleText(text, textPath == "-" ? "standard output" : textPath, options, &back,
                            &error)) {
        *why = "the text with its sample files does not assemble: " + error;
        return false;
    }
    // Compares size and bytes of the whole image, including what follows the module's data.
    if (back != module) {
        *why = "the text with its sample files does not assemble to the same module";
        return false;
    }
    return true;
}

// Writes the sample files into `dir` and the text to `target`, all or none,
// once the text is known to assemble back to the module. Returns the exit
// code, having said what went wrong.
int WriteTextAndSamples(const ToolCommandLine& cl, const std::vector<uint8_t>& module,
                        const std::string& text, const std::vector<DisFile>& files,
                        const std::string& target, const std::string& dir, bool force)
{
    std::string why;
    bool madeDir = false;
    // Without sample files neither the folder tests nor the trial assembly run, and the folder is
    // not created; the text alone is written.
    if (!files.empty()) {
        struct stat st;
        // stat follows links, so the folder itself may be a symbolic link to one. The files inside
        // are looked at with lstat, which sees the link and not its target.
        if (stat(dir.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return cl.Fail(dir, "is not a folder");
            // Nothing already there is replaced, nor followed, unless asked.
            for (const DisFile& f : files) {
                const std::string path = dir + "/" + f.name;
                // A name that lstat cannot find is free. Any other trouble with the path shows up
                // when the file is opened.
                if (lstat(path.c_str(), &st) != 0) continue;
                // Comes before the test for non-regular files, whose message would otherwise call
                // a directory a device. --force does not help against either kind.
                if (S_ISDIR(st.st_mode)) return cl.Fail(path, "is a directory");
                // A FIFO would block the writer (or take the sample and be
                // left as it was), a device would take it: neither is replaced.
                if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
                    return cl.Fail(path, std::string("is ") +
                                             (S_ISFIFO(st.st_mode)   ? "a FIFO"
                                              : S_ISSOCK(st.st_mode) ? "a socket"
                                                                     : "a device") +
                                             ", not a regular file; nothing was written");
                if (force) continue;
                return cl.Fail(path, S_ISLNK(st.st_mode)
                                         ? "is a symbolic link; --force replaces it with the "
                                           "sample as a regular file"
                                         : "already exists; --force replaces it");
            }
        } else if (errno != ENOENT) {
            // A missing folder is no error, since it is made further down; other failures, such as
            // a path component without search permission, end the run.
            return cl.Fail(dir, std::strerror(errno));
        }
        // Done before mkdir, so a text that does not give the module back leaves neither folder
        // nor files behind.
        if (!AssemblesBack(module, text, files, dir, target, &why)) {
            return cl.Fail(dir, "internal error: " + why);
        }
        if (stat(dir.c_str(), &st) != 0) {
            if (mkdir(dir.c_str(), 0777) != 0) return cl.Fail(dir, std::strerror(errno));
            // Remembers that this run created the folder. A folder that was there before must not
            // be removed on failure.
            madeDir = true;
        }
    }
    auto fail = [&](const std::string& what, const std::string& reason) {
        // rmdir removes a folder only when it is empty, so the failure paths below destroy the
        // sample outputs before they call this.
        if (madeDir) rmdir(dir.c_str());
        return cl.Fail(what, reason);
    };
    // Each output lives in its own allocation, so the raw pointers kept in all stay valid while
    // this vector grows.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    std::vector<OutputFile*> all;
    std::vector<std::string> shown;
    for (const DisFile& f : files) {
        const std::string path = dir + "/" + f.name;
        outputs.push_back(std::make_unique<OutputFile>());
        OutputFile& out = *outputs.back();
        // Links::Replace asks for a symbolic link of that name to be replaced by the file; links
        // without --force were refused above.
        if (!out.Open(path, &why, OutputFile::Links::Replace) ||
            !out.Write(f.bytes.data(), f.bytes.size(), &why)) {
            outputs.clear();
            return fail(path, why);
        }
        all.push_back(&out);
        shown.push_back(path);
    }
    // The text is prepared after the samples and joins the same commit, so a failure up to here
    // leaves no text that names samples which were never written.
    OutputFile textFile;
    if (!textFile.Open(target, &why) || !textFile.Write(text.data(), text.size(), &why)) {
        textFile.Discard();
        outputs.clear();
        return fail(ShownOutputName(target), why);
    }
    all.push_back(&textFile);
    // shown runs parallel to all, entry by entry, because CommitAll reports the failing output as
    // an index.
    shown.push_back(ShownOutputName(target));
    size_t failed = 0;
    if (!OutputFile::CommitAll(all, &failed, &why)) {
        outputs.clear();
        return fail(shown[failed], why);
    }
    return 0;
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
                    "text instead of printing its bytes; DIR is made if it is missing. The text "
                    "names the files as seen from its own folder (from the current folder when "
                    "it goes to standard output), where 'fctool asm' looks for them. A file or "
                    "symbolic link already in DIR by such a name is refused (--force replaces "
                    "it with a regular file); the samples and the text are written all or none")
        ->type_name("DIR");
    cl.App().add_flag("--force", force,
                      "print a module that is not well-formed as far as it can be, and replace "
                      "files already in the --samples folder");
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
    const std::string textGiven =
        "this is module text; did you mean asm? (fctool asm " + input + " -o FILE)";
    // Reading fails for several reasons, and only the size limit can hide a text given by mistake.
    // That case is recognised by the end of the message, so the wording must keep
    // ModuleFileTooLargeText as its last part.
    if (!ReadModuleFile(input, &module, &why)) {
        // A text form larger than any module is refused for its size alone;
        // a .fcs that cannot be read says why, as any other file.
        const size_t tail = std::strlen(ModuleFileTooLargeText);
        // The length is compared first; otherwise the subtraction would wrap for a message shorter
        // than the ending.
        const bool tooLarge =
            why.size() >= tail && why.compare(why.size() - tail, tail, ModuleFileTooLargeText) == 0;
        if (tooLarge && HasTextEnding(input)) return cl.Fail(shownInput, textGiven);
        return cl.Fail(shownInput, why);
    }
    if (LooksLikeModuleText(input, module)) return cl.Fail(shownInput, textGiven);
    ModuleProblem problem;
    problem.text[0] = '\0';
    const int check = CheckModuleImage(module.data(), module.size(), &problem);
    // A check of 1 is refused even with --force, and its message does not offer that option. Other
    // non-zero results stand for a module that is not well-formed, which --force lets through.
    if (check == 1 || (check != 0 && !force)) {
        return cl.Fail(shownInput,
                       std::string(problem.text[0] ? problem.text : "not a well-formed module") +
                           (check == 1 ? "" : " (--force prints it all the same)"));
    }
    DisOptions options;
    options.useNames = !noNames;
    // This form goes into the text. The folder as the user gave it is still needed, and is passed
    // to WriteTextAndSamples below.
    if (!samplesDir.empty()) options.samplesDir = DirAsSeenFrom(samplesDir, output);
    std::string text;
    std::vector<DisFile> files;
    std::string namesNote;
    if (!DisassembleModule(module.data(), module.size(), options, &text, &files, &why,
                           &namesNote)) {
        return cl.Fail(shownInput, why);
    }
    // Sent to stderr because the text itself may be going to standard output.
    if (!namesNote.empty()) {
        std::fprintf(stderr, "fctool dis: %s: %s\n", shownInput.c_str(), namesNote.c_str());
    }
    const std::string target = output.empty() ? "-" : output;
    return WriteTextAndSamples(cl, module, text, files, target, samplesDir, force);
}
