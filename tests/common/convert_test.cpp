/*
 * Checks the conversions between bytes, words, singles, dates and version numbers, and the CRC-8.
 * Most expected values are fixed numbers, backed by round trips where a value has to survive the
 * way there and back.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "common/ucCheck.h"
#include "common/ucConvert.h"
#include "common/ucMisc.h"
#include "platform/datetime.h"

using namespace jov::common;
using jov::platform::EncodeDateTime;

TEST(Convert, WordsAndSingles) {
    EXPECT_EQ(MakeWord(0x12, 0x34), 0x1234);
    EXPECT_EQ(MakeDWord(1, 2, 3, 4), 0x01020304u);
    // Bytes above 0x7F would show up a sign extension while the bytes are being joined.
    EXPECT_EQ(MakeDWord(0xFF, 0xFE, 0xFD, 0xFC), 0xFFFEFDFCu);
    // The most significant byte comes first: 0x3F800000 is 1.0 as an IEEE 754 single, and
    // 0xC0000000 is -2.0.
    EXPECT_EQ(BytesToSingle(0x3F, 0x80, 0, 0), 1.0f);
    std::uint8_t b3, b2, b1, b0;
    SingleToBytes(-2.0f, b3, b2, b1, b0);
    EXPECT_EQ((std::array<int, 4>{b3, b2, b1, b0}), (std::array<int, 4>{0xC0, 0, 0, 0}));
}

TEST(Convert, MarkersKeepTheirBitPatterns) {
    for (std::uint32_t bits : {SingleNoValueBits, SingleEventBreakBits}) {
        SCOPED_TRACE(bits);
        std::uint8_t b3, b2, b1, b0;
        SingleToBytes(std::bit_cast<float>(bits), b3, b2, b1, b0);
        // The bits are compared and not the floats, because a NaN is unequal even to itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(BytesToSingle(b3, b2, b1, b0)), bits);
        unsigned char buffer[4];
        const float marker = std::bit_cast<float>(bits);
        std::memcpy(buffer, &marker, 4);
        float back;
        std::memcpy(&back, buffer, 4);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), bits);
    }
    EXPECT_TRUE(std::isnan(SingleNoValue()));
    EXPECT_TRUE(IsSingleEventBreak(std::bit_cast<std::uint32_t>(SingleEventBreak())));
    // An ordinary NaN is no marker, so isnan alone cannot replace the bit comparison.
    EXPECT_FALSE(IsMarker(std::bit_cast<std::uint32_t>(std::nanf(""))));
}

TEST(Convert, Sec2000) {
    struct Row { const char* name; double dateTime; std::int64_t seconds; };
    // Times before 2000 and NaN give 0 instead of a negative count. The 2024 row is 8830 days *
    // 86400 + 51730 seconds = 762963730.
    const Row rows[] = {
        {"the epoch", EncodeDateTime(2000, 1, 1, 0, 0, 0), 0},
        {"before the epoch", EncodeDateTime(1999, 12, 31, 23, 59, 59), 0},
        {"long before", 0.0, 0},
        {"one second", EncodeDateTime(2000, 1, 1, 0, 0, 1), 1},
        {"one day", EncodeDateTime(2000, 1, 2, 0, 0, 0), 86400},
        // 1/256 day is exactly 337.5 s and 3/256 day exactly 1012.5 s: ties go to even.
        {"337.5 seconds rounds to 338", kDateTime2000 + 1.0 / 256, 338},
        {"1012.5 seconds rounds to 1012", kDateTime2000 + 3.0 / 256, 1012},
        {"0.4 seconds", kDateTime2000 + 0.4 / 86400, 0},
        {"0.6 seconds", kDateTime2000 + 0.6 / 86400, 1},
        {"2024 date", EncodeDateTime(2024, 3, 5, 14, 22, 10), 762963730},
        {"not a number", std::nan(""), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DateTimeToSec2000(row.dateTime), row.seconds);
    }
    EXPECT_EQ(Sec2000ToDateTime(0), EncodeDateTime(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(Sec2000ToDateTime(86400), EncodeDateTime(2000, 1, 2, 0, 0, 0));
    // The largest 32-bit count must not turn negative on the way. The tolerance of 1e-6 days is
    // about 0.09 seconds.
    EXPECT_NEAR(Sec2000ToDateTime(0xFFFFFFFFu) - kDateTime2000, 4294967295.0 / 86400, 1e-6);
    for (std::uint32_t s : {1u, 59u, 3600u, 762963730u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(s);
        // A day number of this size is a double with steps below a microsecond, so rounding to
        // whole seconds gives back the exact count.
        EXPECT_EQ(DateTimeToSec2000(Sec2000ToDateTime(s)), s);
    }
}

TEST(Convert, VersionText) {
    // The high byte is the major and the low byte the minor number, in decimal and padded to at
    // least two digits: 0x010C gives 1 and 12, 0x0164 gives 1 and 100.
    EXPECT_EQ(VersionToStr(0x0103), "1.03");
    EXPECT_EQ(VersionToStr(0x010C), "1.12");
    EXPECT_EQ(VersionToStr(0x0A05), "10.05");
    EXPECT_EQ(VersionToStr(0x0164), "1.100");
    EXPECT_EQ(VersionToStr(0), "0.00");
    EXPECT_EQ(MakeVersion(1, 3), 0x0103);
}

TEST(Crc8, KnownAnswers) {
    const std::string check = "123456789";
    EXPECT_EQ(CalcCrc8(reinterpret_cast<const std::uint8_t*>(check.data()), 9), 0xA1);
    EXPECT_EQ(CalcCrc8(nullptr, 0), 0);
    const std::uint8_t zeros[8] = {};
    // Zero bytes leave a CRC of 0 unchanged, so a block of nothing but zeros also checks to 0.
    EXPECT_EQ(CalcCrc8(zeros, 8), 0);
    // A frame followed by its own CRC checks to 0: how replies are verified.
    std::uint8_t frame[8] = {1, 3, 0, 0, 0, 0, 0, 0};
    frame[7] = CalcCrc8(frame, 7);
    EXPECT_EQ(CalcCrc8(frame, 8), 0);
    // A single flipped bit must spoil the check.
    frame[2] ^= 0x01;
    EXPECT_NE(CalcCrc8(frame, 8), 0);
}
