/*
 * Detects changes to a list of files through inotify events on their folders or, failing that, by
 * comparing inode, size and modification time. Watch replaces the list, records each file's state
 * and adds the folder watches; Poll then drains the queued events and matches them by watch
 * descriptor and name. One folder that can't be watched moves the whole list to comparison, and a
 * negative inotify_ is what selects that path in Poll.
 */
#include "fctool/SourceWatch.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

SourceWatch::~SourceWatch()
{
    if (inotify_ >= 0) close(inotify_);
}

void SourceWatch::Watch(const std::vector<std::string>& paths)
{
    if (inotify_ >= 0) close(inotify_);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    files_.clear();
    folders_.clear();
    for (const std::string& path : paths) {
        File f;
        f.path = path;
        const size_t slash = path.rfind('/');
        // "a.txt" gives folder ".", "/a.txt" gives "/" and "src/a.txt" gives "src".
        f.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        f.name = slash == std::string::npos ? path : path.substr(slash + 1);
        Stat(&f);
        files_.push_back(f);
    }
    if (inotify_ < 0) return;
    const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY |
                            IN_ATTRIB | IN_MOVED_FROM;
    for (const File& f : files_) {
        const int wd = inotify_add_watch(inotify_, f.folder.c_str(), events);
        if (wd < 0) {
            // A folder that cannot be watched: every file is stat'ed instead.
            close(inotify_);
            inotify_ = -1;
            folders_.clear();
            return;
        }
        // Repeats are kept so that folders_[i] belongs to files_[i], which Poll relies on.
        folders_.push_back(wd);  // one watch a folder; the same folder gives the same one
    }
}

bool SourceWatch::Stat(File* f)
{
    struct stat st;
    // These equal File's defaults and stand for a missing file: staying absent is no change,
    // appearing or vanishing is.
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0;
    if (stat(f->path.c_str(), &st) == 0) {
        inode = st.st_ino;
        size = st.st_size;
        modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    const bool changed = inode != f->inode || size != f->size || modified != f->modified;
    f->inode = inode;
    f->size = size;
    f->modified = modified;
    return changed;
}

bool SourceWatch::Poll()
{
    bool changed = false;
    if (inotify_ >= 0) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(inotify_, buffer, sizeof buffer);
            // The descriptor is non-blocking, so read fails instead of waiting once the queue is
            // empty.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events were lost: any file may have changed.
                if (e->mask & IN_Q_OVERFLOW) changed = true;
                if (e->len > 0) {
                    for (size_t i = 0; i < files_.size(); ++i) {
                        if (folders_[i] == e->wd && files_[i].name == e->name) changed = true;
                    }
                }
                // len includes the null padding after the name, so this lands on the next event's
                // header.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        // The files as they stand now, so that a later stat compares with them.
        for (File& f : files_) Stat(&f);
        return changed;
    }
    // Stat comes first so that || can't skip it; every record is refreshed even after a change is
    // found.
    for (File& f : files_) changed = Stat(&f) || changed;
    return changed;
}
