#include "platform/largememory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace jov::platform {
namespace {

std::uintptr_t PageBytes() { return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)); }

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Room for `bytes` at a huge page boundary, not yet usable: the rest of a
// larger reservation is given back. Null when the address space is full.
void* ReserveAligned(std::size_t bytes) {
    const std::size_t reserved = bytes + kHugePageBytes;
    if (reserved < bytes) return nullptr;
    void* area = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
    if (aligned > start) ::munmap(area, aligned - start);
    const std::uintptr_t end = start + reserved;
    if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    return reinterpret_cast<void*>(aligned);
}

void AskForHugePages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the block works all the same.
    ::madvise(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace

void PrepareForFilling(void* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = PageBytes();
    if (page == 0 || bytes < kLargeFillBytes) return;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    // Older kernels refuse the advice (EINVAL): the pages then come one
    // fault at a time, as without it.
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void* MapLargeBlock(std::size_t bytes, std::size_t& mappedBytes) {
    const std::size_t wanted = RoundUp(bytes, kHugePageBytes);
    if (wanted < bytes) return nullptr;
    void* block = ReserveAligned(wanted);
    if (!block) return nullptr;
    if (::mprotect(block, wanted, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(block, wanted);
        return nullptr;
    }
    AskForHugePages(block, wanted);
    mappedBytes = wanted;
    return block;
}

void* ResizeLargeBlock(void* block, std::size_t& mappedBytes, std::size_t bytes) {
    const std::size_t page = PageBytes();
    if (bytes <= mappedBytes) {
        // Shrinks to whole pages: what lies beyond goes back to the system.
        const std::size_t kept = RoundUp(bytes, page);
        if (kept < mappedBytes) ::munmap(static_cast<char*>(block) + kept, mappedBytes - kept);
        mappedBytes = kept;
        return block;
    }
    const std::size_t wanted = RoundUp(bytes, kHugePageBytes);
    if (wanted < bytes) return nullptr;
    void* grown = ::mremap(block, mappedBytes, wanted, 0);
    if (grown == MAP_FAILED) {
        // Moved as page mappings to a huge page boundary, so that huge
        // pages move whole.
        void* target = ReserveAligned(wanted);
        if (!target) return nullptr;
        grown = ::mremap(block, mappedBytes, wanted, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (grown == MAP_FAILED) {
            ::munmap(target, wanted);
            return nullptr;
        }
    }
    AskForHugePages(grown, wanted);
    mappedBytes = wanted;
    return grown;
}

void UnmapLargeBlock(void* block, std::size_t mappedBytes) {
    if (block) ::munmap(block, mappedBytes);
}

}  // namespace jov::platform
