// What the settings stores (registry.ini, the ini files) share when they
// change a file that other running copies of our programs may change at the
// same time: an exclusive lock held from the re-read to the rename, and a
// read of the current file that tells a missing store (a new one may be
// written) from one that is there but could not be read. The latter is never
// replaced: writing it would keep only the one value being written and wipe
// every other setting it holds.
#pragma once

#include <cstddef>
#include <string>

namespace jov::platform {

// An exclusive flock, released when the object goes away. Blocks until the
// other writer is done (a write holds it for one read and one rename).
class StoreLock {
public:
    // A lock file beside the store, created with mode 0600 when missing. It
    // is never opened through a symbolic link (a link planted in its place
    // must not make us create or truncate its target) and must be a regular
    // file.
    static StoreLock OnLockFile(const std::string& lockName);
    // The folder that holds the store: it is never replaced, so every writer
    // meets the same lock, and no lock file is left beside the user's files.
    static StoreLock OnFolderOf(const std::string& fileName);

    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&&) = delete;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    bool held() const { return fd_ >= 0; }

private:
    // Takes the lock on fd (which it owns from now on).
    explicit StoreLock(int fd);
    int fd_ = -1;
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
// it reads as empty and is never written, and a line on stderr says why.
//
// A symbolic link in the store's place is never followed. Following it
// would read another file (perhaps a private one) and the next save would
// put its contents into a new store of the store's own mode, in place of
// the link. So a linked store is neither read nor written.
StoreState ReadStore(const std::string& fileName, std::string& contents);

}  // namespace jov::platform
