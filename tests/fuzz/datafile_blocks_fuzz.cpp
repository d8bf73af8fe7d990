// The data container reader fed with arbitrary decompressed content: the
// input is compressed into a valid zlib stream first, so the fuzzer works on
// block headers and payloads instead of on deflate.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tests/fuzz/ContainerReading.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(size)));
    uLongf streamSize = static_cast<uLongf>(stream.size());
    jov::fuzz::Check(compress2(stream.data(), &streamSize, data, static_cast<uLong>(size), 1) == Z_OK,
                     "compress2");
    stream.resize(streamSize);

    const jov::fuzz::MemoryFile file(stream);
    jov::fuzz::ReadWholeContainer(file.Path());
    return 0;
}
