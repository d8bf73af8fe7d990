// What the settings stores (registry.ini, the ini files) share when they
// change a file that other running copies of our programs may change at the
// same time: an exclusive lock held from the re-read to the replacement, a
// read of the current file that tells a missing store (a new one may be
// written) from one that is there but could not be read, and the
// replacement itself. A store that could not be read is never replaced:
// writing it would keep only the one value being written and wipe every
// other setting it holds.
//
// The lock lies on a private file beside the store (mode 0600, owned by the
// user), never on something other users can open: any user may open a
// folder readable by all and lock it, and every save would then wait for
// them. A lock another holder keeps is waited for a few seconds at most;
// then the update fails and says why, so no window hangs on a save.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/clock.h"

namespace jov::platform {

// How long a store update waits for another writer before it gives up. A
// write holds the lock for one read and one replacement (milliseconds).
inline constexpr std::chrono::milliseconds kStoreLockWait{5000};

// Where a store update waits for the lock and how long. The clock is the
// caller's, so that tests never wait real seconds.
struct StoreLockWait {
    Clock* clock = &SystemClock::instance();
    std::chrono::milliseconds limit = kStoreLockWait;
};

// An exclusive flock on a lock file, released when the object goes away.
class StoreLock {
public:
    // The lock file is created with mode 0600 when missing. It is never
    // opened through a symbolic link (a link planted in its place must not
    // make us create or truncate its target), must be a regular file and
    // must belong to this user (one planted by another user could be
    // locked by them).
    static StoreLock OnLockFile(const std::string& lockName, const StoreLockWait& wait = {});
    // The lock of an ini store: the hidden file ".<name>.lock" beside it,
    // which no one replaces, so every writer of the store meets it.
    static StoreLock ForStore(const std::string& fileName, const StoreLockWait& wait = {});
    static std::string LockFileOf(const std::string& fileName);

    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&&) = delete;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    bool held() const { return fd_ >= 0; }
    // Why the lock is not held ("" when it is).
    const std::string& problem() const { return problem_; }

private:
    StoreLock(int fd, std::string problem) : fd_(fd), problem_(std::move(problem)) {}
    int fd_ = -1;
    std::string problem_;
};

// A store larger than this is not read (and so never written).
inline constexpr std::size_t kStoreSizeLimit = 16u << 20;

enum class StoreState {
    Read,        // contents holds the whole file
    Missing,     // no file of that name: a new store
    Unreadable,  // something is there but could not be read whole: never write it
};

// Every settings store of both programs is read through here, for a load
// and again before each change. Unreadable is anything in the store's place
// that is not a regular file of at most kStoreSizeLimit bytes we may read:
// it reads as empty and is never written, and a line on stderr says why
// (as does `why`, when given).
//
// A symbolic link in the store's place is never followed. Following it
// would read another file (perhaps a private one) and the next save would
// put its contents into a new store of the store's own mode, in place of
// the link. So a linked store is neither read nor written.
StoreState ReadStore(const std::string& fileName, std::string& contents, std::string* why = nullptr);

// Removes what an interrupted save of this store left beside it: the
// hidden temporary names of TargetFile (IsHiddenTemporaryName), regular
// files of this user only. Names of any other form stay, however like a
// temporary name they look: a user's ".settings.ini.backup" is the user's.
// Call it only while the store's lock is held, when no writer of ours has
// one in use.
void RemoveStoreLeftovers(const std::string& fileName);

}  // namespace jov::platform
