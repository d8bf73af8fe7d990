// The data container reader fed with arbitrary file bytes: zlib stream
// damage, wrappers of other kinds, deflate bombs, blocks of any shape.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/fuzz/ContainerReading.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const jov::fuzz::MemoryFile file(std::span(data, size));
    jov::fuzz::ReadWholeContainer(file.Path());
    return 0;
}
