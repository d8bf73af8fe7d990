#include <gtest/gtest.h>

#include "platform/cp1252.h"

using jov::platform::Cp1252ToUtf8;
using jov::platform::Utf8ToCp1252;

TEST(Cp1252, DecodesTable) {
    struct Row { std::string bytes; std::string utf8; };
    const Row rows[] = {
        {"abc", "abc"},
        {"\xB0" "C", "°C"},
        {"\x80", "€"},
        {"\x9F", "Ÿ"},
        {"\xE4\xF6\xFC\xDF", "äöüß"},
        {"\x81", "\xC2\x81"},  // undefined byte keeps its value as a C1 control
        {std::string("\0x", 2), std::string("\0x", 2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(Cp1252ToUtf8(row.bytes), row.utf8);
        EXPECT_EQ(Utf8ToCp1252(row.utf8), row.bytes);
    }
}

TEST(Cp1252, EveryByteSurvivesRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, UnmappableAndMalformedBecomeReplacement) {
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x82\xBF" "b"), "a?b");          // Bitcoin sign: not in the code page
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");             // emoji, four bytes, one character
    EXPECT_EQ(Utf8ToCp1252("x\xC3"), "x?");                        // cut sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "?");                      // overlong form: one bad sequence
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xBF", '_'), "_");
}
