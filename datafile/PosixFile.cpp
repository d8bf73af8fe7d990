/*
 * Wraps a POSIX descriptor so that one object at a time owns it and closes it. An fd_ of -1 means
 * nothing is owned: moves and Close leave that behind, and the destructor then does nothing. The
 * path is kept only for the error texts.
 */
#include "datafile/PosixFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "datafile/uDataFile1V0.h"
#include "platform/regularfile.h"

namespace jov::datafile {
namespace {

std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\": " + std::strerror(error);
}

}  // namespace

PosixFile PosixFile::OpenRead(const std::string& path) {
    const platform::TRegularFileOpen opened = platform::OpenRegularFileForReading(path);
    if (opened.notRegular) {
        throw EFOpenError("Cannot open file \"" + path + "\": not a regular file but a " +
                          std::string(platform::FileTypeName(opened.type)));
    }
    if (opened.fd < 0) throw EFOpenError(SystemError("Cannot open file", path, opened.error));
    return PosixFile(opened.fd, path);
}

PosixFile PosixFile::CreateTruncate(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; the umask narrows 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw EFCreateError(SystemError("Cannot create file", path, errno));
    return PosixFile(fd, path);
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, ignoring errors, or it would leak.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

PosixFile::~PosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t PosixFile::ReadSome(std::uint8_t* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, capacity);
        if (count >= 0) return static_cast<std::size_t>(count);
        // A signal before any byte arrived gives EINTR, so the read is simply repeated.
        if (errno != EINTR) throw EReadError(SystemError("Cannot read file", path_, errno));
    }
}

void PosixFile::WriteAll(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw EWriteError(SystemError("Cannot write file", path_, errno));
        }
        // write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with the
        // other 6.
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

void PosixFile::Close() {
    if (fd_ < 0) return;
    // fd_ is cleared before closing, so even after a throw the destructor cannot close a number
    // the system may have reused.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        throw EWriteError(SystemError("Cannot close file", path_, errno));
    }
}

}  // namespace jov::datafile
