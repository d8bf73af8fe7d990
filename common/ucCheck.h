// CRC-8/MAXIM-DOW (1-Wire): polynomial x^8 + x^5 + x^4 + 1, reflected ($8C),
// initial value 0, no final XOR; check value $A1 for "123456789". It guards
// every logger frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace jov::common {

// At most 65535 bytes count, as the count is 16 bits wide.
std::uint8_t CalcCrc8(const std::uint8_t* bytes, std::uint16_t count);
std::uint8_t CalcCrc8(std::span<const std::uint8_t> bytes);

}  // namespace jov::common
