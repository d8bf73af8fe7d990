/*
 * Checks dates held as a count of days from 1899-12-30 with the time of day as a fraction:
 * encoding, decoding into fields, adding months and measuring seconds. Decoding rounds to whole
 * milliseconds, so a value just short of midnight lands on the next day. Input outside the
 * calendar makes the Try functions and DecodeDateTime return false, while IncMonth hands its input
 * back and WholeSecondsBetween gives 0 for an infinite end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/datetime.h"

using namespace jov::platform;

TEST(DateTime, EncodeKnownDays) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    // Before day 0 the fraction still counts forward from midnight by its size: -1.25 is day -1
    // plus a quarter day, so 06:00 on the 29th and not 18:00 on the 28th.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    TDateTime unused;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, unused));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, unused));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, unused));
}

TEST(DateTime, DecodeRoundsToWholeMilliseconds) {
    struct Row { const char* name; TDateTime value; DateTimeFields expect; };
    // The last field is the weekday, from 1 for Sunday to 7 for Saturday. 36527 less 0.4 ms rounds
    // up to 2000-01-02, so the date moves on and the weekday goes from 7 to 1.
    const Row rows[] = {
        {"epoch", 0.0, {1899, 12, 30, 0, 0, 0, 0, 7}},
        {"2000-01-01 is a Saturday", 36526.0, {2000, 1, 1, 0, 0, 0, 0, 7}},
        {"noon", 36526.5, {2000, 1, 1, 12, 0, 0, 0, 7}},
        {"just under midnight rounds up", 36527.0 - 0.4 / kMsPerDay, {2000, 1, 2, 0, 0, 0, 0, 1}},
        {"half a millisecond rounds up", 36526.0 + 1.5 / kMsPerDay, {2000, 1, 1, 0, 0, 0, 2, 7}},
        {"negative", -1.25, {1899, 12, 29, 6, 0, 0, 0, 6}},
        {"leap day", EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), {2024, 2, 29, 23, 59, 59, 999, 5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DateTimeFields f;
        // ASSERT ends the test on a refusal, so the fields are not compared without a decoded
        // value.
        ASSERT_TRUE(DecodeDateTime(row.value, f));
        EXPECT_EQ(f.year, row.expect.year);
        EXPECT_EQ(f.month, row.expect.month);
        EXPECT_EQ(f.day, row.expect.day);
        EXPECT_EQ(f.hour, row.expect.hour);
        EXPECT_EQ(f.minute, row.expect.minute);
        EXPECT_EQ(f.second, row.expect.second);
        EXPECT_EQ(f.millisecond, row.expect.millisecond);
        EXPECT_EQ(f.dayOfWeek, row.expect.dayOfWeek);
    }
}

TEST(DateTime, DecodeRefusesWhatIsNoDate) {
    DateTimeFields f;
    // 3e6 days is an ordinary finite number, but it falls after the year 9999.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::nan(""), 1e300, -1e300, 3e6}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeDateTime(bad, f));
    }
}

TEST(DateTime, EveryDayOfFourHundredYearsRoundTrips) {
    // One Gregorian cycle checks leap-year rules at 1900, 2000 and 2100.
    DateTimeFields f;
    // 146097 is 400 * 365 plus 97 leap days, which takes the loop from 1899-12-30 to 2299-12-29.
    for (int day = 0; day < 146097; day += 1) {
        ASSERT_TRUE(DecodeDateTime(day, f));
        // ASSERT stops at the first mismatch, since one wrong leap rule could otherwise report
        // thousands of days.
        ASSERT_EQ(EncodeDate(f.year, f.month, f.day), day);
    }
}

namespace jov::platform {
namespace {

TEST(IncMonth, KeepsTheDayClipsMonthEndsAndTheTimeOfDay) {
    struct Case {
        const char* name;
        TDateTime from;
        int months;
        TDateTime expected;
    };
    const TDateTime noon = 0.5;
    // A day that the target month lacks becomes that month's last day: 2024-03-31 less one month
    // is 2024-02-29. A result outside the years 1 to 9999 leaves the date as it was.
    const Case cases[] = {
        {"plain month", EncodeDate(2024, 3, 15) + noon, 1, EncodeDate(2024, 4, 15) + noon},
        {"31st into April", EncodeDate(2023, 3, 31), 1, EncodeDate(2023, 4, 30)},
        {"January 31st, leap year", EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
        {"January 31st, common year", EncodeDate(2023, 1, 31), 1, EncodeDate(2023, 2, 28)},
        {"February 29th plus a year", EncodeDate(2024, 2, 29), 12, EncodeDate(2025, 2, 28)},
        {"century without leap day", EncodeDate(2099, 2, 28), 12, EncodeDate(2100, 2, 28)},
        {"over the year end", EncodeDate(2023, 12, 31) + noon, 1, EncodeDate(2024, 1, 31) + noon},
        {"back over the year start", EncodeDate(2024, 1, 31), -1, EncodeDate(2023, 12, 31)},
        {"back into a short month", EncodeDate(2024, 3, 31), -1, EncodeDate(2024, 2, 29)},
        {"back a year from a leap day", EncodeDate(2024, 2, 29), -12, EncodeDate(2023, 2, 28)},
        {"zero months", EncodeDate(2024, 5, 5) + 0.25, 0, EncodeDate(2024, 5, 5) + 0.25},
        {"beyond the calendar stays", EncodeDate(9999, 12, 1), 1, EncodeDate(9999, 12, 1)},
        {"before the calendar stays", EncodeDate(1, 1, 1), -1, EncodeDate(1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(IncMonth(c.from, c.months), c.expected);
    }
}

TEST(WholeSecondsBetween, RoundsToMillisecondsThenTruncates) {
    const TDateTime start = EncodeDate(2024, 1, 1);
    EXPECT_EQ(WholeSecondsBetween(start, start + 10), 864000);
    // 1999 ms holds one whole second; the remaining 999 ms are dropped, not rounded up to 2.
    EXPECT_EQ(WholeSecondsBetween(start, start + 1999.0 / kMsPerDay), 1);
    // 0.9996 s rounds to 1000 ms first.
    EXPECT_EQ(WholeSecondsBetween(start, start + 0.9996 / kSecondsPerDay), 1);
    // A start later than the end gives a negative count of the same size.
    EXPECT_EQ(WholeSecondsBetween(start + 10, start), -864000);
    EXPECT_EQ(WholeSecondsBetween(start, std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace jov::platform
