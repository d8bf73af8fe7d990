#include "platform/storeupdate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/inifile.h"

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

StoreState ReadStoreForUpdate(const std::string& fileName, std::string& contents) {
    contents.clear();
    if (ReadWholeFile(fileName, contents)) return StoreState::Read;
    contents.clear();
    // Not read: only "there is nothing of that name" allows a new file. A
    // dangling link, a folder, a file over the size limit or without read
    // permission all hold (or may hold) settings we would otherwise wipe.
    struct stat info {};
    return lstat(fileName.c_str(), &info) != 0 && errno == ENOENT ? StoreState::Missing : StoreState::Unreadable;
}

}  // namespace jov::platform
