#include "common/OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files being written, removed if the program is ended by a
// signal (unlink is safe in a signal handler). A slot is written in full
// before it is counted and cleared after it is no longer counted.
enum : int { TempSlots = 8, TempNameSize = 4096 };
char tempNames[TempSlots][TempNameSize];
volatile std::sig_atomic_t tempUsed[TempSlots];
bool handlersInstalled = false;

void RemoveTempsAndDie(int signal)
{
    for (int i = 0; i < TempSlots; ++i) {
        if (tempUsed[i]) unlink(tempNames[i]);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs the clean-up for the signals whose handling the program has left
// at the default: a program with handlers of its own keeps them.
void InstallHandlers()
{
    if (handlersInstalled) return;
    handlersInstalled = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = RemoveTempsAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void ListTemp(const std::string& name)
{
    if (name.size() >= TempNameSize) return;
    for (int i = 0; i < TempSlots; ++i) {
        if (tempUsed[i]) continue;
        std::memcpy(tempNames[i], name.c_str(), name.size() + 1);
        tempUsed[i] = 1;
        return;
    }
}

void UnlistTemp(const std::string& name)
{
    for (int i = 0; i < TempSlots; ++i) {
        if (tempUsed[i] && name == tempNames[i]) {
            tempUsed[i] = 0;
            tempNames[i][0] = '\0';
        }
    }
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string* error)
{
    Discard();
    position_ = 0;
    size_ = 0;
    if (path == "-") {
        std::fflush(stdout);  // what was printed through stdio comes first
        fd_ = STDOUT_FILENO;
        closeFd_ = false;
        target_ = path;
        return true;
    }

    // A symbolic link stays a link: the file it points to is replaced.
    std::string target = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = "is a directory";
            return false;
        }
        // A device or a pipe is written straight through: only regular files
        // are replaced by renaming.
        if (!S_ISREG(st.st_mode)) {
            int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                *error = std::strerror(errno);
                return false;
            }
            fd_ = fd;
            closeFd_ = true;
            target_ = target;
            return true;
        }
    }

    InstallHandlers();
    std::string temp = target + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    // Blocked signals while the name is made and listed, so that an
    // interruption never leaves an unlisted temporary file.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    int fd = mkstemp(name.data());
    if (fd >= 0) ListTemp(name.data());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    closeFd_ = true;
    temp_ = name.data();
    target_ = target;
    return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string* error)
{
    if (fd_ < 0) {
        *error = "not open";
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t w = write(fd_, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            *error = std::strerror(errno);
            return false;
        }
        p += w;
        left -= static_cast<size_t>(w);
        position_ += static_cast<uint64_t>(w);
    }
    if (position_ > size_) size_ = position_;
    return true;
}

bool OutputFile::Seek(uint64_t offset, std::string* error)
{
    if (fd_ < 0 || !Seekable()) {
        *error = "cannot seek in a stream";
        return false;
    }
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        *error = std::strerror(errno);
        return false;
    }
    position_ = offset;
    return true;
}

bool OutputFile::IsTerminal() const { return fd_ >= 0 && isatty(fd_) == 1; }

bool OutputFile::Commit(std::string* error)
{
    if (fd_ < 0) {
        *error = "not open";
        return false;
    }
    const int fd = fd_;
    const bool closeFd = closeFd_;
    fd_ = -1;
    if (temp_.empty()) {
        if (closeFd && close(fd) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }
    // Files are made with the usual permissions, not mkstemp's 0600.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool ok = close(fd) == 0;
    if (ok && rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
    if (!ok) {
        *error = std::strerror(errno);
        unlink(temp_.c_str());
    }
    UnlistTemp(temp_);
    temp_.clear();
    return ok;
}

void OutputFile::Discard()
{
    if (fd_ >= 0 && closeFd_) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        UnlistTemp(temp_);
        temp_.clear();
    }
}
