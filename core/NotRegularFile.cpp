/*
 * Turns the file type bits of a st_mode into a reason worded for a user, through the CRT's _S_IFMT
 * mask on Windows and the POSIX S_IS macros elsewhere.
 */
#include "core/NotRegularFile.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace quorrel {

const char* NotRegularFile::Reason(unsigned mode) {
#ifdef _WIN32
    // Only a folder, pipe or character device is told apart here; every other mode gets kReason
    // alone.
    switch (mode & _S_IFMT) {
        case _S_IFDIR:
            return "not a regular file: a folder";
        case _S_IFIFO:
            return "not a regular file: a pipe (FIFO)";
        case _S_IFCHR:
            return "not a regular file: a device";
        default:
            return kReason;
    }
#else
    if (S_ISDIR(mode)) return "not a regular file: a folder";
    if (S_ISFIFO(mode)) return "not a regular file: a pipe (FIFO)";
    // Character and block devices share one wording.
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file: a device";
    if (S_ISSOCK(mode)) return "not a regular file: a socket";
    return kReason;
#endif
}

}  // namespace quorrel
