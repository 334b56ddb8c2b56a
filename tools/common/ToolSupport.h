// Small pieces every command-line tool of the project shares: reading a whole
// file with a clear error, writing a file so that nothing half-written is
// left behind, a progress bar on a terminal, and WAV files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

// Reads the whole file, or standard input when `path` is "-", but never more
// than `limit` bytes: a longer file (or stream, or device such as /dev/zero)
// is refused as soon as its byte limit + 1 has been read, with the reason
// "more than LIMIT bytes: TOO_LARGE" (`tooLarge` says what the limit is, e.g.
// "larger than any well-formed module"). On failure returns false and sets
// *error to a short reason ("No such file or directory", "is a directory",
// ...), without the file name.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error,
                   size_t limit, const std::string& tooLarge);

// The same with a general limit of DefaultReadLimit bytes, for callers that
// have no format of their own to bound the file by.
enum : size_t { DefaultReadLimit = size_t(64) << 20 };
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error);

// Writes to a temporary file beside `path` and renames it into place, so the
// file is either complete or untouched. A symbolic link keeps pointing where it
// did (its target is replaced); a device, a pipe and "-" (the standard output)
// are written straight through (see OutputFile). On failure returns false,
// removes the temporary file and sets *error to a short reason.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error);

// The canonical 44-byte header of a PCM WAV file, the one WAV header the
// tools write: `channels` interleaved, `bitsPerPoint` 8 (unsigned) or 16
// (signed, little-endian), `dataBytes` bytes of sound after it (and a pad
// byte when that is odd, which the RIFF size counts).
enum : size_t { WavHeaderBytes = 44 };
void MakeWavHeader(uint8_t header[WavHeaderBytes], int channels, int bitsPerPoint, uint32_t rate,
                   uint32_t dataBytes);

// The bytes of a canonical 44-byte-header PCM WAV file: mono, 16-bit signed
// little-endian, at `rate` samples per second.
std::vector<uint8_t> MakeWavFile(const int16_t* samples, size_t count,
                                 int rate = WaveSamplesPerSecond);

// Little-endian bytes of 16-bit samples.
std::vector<uint8_t> MakeRawPcm(const int16_t* samples, size_t count);

// A progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
public:
    ProgressBar(const std::string& label, uint64_t total);
    ~ProgressBar();
    void Update(uint64_t done);
    void Finish();

private:
    std::string label_;
    uint64_t total_;
    int lastPermille_ = -1;
    bool enabled_;
    bool finished_ = false;
};

// Flushes what was printed on the standard output through stdio. False, with
// *error set to the reason in words ("No space left on device"), when any of
// it could not be written, now or at an earlier call. Every flush of the
// standard output goes through here, so that the reason is not lost.
bool FlushStandardOutput(std::string* error);

// Writes `text` on the standard output through stdio; when a write fails
// (a long text goes out past the buffer at once), its reason is kept for
// FlushStandardOutput to give.
bool WriteStandardOutput(const std::string& text);

// The exit code of a program whose command ended with `code`: when the
// command succeeded but its printed output could not all be written, prints
// "PREFIX: standard output: REASON" and gives 2.
int EndWithStandardOutput(const std::string& prefix, int code);

// Prints "PROGRAM: WHAT: MESSAGE" as one line on stderr.
void PrintError(const std::string& program, const std::string& what, const std::string& message);

// True when `text` ends with `suffix`, compared without regard to ASCII case.
bool EndsWithNoCase(const std::string& text, const std::string& suffix);
