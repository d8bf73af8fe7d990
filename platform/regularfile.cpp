/*
 * Opens data files and lock files and reads a descriptor into a string under a size limit. Both
 * open functions open first, then judge the descriptor by fstat, and hand out fd only once every
 * check has passed; a rejected descriptor is closed before returning. FileTypeName turns the type
 * bits they report into words for messages. No state is shared between calls.
 */
#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace jov::platform {

TRegularFileOpen OpenRegularFileForReading(const std::string& path, LinkRule links) {
    TRegularFileOpen result;
    const int noFollow = links == LinkRule::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0) {
        // errno is saved first, because the lstat below may overwrite it.
        result.error = errno;
        struct stat info {};
        // ELOOP is also a loop of links further up the path: only a link
        // in the last part is told as one.
        if (result.error == ELOOP && links == LinkRule::Refuse && ::lstat(path.c_str(), &info) == 0 &&
            S_ISLNK(info.st_mode)) {
            result.notRegular = true;
            result.type = S_IFLNK;
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.type = info.st_mode & S_IFMT;
    if (!S_ISREG(info.st_mode)) {
        result.notRegular = true;
        ::close(fd);
        return result;
    }
    // Reads of a regular file never wait anyway; clearing the flag keeps
    // the descriptor ordinary for whoever reads it.
    const int flags = ::fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is removed; writing back the other flags from F_GETFL leaves them as they
    // were.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.fd = fd;
    return result;
}

TOwnLockFileOpen OpenOwnLockFile(const std::string& path) {
    TOwnLockFileOpen result;
    // There is no O_TRUNC, so a lock file that exists keeps its contents, and O_CREAT without
    // O_EXCL lets a second process open the same file and compete for the same lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.notRegular = true;
        result.type = info.st_mode & S_IFMT;
    } else if (info.st_uid != ::geteuid()) {
        result.otherOwner = true;
    } else {
        result.fd = fd;
        return result;
    }
    ::close(fd);
    return result;
}

bool ReadToEnd(int fd, std::string& contents, std::size_t maxBytes) {
    std::string buffer;
    // Sized once for a regular file (it may still grow or shrink meanwhile).
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) <= maxBytes) {
        buffer.reserve(static_cast<std::size_t>(info.st_size) + 1);
    }
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (count == 0) break;
        // Tested before appending, so the buffer never grows past the limit: with maxBytes 10, a
        // file of 10 bytes is returned and one of 11 gives false.
        if (buffer.size() + static_cast<std::size_t>(count) > maxBytes) return false;
        buffer.append(chunk, static_cast<std::size_t>(count));
    }
    contents = std::move(buffer);
    return true;
}

std::string_view FileTypeName(mode_t type) {
    // The mask lets callers pass a whole st_mode as well as bare type bits.
    switch (type & S_IFMT) {
        case S_IFREG: return "regular file";
        case S_IFDIR: return "directory";
        case S_IFIFO: return "FIFO";
        case S_IFSOCK: return "socket";
        case S_IFCHR: return "character device";
        case S_IFBLK: return "block device";
        case S_IFLNK: return "symbolic link";
        default: break;
    }
    return "unknown file type";
}

}  // namespace jov::platform
