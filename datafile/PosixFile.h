// A file descriptor with ownership, for the container's raw byte traffic.
// Failures throw the container's file and stream errors (uDataFile1V0.h)
// with the system's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace jov::datafile {

class PosixFile {
public:
    // Opens an existing regular file for reading; EFOpenError when that
    // fails or the path names a FIFO, device, directory or socket (never
    // waits on one; the text names the file type).
    static PosixFile OpenRead(const std::string& path);
    // Creates the file or truncates an existing one; EFCreateError.
    static PosixFile CreateTruncate(const std::string& path);
    // Takes ownership of an open descriptor; `path` names it in error texts.
    static PosixFile Adopt(int fd, std::string path) { return PosixFile(fd, std::move(path)); }

    PosixFile() = default;
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    // Closes without reporting errors; callers that care call Close().
    ~PosixFile();

    bool IsOpen() const { return fd_ >= 0; }
    // Up to `capacity` bytes; 0 at the end of the file. EReadError on failure.
    std::size_t ReadSome(std::uint8_t* buffer, std::size_t capacity);
    // All bytes or EWriteError.
    void WriteAll(std::span<const std::uint8_t> bytes);
    // Closes and reports a failing close as EWriteError (the last chance for
    // the system to report a lost write).
    void Close();

private:
    explicit PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

}  // namespace jov::datafile
