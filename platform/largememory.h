// Large blocks of memory that a program is about to fill.
#pragma once

#include <cstddef>

namespace jov::platform {

// Blocks from this size (four pages) on are worth PrepareForFilling.
constexpr std::size_t kLargeFillBytes = 16u << 10;

// Maps the whole pages of [begin, begin + bytes) for writing at once, where
// the system can: filling a hundred megabytes page by page otherwise costs
// tens of thousands of page faults, each a trip into the kernel. Only a
// hint: nothing changes where the system cannot, and contents stay as they
// are.
void PrepareForFilling(void* begin, std::size_t bytes);

}  // namespace jov::platform
