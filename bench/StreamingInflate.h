// The floor of the load figures: a streaming zlib inflate of a file in
// 256 KiB chunks whose output is thrown away, as fast as the file can be
// decompressed at all.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jov::bench {

// The number of bytes inflated; fewer than the stream holds when it is
// damaged or the file cannot be read (the caller compares).
inline std::size_t StreamingInflate(const std::string& path) {
    std::vector<std::uint8_t> in(256 * 1024), out(256 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    z_stream z{};
    inflateInit2(&z, 15);
    int result = Z_OK;
    std::size_t total = 0;
    while (result != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const ssize_t got = ::read(fd, in.data(), in.size());
            if (got <= 0) break;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    ::close(fd);
    return total;
}

}  // namespace jov::bench
