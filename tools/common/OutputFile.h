// A file written piece by piece that appears whole or not at all.
//
// A regular file (new or existing) is written to a temporary file beside it,
// which Commit renames into place; until then the old file, if any, is
// untouched, and a temporary file that is not committed is removed (also
// when the program is ended by SIGINT, SIGTERM or SIGHUP). A symbolic link
// keeps pointing where it did: its target is replaced. A device or a pipe
// (/dev/null, a FIFO) and "-", the standard output, are written straight
// through, as a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing. On failure returns false and sets *error to a
    // short reason without the path ("No such file or directory", "is a
    // directory").
    bool Open(const std::string& path, std::string* error);

    // Appends `size` bytes at the current position.
    bool Write(const void* data, size_t size, std::string* error);

    // True when Seek works: for a temporary file, not for a stream.
    bool Seekable() const { return !temp_.empty(); }
    // Moves the position for the next Write (a temporary file only).
    bool Seek(uint64_t offset, std::string* error);
    uint64_t Position() const { return position_; }
    // Bytes written in all: the end of the furthest Write.
    uint64_t Size() const { return size_; }

    // True for the standard output or a device that is a terminal.
    bool IsTerminal() const;

    // Finishes the file: a temporary file is closed and renamed into place;
    // a stream is closed (the standard output stays open). After a failure
    // nothing is left behind.
    bool Commit(std::string* error);

    // Gives up: a temporary file is removed, a stream closed.
    void Discard();

private:
    int fd_ = -1;
    bool closeFd_ = false;
    std::string temp_;  // empty for a stream
    std::string target_;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
};
