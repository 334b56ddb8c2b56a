// fctool asm: assembles a module from its text form (docs/fcasm.md).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "fcasm/SampleFile.h"
#include "fctool/Commands.h"
#include "fctool/SongMeasure.h"
#include "fctool/SongSource.h"
#include "player/Player.h"

namespace {

// Turns a text source into a module file through a chain of checks that end the run before
// anything is written: arguments, terminal output, size, kind of input, assembly and
// well-formedness. FctoolAsm reads the whole source into memory, hands it to AssembleModule
// together with a decoder for sound files, prints the messages that come back and writes the
// finished image in one call. Summary measures that image afterwards for the line shown on a
// terminal. The helpers share no state; the data passes through the vectors text and module.
const char* const kDescription =
    "Assembles the module text SRC (the language of docs/fcasm.md) into the\n"
    "Future Composer module FILE. FILE is written whole or not at all; '-' for\n"
    "SRC reads standard input, '-' for FILE writes standard output (not a\n"
    "terminal). Every error of SRC is printed, up to 20, as SRC:LINE:COL:\n"
    "message; nothing is written then. Warnings (SRC:LINE:COL: warning: ...)\n"
    "name silent notes (an instrument without a volume sequence or a sound\n"
    "without data), notes that the period table does not play as written\n"
    "(48..59 sound as B-3, 60..83 below C-0, 84..127 as lower notes), rows\n"
    "without an instrument, speeds of a second a row and more, and sequence\n"
    "entries that an end mark cuts short for all four voices; the module is\n"
    "written all the same. The names of the source are kept after the\n"
    "module's data, where players do not look, so that 'fctool dis' gives\n"
    "them back. A UTF-8 byte-order mark is skipped. Samples may come from sound\n"
    "files (WAV, AIFF, FLAC, Ogg, 8SVX, ... through libsndfile: file \"kick.wav\"),\n"
    "resampled from their own rate to 8287 points a second so that they sound\n"
    "at their own pitch at C-2 ('for B-3' for the pitch at B-3, 'rate N' for\n"
    "another rate, 'rate keep' for one point a frame), or from raw signed 8-bit\n"
    "files ('file \"bass.raw\" raw').\n"
    "Limits: SRC at most 16 MiB, a raw sample file 131070 bytes, a sound file\n"
    "16 MiB; 1.3 samples 80576 bytes beside the built-in waveforms; a module\n"
    "at most 1383668 bytes (the largest well-formed one) and its names 65536\n"
    "more. On a terminal a line on stderr says what was written and how long\n"
    "the song plays.";

// A module file rather than text: a known magic and bytes no text holds.
bool LooksLikeModule(const std::vector<uint8_t>& bytes)
{
    // The size test comes first because memcmp reads 4 bytes. The magic alone is not enough: a
    // text that happens to begin with "SMOD" has no non-text byte, so FirstNonTextByte gives a
    // negative result and the file goes on to the assembler.
    return bytes.size() >= 4 &&
           (std::memcmp(bytes.data(), "SMOD", 4) == 0 ||
            std::memcmp(bytes.data(), "FC14", 4) == 0) &&
           FirstNonTextByte(bytes) >= 0;
}

std::string Plural(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "Future Composer 1.3, 3434 bytes, 2 sequence entries, a song of 3.84 seconds".
std::string Summary(const std::vector<uint8_t>& module)
{
    // Needs at least 4 bytes in the module, since the magic is compared without a size test.
    // FctoolAsm calls this after a successful assembly and write.
    std::string out = std::string("Future Composer ") +
                      (std::memcmp(module.data(), "FC14", 4) == 0 ? "1.4" : "1.3") + ", " +
                      Plural(module.size(), "byte", "bytes");
    // The module is measured by the library.
    SongMeasure song;
    ModuleHeader header;
    // A module written with --force may not be measurable; the line then ends after the size,
    // without entries or seconds.
    if (MeasureSong(module, &song) &&
        ReadModuleHeader(module.data(), module.size(), &header, nullptr) == 0) {
        char seconds[64];
        static_assert(PlayerTicksPerSecond == 50, "a tick is 2/100 s");
        // Whole seconds and hundredths come from integers, so nothing is rounded: 192 ticks give
        // 192 / 50 = 3 and 192 % 50 * 2 = 84, shown as "3.84 seconds".
        std::snprintf(seconds, sizeof seconds, "%lld.%02lld seconds",
                      song.ticks / PlayerTicksPerSecond, song.ticks % PlayerTicksPerSecond * 2);
        out += ", " + Plural(size_t(header.sequenceCount), "sequence entry", "sequence entries") +
               ", a song of " + seconds;
    }
    return out;
}

}  // namespace

int FctoolAsm(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "asm", kDescription);
    cl.SetUsage("fctool asm SRC -o FILE [--force] [--no-names] [-q]");
    std::string source, output;
    bool force = false, noNames = false, quiet = false;
    cl.App()
        .add_option("SRC", source, "the module text; '-' reads standard input")
        ->required()
        ->type_name("");
    cl.App()
        .add_option("-o,--output", output, "the module to write; '-' writes standard output")
        ->required()
        ->type_name("FILE");
    cl.App().add_flag("--force", force, "write the module even when the player would refuse it");
    cl.App().add_flag("--no-names", noNames,
                      "leave the source's names out of the module file (the bytes the player "
                      "reads are the same)");
    cl.AddQuiet(&quiet);
    cl.App().footer(
        "Exit codes: 0 written (with or without warnings), 2 errors in SRC, a\n"
        "module the player would refuse, a file that could not be read or\n"
        "written, or bad arguments.");
    const int parsed = cl.Parse(argc, argv);
    // A result of 0 or more is an exit code and ends the run here; a negative one means the
    // arguments are good and work goes on.
    if (parsed >= 0) return parsed;
    const std::string shownSource = source == "-" ? "standard input" : source;
    const std::string shownOutput = output == "-" ? "standard output" : output;
    // Tested before the source is read, so that nobody types or pipes in a whole text just to have
    // the output refused.
    if (output == "-" && StdoutIsTerminal()) {
        return cl.Fail("", "standard output is a terminal; give -o FILE or pipe the module on");
    }

    std::vector<uint8_t> text;
    std::string why;
    if (!ReadWholeFile(source, &text, &why, MaxSourceFileSize,
                       "larger than any module text (at most 16 MiB)")) {
        return cl.Fail(shownSource, why);
    }
    // This has to precede the test for non-text bytes: a module fails that one too, and the user
    // would get a byte position instead of the hint to use dis.
    if (LooksLikeModule(text)) return cl.Fail(shownSource, "this is a module; did you mean dis?");
    // The position counts from 0 and is negative when all bytes are text; the cast to an index
    // below is valid because of the test on its sign.
    const long long nonText = FirstNonTextByte(text);
    if (nonText >= 0) {
        char where[96];
        std::snprintf(where, sizeof where, "not a module text: byte %lld is 0x%02X, no character",
                      nonText, unsigned(text[size_t(nonText)]));
        return cl.Fail(shownSource, where);
    }

    AsmOptions options;
    options.keepNames = !noNames;
    options.decodeSound = SoundFileDecoder();
    std::vector<uint8_t> module;
    AsmDiagnostics diagnostics;
    // Diagnostics carry the result in two lists. Errors are printed whether or not assembly
    // succeeded, warnings further down after success, so a failed run shows no warnings.
    const bool ok = AssembleModule(std::string(text.begin(), text.end()), shownSource, options,
                                   &module, &diagnostics);
    for (const std::string& e : diagnostics.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!ok) {
        // The list stops at maxErrors entries; moreErrors tells that others were left out, and the
        // closing line says so. Without it the printed errors speak for themselves and the exit
        // code 2 is returned with no further line.
        if (diagnostics.moreErrors) {
            return cl.Fail(shownSource, "more than " + std::to_string(options.maxErrors) +
                                            " errors; the first " +
                                            std::to_string(options.maxErrors) + " are shown");
        }
        return 2;
    }
    for (const std::string& w : diagnostics.warnings) std::fprintf(stderr, "%s\n", w.c_str());

    ModuleProblem problem;
    // Emptied first so that the message below is a valid string even if the check fails without
    // filling it.
    problem.text[0] = '\0';
    // With --force the check is not run at all, so no problem is reported for the module that is
    // then written.
    if (!force && CheckModuleImage(module.data(), module.size(), &problem) != 0) {
        return cl.Fail(shownSource, std::string("the module is not well-formed: ") + problem.text +
                                        " (--force writes it all the same)");
    }
    if (!WriteFileAtomically(output, module.data(), module.size(), &why)) {
        return cl.Fail(shownOutput, why);
    }
    // The summary goes to stderr, which keeps it out of a module written to standard output, and a
    // redirected stderr stays empty on success.
    if (!quiet && StderrIsTerminal()) {
        std::fprintf(stderr, "fctool asm: wrote %s: %s\n", shownOutput.c_str(),
                     Summary(module).c_str());
    }
    return 0;
}
