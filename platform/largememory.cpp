#include "platform/largememory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace jov::platform {

void PrepareForFilling(void* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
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

}  // namespace jov::platform
