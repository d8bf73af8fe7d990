// Number and date formatting by fixed rules, so that files, settings and
// exports hold the same texts on every machine, independent of the C locale:
// the decimal point is whatever the settings say (default "."), never what
// setlocale() or Qt installed.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/datetime.h"

namespace jov::platform {

// The process's format settings. All texts are UTF-8. Patterns use the
// letters d m y h n s z ("n" minutes, "z" milliseconds); "/" and ":"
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
    // Format's %m: the symbol, where it goes for positive amounts (0 "$1",
    // 1 "1$", 2 "$ 1", 3 "1 $") and for negative ones (16 patterns,
    // 0 "($1)" ... 8 "-1 $" ... 15 "(1 $)"), and the decimals.
    std::string CurrencyString = "\xE2\x82\xAC";  // the euro sign in UTF-8
    int CurrencyFormat = 3;
    int NegCurrFormat = 8;
    int CurrencyDecimals = 2;
};

// Process-wide settings, read by the *ByCode helpers and by callers that pass
// no settings. Set once at start-up (the programs never reload them). Reading
// is safe from any thread; a reference stays valid for the whole run, even
// when the settings are replaced later (the replaced values are kept).
const TFormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings& settings);

// One argument of Format: an integer, a floating-point number or a text.
using FormatArg = std::variant<std::int64_t, double, std::string>;

// Format(fmt, args): %d, %u, %x/%X, %s, %f/%.nf, %e, %g, %n, %m, %%, with
// an optional argument index ("%1:s"), "-", width and ".precision". A
// mismatch of directive and argument type, a missing argument or an unknown
// directive throws EFormatError.
//   %d %u %x  precision = minimum digits; %x is upper case; %u and %x show a
//             negative value that fits 32 bits as its 32-bit pattern
//             (-1 -> FFFFFFFF), larger ones as 64 bits
//   %s        precision = maximum characters; width and precision count
//             characters, not UTF-8 bytes
//   %f %n %m  precision = decimals (default 2, %m CurrencyDecimals); %n and
//             %m group thousands
//   %e        precision = significant digits (default 15), "1.5E+003"
//   %g        FloatToStr's form, precision = significant digits (default
//             15), exponents with at least three digits ("1E020")
// Floating-point directives round halves away from zero on the exact decimal
// value and write "INF", "-INF", "NAN" for non-finite values.
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args,
                   const TFormatSettings& settings = DefaultFormatSettings());

struct EFormatError : std::exception {
    explicit EFormatError(std::string message) : text(std::move(message)) {}
    const char* what() const noexcept override { return text.c_str(); }
    std::string text;
};

std::string IntToStr(std::int64_t value);
// Upper-case hexadecimal with at least `digits` digits.
std::string IntToHex(std::uint64_t value, int digits);

// General format with 15 significant digits (FloatToStr), or 7 for values
// that were singles (SingleToStr). Plain decimals while the value is at
// least 0.0001 and has no more integer digits than the precision, else
// "1.5E20" / "1E-5" (no "+", no leading exponent zeros). Trailing zeros are
// dropped, negative zero is "0". "INF", "-INF", "NAN" for non-finite values.
std::string FloatToStr(double value, const TFormatSettings& settings = DefaultFormatSettings());
std::string SingleToStr(float value, const TFormatSettings& settings = DefaultFormatSettings());
// The same texts appended to `out`, for writers of many values.
void AppendFloatToStr(std::string& out, double value, const TFormatSettings& settings = DefaultFormatSettings());
void AppendSingleToStr(std::string& out, float value, const TFormatSettings& settings = DefaultFormatSettings());
// The same texts from the exact decimal expansion of every value, without
// the fast rounding the two above take where it is safe: the yardstick that
// checks it.
std::string FloatToStrExact(double value, const TFormatSettings& settings = DefaultFormatSettings());
std::string SingleToStrExact(float value, const TFormatSettings& settings = DefaultFormatSettings());

// FormatFloat with masks of "0" digit, "#" optional digit, "." decimal
// point, "," thousands, "E+00"-style exponents, quoted literals, and up to
// three ";"-separated sections (positive;negative;zero). Halves round away
// from zero on the decimal digits of the exact binary value (1.005 is
// 1.00499999... and gives "1.00" with "0.00"). An empty mask gives
// FloatToStr; values of 1E18 and more (outside scientific masks) give
// FloatToStr too; non-finite values "INF", "-INF", "NAN". A negative value
// that rounds to zero shows no minus sign.
std::string FormatFloat(std::string_view mask, double value,
                        const TFormatSettings& settings = DefaultFormatSettings());

// FormatDateTime with the pattern letters (d dd ddd dddd ddddd dddddd,
// m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm, a/p, ampm,
// aaa aaaa, c, "/", ":", quoted literals). An empty format gives "c" (short
// date, blank, long time, the time left out at midnight). Values are rounded to whole
// milliseconds before they are split into fields. Month and day names are
// English. Values outside 0001-01-01 .. 9999-12-31 and non-finite values
// give "".
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings = DefaultFormatSettings());

// The date and time fields a pattern can show, coarsest first.
enum class TDateTimeField { None, Year, Month, Day, Hour, Minute, Second, Millisecond };

// The finest field a FormatDateTime pattern shows (month and day names count
// as their field; an empty pattern is "c"); None when it holds literals
// only. Two values that differ by less than one such unit can read alike.
TDateTimeField FinestDateTimeField(std::string_view format, const TFormatSettings& settings = DefaultFormatSettings());

// A FormatDateTime pattern parsed once (with the settings of the moment),
// for writers that format many values with one pattern. Format(v) gives
// what FormatDateTime(pattern, v, settings) gives; AppendTo appends it.
class TDateTimeFormatter {
public:
    explicit TDateTimeFormatter(std::string_view format, const TFormatSettings& settings = DefaultFormatSettings());
    ~TDateTimeFormatter();
    TDateTimeFormatter(TDateTimeFormatter&&) noexcept;
    TDateTimeFormatter& operator=(TDateTimeFormatter&&) noexcept;

    std::string Format(TDateTime value) const;
    void AppendTo(std::string& out, TDateTime value) const;

private:
    struct Program;
    std::unique_ptr<Program> program_;
};

// StrToIntDef: decimal with optional sign, or hexadecimal after "$", "x" or
// "0x". Leading blanks are skipped, trailing ones are not accepted. A
// decimal that does not fit a signed 32-bit integer gives the default;
// hexadecimal takes up to 32 bits as a bit pattern ("$FFFFFFFF" is -1). The
// 64-bit form likewise with 64 bits.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);
// The same rules, for callers that must tell "no integer" from any value.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// StrToFloatDef with the settings' decimal separator (no thousands
// separators), optional sign and exponent, blanks around the number allowed;
// "", garbage and overflow give the default, underflow gives zero.
double StrToFloatDef(std::string_view text, double defaultValue,
                     const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace jov::platform
