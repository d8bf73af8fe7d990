/*
 * Computes the checksum with one table lookup per byte; the compiler builds the table, so nothing
 * has to be set up at run time.
 */
#include "common/ucCheck.h"

#include <array>

namespace jov::common {
namespace {

constexpr std::array<std::uint8_t, 256> makeCrc8Table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned crc = value;
        // The reflected form shifts towards the low bit. Value 1 becomes $8C after the first step
        // and $5E after the eighth.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
        table[value] = static_cast<std::uint8_t>(crc);
    }
    return table;
}

constexpr auto kCrc8Table = makeCrc8Table();

}  // namespace

std::uint8_t CalcCrc8(const std::uint8_t* bytes, std::uint16_t count) {
    std::uint8_t crc = 0;
    for (std::uint16_t i = 0; i < count; ++i) crc = kCrc8Table[crc ^ bytes[i]];
    return crc;
}

std::uint8_t CalcCrc8(std::span<const std::uint8_t> bytes) {
    // Without the clamp, a length of 65536 would wrap to 0 in the cast.
    const auto count = bytes.size() > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(bytes.size());
    return CalcCrc8(bytes.data(), count);
}

}  // namespace jov::common
