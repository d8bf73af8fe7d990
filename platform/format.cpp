#include "platform/format.h"

// Every number here is turned into text by std::to_chars or by hand: the C
// locale (which Qt sets from the user's environment) never decides the
// decimal point. Floating-point values go through one decimal form, the exact
// digits of the binary value, which is then rounded half away from zero on
// those decimal digits, so a text never depends on the machine.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace jov::platform {
namespace {

// ------------------------------------------------------------------ settings

std::atomic<const TFormatSettings*> gInstalledSettings{nullptr};

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by SettingsMutex(). Every settings object ever installed stays
// alive, so a reference handed out by DefaultFormatSettings() never dangles.
std::vector<std::unique_ptr<const TFormatSettings>>& SettingsHistory() {
    static std::vector<std::unique_ptr<const TFormatSettings>> history;
    return history;
}

// ------------------------------------------------------------- small helpers

std::string UnsignedText(std::uint64_t value, int base = 10) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, base);
    std::string text(buffer.data(), result.ptr);
    if (base == 16) std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

std::string PadLeft(std::string text, int minLength, char fill) {
    if (static_cast<int>(text.size()) < minLength) text.insert(0, minLength - text.size(), fill);
    return text;
}

std::uint64_t Magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int CharacterCount(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(),
                                          [](char c) { return !IsUtf8Continuation(c); }));
}

// The first `count` characters of UTF-8 text (never cutting a sequence).
std::string_view FirstCharacters(std::string_view text, int count) {
    std::size_t end = 0;
    for (int seen = 0; end < text.size(); ++end) {
        if (!IsUtf8Continuation(text[end]) && seen++ == count) break;
    }
    return text.substr(0, end);
}

std::string NonFiniteText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// ------------------------------------------------------------ decimal digits

// Conversions go through an 18-digit decimal: rounding never keeps more
// significant digits than that.
constexpr int kMaxSignificantDigits = 18;
// FormatFloat and the fixed formats fall back to FloatToStr from here on.
constexpr int kMaxFixedIntegerDigits = 18;

// A finite value as decimal digits: |value| = 0.digits * 10^exponent.
struct DecimalNumber {
    std::string digits;  // no leading or trailing zeros; empty for zero
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return digits.empty(); }
    // The digit standing for 10^power.
    char digitAt(int power) const {
        const int index = exponent - 1 - power;
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] : '0';
    }
    // The power of the last non-zero digit.
    int lowestPower() const { return exponent - static_cast<int>(digits.size()); }
};

void StripTrailingZeros(DecimalNumber& number) {
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
    if (number.digits.empty()) number.exponent = 0;
}

// Exact decimal digits of a finite double. A double has at most 1074
// fractional binary digits, hence as many decimal ones; fixed notation with
// that many decimals is exact, so no rounding happens here.
DecimalNumber ExactDecimal(double value) {
    DecimalNumber number;
    number.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0) return number;
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    const int decimals = std::clamp(53 - binaryExponent, 0, 1074);
    std::array<char, 1500> buffer{};  // 309 integer digits, the point, 1074 decimals
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::fixed, decimals);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t point = text.find('.');
    const std::string_view integerPart = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    if (integerPart != "0") {
        number.digits.assign(integerPart).append(fraction);
        number.exponent = static_cast<int>(integerPart.size());
    } else {
        const std::size_t firstDigit = fraction.find_first_not_of('0');
        number.digits.assign(fraction.substr(firstDigit));
        number.exponent = -static_cast<int>(firstDigit);
    }
    StripTrailingZeros(number);
    return number;
}

// Keeps the first `keep` digits, rounding half away from zero; a negative
// count rounds to zero.
void RoundToDigits(DecimalNumber& number, int keep) {
    if (keep >= static_cast<int>(number.digits.size())) return;
    if (keep < 0) {
        number.digits.clear();
        number.exponent = 0;
        return;
    }
    const bool roundUp = number.digits[keep] >= '5';
    number.digits.resize(keep);
    if (roundUp) {
        while (!number.digits.empty() && number.digits.back() == '9') number.digits.pop_back();
        if (number.digits.empty()) {
            number.digits = "1";
            ++number.exponent;
        } else {
            ++number.digits.back();
        }
    }
    StripTrailingZeros(number);
}

void RoundToDecimals(DecimalNumber& number, int decimals) {
    if (number.isZero()) return;
    RoundToDigits(number, std::min(number.exponent + decimals, kMaxSignificantDigits));
}

// Digits of a rounded number without sign: integer part (at least "0"),
// grouped when a thousands separator is given, then `decimals` decimals.
std::string FixedDigits(const DecimalNumber& number, int decimals, char decimalSeparator,
                        char thousandSeparator) {
    std::string text;
    const int integerDigits = std::max(number.exponent, 1);
    for (int power = integerDigits - 1; power >= 0; --power) {
        text += number.digitAt(power);
        if (thousandSeparator != '\0' && power > 0 && power % 3 == 0) text += thousandSeparator;
    }
    if (decimals > 0) text += decimalSeparator;
    for (int power = -1; power >= -decimals; --power) text += number.digitAt(power);
    return text;
}

std::string ExponentText(int exponent, bool forceSign, int minDigits) {
    std::string text;
    if (exponent < 0) {
        text += '-';
    } else if (forceSign) {
        text += '+';
    }
    return text + PadLeft(UnsignedText(static_cast<std::uint64_t>(std::abs(exponent))), minDigits, '0');
}

// ------------------------------------------------------------ the fast path
//
// Rounding to `precision` significant digits needs the exact value only
// where it lies next to a rounding boundary. Scaled by a power of ten in the
// 64-bit mantissa of long double (10^k is exact there up to k = 27, so the
// product carries one rounding, a relative error of 2^-64), a value of up
// to 15 digits is known to within 1e-4 of a unit of its last digit. Away
// from a half, that decides the rounding; near a half (and outside the range
// of exact powers) the exact expansion decides.

constexpr int kFastPathMaxPrecision = 15;
constexpr int kExactPowersOfTen = 27;
constexpr long double kHalfMargin = 1e-3L;

constexpr std::array<long double, kExactPowersOfTen + 1> PowersOfTen() {
    std::array<long double, kExactPowersOfTen + 1> powers{};
    long double power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}
constexpr auto kPowersOfTen = PowersOfTen();

// value * 10^shift in long double; nullopt outside the exact powers.
std::optional<long double> ScaledByPowerOfTen(double magnitude, int shift) {
    if (shift > kExactPowersOfTen || shift < -kExactPowersOfTen) return std::nullopt;
    const long double wide = magnitude;
    return shift >= 0 ? wide * kPowersOfTen[static_cast<std::size_t>(shift)]
                      : wide / kPowersOfTen[static_cast<std::size_t>(-shift)];
}

// A value rounded to at most kMaxSignificantDigits digits, in a fixed
// buffer: |value| = 0.digits * 10^exponent, no trailing zeros, count 0 for
// zero.
struct RoundedDigits {
    std::array<char, kMaxSignificantDigits> digits{};
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `count` lowest decimal digits of value, most significant first.
void WriteDigits(std::uint64_t value, int count, char* out) {
    char* end = out + count;
    while (end - out >= 2) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (end != out) *--end = static_cast<char>('0' + value % 10);
}

// floor(log10(2^power)) for |power| below 2600, without a floating-point
// logarithm.
int FloorLog10OfPowerOfTwo(int power) { return (power * 78913) >> 18; }

// The digits of a finite, non-zero value rounded half away from zero to
// `precision` digits; false when only the exact expansion can tell.
bool FastRoundedDigits(double value, int precision, RoundedDigits& number) {
    if constexpr (std::numeric_limits<long double>::digits < 64) return false;
    const double magnitude = std::fabs(value);
    if (precision < 1 || precision > kFastPathMaxPrecision || !std::isnormal(magnitude)) return false;
    const auto lowest = kPowersOfTen[static_cast<std::size_t>(precision - 1)];
    const auto limit = kPowersOfTen[static_cast<std::size_t>(precision)];
    // magnitude lies in [2^(b-1), 2^b): the decimal exponent from b is
    // right or one too low.
    const int binaryExponent = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1022;
    int exponent10 = FloorLog10OfPowerOfTwo(binaryExponent - 1);
    std::optional<long double> scaled = ScaledByPowerOfTen(magnitude, precision - 1 - exponent10);
    for (int attempt = 0; scaled && (*scaled < lowest || *scaled >= limit) && attempt < 2; ++attempt) {
        exponent10 += *scaled < lowest ? -1 : 1;
        scaled = ScaledByPowerOfTen(magnitude, precision - 1 - exponent10);
    }
    if (!scaled || *scaled < lowest || *scaled >= limit) return false;
    // The nearest integer: adding 2^63 leaves no fraction bits in the 64-bit
    // mantissa (and, unlike a cast, needs no switch of the x87 rounding
    // mode). Away from a half, the nearest integer is also the one that
    // rounding half away from zero gives.
    const long double nearest = (*scaled + 0x1p63L) - 0x1p63L;
    if (std::fabs(std::fabs(*scaled - nearest) - 0.5L) < kHalfMargin) return false;
    // Below 10^15, so exact in a double.
    auto rounded = static_cast<std::uint64_t>(static_cast<double>(nearest));
    if (static_cast<long double>(rounded) >= limit) {
        rounded /= 10;
        ++exponent10;
    }
    // `precision` digits, then without the trailing zeros.
    WriteDigits(rounded, precision, number.digits.data());
    int count = precision;
    while (count > 0 && number.digits[static_cast<std::size_t>(count - 1)] == '0') --count;
    number.count = count;
    number.exponent = exponent10 + 1;
    number.negative = std::signbit(value);
    return true;
}

// The value rounded to `precision` significant digits, half away from zero.
RoundedDigits RoundedValue(double value, int precision, bool exactOnly) {
    RoundedDigits rounded;
    if (value == 0) return rounded;
    if (!exactOnly && FastRoundedDigits(value, precision, rounded)) return rounded;
    DecimalNumber number = ExactDecimal(value);
    RoundToDigits(number, std::min(precision, kMaxSignificantDigits));
    rounded.count = static_cast<int>(number.digits.size());
    std::copy(number.digits.begin(), number.digits.end(), rounded.digits.begin());
    rounded.exponent = number.exponent;
    rounded.negative = number.negative;
    return rounded;
}

// Longest general text: a sign, "0.", three zeros and 18 digits in fixed
// notation; a sign, 18 digits, the separator, "E-" and a 4-digit exponent
// in scientific notation.
constexpr std::size_t kMaxGeneralChars = 32;

// The general format: plain decimals while -3 <= exponent <= precision,
// else one digit, the other digits and "E" with the exponent (no "+"; at
// least `exponentDigits` digits). Returns the length written.
std::size_t GeneralChars(char* out, const RoundedDigits& number, int precision, int exponentDigits,
                         char decimalSeparator) {
    char* at = out;
    if (number.count == 0) {
        *at++ = '0';
        return 1;
    }
    const char* digits = number.digits.data();
    const int count = number.count;
    if (number.negative) *at++ = '-';
    if (number.exponent > precision || number.exponent < -3) {
        *at++ = digits[0];
        if (count > 1) {
            *at++ = decimalSeparator;
            at = std::copy(digits + 1, digits + count, at);
        }
        *at++ = 'E';
        const int exponent = number.exponent - 1;
        if (exponent < 0) *at++ = '-';
        const auto magnitude = static_cast<unsigned>(std::abs(exponent));
        const int width = std::max(magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1, exponentDigits);
        WriteDigits(magnitude, width, at);
        at += width;
    } else if (number.exponent <= 0) {  // plain decimals: 0.00ddd
        *at++ = '0';
        *at++ = decimalSeparator;
        at = std::fill_n(at, -number.exponent, '0');
        at = std::copy(digits, digits + count, at);
    } else if (number.exponent >= count) {  // ddd00
        at = std::copy(digits, digits + count, at);
        at = std::fill_n(at, number.exponent - count, '0');
    } else {  // dd.ddd
        at = std::copy(digits, digits + number.exponent, at);
        *at++ = decimalSeparator;
        at = std::copy(digits + number.exponent, digits + count, at);
    }
    return static_cast<std::size_t>(at - out);
}

void AppendGeneralText(std::string& text, double value, int precision, int exponentDigits, char decimalSeparator,
                       bool exactOnly = false) {
    if (!std::isfinite(value)) {
        text += NonFiniteText(value);
        return;
    }
    char chars[kMaxGeneralChars];
    const RoundedDigits number = RoundedValue(value, precision, exactOnly);
    text.append(chars, GeneralChars(chars, number, precision, exponentDigits, decimalSeparator));
}

std::string GeneralText(double value, int precision, int exponentDigits, char decimalSeparator,
                        bool exactOnly = false) {
    std::string text;
    AppendGeneralText(text, value, precision, exponentDigits, decimalSeparator, exactOnly);
    return text;
}

// Format's %e: `precision` significant digits, always "E", sign and at
// least three exponent digits.
std::string ExponentFormText(double value, int precision, char decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    DecimalNumber number = ExactDecimal(value);
    RoundToDigits(number, precision);
    std::string text = number.negative && !number.isZero() ? "-" : "";
    text += number.digitAt(number.exponent - 1);
    if (precision > 1) text += decimalSeparator;
    for (int index = 1; index < precision; ++index) text += number.digitAt(number.exponent - 1 - index);
    const int exponent = number.isZero() ? 0 : number.exponent - 1;
    return text + "E" + ExponentText(exponent, true, 3);
}

// Rounds for a fixed format; nullopt when the value is too big for one.
std::optional<DecimalNumber> FixedNumber(double value, int decimals) {
    DecimalNumber number = ExactDecimal(value);
    if (number.exponent > kMaxFixedIntegerDigits) return std::nullopt;
    RoundToDecimals(number, decimals);
    return number;
}

// Format's %f and %n.
std::string FixedFormText(double value, int decimals, char thousandSeparator,
                          const TFormatSettings& settings) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    const auto number = FixedNumber(value, decimals);
    if (!number) return GeneralText(value, 15, 0, settings.DecimalSeparator);
    const std::string sign = number->negative && !number->isZero() ? "-" : "";
    return sign + FixedDigits(*number, decimals, settings.DecimalSeparator, thousandSeparator);
}

// Places amount ("1") and symbol ("$") as the currency patterns say.
std::string FillCurrencyPattern(std::string_view pattern, std::string_view amount,
                                std::string_view symbol) {
    std::string text;
    for (const char c : pattern) {
        if (c == '1') {
            text += amount;
        } else if (c == '$') {
            text += symbol;
        } else {
            text += c;
        }
    }
    return text;
}

// Format's %m.
std::string CurrencyFormText(double value, int decimals, const TFormatSettings& settings) {
    static constexpr std::array<std::string_view, 4> kPositive = {"$1", "1$", "$ 1", "1 $"};
    static constexpr std::array<std::string_view, 16> kNegative = {
        "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
        "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    if (!std::isfinite(value)) return NonFiniteText(value);
    const auto number = FixedNumber(value, decimals);
    if (!number) return GeneralText(value, 15, 0, settings.DecimalSeparator);
    const std::string amount =
        FixedDigits(*number, decimals, settings.DecimalSeparator, settings.ThousandSeparator);
    const bool negative = number->negative && !number->isZero();
    const auto pattern = negative ? kNegative[static_cast<unsigned>(settings.NegCurrFormat) % 16]
                                  : kPositive[static_cast<unsigned>(settings.CurrencyFormat) % 4];
    return FillCurrencyPattern(pattern, amount, settings.CurrencyString);
}

// ---------------------------------------------------------------- FormatFloat

// A mask section ("0.00", "#,##0.0", "0.0E+00", "'x'0"...) scanned once.
struct MaskLayout {
    int digitCount = 0;          // "0" and "#" placeholders
    int decimalIndex = -1;       // placeholders before the decimal point
    int firstZero = INT_MAX;     // index of the first "0" placeholder
    int lastZero = 0;            // one past the index of the last "0"
    bool thousands = false;
    bool scientific = false;
    std::size_t exponentAt = 0;  // where the exponent marker starts
};

// Length of an exponent marker ("E+", "e-00"...) at `pos`, else 0.
std::size_t ExponentMarkerLength(std::string_view section, std::size_t pos) {
    if (pos + 1 >= section.size()) return 0;
    if (AsciiUpper(section[pos]) != 'E' || (section[pos + 1] != '+' && section[pos + 1] != '-')) {
        return 0;
    }
    std::size_t end = pos + 2;
    while (end < section.size() && section[end] == '0') ++end;
    return end - pos;
}

// Index of the closing quote of a literal opened at `pos` (or the end).
std::size_t QuoteEnd(std::string_view text, std::size_t pos) {
    const std::size_t close = text.find(text[pos], pos + 1);
    return close == std::string_view::npos ? text.size() : close;
}

MaskLayout ScanMask(std::string_view section) {
    MaskLayout layout;
    for (std::size_t pos = 0; pos < section.size(); ++pos) {
        const char c = section[pos];
        if (c == '"' || c == '\'') {
            pos = QuoteEnd(section, pos);
        } else if (c == '0' || c == '#') {
            if (c == '0') {
                layout.firstZero = std::min(layout.firstZero, layout.digitCount);
                layout.lastZero = layout.digitCount + 1;
            }
            ++layout.digitCount;
        } else if (c == '.') {
            if (layout.decimalIndex < 0) layout.decimalIndex = layout.digitCount;
        } else if (c == ',') {
            layout.thousands = true;
        } else if (const std::size_t length = ExponentMarkerLength(section, pos);
                   length > 0 && !layout.scientific) {
            layout.scientific = true;
            layout.exponentAt = pos;
            pos += length - 1;
        }
    }
    if (layout.decimalIndex < 0) layout.decimalIndex = layout.digitCount;
    return layout;
}

std::vector<std::string_view> SplitSections(std::string_view mask) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < mask.size(); ++pos) {
        if (mask[pos] == '"' || mask[pos] == '\'') {
            pos = QuoteEnd(mask, pos);
        } else if (mask[pos] == ';') {
            sections.push_back(mask.substr(start, pos - start));
            start = pos + 1;
        }
    }
    sections.push_back(mask.substr(start));
    return sections;
}

// Writes one section: walks the mask, literals in place, the number's
// digits at the placeholders. Integer digits beyond the placeholders go
// before the first one; the decimal separator goes before the first
// decimal that is shown.
class MaskWriter {
public:
    MaskWriter(const MaskLayout& layout, const DecimalNumber& number, const TFormatSettings& settings)
        : layout_(layout),
          number_(number),
          decimalSeparator_(settings.DecimalSeparator),
          thousandSeparator_(layout.thousands ? settings.ThousandSeparator : '\0'),
          integerDigits_(number.isZero() ? 0 : std::max(number.exponent, 0)) {}

    std::string write(std::string_view section, int displayExponent) {
        for (std::size_t pos = 0; pos < section.size(); ++pos) {
            const char c = section[pos];
            if (c == '"' || c == '\'') {
                const std::size_t close = QuoteEnd(section, pos);
                text_.append(section.substr(pos + 1, close - pos - 1));
                pos = close;
            } else if (c == '0' || c == '#') {
                putPlaceholder();
            } else if (layout_.scientific && pos == layout_.exponentAt) {
                const std::size_t length = ExponentMarkerLength(section, pos);
                text_ += c;
                text_ += ExponentText(displayExponent, section[pos + 1] == '+',
                                      std::min(static_cast<int>(length) - 2, 4));
                pos += length - 1;
            } else if (c != '.' && c != ',') {
                text_ += c;
            }
        }
        return std::move(text_);
    }

private:
    void putPlaceholder() {
        const int index = placeholder_++;
        const int power = layout_.decimalIndex - 1 - index;
        if (index == 0) {
            for (int extra = integerDigits_ - 1; extra > power && extra >= 0; --extra) putIntegerDigit(extra);
        }
        if (power >= 0) {
            if (power < integerDigits_ || index >= layout_.firstZero) putIntegerDigit(power);
            return;
        }
        const bool shown = index < layout_.lastZero || (!number_.isZero() && power >= number_.lowestPower());
        if (!shown) return;
        if (!separatorWritten_) text_ += decimalSeparator_;
        separatorWritten_ = true;
        text_ += number_.digitAt(power);
    }

    void putIntegerDigit(int power) {
        text_ += number_.digitAt(power);
        if (thousandSeparator_ != '\0' && power > 0 && power % 3 == 0) text_ += thousandSeparator_;
    }

    const MaskLayout& layout_;
    const DecimalNumber& number_;
    char decimalSeparator_;
    char thousandSeparator_;
    int integerDigits_;
    int placeholder_ = 0;
    bool separatorWritten_ = false;
    std::string text_;
};

// Picks the section: negative values use the second and zero the third
// when those exist and are not empty; the first section shows a minus sign
// for negative values.
std::string_view ChooseSection(const std::vector<std::string_view>& sections, double value,
                               bool& writeSign) {
    const std::size_t wanted = value == 0 ? 2 : (value < 0 ? 1 : 0);
    if (wanted > 0 && wanted < sections.size() && !sections[wanted].empty()) {
        writeSign = false;
        return sections[wanted];
    }
    writeSign = value < 0;
    return sections[0];
}

std::string FormatSection(std::string_view section, double value, bool writeSign,
                          const TFormatSettings& settings) {
    const MaskLayout layout = ScanMask(section);
    DecimalNumber number = ExactDecimal(value);
    int displayExponent = 0;
    if (layout.scientific) {
        RoundToDigits(number, std::max(layout.digitCount, 1));
        if (!number.isZero()) {
            displayExponent = number.exponent - layout.decimalIndex;
            number.exponent = layout.decimalIndex;
        }
    } else {
        if (number.exponent > kMaxFixedIntegerDigits) return FloatToStr(value, settings);
        RoundToDecimals(number, layout.digitCount - layout.decimalIndex);
    }
    const std::string sign = writeSign && !number.isZero() ? "-" : "";
    return sign + MaskWriter(layout, number, settings).write(section, displayExponent);
}

// -------------------------------------------------------------------- Format

struct Directive {
    bool leftAlign = false;
    int width = 0;
    int precision = -1;  // -1: not given
    char type = 0;       // upper case
};

[[noreturn]] void ThrowFormatError(std::string_view fmt) {
    throw EFormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Reads a decimal number at `pos`; false when there is none.
bool ReadNumber(std::string_view fmt, std::size_t& pos, int& number) {
    constexpr int kLargest = 100000;  // widths beyond this are a mistake, not a layout
    const std::size_t start = pos;
    number = 0;
    while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
        number = number * 10 + (fmt[pos++] - '0');
        if (number > kLargest) ThrowFormatError(fmt);
    }
    return pos > start;
}

// Parses "[index:][-][width][.precision]type" after the "%".
Directive ParseDirective(std::string_view fmt, std::size_t& pos, std::size_t& argIndex) {
    Directive directive;
    int number = 0;
    bool haveWidth = ReadNumber(fmt, pos, number);
    if (haveWidth && pos < fmt.size() && fmt[pos] == ':') {
        argIndex = static_cast<std::size_t>(number);
        ++pos;
        haveWidth = false;
    }
    if (!haveWidth && pos < fmt.size() && fmt[pos] == '-') {
        directive.leftAlign = true;
        ++pos;
    }
    if (!haveWidth) haveWidth = ReadNumber(fmt, pos, number);
    if (haveWidth) directive.width = number;
    if (pos < fmt.size() && fmt[pos] == '.') {
        ++pos;
        ReadNumber(fmt, pos, number);
        directive.precision = number;
    }
    if (pos >= fmt.size()) ThrowFormatError(fmt);
    directive.type = AsciiUpper(fmt[pos++]);
    return directive;
}

// %u and %x show a negative value that fits 32 bits as its 32-bit pattern
// (-1 is FFFFFFFF); anything wider keeps 64 bits.
std::uint64_t UnsignedPattern(std::int64_t value) {
    if (value < 0 && value >= INT32_MIN) return static_cast<std::uint32_t>(value);
    return static_cast<std::uint64_t>(value);
}

std::string IntegerDirective(const Directive& directive, std::int64_t value) {
    const int minDigits = std::max(directive.precision, 0);
    switch (directive.type) {
        case 'D':
            return (value < 0 ? "-" : "") + PadLeft(UnsignedText(Magnitude(value)), minDigits, '0');
        case 'U':
            return PadLeft(UnsignedText(UnsignedPattern(value)), minDigits, '0');
        default:
            return PadLeft(UnsignedText(UnsignedPattern(value), 16), minDigits, '0');
    }
}

std::string FloatDirective(const Directive& directive, double value, const TFormatSettings& settings) {
    const auto digits = [&](int byDefault, int lowest) {
        return std::clamp(directive.precision < 0 ? byDefault : directive.precision, lowest,
                          kMaxSignificantDigits);
    };
    switch (directive.type) {
        case 'E':
            return ExponentFormText(value, digits(15, 1), settings.DecimalSeparator);
        case 'F':
            return FixedFormText(value, digits(2, 0), '\0', settings);
        case 'G':
            return GeneralText(value, digits(15, 1), 3, settings.DecimalSeparator);
        case 'N':
            return FixedFormText(value, digits(2, 0), settings.ThousandSeparator, settings);
        default:
            return CurrencyFormText(value, digits(settings.CurrencyDecimals, 0), settings);
    }
}

std::string FormatDirective(std::string_view fmt, const Directive& directive, const FormatArg& arg,
                            const TFormatSettings& settings) {
    switch (directive.type) {
        case 'D':
        case 'U':
        case 'X':
            if (const auto* value = std::get_if<std::int64_t>(&arg)) return IntegerDirective(directive, *value);
            break;
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M':
            if (const auto* value = std::get_if<double>(&arg)) return FloatDirective(directive, *value, settings);
            break;
        case 'S':
            if (const auto* value = std::get_if<std::string>(&arg)) {
                return std::string(directive.precision < 0 ? std::string_view(*value)
                                                           : FirstCharacters(*value, directive.precision));
            }
            break;
        default:
            break;
    }
    ThrowFormatError(fmt);
}

void AppendPadded(std::string& out, const std::string& text, const Directive& directive) {
    const int padding = directive.width - CharacterCount(text);
    if (padding > 0 && !directive.leftAlign) out.append(padding, ' ');
    out += text;
    if (padding > 0 && directive.leftAlign) out.append(padding, ' ');
}

// ------------------------------------------------------------- FormatDateTime

constexpr std::array<std::string_view, 7> kShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool StartsWithIgnoringCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (text.size() - pos < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiUpper(text[pos + i]) != prefix[i]) return false;
    }
    return true;
}

void AppendDigits(std::string& out, int value, int minDigits) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int length = static_cast<int>(end - digits);
    if (length < minDigits) out.append(static_cast<std::size_t>(minDigits - length), '0');
    out.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

// One step of a parsed date/time pattern.
struct DateTimeOp {
    enum class Kind {
        Literal,
        Year2,
        Year4,
        Month,         // digits: minimum digits
        MonthName,     // digits: 3 short, 4 long
        Day,           // digits: minimum digits
        DayName,       // digits: 3 short, 4 long
        Hour,          // digits, twelveHours
        Minute,
        Second,
        Millisecond,
        AmPm,          // text before noon, afterText from noon on
        SkipAtMidnight,  // skips the next `skip` steps at exactly midnight ("c")
    };
    Kind kind = Kind::Literal;
    int digits = 0;
    bool twelveHours = false;
    std::string text;
    std::string afterText;
    std::size_t skip = 0;
};

struct TDateTimeFormatter::Program {
    std::vector<DateTimeOp> ops;
};

namespace {

// Appends one date/time field.
void AppendDateTimeField(std::string& out, DateTimeOp::Kind kind, int digits, bool twelveHours,
                         const DateTimeFields& fields) {
    using Kind = DateTimeOp::Kind;
    switch (kind) {
        case Kind::Year2: AppendDigits(out, fields.year % 100, 2); break;
        case Kind::Year4: AppendDigits(out, fields.year, 4); break;
        case Kind::Month: AppendDigits(out, fields.month, digits); break;
        case Kind::MonthName: out += (digits == 3 ? kShortMonthNames : kLongMonthNames)[fields.month - 1]; break;
        case Kind::Day: AppendDigits(out, fields.day, digits); break;
        case Kind::DayName: out += (digits == 3 ? kShortDayNames : kLongDayNames)[fields.dayOfWeek - 1]; break;
        case Kind::Hour: {
            int hour = fields.hour;
            if (twelveHours) hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
            AppendDigits(out, hour, digits);
            break;
        }
        case Kind::Minute: AppendDigits(out, fields.minute, digits); break;
        case Kind::Second: AppendDigits(out, fields.second, digits); break;
        case Kind::Millisecond: AppendDigits(out, fields.millisecond, digits); break;
        case Kind::Literal:
        case Kind::AmPm:
        case Kind::SkipAtMidnight: break;
    }
}

bool IsMidnight(const DateTimeFields& fields) { return fields.hour == 0 && fields.minute == 0 && fields.second == 0; }

// Walks a date/time pattern and tells the sink what it holds: fields,
// literal text, am/pm markers and the time part of "c" that midnight leaves
// out. Nested patterns ("c", "t", "ddddd") go one level deep only, so a
// pattern that names itself cannot recurse forever.
template <typename Sink>
class DateTimePatternWalker {
public:
    DateTimePatternWalker(const TFormatSettings& settings, Sink& sink) : settings_(settings), sink_(sink) {}

    void walk(std::string_view format) {
        if (depth_ >= 2) return;
        ++depth_;
        PatternState state;
        std::size_t pos = 0;
        while (pos < format.size()) pos = walkToken(format, pos, state);
        --depth_;
    }

private:
    using Kind = DateTimeOp::Kind;

    // What the walk remembers from one token to the next.
    struct PatternState {
        char lastLetter = ' ';
        bool twelveHours = false;
    };

    // Walks the token at `pos`; returns the position after it.
    std::size_t walkToken(std::string_view format, std::size_t pos, PatternState& state) {
        const char starter = format[pos];
        char token = AsciiUpper(starter);
        if (token >= 'A' && token <= 'Z') {
            // "m" right after an hour is minutes, as in "hh:mm".
            if (token == 'M' && state.lastLetter == 'H') token = 'N';
            state.lastLetter = token;
        }
        std::size_t end = pos + 1;
        while (end < format.size() && format[end] == starter) ++end;
        const int count = static_cast<int>(end - pos);
        switch (token) {
            case 'Y': sink_.field(count <= 2 ? Kind::Year2 : Kind::Year4, 0, false); return end;
            case 'M':
                sink_.field(count <= 2 ? Kind::Month : Kind::MonthName, count <= 2 ? count : std::min(count, 4), false);
                return end;
            case 'D': walkDay(count); return end;
            case 'H': walkHour(format, end, count, state); return end;
            case 'N': sink_.field(Kind::Minute, std::min(count, 2), false); return end;
            case 'S': sink_.field(Kind::Second, std::min(count, 2), false); return end;
            case 'Z': sink_.field(Kind::Millisecond, std::min(count, 3), false); return end;
            case 'T': walk(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat); return end;
            case 'C': walkDateAndTime(); return end;
            case 'A': return walkAmPm(format, pos, state);
            case '/': sink_.literal(std::string_view(&settings_.DateSeparator, 1)); return pos + 1;
            case ':': sink_.literal(std::string_view(&settings_.TimeSeparator, 1)); return pos + 1;
            case '"':
            case '\'': {
                const std::size_t close = QuoteEnd(format, pos);
                sink_.literal(format.substr(pos + 1, close - pos - 1));
                return std::min(close + 1, format.size());
            }
            default: sink_.literal(format.substr(pos, 1)); return pos + 1;
        }
    }

    void walkDay(int count) {
        switch (count) {
            case 1:
            case 2: sink_.field(Kind::Day, count, false); break;
            case 3: sink_.field(Kind::DayName, 3, false); break;
            case 4: sink_.field(Kind::DayName, 4, false); break;
            case 5: walk(settings_.ShortDateFormat); break;
            default: walk(settings_.LongDateFormat); break;
        }
    }

    // The hour is on a 12-hour clock when an am/pm marker follows before the
    // next hour (quoted text skipped); the first "a" decides either way.
    void walkHour(std::string_view format, std::size_t after, int count, PatternState& state) {
        bool quoted = false;
        for (std::size_t pos = after; pos < format.size(); ++pos) {
            const char c = AsciiUpper(format[pos]);
            if (c == '"' || c == '\'') {
                quoted = !quoted;
            } else if (c == 'H' && !quoted) {
                break;
            } else if (c == 'A' && !quoted) {
                if (StartsWithIgnoringCase(format, pos, "AM/PM") || StartsWithIgnoringCase(format, pos, "A/P") ||
                    StartsWithIgnoringCase(format, pos, "AMPM")) {
                    state.twelveHours = true;
                }
                break;
            }
        }
        sink_.field(Kind::Hour, std::min(count, 2), state.twelveHours);
    }

    // "am/pm" and "a/p" keep the letter case of the pattern; "ampm" uses the
    // settings' texts; "aaa"/"aaaa" are day names; any other "a" is literal.
    std::size_t walkAmPm(std::string_view format, std::size_t pos, PatternState& state) {
        if (StartsWithIgnoringCase(format, pos, "AM/PM")) {
            sink_.amPm(format.substr(pos, 2), format.substr(pos + 3, 2));
            state.twelveHours = true;
            return pos + 5;
        }
        if (StartsWithIgnoringCase(format, pos, "A/P")) {
            sink_.amPm(format.substr(pos, 1), format.substr(pos + 2, 1));
            state.twelveHours = true;
            return pos + 3;
        }
        if (StartsWithIgnoringCase(format, pos, "AMPM")) {
            sink_.amPm(settings_.TimeAMString, settings_.TimePMString);
            state.twelveHours = true;
            return pos + 4;
        }
        if (StartsWithIgnoringCase(format, pos, "AAAA")) {
            sink_.field(Kind::DayName, 4, false);
            return pos + 4;
        }
        if (StartsWithIgnoringCase(format, pos, "AAA")) {
            sink_.field(Kind::DayName, 3, false);
            return pos + 3;
        }
        sink_.literal(format.substr(pos, 1));
        return pos + 1;
    }

    // "c": the short date, then the long time unless the time is midnight.
    void walkDateAndTime() {
        walk(settings_.ShortDateFormat);
        sink_.beginTimeOfDay();
        sink_.literal(" ");
        walk(settings_.LongTimeFormat);
        sink_.endTimeOfDay();
    }

    const TFormatSettings& settings_;
    Sink& sink_;
    int depth_ = 0;
};

// Writes a pattern's text for one value as the walker goes.
class DateTimeTextSink {
public:
    DateTimeTextSink(const DateTimeFields& fields, std::string& out) : fields_(fields), out_(out) {}

    void field(DateTimeOp::Kind kind, int digits, bool twelveHours) {
        if (hidden_ == 0) AppendDateTimeField(out_, kind, digits, twelveHours, fields_);
    }
    void literal(std::string_view text) {
        if (hidden_ == 0) out_ += text;
    }
    void amPm(std::string_view before, std::string_view after) { literal(fields_.hour >= 12 ? after : before); }
    void beginTimeOfDay() {
        if (hidden_ > 0 || IsMidnight(fields_)) ++hidden_;
    }
    void endTimeOfDay() {
        if (hidden_ > 0) --hidden_;
    }

private:
    const DateTimeFields& fields_;
    std::string& out_;
    int hidden_ = 0;  // inside a time part that midnight leaves out
};

// Records a pattern as steps, to format many values without walking it
// again.
class DateTimeOpRecorder {
public:
    void field(DateTimeOp::Kind kind, int digits, bool twelveHours) {
        DateTimeOp op;
        op.kind = kind;
        op.digits = digits;
        op.twelveHours = twelveHours;
        ops.push_back(std::move(op));
    }
    // Adjacent literal text becomes one step.
    void literal(std::string_view text) {
        if (!ops.empty() && ops.back().kind == DateTimeOp::Kind::Literal && !literalClosed_) {
            ops.back().text += text;
            return;
        }
        DateTimeOp op;
        op.text = std::string(text);
        ops.push_back(std::move(op));
        literalClosed_ = false;
    }
    void amPm(std::string_view before, std::string_view after) {
        DateTimeOp op;
        op.kind = DateTimeOp::Kind::AmPm;
        op.text = std::string(before);
        op.afterText = std::string(after);
        ops.push_back(std::move(op));
    }
    void beginTimeOfDay() {
        open_.push_back(ops.size());
        DateTimeOp op;
        op.kind = DateTimeOp::Kind::SkipAtMidnight;
        ops.push_back(std::move(op));
        literalClosed_ = true;
    }
    void endTimeOfDay() {
        const std::size_t at = open_.back();
        open_.pop_back();
        ops[at].skip = ops.size() - at - 1;
        literalClosed_ = true;
    }

    std::vector<DateTimeOp> ops;

private:
    std::vector<std::size_t> open_;
    bool literalClosed_ = false;  // the last literal may not grow across a skip boundary
};

void RunDateTimeOps(const std::vector<DateTimeOp>& ops, const DateTimeFields& fields, std::string& out) {
    for (std::size_t index = 0; index < ops.size(); ++index) {
        const DateTimeOp& op = ops[index];
        switch (op.kind) {
            case DateTimeOp::Kind::Literal: out += op.text; break;
            case DateTimeOp::Kind::AmPm: out += fields.hour >= 12 ? op.afterText : op.text; break;
            case DateTimeOp::Kind::SkipAtMidnight:
                if (IsMidnight(fields)) index += op.skip;
                break;
            default: AppendDateTimeField(out, op.kind, op.digits, op.twelveHours, fields); break;
        }
    }
}

// ------------------------------------------------------------------- parsing

// The integer syntax: leading blanks, a sign, then decimal digits or
// hexadecimal after "$", "x" or "0x"; nothing may follow.
template <typename Int>
std::optional<Int> ParseInteger(std::string_view text) {
    using Unsigned = std::make_unsigned_t<Int>;
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos) return std::nullopt;
    const bool negative = text[pos] == '-';
    if (text[pos] == '-' || text[pos] == '+') ++pos;
    int base = 10;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        base = 16;
        ++pos;
    } else if (text.substr(pos, 2) == "0x" || text.substr(pos, 2) == "0X") {
        base = 16;
        pos += 2;
    }
    // from_chars takes no sign and no prefix here, so it sees digits only.
    if (pos >= text.size() || text[pos] == '-' || text[pos] == '+') return std::nullopt;
    Unsigned magnitude = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    if (base == 16) {
        // A bit pattern: "$FFFFFFFF" is -1, "-$1" is -1.
        return static_cast<Int>(negative ? static_cast<Unsigned>(0 - magnitude) : magnitude);
    }
    const auto largest = static_cast<Unsigned>(std::numeric_limits<Int>::max());
    if (magnitude > largest + (negative ? 1u : 0u)) return std::nullopt;
    return negative ? static_cast<Int>(0 - magnitude) : static_cast<Int>(magnitude);
}

// A float written with the settings' decimal separator, rewritten with "."
// for from_chars.
struct FloatSyntax {
    std::string normalized;
    bool negative = false;
    long long powerOfTen = 0;  // |value| lies about at 10^powerOfTen (to tell underflow from overflow)
};

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Digits from `pos` on; `pos` moves past them.
std::string_view TakeDigits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return text.substr(start, pos - start);
}

long long SaturatedExponent(std::string_view digits) {
    constexpr long long kLimit = 1000000000;
    long long value = 0;
    for (const char c : digits) value = std::min(value * 10 + (c - '0'), kLimit);
    return value;
}

// The power of ten of the first significant mantissa digit, plus one.
long long MantissaPowerOfTen(std::string_view integerPart, std::string_view fraction) {
    const std::size_t firstInteger = integerPart.find_first_not_of('0');
    if (firstInteger != std::string_view::npos) return static_cast<long long>(integerPart.size() - firstInteger);
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    return firstFraction == std::string_view::npos ? 0 : -static_cast<long long>(firstFraction);
}

// Blanks, sign, digits, the decimal separator, digits, an exponent ("E",
// sign, digits), blanks; at least one mantissa digit.
std::optional<FloatSyntax> ScanFloat(std::string_view text, char decimalSeparator) {
    text = TrimBlanks(text);
    FloatSyntax syntax;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) syntax.negative = text[pos++] == '-';
    const std::string_view integerPart = TakeDigits(text, pos);
    std::string_view fraction;
    if (pos < text.size() && text[pos] == decimalSeparator) fraction = TakeDigits(text, ++pos);
    if (integerPart.empty() && fraction.empty()) return std::nullopt;
    syntax.normalized.assign(integerPart).append(".").append(fraction);
    long long exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negativeExponent = text[pos++] == '-';
        const std::string_view digits = TakeDigits(text, pos);
        if (digits.empty()) return std::nullopt;
        syntax.normalized.append(negativeExponent ? "e-" : "e").append(digits);
        exponent = SaturatedExponent(digits) * (negativeExponent ? -1 : 1);
    }
    if (pos != text.size()) return std::nullopt;
    syntax.powerOfTen = MantissaPowerOfTen(integerPart, fraction) + exponent;
    return syntax;
}

}  // namespace

// ===================================================================== public

const TFormatSettings& DefaultFormatSettings() {
    static const TFormatSettings builtIn;
    const TFormatSettings* installed = gInstalledSettings.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : builtIn;
}

void SetDefaultFormatSettings(const TFormatSettings& settings) {
    const std::lock_guard lock(SettingsMutex());
    auto& history = SettingsHistory();
    history.push_back(std::make_unique<const TFormatSettings>(settings));
    gInstalledSettings.store(history.back().get(), std::memory_order_release);
}

std::string Format(std::string_view fmt, const std::vector<FormatArg>& args, const TFormatSettings& settings) {
    std::string out;
    std::size_t argIndex = 0;
    std::size_t pos = 0;
    while (pos < fmt.size()) {
        const std::size_t percent = fmt.find('%', pos);
        out.append(fmt.substr(pos, percent - pos));
        if (percent == std::string_view::npos) break;
        pos = percent + 1;
        if (pos < fmt.size() && fmt[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        const Directive directive = ParseDirective(fmt, pos, argIndex);
        if (argIndex >= args.size()) ThrowFormatError(fmt);
        AppendPadded(out, FormatDirective(fmt, directive, args[argIndex++], settings), directive);
    }
    return out;
}

std::string IntToStr(std::int64_t value) { return (value < 0 ? "-" : "") + UnsignedText(Magnitude(value)); }

std::string IntToHex(std::uint64_t value, int digits) { return PadLeft(UnsignedText(value, 16), digits, '0'); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
    return GeneralText(value, 15, 0, settings.DecimalSeparator);
}

std::string SingleToStr(float value, const TFormatSettings& settings) {
    return GeneralText(static_cast<double>(value), 7, 0, settings.DecimalSeparator);
}

void AppendFloatToStr(std::string& out, double value, const TFormatSettings& settings) {
    AppendGeneralText(out, value, 15, 0, settings.DecimalSeparator);
}

void AppendSingleToStr(std::string& out, float value, const TFormatSettings& settings) {
    AppendGeneralText(out, static_cast<double>(value), 7, 0, settings.DecimalSeparator);
}

std::string FloatToStrExact(double value, const TFormatSettings& settings) {
    return GeneralText(value, 15, 0, settings.DecimalSeparator, true);
}

std::string SingleToStrExact(float value, const TFormatSettings& settings) {
    return GeneralText(static_cast<double>(value), 7, 0, settings.DecimalSeparator, true);
}

std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& settings) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (mask.empty()) return FloatToStr(value, settings);
    const std::vector<std::string_view> sections = SplitSections(mask);
    bool writeSign = false;
    const std::string_view section = ChooseSection(sections, value, writeSign);
    return FormatSection(section, value, writeSign, settings);
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    DateTimeFields fields;
    std::string text;
    if (!DecodeDateTime(value, fields)) return text;
    DateTimeTextSink sink(fields, text);
    DateTimePatternWalker walker(settings, sink);
    walker.walk(format.empty() ? std::string_view("c") : format);
    return text;
}

namespace {

TDateTimeField FieldOf(DateTimeOp::Kind kind) {
    using Kind = DateTimeOp::Kind;
    switch (kind) {
        case Kind::Year2:
        case Kind::Year4: return TDateTimeField::Year;
        case Kind::Month:
        case Kind::MonthName: return TDateTimeField::Month;
        case Kind::Day:
        case Kind::DayName: return TDateTimeField::Day;
        case Kind::Hour: return TDateTimeField::Hour;
        case Kind::Minute: return TDateTimeField::Minute;
        case Kind::Second: return TDateTimeField::Second;
        case Kind::Millisecond: return TDateTimeField::Millisecond;
        case Kind::Literal:
        case Kind::AmPm:
        case Kind::SkipAtMidnight: break;
    }
    return TDateTimeField::None;
}

}  // namespace

TDateTimeField FinestDateTimeField(std::string_view format, const TFormatSettings& settings) {
    DateTimeOpRecorder recorder;
    DateTimePatternWalker walker(settings, recorder);
    walker.walk(format.empty() ? std::string_view("c") : format);
    TDateTimeField finest = TDateTimeField::None;
    for (const DateTimeOp& op : recorder.ops) finest = std::max(finest, FieldOf(op.kind));
    return finest;
}

TDateTimeFormatter::TDateTimeFormatter(std::string_view format, const TFormatSettings& settings)
    : program_(std::make_unique<Program>()) {
    DateTimeOpRecorder recorder;
    DateTimePatternWalker walker(settings, recorder);
    walker.walk(format.empty() ? std::string_view("c") : format);
    program_->ops = std::move(recorder.ops);
}

TDateTimeFormatter::~TDateTimeFormatter() = default;
TDateTimeFormatter::TDateTimeFormatter(TDateTimeFormatter&&) noexcept = default;
TDateTimeFormatter& TDateTimeFormatter::operator=(TDateTimeFormatter&&) noexcept = default;

std::string TDateTimeFormatter::Format(TDateTime value) const {
    std::string text;
    AppendTo(text, value);
    return text;
}

void TDateTimeFormatter::AppendTo(std::string& out, TDateTime value) const {
    DateTimeFields fields;
    if (DecodeDateTime(value, fields)) RunDateTimeOps(program_->ops, fields, out);
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    return ParseInteger<std::int32_t>(text).value_or(defaultValue);
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue) {
    return ParseInteger<std::int64_t>(text).value_or(defaultValue);
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) { return ParseInteger<std::int32_t>(text); }

double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings) {
    const auto syntax = ScanFloat(text, settings.DecimalSeparator);
    if (!syntax) return defaultValue;
    double value = 0;
    const std::string& normalized = syntax->normalized;
    const auto result = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero, the nearest double; too big
        // is not a number we can give.
        if (syntax->powerOfTen < 0) return syntax->negative ? -0.0 : 0.0;
        return defaultValue;
    }
    if (result.ec != std::errc() || result.ptr != normalized.data() + normalized.size()) return defaultValue;
    return syntax->negative ? -value : value;
}

}  // namespace jov::platform
