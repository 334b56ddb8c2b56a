/*
 * Reads a file into memory under a size limit and, for a module, checks the bytes.
 * ReadModuleForIntro passes the data to CheckModuleImage once ReadFileUpTo has reached the end of
 * the file. After a failure the vector may hold part of a file or a refused module, so callers go
 * by the result alone.
 */
#include "common/ModuleChoice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "player/Player.h"

namespace {

// "16 MiB", or "1000 bytes" for a size that is no whole number of MiB.
std::string SizeText(size_t bytes)
{
    if (bytes != 0 && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

bool ReadFileUpTo(const std::string& path, size_t limit, std::vector<uint8_t>* data,
                  std::string* error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            close(fd);
            *error = "is a directory";
            return false;
        }
        // Refuses an oversized regular file before reading any of it. For a pipe or a device
        // st_size does not tell how much will come, so those are left to the count in the loop
        // below.
        if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit) {
            close(fd);
            *error = "is larger than " + SizeText(limit);
            return false;
        }
    }
    data->clear();
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        // Tested before the chunk is appended, so *data never grows past the limit, even if the
        // file grows after fstat. Exactly `limit` bytes are still taken.
        if (data->size() + static_cast<size_t>(n) > limit) {
            close(fd);
            *error = "is larger than " + SizeText(limit);
            return false;
        }
        data->insert(data->end(), chunk, chunk + n);
    }
    close(fd);
    return true;
}

bool ReadModuleForIntro(const std::string& path, std::vector<uint8_t>* module, std::string* error)
{
    if (!ReadFileUpTo(path, MaxModuleFileBytes, module, error)) return false;
    ModuleProblem problem;
    if (CheckModuleImage(module->data(), module->size(), &problem) != 0) {
        *error = problem.text;
        return false;
    }
    return true;
}
