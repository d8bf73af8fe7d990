#include "devicetool/TargetFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "common/ucFiles.h"
#include "datafile/uDataFile1V0.h"
#include "platform/format.h"

namespace jov::devicetool {
namespace {

using datafile::EFCreateError;
using datafile::EWriteError;

constexpr int kHiddenNameAttempts = 16;

std::string systemError(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\": " + std::strerror(error);
}

// Errors of an O_TMPFILE open that mean "not supported here", not "not allowed".
bool unnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// fsync that accepts files that cannot be synced (EINVAL).
bool synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

}  // namespace

TTargetFile::TTargetFile(const std::string& path, const TTargetFileOptions& options)
    : path_(path), name_(common::FileNameOnly(path)) {
    if (name_.empty() || name_ == "." || name_ == "..") {
        throw EFCreateError(systemError("Cannot create file", path_, EISDIR));
    }
    const std::string folder = common::FilePathWithDelim(path_);
    folderFd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) throw EFCreateError(systemError("Cannot create file", path_, errno));
    try {
        // An existing name fails at once, before any work; linkat or the
        // rename refuses a name taken later.
        struct stat existing {};
        if (::fstatat(folderFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            throw EFCreateError(systemError("Cannot create file", path_, EEXIST));
        }
        if (options.unnamedTemporary) createUnnamed();
        if (fd_ < 0) createHidden();
        if (options.afterCreate) options.afterCreate();
    } catch (...) {
        discard();
        throw;
    }
}

void TTargetFile::createUnnamed() {
    const int fd = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (unnamedUnsupported(errno)) return;
        throw EFCreateError(systemError("Cannot create file", path_, errno));
    }
    // The file is named through its /proc link (linkat with AT_EMPTY_PATH
    // needs a privilege); without /proc it could never be named.
    const std::string link = "/proc/self/fd/" + platform::IntToStr(fd);
    if (::access(link.c_str(), F_OK) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

void TTargetFile::createHidden() {
    std::random_device random;
    for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
        const std::string candidate = "." + name_ + "." + platform::IntToHex(random(), 8) + ".tmp";
        // O_EXCL also refuses a symbolic link in the way, dangling or not.
        const int fd = ::openat(folderFd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0666);
        if (fd >= 0) {
            fd_ = fd;
            tempName_ = candidate;
            return;
        }
        if (errno != EEXIST) throw EFCreateError(systemError("Cannot create file", path_, errno));
    }
    throw EFCreateError(systemError("Cannot create file", path_, EEXIST));
}

TTargetFile::~TTargetFile() { discard(); }

void TTargetFile::discard() {
    if (!named_ && !tempName_.empty() && temporaryNameIsOurs()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (folderFd_ >= 0) ::close(std::exchange(folderFd_, -1));
}

// Whether the hidden name still leads to the file this object created (and
// not to whatever someone may have put in its place).
bool TTargetFile::temporaryNameIsOurs() const {
    struct stat ours {};
    struct stat named {};
    return ::fstat(fd_, &ours) == 0 &&
           ::fstatat(folderFd_, tempName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(ours, named);
}

datafile::PosixFile TTargetFile::OpenForWriting() const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw EFCreateError(systemError("Cannot create file", path_, errno));
    return datafile::PosixFile::Adopt(fd, path_);
}

void TTargetFile::commit() {
    if (!synced(fd_)) throw EWriteError(systemError("Cannot write file", path_, errno));
    if (tempName_.empty()) {
        linkUnnamed();
    } else {
        renameHidden();
    }
    named_ = true;
    if (!synced(folderFd_)) throw EWriteError(systemError("Cannot write file", path_, errno));
}

void TTargetFile::linkUnnamed() {
    const std::string link = "/proc/self/fd/" + platform::IntToStr(fd_);
    if (::linkat(AT_FDCWD, link.c_str(), folderFd_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        throw EFCreateError(systemError("Cannot create file", path_, errno));
    }
}

void TTargetFile::renameHidden() {
    if (!temporaryNameIsOurs()) throw EFCreateError(systemError("Cannot create file", path_, ESTALE));
    if (::renameat2(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) throw EFCreateError(systemError("Cannot create file", path_, errno));
    // A file system without RENAME_NOREPLACE: link (which refuses an
    // existing name too), then drop the hidden name.
    if (::linkat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), 0) != 0) {
        throw EFCreateError(systemError("Cannot create file", path_, errno));
    }
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
}

}  // namespace jov::devicetool
