// One running instance per user: the first process takes an exclusive
// advisory lock (flock) on a lock file and keeps it until it ends; a second
// process fails to take it and leaves. The kernel drops the lock when the
// process dies, so a crash never leaves a stale lock behind.
#pragma once

#include <string>
#include <string_view>

namespace jov::platform {

// $XDG_RUNTIME_DIR/<name>.lock, else /tmp/<name>-<uid>.lock (the user id
// keeps users of a shared /tmp apart).
std::string SingleInstanceLockPath(std::string_view name);

class SingleInstanceLock {
public:
    // Opens (creating with mode 0600, never through a symbolic link) and
    // locks the file without waiting.
    explicit SingleInstanceLock(const std::string& path);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another instance holds the lock or the file cannot be opened.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace jov::platform
