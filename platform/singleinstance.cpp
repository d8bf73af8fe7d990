#include "platform/singleinstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/regularfile.h"

namespace jov::platform {

std::string SingleInstanceLockPath(std::string_view name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string folder(runtime);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder + "/" + std::string(name) + ".lock";
    }
    const std::string config = ConfigFolder();
    if (config.empty()) return {};
    const std::string folder = config + "/Veltramox";
    MakePrivateFolders(folder);  // a folder that cannot be made is reported by the lock
    return folder + "/" + std::string(name) + ".lock";
}

namespace {

std::string OpenFailure(int error) {
    switch (error) {
        case ELOOP: return "it is a symbolic link";
        case ENOENT: return "its folder does not exist";
        default: return std::strerror(error);
    }
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(std::string path) : path_(std::move(path)) {
    if (path_.empty()) {
        fail("there is neither a runtime folder nor a config folder for it");
        return;
    }
    // Without blocking: a FIFO planted in the file's place must not hold
    // the start up.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(OpenFailure(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail("it is a " + std::string(FileTypeName(info.st_mode)));
        return;
    }
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        fail("it belongs to another user");
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
            return;
        }
        fail(std::strerror(error));
        return;
    }
    fd_ = fd;
    state_ = State::Held;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

void SingleInstanceLock::fail(std::string why) {
    state_ = State::Failed;
    failure_ = std::move(why);
}

}  // namespace jov::platform
