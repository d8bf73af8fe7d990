// The logger's identity words: device class, firmware version and the
// version of the PC protocol the firmware speaks (major high byte, minor low).
#pragma once

#include <cstdint>

namespace jov::common {

constexpr std::uint16_t kClassJOV420 = 26151;

struct TJovID {
    std::uint16_t MCLASS = 0;
    std::uint16_t VER = 0;
    std::uint16_t VER_PC = 0;
    bool operator==(const TJovID&) const = default;
};

}  // namespace jov::common
