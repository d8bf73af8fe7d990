// One running instance per user: the first process takes an exclusive
// advisory lock (flock) on a lock file and keeps it until it ends; a second
// process fails to take it and leaves. The kernel drops the lock when the
// process dies, so a crash never leaves a stale lock behind.
//
// "Another instance holds the lock" and "the lock file cannot be made" are
// told apart: the first is the normal second start, the second a broken
// environment (the path is a link or a folder, the runtime folder is
// missing) that must not pass for a running instance. A lock file that
// belongs to another user is the second kind too: whoever planted it could
// hold its lock and so keep this user's program from starting.
#pragma once

#include <string>
#include <string_view>

namespace jov::platform {

// $XDG_RUNTIME_DIR/<name>.lock, else <config folder>/Veltramox/<name>.lock
// (VendorConfigFolder): a folder only this user can create files in, never
// a shared one such as /tmp where another user could take the name first.
// "" when there is no config folder either. Nothing is created.
std::string SingleInstanceLockPath(std::string_view name);

class SingleInstanceLock {
public:
    enum class State {
        Held,           // this process holds the lock
        HeldElsewhere,  // another process holds it
        Failed,         // the lock file could not be opened or locked
    };

    // Opens (creating with mode 0600, never through a symbolic link) and
    // locks the file without waiting. The file must be a regular file of
    // this user. A lock in the user's VendorConfigFolder() gets that folder
    // made (private) when it is missing.
    explicit SingleInstanceLock(std::string path);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool held() const { return state_ == State::Held; }
    State state() const { return state_; }
    const std::string& path() const { return path_; }
    // Why the lock could not be had (State::Failed); "" otherwise.
    const std::string& failure() const { return failure_; }

private:
    void fail(std::string why);

    std::string path_;
    int fd_ = -1;
    State state_ = State::Failed;
    std::string failure_;
};

}  // namespace jov::platform
