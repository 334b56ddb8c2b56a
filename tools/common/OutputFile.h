// The one way the tools write a file: whole or not at all, never over one of
// the program's own inputs, keeping what the user set on a file it replaces.
//
// A regular file (new or existing) is written to a temporary file beside it,
// which Commit renames into place; until then the old file, if any, is
// untouched, and a temporary file that is not committed is removed (also
// when the program is ended by a signal whose default action ends it:
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, SIGPIPE, ...,
// unless the program handles the signal itself). A replaced file
// keeps its permission bits and, where the system allows it, its owner and
// group; a file the user may not write to (as faccessat with W_OK and the
// effective ids says) is refused. A symbolic link keeps pointing where it
// did: its target is replaced (or made). A device or a pipe (/dev/null, a
// FIFO) and "-", the standard output, are written straight through, as a
// stream.
//
// Every regular file the tools read through ReadWholeFile is noted as an
// input of the program; an output that is the same file (by device and
// inode, so also through a symbolic or a hard link) is refused when it is
// opened, before anything is written, as is a file that another output of
// the program, still open, already writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    enum class Links {
        Follow,   // a symbolic link at the path keeps pointing where it did: its target is written
        Replace,  // a symbolic link at the path is itself replaced by the regular file
    };

    // Opens `path` for writing. On failure returns false and sets *error to a
    // short reason without the path ("No such file or directory", "is a
    // directory", "Permission denied", "is the same file as the input song.fcs;
    // nothing was written (choose another output)").
    bool Open(const std::string& path, std::string* error, Links links = Links::Follow);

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
    // True when the file is the standard output ("-").
    bool IsStandardOutput() const { return standardOutput_; }

    // Finishes the file: a temporary file is closed and renamed into place;
    // a stream is closed (the standard output stays open, flushed). After a
    // failure nothing is left behind.
    bool Commit(std::string* error);

    // Gives up: a temporary file is removed, a stream closed.
    void Discard();

    // Commits all of `files` or none: each temporary file is renamed into
    // place, and when one cannot be, the files already renamed are put back
    // as they were (a replaced file comes back, a new one goes), and every
    // file is discarded. Streams among them are finished first. On failure
    // *failed is the index of the file that could not be committed. The old
    // files are kept by a second link until all are in place; on a file
    // system without links (FAT, exFAT) they are moved aside instead, and a
    // replaced file is missing for as long as its rename takes. Signals wait
    // until the renames are done or undone.
    static bool CommitAll(const std::vector<OutputFile*>& files, size_t* failed,
                          std::string* error);

private:
    bool OpenStandardOutput(std::string* error);
    bool FinishTemporary(std::string* error);  // permissions, owner, close
    void Unregister();

    int fd_ = -1;
    bool closeFd_ = false;
    bool standardOutput_ = false;
    std::string temp_;  // empty for a stream
    std::string target_;
    bool replacing_ = false;  // an existing file is replaced: keep its mode and owner
    mode_t mode_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int slot_ = -1;  // in the table of open outputs
    uint64_t position_ = 0;
    uint64_t size_ = 0;
};

// The link() CommitAll keeps old files with; tests put one in its place
// that fails as FAT's does.
extern int (*OutputFileLink)(const char* from, const char* to);

// Notes the regular file open on `fd` as an input of the program, shown as
// `shownName` when an output would be the same file. The file stays open
// (its inode cannot be reused while the program runs) for the first inputs.
void NoteInputFile(int fd, const std::string& shownName);

// Forgets the inputs noted so far (for tests that run many cases in one
// program).
void ForgetInputFiles();

// The name an output's path is shown by in messages: "standard output" for "-".
std::string ShownOutputName(const std::string& path);

// The longest name of a file in a folder (NAME_MAX of Linux file systems).
enum : size_t { MaxFileNameBytes = 255 };

// The name of a temporary file beside `path` that still fits MaxFileNameBytes:
// "NAME" + `tag` + "XXXXXX" (for mkstemp), with NAME cut short at a character
// boundary when the whole would be too long.
std::string TemporaryNameBeside(const std::string& path, const std::string& tag);
