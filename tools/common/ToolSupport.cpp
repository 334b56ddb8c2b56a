#include "common/ToolSupport.h"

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
    if (!standardInput) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            *error = "is a directory";
            return false;
        }
        // A regular file that is too large is refused before it is read.
        if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > uint64_t(limit)) {
            *error = "more than " + std::to_string(limit) + " bytes: " + tooLarge;
            return false;
        }
    }
    FILE* f = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = std::strerror(errno);
        return false;
    }
    uint8_t chunk[65536];
    bool failed = false, tooLong = false;
    int readErrno = 0;
    for (;;) {
        // Never more than one byte past the limit: enough to tell that the
        // input is too long, however long it is.
        size_t want = sizeof chunk;
        if (limit + 1 - data->size() < want) want = limit + 1 - data->size();
        size_t n = std::fread(chunk, 1, want, f);
        data->insert(data->end(), chunk, chunk + n);
        if (data->size() > limit) {
            tooLong = true;
            break;
        }
        if (n < want) {
            failed = std::ferror(f) != 0;
            readErrno = errno;
            break;
        }
    }
    if (!standardInput) std::fclose(f);
    if (tooLong) {
        data->clear();
        *error = "more than " + std::to_string(limit) + " bytes: " + tooLarge;
        return false;
    }
    if (failed) {
        data->clear();
        *error = std::strerror(readErrno);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error)
{
    return ReadWholeFile(path, data, error, DefaultReadLimit, "larger than the tools read");
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error)
{
    OutputFile file;
    return file.Open(path, error) && file.Write(data, size, error) && file.Commit(error);
}

static void PutLe16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

static void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

std::vector<uint8_t> MakeRawPcm(const int16_t* samples, size_t count)
{
    std::vector<uint8_t> out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) PutLe16(out, static_cast<uint16_t>(samples[i]));
    return out;
}

std::vector<uint8_t> MakeWavFile(const int16_t* samples, size_t count, int rate)
{
    uint32_t dataBytes = static_cast<uint32_t>(count * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe32(out, 16);                               // format chunk size
    PutLe16(out, 1);                                // PCM
    PutLe16(out, 1);                                // mono
    PutLe32(out, static_cast<uint32_t>(rate));      // samples per second
    PutLe32(out, static_cast<uint32_t>(rate) * 2);  // bytes per second
    PutLe16(out, 2);                                // block alignment
    PutLe16(out, 16);                               // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe32(out, dataBytes);
    std::vector<uint8_t> pcm = MakeRawPcm(samples, count);
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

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
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
}

void PrintError(const std::string& program, const std::string& what, const std::string& message)
{
    std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), what.c_str(), message.c_str());
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (suffix.size() > text.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        char b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
