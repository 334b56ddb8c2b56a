#include "common/OutputFile.h"

#include "common/ToolSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ------------------------------------------- temporary files on a signal ---

// Temporary files being written, removed if the program is ended by a
// signal (unlink is safe in a signal handler). A slot is written in full
// before it is counted and cleared after it is no longer counted.
enum : int { TempSlots = 64, TempNameSize = 4096 };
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

// The signals whose default action ends the program (with or without a
// core file), so that a temporary file would be left behind.
std::vector<int> EndingSignals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM,
                                SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
    return signals;
}

// Installs the clean-up for the signals whose handling the program has left
// at the default: a program with handlers of its own keeps them.
void InstallHandlers()
{
    if (handlersInstalled) return;
    handlersInstalled = true;
    for (int signal : EndingSignals()) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = RemoveTempsAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

bool ListTemp(const std::string& name)
{
    if (name.size() >= TempNameSize) return false;
    for (int i = 0; i < TempSlots; ++i) {
        if (tempUsed[i]) continue;
        std::memcpy(tempNames[i], name.c_str(), name.size() + 1);
        tempUsed[i] = 1;
        return true;
    }
    return false;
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

// Makes a file from the mkstemp pattern `name` (changed in place) and lists
// it for removal on a signal, with the signals blocked in between so that an
// interruption never leaves an unlisted file. The descriptor, or -1.
int MakeListedTemp(std::vector<char>* name)
{
    InstallHandlers();
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    int fd = mkstemp(name->data());
    int made = errno;
    if (fd >= 0 && !ListTemp(name->data())) {
        close(fd);
        unlink(name->data());
        fd = -1;
        made = EMFILE;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = made;
    return fd;
}

// ------------------------------------------------- inputs and outputs ---

// A file by what it is: an existing file by device and inode; a file still
// to be made by its folder's device and inode and its name there.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
    bool operator==(const Identity& o) const
    {
        return dev == o.dev && ino == o.ino && name == o.name;
    }
};

struct Input {
    Identity id;
    int fd;  // kept open so that the inode is not reused; -1 past the first ones
    std::string shown;
};
enum : size_t { InputsKeptOpen = 64 };
std::vector<Input> inputs;

struct OpenOutput {
    bool used = false;
    Identity id;
};
std::vector<OpenOutput> outputs;

const Input* FindInput(const Identity& id)
{
    for (const Input& in : inputs)
        if (in.id == id) return &in;
    return nullptr;
}

bool OutputIsOpen(const Identity& id)
{
    for (const OpenOutput& o : outputs)
        if (o.used && o.id == id) return true;
    return false;
}

int RegisterOutput(const Identity& id)
{
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (!outputs[i].used) {
            outputs[i].used = true;
            outputs[i].id = id;
            return int(i);
        }
    }
    outputs.push_back(OpenOutput{true, id});
    return int(outputs.size() - 1);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links at `path` to the file they end at, which need
// not exist yet. False (with *error set) for a loop.
bool FollowLinks(const std::string& path, std::string* target, std::string* error)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = current;
            return true;
        }
        std::vector<char> buffer(size_t(st.st_size > 0 ? st.st_size : 4095) + 1);
        ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            *error = std::strerror(errno);
            return false;
        }
        std::string link(buffer.data(), size_t(n));
        current = link[0] == '/' || current.find('/') == std::string::npos
                      ? link
                      : current.substr(0, current.find_last_of('/') + 1) + link;
    }
    *error = std::strerror(ELOOP);
    return false;
}

// Why an output at `path` that is the input `in` is refused.
std::string SameAsInput(const Input& in, const std::string& path)
{
    if (in.shown == path) return "is also the input; nothing was written (choose another output)";
    return "is the same file as the input " + in.shown +
           "; nothing was written (choose another output)";
}

mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

// ------------------------------------------------------------- helpers ---

void NoteInputFile(int fd, const std::string& shownName)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    Identity id{st.st_dev, st.st_ino, ""};
    if (FindInput(id)) return;
    int kept = inputs.size() < InputsKeptOpen ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
    inputs.push_back(Input{id, kept, shownName});
}

void ForgetInputFiles()
{
    for (const Input& in : inputs)
        if (in.fd >= 0) close(in.fd);
    inputs.clear();
}

std::string ShownOutputName(const std::string& path)
{
    return path == "-" ? "standard output" : path;
}

std::string TemporaryNameBeside(const std::string& path, const std::string& tag)
{
    const std::string folder = path.find('/') == std::string::npos ? "" : FolderOf(path);
    std::string leaf = LeafOf(path);
    const size_t room = MaxFileNameBytes - tag.size() - 6;
    if (leaf.size() > room) {
        size_t cut = room;
        // Not inside a UTF-8 sequence: back to the byte that starts one.
        while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
        leaf.resize(cut);
    }
    std::string name = leaf + tag + "XXXXXX";
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// --------------------------------------------------------------- OutputFile ---

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::OpenStandardOutput(std::string* error)
{
    std::string unwritten;
    FlushStandardOutput(&unwritten);  // what was printed through stdio comes first
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    // A terminal or a device such as /dev/null may take several outputs; a
    // file or a pipe only one.
    if (!S_ISCHR(st.st_mode)) {
        Identity id{st.st_dev, st.st_ino, ""};
        if (const Input* in = FindInput(id)) {
            *error = SameAsInput(*in, "-");
            return false;
        }
        if (OutputIsOpen(id)) {
            *error = "is written by another output already";
            return false;
        }
        slot_ = RegisterOutput(id);
    }
    fd_ = STDOUT_FILENO;
    closeFd_ = false;
    standardOutput_ = true;
    target_ = "-";
    return true;
}

bool OutputFile::Open(const std::string& path, std::string* error, Links links)
{
    Discard();
    position_ = 0;
    size_ = 0;
    replacing_ = false;
    standardOutput_ = false;
    if (path == "-") return OpenStandardOutput(error);
    if (path.empty()) {
        *error = "empty file name";
        return false;
    }

    std::string target = path;
    if (links == Links::Follow && !FollowLinks(path, &target, error)) return false;
    if (LeafOf(target).size() > MaxFileNameBytes) {
        *error = std::strerror(ENAMETOOLONG);
        return false;
    }
    struct stat st;
    const bool exists =
        (links == Links::Follow ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) == 0;
    Identity id;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            *error = "is a directory";
            return false;
        }
        id = Identity{st.st_dev, st.st_ino, ""};
        if (const Input* in = FindInput(id)) {
            *error = SameAsInput(*in, path);
            return false;
        }
        // A device or a pipe is written straight through: only regular files
        // (and, when they are replaced, links) are replaced by renaming.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                *error = std::strerror(errno);
                return false;
            }
            fd_ = fd;
            closeFd_ = true;
            target_ = target;
            if (S_ISFIFO(st.st_mode)) slot_ = RegisterOutput(id);
            return true;
        }
        if (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        replacing_ = S_ISREG(st.st_mode);
        mode_ = st.st_mode & 07777;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
    } else {
        struct stat folder;
        const std::string where = FolderOf(target);
        if (stat(where.c_str(), &folder) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (!S_ISDIR(folder.st_mode)) {
            *error = std::strerror(ENOTDIR);
            return false;
        }
        id = Identity{folder.st_dev, folder.st_ino, LeafOf(target)};
    }
    if (OutputIsOpen(id)) {
        *error = "is written by another output already";
        return false;
    }

    const std::string pattern = TemporaryNameBeside(target, ".tmp-");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = MakeListedTemp(&name);
    if (fd < 0) {
        *error = errno == EACCES
                     ? "cannot make a file in its folder: " + std::string(std::strerror(errno))
                     : std::strerror(errno);
        return false;
    }
    fd_ = fd;
    closeFd_ = true;
    temp_ = name.data();
    target_ = target;
    slot_ = RegisterOutput(id);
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

void OutputFile::Unregister()
{
    if (slot_ >= 0 && size_t(slot_) < outputs.size()) outputs[size_t(slot_)].used = false;
    slot_ = -1;
}

bool OutputFile::FinishTemporary(std::string* error)
{
    const int fd = fd_;
    fd_ = -1;
    mode_t mode = 0666 & ~CurrentUmask();
    if (replacing_) {
        // The owner and group of the file replaced, as far as the system
        // lets them be given; set-id bits only with the owner kept.
        bool ownerKept = uid_ == geteuid() && gid_ == getegid();
        if (!ownerKept) {
            ownerKept = fchown(fd, uid_, gid_) == 0;
            // Where the owner cannot be given back, the group may still be;
            // where it cannot, the file keeps the user's own group.
            if (!ownerKept && uid_ == geteuid() && fchown(fd, uid_t(-1), gid_) != 0) {
            }
        }
        mode = mode_;
        if (!ownerKept) mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    fchmod(fd, mode);
    if (close(fd) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string* error)
{
    if (fd_ < 0) {
        *error = "not open";
        return false;
    }
    Unregister();
    if (temp_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (closeFd_ && close(fd) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }
    bool ok = FinishTemporary(error);
    if (ok && rename(temp_.c_str(), target_.c_str()) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp_.c_str());
    UnlistTemp(temp_);
    temp_.clear();
    return ok;
}

void OutputFile::Discard()
{
    if (fd_ >= 0 && closeFd_) close(fd_);
    fd_ = -1;
    Unregister();
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        UnlistTemp(temp_);
        temp_.clear();
    }
}

int (*OutputFileLink)(const char* from, const char* to) = link;

bool OutputFile::CommitAll(const std::vector<OutputFile*>& files, size_t* failed,
                           std::string* error)
{
    auto discardAll = [&files]() {
        for (OutputFile* f : files) f->Discard();
    };
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->temp_.empty()) continue;
        if (!files[i]->Commit(error)) {
            *failed = i;
            discardAll();
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        OutputFile* f = files[i];
        if (f->temp_.empty()) continue;
        f->Unregister();
        if (!f->FinishTemporary(error)) {
            *failed = i;
            discardAll();
            return false;
        }
    }
    // What each rename replaces is kept under a second name until all are
    // done, to be put back if a later rename fails: a second link to it
    // where the file system has links, else the file itself moved aside
    // (FAT and exFAT refuse link() with EPERM). No signal ends the program
    // in between: they wait until the files are all in place or all back.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    struct Unblock {
        sigset_t* old;
        ~Unblock() { sigprocmask(SIG_SETMASK, old, nullptr); }
    } unblock{&old};
    std::vector<std::string> kept(files.size());
    std::minstd_rand random(static_cast<unsigned>(getpid()) * 2654435761u);
    auto putBack = [&](size_t upTo) {
        for (size_t j = 0; j < upTo; ++j) {
            OutputFile* f = files[j];
            if (f->temp_.empty()) continue;
            if (!kept[j].empty())
                rename(kept[j].c_str(), f->target_.c_str());
            else
                unlink(f->target_.c_str());
            kept[j].clear();
            UnlistTemp(f->temp_);
            f->temp_.clear();
        }
    };
    for (size_t i = 0; i < files.size(); ++i) {
        OutputFile* f = files[i];
        if (f->temp_.empty()) continue;
        struct stat st;
        bool ok = true;
        if (lstat(f->target_.c_str(), &st) == 0) {
            // Only a file or a link is replaced: a folder that has come to
            // stand at the name since it was opened is not moved.
            const bool movable = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
            const std::string pattern = TemporaryNameBeside(f->target_, ".old-");
            ok = false;
            for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
                std::string name = pattern.substr(0, pattern.size() - 6);
                for (int k = 0; k < 6; ++k) name += char('a' + random() % 26);
                if (OutputFileLink(f->target_.c_str(), name.c_str()) == 0) {
                    ok = true;
                    kept[i] = name;
                } else if (errno == EEXIST) {
                    continue;
                } else if (!movable) {
                    errno = S_ISDIR(st.st_mode) ? EISDIR : EPERM;
                    break;
                } else if (lstat(name.c_str(), &st) != 0 && errno == ENOENT &&
                           rename(f->target_.c_str(), name.c_str()) == 0) {
                    // No links here: the old file itself is moved aside.
                    ok = true;
                    kept[i] = name;
                } else {
                    break;
                }
            }
        }
        if (!ok || rename(f->temp_.c_str(), f->target_.c_str()) != 0) {
            *error = std::strerror(errno);
            *failed = i;
            if (!kept[i].empty()) {
                // Linked: the old file is still in place; moved aside: it goes back.
                if (lstat(f->target_.c_str(), &st) == 0)
                    unlink(kept[i].c_str());
                else
                    rename(kept[i].c_str(), f->target_.c_str());
                kept[i].clear();
            }
            putBack(i);
            discardAll();
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!kept[i].empty()) unlink(kept[i].c_str());
        if (!files[i]->temp_.empty()) {
            UnlistTemp(files[i]->temp_);
            files[i]->temp_.clear();
        }
    }
    return true;
}
