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

// Blocks of this size and more are worth a mapping of their own in huge
// pages (MapLargeBlock).
constexpr std::size_t kHugePageBytes = 2u << 20;

// A block of at least `bytes` mapped on its own, readable and writable,
// starting at a huge page boundary and asking the system for huge pages:
// the first write to each small page of a fresh block is a trip into the
// kernel (in a virtual machine also into the host), and a huge page costs
// one trip for 512 of them. `mappedBytes` gets the size mapped, to give back
// to ResizeLargeBlock and UnmapLargeBlock. Null when nothing could be mapped.
void* MapLargeBlock(std::size_t bytes, std::size_t& mappedBytes);
// The block holding at least `bytes`, its first min(old, new) bytes kept;
// grown blocks move (without copying) only where they cannot grow in place
// and stay at a huge page boundary. Null when it cannot grow; the block is
// then as it was.
void* ResizeLargeBlock(void* block, std::size_t& mappedBytes, std::size_t bytes);
void UnmapLargeBlock(void* block, std::size_t mappedBytes);

}  // namespace jov::platform
