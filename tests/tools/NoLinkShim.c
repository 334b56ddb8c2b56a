/* Preloaded into a tool by the file tests: link() and linkat() fail with
   EPERM, as they do on FAT and exFAT, so that the tool's way of replacing
   files without links is what runs. */
#include <errno.h>

int link(const char* from, const char* to)
{
    (void)from;
    (void)to;
    errno = EPERM;
    return -1;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    (void)flags;
    errno = EPERM;
    return -1;
}
