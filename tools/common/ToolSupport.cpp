/*
 * Carries the tools' data in and out: whole files or standard input are read into memory under a
 * size limit, results are written through OutputFile, and samples are wrapped as raw PCM or WAV
 * bytes. Reading also registers the file as an input, so an output opened later on the same file
 * is refused; inputs must therefore be read before outputs are opened. Text for standard output
 * goes through stdio, and the first cause of a failure is kept in one static variable until a
 * flush reports it. Progress goes to standard error, apart from the data.
 */
#include "common/ToolSupport.h"

#include "common/ByteOrder.h"
#include "common/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error,
                   size_t limit, const std::string& tooLarge)
{
    data->clear();
    const bool standardInput = path == "-";
    if (!standardInput && path.empty()) {
        *error = "empty file name";
        return false;
    }
    int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Every exit after the open goes through here: standard input was not opened by this function
    // and stays open, and a failure leaves *data empty rather than partly filled.
    auto done = [&](bool ok) {
        if (!standardInput) close(fd);
        if (!ok) data->clear();
        return ok;
    };
    struct stat st;
    if (fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = "is a directory";
            return done(false);
        }
        // A regular file that is too large is refused before it is read.
        if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > uint64_t(limit)) {
            *error = std::to_string(uint64_t(st.st_size)) + " bytes: " + tooLarge;
            return done(false);
        }
        NoteInputFile(fd, standardInput ? "standard input" : path);
    }
    uint8_t chunk[65536];
    for (;;) {
        // Never more than one byte past the limit: enough to tell that the
        // input is too long, however long it is.
        size_t want = sizeof chunk;
        // With a limit of 10 and 8 bytes held, at most 3 are asked for, and an 11th byte proves
        // the excess. The difference stays above 0 because a longer input has already returned; a
        // request for 0 bytes would look like the end of the file.
        if (limit + 1 - data->size() < want) want = limit + 1 - data->size();
        ssize_t n = read(fd, chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = std::strerror(errno);
            return done(false);
        }
        if (n == 0) break;
        data->insert(data->end(), chunk, chunk + n);
        // Catches what the size test above cannot: pipes and devices, and a file that grows while
        // it is read.
        if (data->size() > limit) {
            *error = "more than " + std::to_string(limit) + " bytes: " + tooLarge;
            return done(false);
        }
    }
    return done(true);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error)
{
    return ReadWholeFile(path, data, error, DefaultReadLimit, "larger than the tools read");
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error)
{
    OutputFile file;
    // The chain stops at the first failure, and the destructor of `file` then discards what was
    // begun, so a regular file already at `path` keeps its old contents.
    return file.Open(path, error) && file.Write(data, size, error) && file.Commit(error);
}

void MakeWavHeader(uint8_t header[WavHeaderBytes], int channels, int bitsPerPoint, uint32_t rate,
                   uint32_t dataBytes)
{
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 frames per second 176400 bytes
    // per second.
    const uint32_t blockAlign = uint32_t(channels) * uint32_t(bitsPerPoint / 8);
    std::memcpy(header, "RIFF", 4);
    // An odd data chunk is followed by a pad byte, which the RIFF size counts.
    PutU32LE(header + 4, 36 + dataBytes + (dataBytes & 1));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32LE(header + 16, 16);  // format chunk size
    PutU16LE(header + 20, 1);   // PCM
    PutU16LE(header + 22, uint32_t(channels));
    PutU32LE(header + 24, rate);               // frames per second
    PutU32LE(header + 28, rate * blockAlign);  // bytes per second
    PutU16LE(header + 32, blockAlign);
    PutU16LE(header + 34, uint32_t(bitsPerPoint));
    std::memcpy(header + 36, "data", 4);
    // The length without padding: for 5 data bytes this holds 5 while the RIFF size is 36 + 5 + 1
    // = 42. The caller has to write the pad byte itself.
    PutU32LE(header + 40, dataBytes);
}

std::vector<uint8_t> MakeRawPcm(const int16_t* samples, size_t count)
{
    std::vector<uint8_t> out(count * 2);
    for (size_t i = 0; i < count; ++i) PutU16LE(&out[2 * i], static_cast<uint16_t>(samples[i]));
    return out;
}

std::vector<uint8_t> MakeWavFile(const int16_t* samples, size_t count, int rate)
{
    // Two bytes per sample make this even, so no pad byte has to follow the data.
    const uint32_t dataBytes = static_cast<uint32_t>(count * 2);
    std::vector<uint8_t> out(WavHeaderBytes);
    MakeWavHeader(out.data(), 1, 16, static_cast<uint32_t>(rate), dataBytes);
    std::vector<uint8_t> pcm = MakeRawPcm(samples, count);
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

// A total of 0 becomes 1 so that Update can divide by it. When standard error is not a terminal,
// nothing is drawn.
ProgressBar::ProgressBar(const std::string& label, uint64_t total)
    : label_(label), total_(total ? total : 1), enabled_(isatty(STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(uint64_t done)
{
    if (!enabled_ || finished_) return;
    if (done > total_) done = total_;
    int permille = static_cast<int>(done * 1000 / total_);
    // Redraws only when the shown tenth of a percent changes, however often the caller reports.
    // For 1234 of 5000, permille is 246: 9 of the 40 cells are filled and 24.6% is shown.
    if (permille == lastPermille_) return;
    lastPermille_ = permille;
    const int width = 40;
    int filled = permille * width / 1000;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '-');
    std::fprintf(stderr, "\r%s [%s] %3d.%d%%", label_.c_str(), bar.c_str(), permille / 10,
                 permille % 10);
    std::fflush(stderr);
}

void ProgressBar::Finish()
{
    if (!enabled_ || finished_) return;
    finished_ = true;
    if (lastPermille_ >= 0) {
        // Returns to the start of the line and erases it, so that the next message does not land
        // on the remains of the bar.
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
}

// The first failure's reason is kept: stdio forgets it once its buffer is
// dropped, and later flushes then succeed on nothing.
static int firstCause = 0;

bool WriteStandardOutput(const std::string& text)
{
    // Cleared first so that a failure that sets no errno is not blamed on an older, unrelated
    // error.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    if (firstCause == 0) firstCause = errno;
    return false;
}

bool FlushStandardOutput(std::string* error)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed && firstCause == 0) firstCause = errno;
    // A flush can succeed after an earlier write has failed; the stream's error flag still tells
    // that output was lost.
    if (flushed && !std::ferror(stdout)) return true;
    *error = firstCause != 0 ? std::strerror(firstCause) : "some of it could not be written";
    return false;
}

int EndWithStandardOutput(const std::string& prefix, int code)
{
    std::string why;
    // The flush happens whatever the code is, but only a code of 0 is turned into 2: a failure the
    // program already reports keeps its own code.
    if (!FlushStandardOutput(&why) && code == 0) {
        std::fprintf(stderr, "%s: standard output: %s\n", prefix.c_str(), why.c_str());
        return 2;
    }
    return code;
}

void PrintError(const std::string& program, const std::string& what, const std::string& message)
{
    std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), what.c_str(), message.c_str());
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    // Also keeps the index below from wrapping around. An empty suffix matches any text.
    if (suffix.size() > text.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        char b = suffix[i];
        // Only ASCII letters are folded, whatever the locale; other bytes must match exactly.
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
