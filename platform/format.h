// Number and date formatting with the rules of the original run-time library,
// independent of the C locale: the decimal point is whatever the settings say
// (default "."), never what setlocale() or Qt installed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/datetime.h"

namespace jov::platform {

// The process's format settings (the original's FormatSettings). All texts
// are UTF-8. Patterns use the original letters: d m y h n s z, "/" and ":"
// stand for the date and time separators, "ampm" / "am/pm" select 12 hours.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '.';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, d. mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
};

// Process-wide settings, read by the *ByCode helpers and by callers that pass
// no settings. Set once at start-up (the programs never reload them).
const TFormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings& settings);

// One argument of Format: an integer, a floating-point number or a text.
using FormatArg = std::variant<std::int64_t, double, std::string>;

// Format(fmt, args): %d, %u, %x/%X, %s, %f/%.nf, %e, %g, %n, %m, %%, with
// optional "-", width and ".precision" as the original allows. A mismatch of
// directive and argument type or a missing argument throws EFormatError.
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args,
                   const TFormatSettings& settings = DefaultFormatSettings());

struct EFormatError : std::exception {
    explicit EFormatError(std::string message) : text(std::move(message)) {}
    const char* what() const noexcept override { return text.c_str(); }
    std::string text;
};

std::string IntToStr(std::int64_t value);
std::string IntToHex(std::uint64_t value, int digits);

// General format with 15 significant digits (FloatToStr), or 7 for values
// that were singles (the original's Single overload). "INF", "-INF", "NAN"
// for non-finite values.
std::string FloatToStr(double value, const TFormatSettings& settings = DefaultFormatSettings());
std::string SingleToStr(float value, const TFormatSettings& settings = DefaultFormatSettings());

// FormatFloat with the original's masks: "0" digit, "#" optional digit,
// "." decimal point, "," thousands, "E+00"-style exponents, quoted literals,
// and up to three ";"-separated sections (positive;negative;zero). Halves
// round away from zero, as the original does on the decimal digits.
std::string FormatFloat(std::string_view mask, double value,
                        const TFormatSettings& settings = DefaultFormatSettings());

// FormatDateTime with the original's letters (d dd ddd dddd ddddd dddddd,
// m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm, ampm, c, "/",
// ":", quoted literals). An empty format gives "c" (short date, blank, long
// time, the time left out at midnight). Values are rounded to whole
// milliseconds before they are split into fields.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings = DefaultFormatSettings());

// StrToIntDef: decimal with optional sign, or hexadecimal after "$" or "0x";
// blanks around the number are not accepted (as in the original); anything
// that does not fit a signed 32-bit integer gives the default.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);

// StrToFloatDef with the settings' decimal separator; "" and garbage give the default.
double StrToFloatDef(std::string_view text, double defaultValue,
                     const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace jov::platform
