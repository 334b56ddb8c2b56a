// The text form of a Future Composer module (described in docs/fcasm.md):
// an assembler from text to module bytes and a disassembler back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/FileLimits.h"

// Reads the file a `file` statement names, at `path` (relative paths already
// joined to the folder of the source), as ReadWholeFile does: at most
// `limit` bytes, a larger file refused with "N bytes: TOO_LARGE".
using AsmFileReader =
    std::function<bool(const std::string& path, size_t limit, const std::string& tooLarge,
                       std::vector<uint8_t>* bytes, std::string* error)>;

// A reader of files held in memory: `find(path)` gives the bytes of the file
// at that path, or null when there is none, which is refused with `missing`.
AsmFileReader InMemoryFileReader(
    std::function<const std::vector<uint8_t>*(const std::string& path)> find, std::string missing);

// What the assembler asks of a sound file named by a `file` statement
// (docs/fcasm.md, 7.2).
struct AsmSoundRequest {
    std::string shownPath;                    // the path as the source gives it, for messages
    const std::vector<uint8_t>* bytes = nullptr;  // the whole file
    bool isWave = false;    // for a waveform: never resampled
    bool keepRate = false;  // one point a frame, whatever the file's rate
    uint32_t rate = 0;      // otherwise the rate to resample to (none when the file has it)
    size_t maxPoints = 0;   // the most points the sound may have
};

struct AsmSoundResult {
    enum class Status {
        Points,    // `points` holds the sound as signed 8-bit points
        NoHeader,  // no sound file: the bytes are taken as raw signed 8-bit points
        Refused,   // `error` says in one line why the file cannot be used
    } status = Status::Refused;
    std::vector<uint8_t> points;
    std::vector<std::string> warnings;  // each one line, without the file's place
    std::string error;
};

// Decodes sound files (fcasm/SampleFile.h gives the one built on libsndfile).
using AsmSoundDecoder = std::function<AsmSoundResult(const AsmSoundRequest&)>;

struct AsmOptions {
    bool allowFileReads = true;                      // false: a `file` statement is an error
    AsmFileReader readFile;                          // empty: files are read from disk
    // Empty: no sound file is decoded; a file whose name ends in a sound
    // file's extension is an error, any other is read as raw bytes.
    AsmSoundDecoder decodeSound;
    size_t maxModuleSize = MaxWellFormedModuleSize;  // bytes; a larger module is an error
    bool keepNames = false;  // append the source's names (fcasm/ModuleNames.h)
    size_t maxErrors = 20;   // errors reported before the assembler stops
};

// What the assembler has to say about a source, each message one line
// without a trailing newline.
struct AsmDiagnostics {
    std::vector<std::string> errors;    // "FILE:LINE:COL: message", in the order of the source
    bool moreErrors = false;            // the assembler stopped after maxErrors errors
    std::vector<std::string> warnings;  // "FILE:LINE:COL: warning: message"
};

// Assembles `text`; `fileName` names the source in messages and is the base
// of relative `file` paths. A UTF-8 byte-order mark at the start is skipped.
// On failure returns false, leaves *module empty and lists every error found
// (at most options.maxErrors); warnings are given for a module that is made.
bool AssembleModule(const std::string& text, const std::string& fileName, const AsmOptions& options,
                    std::vector<uint8_t>* module, AsmDiagnostics* diagnostics);

// The same, reporting only the first error, as *error.
bool AssembleModuleText(const std::string& text, const std::string& fileName,
                        const AsmOptions& options, std::vector<uint8_t>* module,
                        std::string* error);

// Why `text` cannot be a name of the language ("is a keyword", "is a note
// name", ...), or "" when it can.
std::string NameProblem(const std::string& text);

struct DisOptions {
    bool useNames = true;  // print the names a names block after the module gives
    // When not empty: samples are written as WAV files, not as `data` lines;
    // the text reads them from "SAMPLESDIR/NAME.wav".
    std::string samplesDir;
};

// A file the disassembly refers to.
struct DisFile {
    std::string name;  // the file's name alone: "kick.wav"
    std::vector<uint8_t> bytes;
};

// Prints the `size` bytes at `module` in the text form. The text assembles
// back to exactly these bytes (as fctool asm does it, names kept, reading the
// sample files when there are any); the function checks that before it
// returns true. The text invents no names: where the module keeps none, loop
// targets are marks ("@12:"), which are not kept. A names block after the
// module that cannot be used (or with options.useNames false) is printed as
// its bytes, in a `names raw` section; *namesNote (when given) then says, in
// one line, why it was not used, and is empty otherwise. The sample files the
// text reads are given in *files, to be written into options.samplesDir. On
// failure sets *error to one line.
bool DisassembleModule(const uint8_t* module, size_t size, const DisOptions& options,
                       std::string* text, std::vector<DisFile>* files, std::string* error,
                       std::string* namesNote = nullptr);

// The same with the default options and no sample files.
bool DisassembleModule(const uint8_t* module, size_t size, std::string* text, std::string* error);
