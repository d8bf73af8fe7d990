/*
 * Computes a lock file path and holds a non-blocking flock on that file for the life of an object.
 * The constructor settles the state once; the descriptor is kept only when the lock is held, so
 * after any other outcome the destructor has nothing to close.
 */
#include "platform/singleinstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/regularfile.h"

namespace jov::platform {

std::string SingleInstanceLockPath(std::string_view name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    // An empty or relative value counts as unset, so the lock never depends on the working
    // directory.
    if (runtime != nullptr && runtime[0] == '/') {
        folder = runtime;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    } else {
        folder = VendorConfigFolder();
        if (folder.empty()) return {};
    }
    return folder + "/" + std::string(name) + ".lock";
}

namespace {

std::string OpenFailure(const TOwnLockFileOpen& opened) {
    switch (opened.error) {
        case 0: break;
        case ELOOP: return "it is a symbolic link";
        case ENOENT: return "its folder does not exist";
        default: return std::strerror(opened.error);
    }
    // With error 0, a file that is regular leaves only a foreign owner as the reason.
    if (opened.notRegular) return "it is a " + std::string(FileTypeName(opened.type));
    return "it belongs to another user";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(std::string path) : path_(std::move(path)) {
    if (path_.empty()) {
        fail("there is neither a runtime folder nor a config folder for it");
        return;
    }
    // Our own folder in the config folder is made here when missing; a
    // missing runtime folder is the session's fault and stays a failure.
    const std::string folder = FolderOf(path_);
    if (folder == VendorConfigFolder()) MakePrivateFolders(folder);  // a failure shows at the open
    const TOwnLockFileOpen opened = OpenOwnLockFile(path_);
    if (opened.fd < 0) {
        fail(OpenFailure(opened));
        return;
    }
    if (::flock(opened.fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(opened.fd);
        // flock belongs to the open file description, so a second lock object in this same process
        // also ends here.
        if (error == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
            return;
        }
        fail(std::strerror(error));
        return;
    }
    fd_ = opened.fd;
    state_ = State::Held;
}

SingleInstanceLock::~SingleInstanceLock() {
    // The file stays: unlinking it could let two processes lock different files under one name.
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

void SingleInstanceLock::fail(std::string why) {
    state_ = State::Failed;
    failure_ = std::move(why);
}

}  // namespace jov::platform
