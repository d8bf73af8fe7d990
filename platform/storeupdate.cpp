#include "platform/storeupdate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/folders.h"
#include "platform/regularfile.h"
#include "platform/targetfile.h"

namespace jov::platform {
namespace {

// How often a lock another holder keeps is tried again.
constexpr std::chrono::milliseconds kLockRetry{50};

void TellUnreadable(const std::string& fileName, const std::string& why) {
    std::fprintf(stderr, "settings file %s is neither read nor written: %s\n", fileName.c_str(), why.c_str());
}

// The open lock file, or -1 with the reason.
int openLockFile(const std::string& lockName, std::string& problem) {
    const TOwnLockFileOpen opened = OpenOwnLockFile(lockName);
    if (opened.fd >= 0) return opened.fd;
    problem = "its lock file " + lockName;
    if (opened.error == ELOOP) {
        problem += " is a symbolic link";
    } else if (opened.error != 0) {
        problem += " cannot be opened: " + std::string(std::strerror(opened.error));
    } else if (opened.notRegular) {
        problem += " is a " + std::string(FileTypeName(opened.type));
    } else {
        problem += " belongs to another user";
    }
    return -1;
}

// Tries the lock until the wait's limit has passed on its clock: 0 when
// it is held, else the error of the last try (EWOULDBLOCK: still held by
// another holder).
int lockWithin(int fd, const StoreLockWait& wait) {
    const Clock::TimePoint deadline = wait.clock->steadyNow() + wait.limit;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || wait.clock->steadyNow() >= deadline) return error;
        wait.clock->sleepFor(kLockRetry);
    }
}

}  // namespace

StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(other.fd_), problem_(std::move(other.problem_)) {
    other.fd_ = -1;
}

StoreLock::~StoreLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
}

StoreLock StoreLock::OnLockFile(const std::string& lockName, const StoreLockWait& wait) {
    std::string problem;
    const int fd = openLockFile(lockName, problem);
    if (fd < 0) return StoreLock(-1, problem);
    const int error = lockWithin(fd, wait);
    if (error == 0) return StoreLock(fd, {});
    close(fd);
    if (error != EWOULDBLOCK) {
        return StoreLock(-1, "its lock file " + lockName + " cannot be locked: " + std::strerror(error));
    }
    if (wait.limit <= std::chrono::milliseconds::zero()) {
        return StoreLock(-1, "another program keeps its lock file " + lockName + " locked");
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait.limit).count();
    return StoreLock(-1, "another program kept its lock file " + lockName + " locked for more than " +
                             (seconds > 0 ? std::to_string(seconds) + " s" : std::to_string(wait.limit.count()) + " ms"));
}

std::string StoreLock::LockFileOf(const std::string& fileName) {
    const std::string folder = FolderOf(fileName);
    return (folder == "/" ? std::string() : folder) + "/." + NameOf(fileName) + ".lock";
}

StoreLock StoreLock::ForStore(const std::string& fileName, const StoreLockWait& wait) {
    return OnLockFile(LockFileOf(fileName), wait);
}

StoreState ReadStore(const std::string& fileName, std::string& contents, std::string* why) {
    contents.clear();
    std::string reason;
    const TRegularFileOpen opened = OpenRegularFileForReading(fileName, LinkRule::Refuse);
    if (opened.fd >= 0) {
        const bool read = ReadToEnd(opened.fd, contents, kStoreSizeLimit);
        close(opened.fd);
        if (read) return StoreState::Read;
        contents.clear();
        reason = "it is larger than 16 MiB, or a read failed";
    } else if (opened.error == ENOENT) {
        // Not read: only "there is nothing of that name" allows a new file
        // (links are not followed, so a dangling one is ELOOP, not ENOENT).
        // A link, a folder, a file without read permission all hold (or
        // may hold) settings we would otherwise wipe.
        return StoreState::Missing;
    } else if (opened.type == S_IFLNK) {
        reason = "it is a symbolic link";
    } else if (opened.notRegular) {
        reason = "it is a " + std::string(FileTypeName(opened.type));
    } else {
        reason = std::strerror(opened.error);
    }
    TellUnreadable(fileName, reason);
    if (why != nullptr) *why = reason;
    return StoreState::Unreadable;
}

void RemoveStoreLeftovers(const std::string& fileName) {
    const std::string name = NameOf(fileName);
    DIR* folder = opendir(FolderOf(fileName).c_str());
    if (folder == nullptr) return;
    const int folderFd = dirfd(folder);
    // readdir64: a 32-bit build's readdir stops at once with EOVERFLOW on
    // file systems whose directory positions need 64 bits (ext4's hashes).
    while (const dirent64* entry = readdir64(folder)) {
        if (!IsHiddenTemporaryName(entry->d_name, name)) continue;
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_uid == geteuid()) unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(folder);
}

}  // namespace jov::platform
