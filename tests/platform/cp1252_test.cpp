/*
 * Checks conversion between single-byte Windows-1252 text and UTF-8, and the repair of broken
 * UTF-8. Bytes must survive the trip to UTF-8 and back, while a character with no byte in the code
 * page turns into one replacement character. ToValidUtf8 stays in UTF-8 instead and puts U+FFFD in
 * place of each bad byte.
 */
#include <gtest/gtest.h>

#include "platform/cp1252.h"

using jov::platform::Cp1252ToUtf8;
using jov::platform::Utf8ToCp1252;

TEST(Cp1252, DecodesTable) {
    struct Row { std::string bytes; std::string utf8; };
    // "\xB0" "C" is split because a hex escape takes in every hex digit that follows, and C is
    // one. The explicit length of 2 keeps the leading zero byte, which would otherwise end the
    // string at once.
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
    // The counter is an int because an 8-bit one would wrap before 256 and never end the loop.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, UnmappableAndMalformedBecomeReplacement) {
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x82\xBF" "b"), "a?b");          // Bitcoin sign: not in the code page
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");             // emoji, four bytes, one character
    EXPECT_EQ(Utf8ToCp1252("x\xC3"), "x?");                        // cut sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "?");                      // overlong form: one bad sequence
    // The second argument takes the place of the default '?'.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xBF", '_'), "_");
}

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEachBadByte) {
    // U+FFFD in UTF-8. The overlong pair C0 AF gives two of these below, one per byte, where
    // Utf8ToCp1252 gives a single '?' for the same input.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"ASCII with a zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"two, three and four byte forms", "°€\xF0\x9F\x98\x80", "°€\xF0\x9F\x98\x80"},
        {"lowest and highest code points", "\xC2\x80\xF4\x8F\xBF\xBF", "\xC2\x80\xF4\x8F\xBF\xBF"},
        {"byte 0xFF in a path", "/dev/tty\xFF", "/dev/tty" + fffd},
        {"stray continuation bytes", "\x80\xBF", fffd + fffd},
        {"sequence cut at the end", "x\xE2\x82", "x" + fffd + fffd},
        {"sequence cut by ASCII", "\xE2\x82" "a", fffd + fffd + "a"},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"lead bytes that never begin a sequence", "\xF5\xFE", fffd + fffd},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(jov::platform::ToValidUtf8(row.bytes), row.expected);
    }
}
