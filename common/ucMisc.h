// Sample markers. Both are NaN bit patterns of an IEEE single: they never
// compare equal and arithmetic destroys them, so they are recognised by their
// 32-bit pattern and copied as raw bits (never through a double).
#pragma once

#include <bit>
#include <cstdint>

namespace jov::common {

// This channel has no sample at this time.
constexpr std::uint32_t SingleNoValueBits = 0xFFFFFFFFu;
// A new shock event begins here.
constexpr std::uint32_t SingleEventBreakBits = 0xFFFFFFFEu;

inline float SingleNoValue() { return std::bit_cast<float>(SingleNoValueBits); }
inline float SingleEventBreak() { return std::bit_cast<float>(SingleEventBreakBits); }

inline bool IsSingleNoValue(std::uint32_t bits) { return bits == SingleNoValueBits; }
inline bool IsSingleEventBreak(std::uint32_t bits) { return bits == SingleEventBreakBits; }
inline bool IsMarker(std::uint32_t bits) { return IsSingleNoValue(bits) || IsSingleEventBreak(bits); }

}  // namespace jov::common
