// Counts the calls of operator new in a benchmark program, for figures of
// heap allocations per unit of work. It replaces the global operator new
// and delete: include it in exactly one source file of the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace jov::bench {
inline std::atomic<std::size_t> gAllocations{0};

inline void* CountedAlloc(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace jov::bench

void* operator new(std::size_t size) { return jov::bench::CountedAlloc(size); }
void* operator new[](std::size_t size) { return jov::bench::CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
