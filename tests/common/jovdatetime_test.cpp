/*
 * Checks the conversion of logger ticks to days, the date format behind each format code and the
 * texts made with these formats. Most tests pass their TFormatSettings explicitly, so they do not
 * depend on the settings of the process. Only the last test changes those, and it puts the
 * defaults back at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ucJovDateTime.h"

namespace jov::common {
namespace {

using platform::EncodeDate;
using platform::EncodeDateTime;
using platform::TFormatSettings;

TEST(JovDateTime, TicksToDays) {
    // A day of 88473600000 ticks over 86400 seconds makes 1024000 ticks per second. Negative ticks
    // give negative days.
    EXPECT_EQ(TicksToDays(88473600000), 1.0);
    EXPECT_EQ(TicksToDays(-88473600000), -1.0);
    EXPECT_EQ(TicksToDays(0), 0.0);
    EXPECT_EQ(TicksToDays(88473600000 / 2), 0.5);
    EXPECT_EQ(TicksToDays(kTicksPerSecond * 3600), 1.0 / 24.0);
    // Ten years of ticks stay well inside double precision.
    EXPECT_DOUBLE_EQ(TicksToDays(kTicksPerSecond * 86400 * 3653), 3653.0);
}

TEST(JovDateTime, FormatsByCode) {
    struct Row { int code; const char* format; };
    // In these formats "nn" stands for minutes, as "mm" is the month. Of a code only the low byte
    // is used: 264 is 256 + 8, and -248 has the low byte 8 too, while -1 becomes 255, which has no
    // format.
    const Row rows[] = {
        {0, "dd/mm/yyyy hh:nn:ss"},
        {1, "dd/mm/yyyy hh:nn:ss.zzz"},
        {2, "hh:nn:ss"},
        {3, "hh:nn:ss.zzz"},
        {4, "dd/mm/yyyy"},
        {5, "hh:nn"},
        {6, "dd/mm/yyyy hh:nn"},
        {7, ""},
        {8, "MM/dd/yyyy HH:mm:ss"},
        {9, ""},
        {255, ""},
        {256, "dd/mm/yyyy hh:nn:ss"},  // only the low 8 bits count
        {264, "MM/dd/yyyy HH:mm:ss"},
        {-248, "MM/dd/yyyy HH:mm:ss"},
        {-1, ""},
    };
    const TFormatSettings defaults;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(GetDateTimeFormat(row.code, defaults), row.format);
    }
    EXPECT_EQ(GetDateTimeFormat(264, defaults), GetDateTimeFormat(8, defaults));
}

TEST(JovDateTime, FormatsUseTheGivenSettings) {
    TFormatSettings settings;
    settings.DecimalSeparator = ',';
    settings.ShortDateFormat = "yyyy-mm-dd";
    settings.LongTimeFormat = "hh:nn:ss";
    settings.ShortTimeFormat = "h:nn";
    // The decimal separator of the settings stands before the milliseconds.
    EXPECT_EQ(GetDateTimeFormat(1, settings), "yyyy-mm-dd hh:nn:ss,zzz");
    EXPECT_EQ(GetDateTimeFormat(3, settings), "hh:nn:ss,zzz");
    EXPECT_EQ(GetDateTimeFormat(6, settings), "yyyy-mm-dd h:nn");
    const auto dt = EncodeDateTime(2024, 3, 7, 9, 5, 9, 45);
    EXPECT_EQ(FormatDateTimeByCode(1, dt, settings), "2024-03-07 09:05:09,045");
    // Code 8 has a fixed format and ignores the date format of the settings, but its "/" is still
    // replaced by their date separator, here the default dot.
    EXPECT_EQ(FormatDateTimeByCode(8, dt, settings), "03.07.2024 09:05:09");
}

TEST(JovDateTime, FormatDateTimeByCodeTable) {
    const auto dt = EncodeDateTime(2024, 3, 7, 14, 5, 9, 45);
    const auto midnight = EncodeDate(2024, 3, 7);
    struct Row { int code; double value; const char* text; };
    // The last row adds 90 seconds in ticks to a date, which must come out as exactly 00:01:30.
    const Row rows[] = {
        {0, dt, "07.03.2024 14:05:09"},
        {1, dt, "07.03.2024 14:05:09.045"},
        {2, dt, "14:05:09"},
        {3, dt, "14:05:09.045"},
        {4, dt, "07.03.2024"},
        {5, dt, "14:05"},
        {6, dt, "07.03.2024 14:05"},
        {7, dt, "07.03.2024 14:05:09"},  // empty format: short date, blank, long time
        {7, midnight, "07.03.2024"},     // ... without the time at midnight
        {0, midnight, "07.03.2024 00:00:00"},
        {8, dt, "03.07.2024 14:05:09"},  // "/" is the date separator, "mm" after "HH" minutes
        {264, dt, "03.07.2024 14:05:09"},
        {0, EncodeDate(2000, 1, 1) + TicksToDays(kTicksPerSecond * 90), "01.01.2000 00:01:30"},
    };
    const TFormatSettings defaults;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(FormatDateTimeByCode(row.code, row.value, defaults), row.text);
    }
}

TEST(JovDateTime, ProcessSettingsAreTheDefault) {
    TFormatSettings settings;
    settings.DateSeparator = '/';
    settings.ShortDateFormat = "m/d/yyyy";
    // These settings hold for the whole process, and the overloads without a settings argument
    // read them.
    platform::SetDefaultFormatSettings(settings);
    const auto dt = EncodeDateTime(2024, 3, 7, 14, 5, 9);
    EXPECT_EQ(GetDateTimeFormat(4), "m/d/yyyy");
    // A single "m" or "d" gives no leading zero.
    EXPECT_EQ(FormatDateTimeByCode(0, dt), "3/7/2024 14:05:09");
    // Without this, later tests in the same process would still see the changed settings.
    platform::SetDefaultFormatSettings(TFormatSettings{});
    EXPECT_EQ(FormatDateTimeByCode(0, dt), "07.03.2024 14:05:09");
}

}  // namespace
}  // namespace jov::common
