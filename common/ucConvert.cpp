/*
 * Converts singles, times and versions between the logger's form and the program's. Times go
 * through days since kDateTime2000, scaled by the seconds of a day.
 */
#include "common/ucConvert.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace jov::common {

float BytesToSingle(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0) {
    return std::bit_cast<float>(MakeDWord(b3, b2, b1, b0));
}

void SingleToBytes(float value, std::uint8_t& b3, std::uint8_t& b2, std::uint8_t& b1, std::uint8_t& b0) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    b3 = static_cast<std::uint8_t>(bits >> 24);
    b2 = static_cast<std::uint8_t>(bits >> 16);
    b1 = static_cast<std::uint8_t>(bits >> 8);
    b0 = static_cast<std::uint8_t>(bits);
}

std::int64_t DateTimeToSec2000(TDateTime value) {
    const double days = value - kDateTime2000;
    // Also catches NaN: no comparison with it is true.
    if (!(days > 0)) return 0;
    // One and a half days after the start of 2000 give 129600 seconds.
    const double seconds = days * platform::kSecondsPerDay;
    // The largest 64-bit integer is about 9.22e18, and casting a larger double would be undefined.
    if (seconds >= 9.2e18) return INT64_MAX;
    return static_cast<std::int64_t>(std::nearbyint(seconds));  // default mode: halves to even
}

TDateTime Sec2000ToDateTime(std::uint32_t seconds) {
    return kDateTime2000 + static_cast<double>(seconds) * (1.0 / platform::kSecondsPerDay);
}

std::string VersionToStr(std::uint16_t version) {
    char text[16];
    // $0103 gives "1.03" and $010C gives "1.12"; the longest result, "255.255", fits the buffer.
    std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(version >> 8),
                  static_cast<unsigned>(version & 0xFF));
    return text;
}

}  // namespace jov::common
