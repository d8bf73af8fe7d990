#include "platform/storeupdate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regularfile.h"

namespace jov::platform {
namespace {

int lockedOrClosed(int fd) {
    if (fd < 0) return -1;
    int result = 0;
    while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result == 0) return fd;
    close(fd);
    return -1;
}

int openLockFile(const std::string& lockName) {
    const int fd = open(lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

void TellUnreadable(const std::string& fileName, const std::string& why) {
    std::fprintf(stderr, "settings file %s is neither read nor written: %s\n", fileName.c_str(), why.c_str());
}

std::string folderOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : fileName.substr(0, slash);
}

}  // namespace

StoreLock::StoreLock(int fd) : fd_(lockedOrClosed(fd)) {}

StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

StoreLock::~StoreLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
}

StoreLock StoreLock::OnLockFile(const std::string& lockName) { return StoreLock(openLockFile(lockName)); }

StoreLock StoreLock::OnFolderOf(const std::string& fileName) {
    return StoreLock(open(folderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

StoreState ReadStore(const std::string& fileName, std::string& contents) {
    contents.clear();
    const TRegularFileOpen opened = OpenRegularFileForReading(fileName, LinkRule::Refuse);
    if (opened.fd >= 0) {
        const bool read = ReadToEnd(opened.fd, contents, kStoreSizeLimit);
        close(opened.fd);
        if (read) return StoreState::Read;
        contents.clear();
        TellUnreadable(fileName, "it is larger than 16 MiB, or a read failed");
        return StoreState::Unreadable;
    }
    // Not read: only "there is nothing of that name" allows a new file
    // (links are not followed, so a dangling one is ELOOP, not ENOENT). A
    // link, a folder, a file without read permission all hold (or may hold)
    // settings we would otherwise wipe.
    if (opened.error == ENOENT) return StoreState::Missing;
    if (opened.type == S_IFLNK) {
        TellUnreadable(fileName, "it is a symbolic link");
    } else if (opened.notRegular) {
        TellUnreadable(fileName, "it is a " + std::string(FileTypeName(opened.type)));
    } else {
        TellUnreadable(fileName, std::strerror(opened.error));
    }
    return StoreState::Unreadable;
}

}  // namespace jov::platform
