// Colours as the settings and layout files hold them: TColor is $00BBGGRR
// (red in the low byte), and settings files keep a colour as the name of a
// colour constant ("clBlue") or, for any other value, as "$" followed by
// eight upper-case hexadecimal digits ("$00A0B0C0").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jov::platform {

// $00BBGGRR. A non-zero high byte marks a system or special colour, a kind
// no colour of ours uses.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

struct TColorName {
    std::string_view name;
    TColor color;
};

// The named colours, in the order the colour pickers list them.
inline constexpr std::array<TColorName, 20> ColorNames{{
    {"clBlack", clBlack},   {"clMaroon", clMaroon},   {"clGreen", clGreen},
    {"clOlive", clOlive},   {"clNavy", clNavy},       {"clPurple", clPurple},
    {"clTeal", clTeal},     {"clGray", clGray},       {"clSilver", clSilver},
    {"clRed", clRed},       {"clLime", clLime},       {"clYellow", clYellow},
    {"clBlue", clBlue},     {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
    {"clWhite", clWhite},   {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},   {"clMedGray", clMedGray},
}};

// The constant's name when the colour has one, else "$" + eight upper-case
// hexadecimal digits.
std::string ColorToString(TColor color);

// A colour name (ASCII case ignored), or an integer in StrToIntDef's syntax
// ("$hex", "0x" hex or decimal). nullopt when the text is neither, so a
// caller can fall back to its default.
std::optional<TColor> StringToColor(std::string_view text);

}  // namespace jov::platform
