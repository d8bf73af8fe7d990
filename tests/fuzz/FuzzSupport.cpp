/*
 * Keeps the bytes of one input readable under a file name for as long as its MemoryFile object
 * lives.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

namespace jov::fuzz {

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) {
    fd_ = memfd_create("jov-fuzz-input", MFD_CLOEXEC);
    Check(fd_ >= 0, "memfd_create");
    std::size_t written = 0;
    // A write may take fewer bytes than asked, so each round continues after those already stored.
    while (written < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
        Check(n > 0, "write to memfd");
        written += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace jov::fuzz
