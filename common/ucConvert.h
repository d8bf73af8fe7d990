// Byte packing and the logger's second count. Every routine takes its bytes
// most significant first; which frame byte goes where is told by each frame
// layout (most logger fields travel least significant byte first).
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace jov::common {

using platform::TDateTime;

constexpr std::uint16_t MakeWord(std::uint8_t hi, std::uint8_t lo) {
    return static_cast<std::uint16_t>((hi << 8) | lo);
}

constexpr std::uint32_t MakeDWord(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0) {
    return (static_cast<std::uint32_t>(MakeWord(b3, b2)) << 16) | MakeWord(b1, b0);
}

// The single whose bit pattern is b3 b2 b1 b0 (copied as raw bits, so NaN
// markers keep their pattern).
float BytesToSingle(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0);
void SingleToBytes(float value, std::uint8_t& b3, std::uint8_t& b2, std::uint8_t& b1, std::uint8_t& b0);

// 2000-01-01 00:00 as a TDateTime.
constexpr TDateTime kDateTime2000 = 36526.0;

// Whole seconds since 2000-01-01 00:00, halves to even; 0 for any time at or
// before that moment (and for a non-finite value).
std::int64_t DateTimeToSec2000(TDateTime value);
TDateTime Sec2000ToDateTime(std::uint32_t seconds);

constexpr std::uint16_t MakeVersion(std::uint8_t major, std::uint8_t minor) { return MakeWord(major, minor); }

// "1.03": major, ".", minor with at least two digits.
std::string VersionToStr(std::uint16_t version);

}  // namespace jov::common
