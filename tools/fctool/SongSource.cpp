/*
 * Makes a checked module in memory out of either a module file or its text form. ReadSongBytes
 * picks the size limit, MakeSongSource decides between the two forms, and Assemble handles the
 * text; both ways end in CheckModuleImage before success is reported. Failures travel back in a
 * SongSourceResult, and only PrintSongSourceResult, which LoadSongSource calls, prints them.
 */
#include "fctool/SongSource.h"

#include <cstdio>
#include <cstring>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ModuleFile.h"
#include "common/ToolSupport.h"
#include "fcasm/FcAsm.h"
#include "fcasm/SampleFile.h"
#include "player/Player.h"

namespace {

// The length test comes first, so memcmp never reads past a file shorter than four bytes.
bool HasModuleMagic(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 4 && (std::memcmp(bytes.data(), "SMOD", 4) == 0 ||
                                 std::memcmp(bytes.data(), "FC14", 4) == 0);
}

// Expects source->module and source->filesRead already emptied, as MakeSongSource does.
SongSourceResult Assemble(const std::string& path, const std::vector<uint8_t>& text,
                          SongSource* source)
{
    SongSourceResult result;
    const long long nonText = FirstNonTextByte(text);
    if (nonText >= 0) {
        char where[96];
        std::snprintf(where, sizeof where, "not a module text: byte %lld is 0x%02X, no character",
                      nonText, unsigned(text[size_t(nonText)]));
        result.why = where;
        return result;
    }
    // `options` holds a callback that points into *source, which is fine as it lives only for this
    // call.
    AsmOptions options;
    options.keepNames = true;
    options.decodeSound = SoundFileDecoder();
    std::vector<std::string>* read = &source->filesRead;
    // The files the text names are read from disk as the assembler reads
    // them, and noted for a watch.
    options.readFile = [read](const std::string& at, size_t limit, const std::string& tooLarge,
                              std::vector<uint8_t>* bytes, std::string* error) {
        // Noted before the read, so a file that is missing or too large is listed too and a watch
        // can notice when it appears or changes.
        read->push_back(at);
        return ReadWholeFile(at, bytes, error, limit, tooLarge);
    };
    AsmDiagnostics diagnostics;
    const bool made = AssembleModule(std::string(text.begin(), text.end()), ShownInputName(path),
                                     options, &source->module, &diagnostics);
    result.errors = diagnostics.errors;
    if (!made) {
        source->module.clear();
        // Only a cut-off error list needs a reason of its own; otherwise `why` stays empty and the
        // errors speak for themselves.
        if (diagnostics.moreErrors)
            result.why = "more than " + std::to_string(options.maxErrors) + " errors; the first " +
                         std::to_string(options.maxErrors) + " are shown";
        return result;
    }
    result.warnings = diagnostics.warnings;
    ModuleProblem problem;
    // The assembler's output gets the same check as a module file; if it fails, the module is
    // emptied but the warnings stay in the result.
    if (CheckModuleImage(source->module.data(), source->module.size(), &problem) != 0) {
        source->module.clear();
        result.why = std::string("the module is not well-formed: ") + problem.text;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace

// Returns an offset counted from 0. Bytes from 0x80 up pass, so UTF-8 text is not refused here.
long long FirstNonTextByte(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        if (b == 0 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v'))
            return static_cast<long long>(i);
    }
    return -1;
}

// Case counts, and the path must be longer than the ending: "a.fcs" matches, "a.FCS" and a bare
// ".fcs" do not.
bool HasTextEnding(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".fcs") == 0;
}

// --text wins even over a module's magic; without it the magic wins over the ending, so a module
// named x.fcs is still loaded as a module.
bool IsSongText(const std::string& path, const std::vector<uint8_t>& bytes, bool forceText)
{
    return forceText || (!HasModuleMagic(bytes) && HasTextEnding(path));
}

// `bytes` must not be source->module itself, which is cleared before the bytes are looked at.
// After a failure the module is empty.
SongSourceResult MakeSongSource(const std::string& path, const std::vector<uint8_t>& bytes,
                                bool forceText, SongSource* source)
{
    source->module.clear();
    source->filesRead.clear();
    source->assembled = IsSongText(path, bytes, forceText);
    if (source->assembled) return Assemble(path, bytes, source);
    SongSourceResult result;
    ModuleProblem problem;
    if (CheckModuleImage(bytes.data(), bytes.size(), &problem) != 0) {
        result.why = problem.text;
        return result;
    }
    source->module = bytes;
    result.ok = true;
    return result;
}

bool ReadSongBytes(const std::string& path, bool forceText, std::vector<uint8_t>* bytes,
                   std::string* why)
{
    // The text form may be larger than any module; a module file is refused
    // unread above its own limit.
    if (forceText || HasTextEnding(path)) {
        if (!ReadWholeFile(path, bytes, why, MaxSourceFileSize,
                           "larger than any module text (at most 16 MiB)"))
            return false;
        // A .fcs name allowed the larger text limit, but the magic shows a module, so the module
        // limit is applied after the fact. With --text the bytes count as text and this is
        // skipped.
        if (!forceText && HasModuleMagic(*bytes) && bytes->size() > MaxModuleFileBytes) {
            *why = std::to_string(bytes->size()) + " bytes: " + ModuleFileTooLargeText;
            return false;
        }
        return true;
    }
    return ReadModuleFile(path, bytes, why);
}

SongSourceResult ReadSongSource(const std::string& path, bool forceText, SongSource* source)
{
    std::vector<uint8_t> bytes;
    SongSourceResult result;
    if (!ReadSongBytes(path, forceText, &bytes, &result.why)) {
        // Clears what an earlier load left, since MakeSongSource, which otherwise does so, is not
        // reached.
        source->module.clear();
        source->filesRead.clear();
        return result;
    }
    return MakeSongSource(path, bytes, forceText, source);
}

// A successful result can still print here: its warnings.
void PrintSongSourceResult(const ToolCommandLine& cl, const std::string& path,
                           const SongSourceResult& result)
{
    for (const std::string& e : result.errors) std::fprintf(stderr, "%s\n", e.c_str());
    for (const std::string& w : result.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!result.why.empty()) cl.Fail(ShownInputName(path), result.why);
}

bool LoadSongSource(const ToolCommandLine& cl, const std::string& path, bool forceText,
                    SongSource* source)
{
    const SongSourceResult result = ReadSongSource(path, forceText, source);
    PrintSongSourceResult(cl, path, result);
    return result.ok;
}
