// Counts the live and peak bytes of operator new in a benchmark program, for
// figures of heap per unit of work. It replaces the global operator new and
// delete: include it in exactly one source file of the program. Memory that
// bypasses operator new (malloc, as Qt's containers and images use) is not
// counted here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace jov::bench {
inline std::atomic<std::size_t> gLiveBytes{0};
inline std::atomic<std::size_t> gPeakBytes{0};

// Each block carries its size in a 16-byte header (keeping the alignment).
inline void* CountedBytesAlloc(std::size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    const std::size_t live = gLiveBytes.fetch_add(size) + size;
    std::size_t peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(p) + 16;
}

inline void CountedBytesFree(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    gLiveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
}  // namespace jov::bench

void* operator new(std::size_t size) { return jov::bench::CountedBytesAlloc(size); }
void* operator new[](std::size_t size) { return jov::bench::CountedBytesAlloc(size); }
void operator delete(void* p) noexcept { jov::bench::CountedBytesFree(p); }
void operator delete[](void* p) noexcept { jov::bench::CountedBytesFree(p); }
void operator delete(void* p, std::size_t) noexcept { jov::bench::CountedBytesFree(p); }
void operator delete[](void* p, std::size_t) noexcept { jov::bench::CountedBytesFree(p); }
