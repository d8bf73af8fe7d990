// Opening a file that must be a regular file (a data file, a settings store)
// without ever waiting on it. A plain open of a FIFO blocks until a writer
// appears, and a device may block or react to being opened; so the file is
// opened without blocking and without becoming a controlling terminal, its
// type is checked on the open descriptor (no race with a rename), and only
// then is it made an ordinary blocking descriptor.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include <string>
#include <string_view>

namespace jov::platform {

struct TRegularFileOpen {
    int fd = -1;             // open for reading, close-on-exec; -1 on failure
    int error = 0;           // errno of a failing open or fstat; 0 otherwise
    bool notRegular = false; // the path names a file of another type
    mode_t type = 0;         // S_IFMT bits of what was found
};

// Whether a symbolic link in the last part of the path is followed.
enum class LinkRule {
    Follow,
    Refuse,  // the open fails with ELOOP; `type` says "symbolic link"
};

// The caller owns a returned fd (>= 0) and closes it.
TRegularFileOpen OpenRegularFileForReading(const std::string& path, LinkRule links = LinkRule::Follow);

// A private lock file (for flock) of this user, opened read-write and
// created with mode 0600 when missing; never through a symbolic link (one
// planted in its place must not make us create or truncate its target) and
// never waited on (a FIFO in its place). A file found there must be a
// regular file of this user: one another user planted could be locked by
// them.
struct TOwnLockFileOpen {
    int fd = -1;              // open, close-on-exec; -1 on failure
    int error = 0;            // errno of a failing open (ELOOP: a symbolic link)
    bool notRegular = false;  // something else is there; `type` says what
    mode_t type = 0;          // S_IFMT bits of what was found
    bool otherOwner = false;  // a regular file of another user
};

// The caller owns a returned fd (>= 0) and closes it (which drops a lock
// taken on it).
TOwnLockFileOpen OpenOwnLockFile(const std::string& path);

// Reads from fd to its end, at most maxBytes. False on a read error or
// when there is more (contents then unchanged).
bool ReadToEnd(int fd, std::string& contents, std::size_t maxBytes);

// "regular file", "directory", "FIFO", "socket", "character device",
// "block device", "symbolic link" or "unknown file type".
std::string_view FileTypeName(mode_t type);

}  // namespace jov::platform
