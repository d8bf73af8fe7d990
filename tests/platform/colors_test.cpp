/*
 * Checks the conversion between colour values and text in both directions. ColorToString must give
 * one fixed spelling per value: a name where there is one, else `$` and eight hex digits.
 * StringToColor must take names in any letter case, decimal numbers, and hex after `$` or `0x`,
 * and give an empty optional for text it refuses. The last test walks the ColorNames table itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>
#include <string>

#include "platform/colors.h"

namespace jov::platform {
namespace {

// One table both ways: `written` is what ColorToString gives for `color`;
// every text in `read` must come back as `color`.
TEST(Colors, TableBothWays) {
    struct Row {
        TColor color;
        const char* written;
        std::vector<const char*> read;
    };
    // Red sits in the lowest byte and blue in the third, so 0x0000FF is clRed and 0xFF0000 is
    // clBlue.
    const Row rows[] = {
        {0x000000, "clBlack", {"clBlack", "CLBLACK", "0", "$0", "$00000000"}},
        {0x000080, "clMaroon", {"clmaroon", "128", "$80"}},
        {0x008000, "clGreen", {"clGreen", "$8000", "0x8000"}},
        {0x008080, "clOlive", {"clOlive"}},
        {0x800000, "clNavy", {"clNavy"}},
        {0x800080, "clPurple", {"clPurple"}},
        {0x808000, "clTeal", {"clTeal"}},
        {0x808080, "clGray", {"clGray"}},
        {0xC0C0C0, "clSilver", {"clSilver"}},
        {0x0000FF, "clRed", {"clRed", "255", "$FF", "$ff"}},
        {0x00FF00, "clLime", {"clLime"}},
        {0x00FFFF, "clYellow", {"clYellow"}},
        {0xFF0000, "clBlue", {"clBlue", "cLbLuE", "16711680", "$00FF0000"}},
        {0xFF00FF, "clFuchsia", {"clFuchsia"}},
        {0xFFFF00, "clAqua", {"clAqua"}},
        {0xFFFFFF, "clWhite", {"clWhite", "$FFFFFF", "16777215"}},
        {0xC0DCC0, "clMoneyGreen", {"clMoneyGreen"}},
        {0xF0CAA6, "clSkyBlue", {"clSkyBlue"}},
        {0xF0FBFF, "clCream", {"clCream"}},
        {0xA4A0A0, "clMedGray", {"clMedGray"}},
        {0x000001, "$00000001", {"$00000001", "1", " 1"}},
        {0x123ABC, "$00123ABC", {"$00123ABC", "$123abc", "1194684"}},
        {0x7FFFFFFF, "$7FFFFFFF", {"$7FFFFFFF", "2147483647"}},
        // Values with a high byte: written as numbers, read as numbers (the
        // settings refuse them later).
        {static_cast<TColor>(0xFF000000u), "$FF000000", {"$FF000000", "-16777216"}},
        {-1, "$FFFFFFFF", {"$FFFFFFFF", "-1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.written);
        EXPECT_EQ(ColorToString(row.color), row.written);
        for (const char* text : row.read) {
            SCOPED_TRACE(text);
            // The optional keeps a refused text distinct from every colour, even 0 (black) and -1.
            EXPECT_EQ(StringToColor(text), std::optional<TColor>(row.color));
        }
    }
}

TEST(Colors, TextsThatAreNoColour) {
    // A leading space passes in the table above (" 1"), but a trailing one is refused here ("12
    // "). 4294967296 and $100000000 are both 2^32, one more than 32 bits can hold.
    for (const char* text : {"", " ", "clBtnFace", "clBlue ", "blue", "cl", "$", "$1G", "0x", "1.5", "1e3",
                             "4294967296", "$100000000", "clBlue;", "12 "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StringToColor(text), std::nullopt);
    }
}

TEST(Colors, NamesAreUniqueAndBelowTheHighByte) {
    for (std::size_t i = 0; i < ColorNames.size(); ++i) {
        // The mask clears the low 24 bits, so a nonzero result means the entry uses the high byte.
        EXPECT_EQ(ColorNames[i].color & ~0xFFFFFF, 0) << ColorNames[i].name;
        // Starting at i + 1 compares each pair once and no entry with itself.
        for (std::size_t j = i + 1; j < ColorNames.size(); ++j) {
            EXPECT_NE(ColorNames[i].color, ColorNames[j].color) << ColorNames[i].name << " " << ColorNames[j].name;
        }
    }
}

}  // namespace
}  // namespace jov::platform
