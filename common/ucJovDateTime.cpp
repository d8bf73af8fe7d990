/*
 * Turns logger ticks into days and picks a display pattern by code, which FormatDateTimeByCode
 * applies with the same settings object, so pattern and separators match.
 */
#include "common/ucJovDateTime.h"

namespace jov::common {

double TicksToDays(std::int64_t ticks) { return static_cast<double>(ticks) / 86400.0 / 1024000.0; }

std::string GetDateTimeFormat(int code, const platform::TFormatSettings& settings) {
    const std::string milliseconds = std::string(1, settings.DecimalSeparator) + "zzz";
    // The mask drops the higher bits, so 0x103 is read as 3. A negative code is harmless: -1
    // becomes 255 and falls to the default, as 7 does.
    switch (code & 0xFF) {
        case 0: return settings.ShortDateFormat + " " + settings.LongTimeFormat;
        case 1: return settings.ShortDateFormat + " " + settings.LongTimeFormat + milliseconds;
        case 2: return settings.LongTimeFormat;
        case 3: return settings.LongTimeFormat + milliseconds;
        case 4: return settings.ShortDateFormat;
        case 5: return settings.ShortTimeFormat;
        case 6: return settings.ShortDateFormat + " " + settings.ShortTimeFormat;
        case 8: return "MM/dd/yyyy HH:mm:ss";
        default: return "";
    }
}

std::string FormatDateTimeByCode(int code, TDateTime dt, const platform::TFormatSettings& settings) {
    return platform::FormatDateTime(GetDateTimeFormat(code, settings), dt, settings);
}

}  // namespace jov::common
