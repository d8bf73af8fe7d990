// Bounds-checked reading of bytes that come from outside (logger replies,
// pages, files). The byte order is part of each name. A read past the end
// fails instead of touching memory that is not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace jov::common {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool seek(std::size_t position) {
        if (position > bytes_.size()) return false;
        position_ = position;
        return true;
    }

    // Reads at the cursor and advances it; nullopt (cursor unmoved) when
    // too few bytes remain.
    std::optional<std::uint8_t> u8() { return take<std::uint8_t, 1>(false); }
    std::optional<std::uint16_t> u16le() { return take<std::uint16_t, 2>(false); }
    std::optional<std::uint16_t> u16be() { return take<std::uint16_t, 2>(true); }
    std::optional<std::uint32_t> u32le() { return take<std::uint32_t, 4>(false); }
    std::optional<std::uint32_t> u32be() { return take<std::uint32_t, 4>(true); }
    std::optional<std::uint64_t> u64le() { return take<std::uint64_t, 8>(false); }
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t count) {
        if (count > remaining()) return std::nullopt;
        auto view = bytes_.subspan(position_, count);
        position_ += count;
        return view;
    }

    // Reads at an absolute offset without moving the cursor.
    template <typename T, std::size_t N>
    static std::optional<T> at(std::span<const std::uint8_t> bytes, std::size_t offset, bool bigEndian) {
        if (offset > bytes.size() || bytes.size() - offset < N) return std::nullopt;
        T value = 0;
        for (std::size_t i = 0; i < N; ++i) {
            const std::size_t index = bigEndian ? i : N - 1 - i;
            value = static_cast<T>((value << 8) | bytes[offset + index]);
        }
        return value;
    }

private:
    template <typename T, std::size_t N>
    std::optional<T> take(bool bigEndian) {
        auto value = at<T, N>(bytes_, position_, bigEndian);
        if (value) position_ += N;
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

inline std::optional<std::uint16_t> u16leAt(std::span<const std::uint8_t> b, std::size_t offset) {
    return ByteReader::at<std::uint16_t, 2>(b, offset, false);
}
inline std::optional<std::uint16_t> u16beAt(std::span<const std::uint8_t> b, std::size_t offset) {
    return ByteReader::at<std::uint16_t, 2>(b, offset, true);
}
inline std::optional<std::uint32_t> u32leAt(std::span<const std::uint8_t> b, std::size_t offset) {
    return ByteReader::at<std::uint32_t, 4>(b, offset, false);
}
inline std::optional<std::uint32_t> u32beAt(std::span<const std::uint8_t> b, std::size_t offset) {
    return ByteReader::at<std::uint32_t, 4>(b, offset, true);
}

}  // namespace jov::common
