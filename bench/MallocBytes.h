// Counts the live and peak bytes of the C library's allocator in a benchmark
// program: every malloc, calloc, realloc and aligned allocation, so also the
// blocks that grow by realloc and every operator new (which allocates
// through malloc). It replaces the allocator's entry points of the program:
// include it in exactly one source file, and not beside HeapBytes.h. Sizes
// are the usable sizes of the blocks (a little above what was asked).
#pragma once

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace jov::bench {
inline std::atomic<std::size_t> gLiveBytes{0};
inline std::atomic<std::size_t> gPeakBytes{0};

inline void* CountedBlock(void* block) {
    if (!block) return block;
    const std::size_t size = malloc_usable_size(block);
    const std::size_t live = gLiveBytes.fetch_add(size) + size;
    std::size_t peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

inline void UncountBlock(void* block) {
    if (block) gLiveBytes.fetch_sub(malloc_usable_size(block));
}
}  // namespace jov::bench

extern "C" {
void* malloc(std::size_t size) { return jov::bench::CountedBlock(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return jov::bench::CountedBlock(__libc_calloc(count, size)); }
void free(void* block) {
    jov::bench::UncountBlock(block);
    __libc_free(block);
}
void* realloc(void* block, std::size_t size) {
    const std::size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (!moved && size != 0) return nullptr;  // the old block stays, counted
    jov::bench::gLiveBytes.fetch_sub(before);
    return jov::bench::CountedBlock(moved);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return jov::bench::CountedBlock(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *result = block;
    return 0;
}
}
