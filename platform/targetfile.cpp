#include "platform/targetfile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include "platform/folders.h"
#include "platform/format.h"

namespace jov::platform {
namespace {

using Step = ETargetFileError::Step;

constexpr int kHiddenNameAttempts = 16;

std::string MessageOf(Step step, const std::string& path, int error) {
    return std::string(step == Step::Create ? "Cannot create file" : "Cannot write file") + " \"" + path +
           "\": " + std::strerror(error);
}

// Errors of an O_TMPFILE open that mean "not supported here", not "not allowed".
bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// fsync that accepts files that cannot be synced (EINVAL).
bool Synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// The unnamed file's /proc link: linkat through it needs no privilege
// (linkat with AT_EMPTY_PATH does).
std::string ProcLink(int fd) { return "/proc/self/fd/" + IntToStr(fd); }

// The hidden name is ".<name>.<8 hex digits>.tmp".
constexpr int kHiddenRandomDigits = 8;
constexpr std::string_view kHiddenSuffix = ".tmp";

std::string HiddenCandidate(const std::string& name) {
    static thread_local std::mt19937 random{std::random_device{}()};
    return "." + name + "." + IntToHex(random(), kHiddenRandomDigits) + std::string(kHiddenSuffix);
}

}  // namespace

bool IsHiddenTemporaryName(std::string_view entry, std::string_view name) {
    const auto digitCount = static_cast<std::size_t>(kHiddenRandomDigits);
    if (entry.size() != 1 + name.size() + 1 + digitCount + kHiddenSuffix.size()) return false;
    if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') return false;
    if (!entry.ends_with(kHiddenSuffix)) return false;
    const std::string_view digits = entry.substr(name.size() + 2, digitCount);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

ETargetFileError::ETargetFileError(Step step, const std::string& path, int error)
    : std::runtime_error(MessageOf(step, path, error)), step_(step), path_(path), error_(error) {}

TargetFile::TargetFile(const std::string& path, const TTargetFileOptions& options)
    : path_(path), name_(NameOf(path)), existing_(options.existing), syncFolder_(options.syncFolder) {
    if (name_.empty() || name_ == "." || name_ == "..") throw ETargetFileError(Step::Create, path_, EISDIR);
    folderFd_ = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) throw ETargetFileError(Step::Create, path_, errno);
    try {
        // A taken name fails at once, before any work; linkat or the rename
        // refuses a name taken later.
        struct stat existing {};
        if (existing_ == TExistingTarget::Refuse &&
            ::fstatat(folderFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            throw ETargetFileError(Step::Create, path_, EEXIST);
        }
        if (options.unnamedTemporary) createUnnamed();
        if (fd_ < 0) createHidden();
        applyMode(options);
        if (options.afterCreate) options.afterCreate();
    } catch (...) {
        discard();
        throw;
    }
}

TargetFile::~TargetFile() { discard(); }

void TargetFile::createUnnamed() {
    const int fd = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (UnnamedUnsupported(errno)) return;
        fail(Step::Create, errno);
    }
    // Without /proc the file could never be named.
    if (::access(ProcLink(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

void TargetFile::createHidden() {
    for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
        const std::string candidate = HiddenCandidate(name_);
        // O_EXCL also refuses a symbolic link in the way, dangling or not.
        const int fd = ::openat(folderFd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0666);
        if (fd >= 0) {
            fd_ = fd;
            tempName_ = candidate;
            return;
        }
        if (errno != EEXIST) fail(Step::Create, errno);
    }
    fail(Step::Create, EEXIST);
}

void TargetFile::applyMode(const TTargetFileOptions& options) {
    std::optional<mode_t> mode = options.mode;
    struct stat existing {};
    if (existing_ == TExistingTarget::Replace && ::fstatat(folderFd_, name_.c_str(), &existing, 0) == 0 &&
        S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0777;
    }
    if (mode && ::fchmod(fd_, *mode) != 0) fail(Step::Create, errno);
}

std::string TargetFile::openablePath() const {
    if (!tempName_.empty()) return (FolderOf(path_) == "/" ? "/" : FolderOf(path_) + "/") + tempName_;
    return ProcLink(fd_);
}

void TargetFile::discard() noexcept {
    if (!named_ && !tempName_.empty() && fd_ >= 0 && temporaryNameIsOurs()) {
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
    }
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (folderFd_ >= 0) ::close(std::exchange(folderFd_, -1));
}

// Whether the hidden name still leads to the file this object created (and
// not to whatever someone may have put in its place).
bool TargetFile::temporaryNameIsOurs() const {
    struct stat ours {};
    struct stat named {};
    return ::fstat(fd_, &ours) == 0 &&
           ::fstatat(folderFd_, tempName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(ours, named);
}

void TargetFile::commit() {
    if (fd_ < 0 || named_) throw ETargetFileError(Step::Write, path_, EBADF);
    if (!Synced(fd_)) fail(Step::Write, errno);
    name();
    named_ = true;
    const bool folderSynced = !syncFolder_ || Synced(folderFd_);
    const int error = errno;
    discard();
    if (!folderSynced) throw ETargetFileError(Step::Write, path_, error);
}

void TargetFile::name() {
    if (!tempName_.empty()) {
        renameHidden();
    } else {
        linkUnnamed();
    }
}

void TargetFile::linkUnnamed() {
    if (::linkat(AT_FDCWD, ProcLink(fd_).c_str(), folderFd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST || existing_ == TExistingTarget::Refuse) fail(Step::Create, errno);
    replaceThroughHiddenName();
}

// linkat never replaces: the file gets a hidden name first, which then
// replaces the target in one rename. Only a process killed between the two
// steps leaves that name behind.
void TargetFile::replaceThroughHiddenName() {
    for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
        const std::string hidden = HiddenCandidate(name_);
        if (::linkat(AT_FDCWD, ProcLink(fd_).c_str(), folderFd_, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            fail(Step::Create, errno);
        }
        if (::renameat(folderFd_, hidden.c_str(), folderFd_, name_.c_str()) == 0) return;
        const int error = errno;
        ::unlinkat(folderFd_, hidden.c_str(), 0);
        fail(Step::Create, error);
    }
    fail(Step::Create, EEXIST);
}

void TargetFile::renameHidden() {
    if (!temporaryNameIsOurs()) fail(Step::Create, ESTALE);
    if (existing_ == TExistingTarget::Replace) {
        if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) fail(Step::Create, errno);
        return;
    }
    if (::renameat2(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail(Step::Create, errno);
    // A file system without RENAME_NOREPLACE: link (which refuses an
    // existing name too), then drop the hidden name.
    if (::linkat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), 0) != 0) fail(Step::Create, errno);
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
}

void TargetFile::fail(Step step, int error) {
    discard();
    throw ETargetFileError(step, path_, error);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw ETargetFileError(Step::Write, folder, errno);
    const bool synced = Synced(fd);
    const int error = errno;
    ::close(fd);
    if (!synced) throw ETargetFileError(Step::Write, folder, error);
}

}  // namespace jov::platform
