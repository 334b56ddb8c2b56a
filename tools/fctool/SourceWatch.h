// fctool play --watch: notices when a text source or a file it reads
// changes, through inotify on the folders that hold them, so that an editor
// that saves by writing a new file and renaming it over the old one is seen
// too; where inotify cannot be had, one stat of each file every 200 ms.
// Waiting costs no processor time: the caller polls Descriptor() (or calls
// Poll at its own pace).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class SourceWatch {
public:
    SourceWatch() = default;
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;
    ~SourceWatch();

    // Watches `files` from now on (in place of any watched before).
    void Watch(const std::vector<std::string>& files);

    // A descriptor that becomes readable when something may have changed,
    // or -1 when the watch stats instead (then call Poll every 200 ms).
    int Descriptor() const { return inotify_; }

    // Reads what has happened since the last call; true when a watched file
    // was written, made, renamed into place or removed (inotify), or when its
    // size, time or inode changed (stat).
    bool Poll();

private:
    struct File {
        std::string path;
        std::string folder, name;  // path split at its last '/'
        ino_t inode = 0;
        off_t size = -1;
        long long modified = 0;  // nanoseconds
    };
    std::vector<File> files_;
    std::vector<int> folders_;  // inotify watch descriptors
    int inotify_ = -1;

    bool Stat(File* file);  // true when it changed
};
