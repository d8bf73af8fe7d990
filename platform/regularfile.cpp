#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace jov::platform {

TRegularFileOpen OpenRegularFileForReading(const std::string& path) {
    TRegularFileOpen result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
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
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.fd = fd;
    return result;
}

std::string_view FileTypeName(mode_t type) {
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
