// TDateTime: a double counting days since 1899-12-30 00:00, fraction = time of
// day. Logger and file times are naive local times: they never pass through
// time_t or a time zone; only NowLocal() asks the system for the local clock.
#pragma once

#include <cstdint>

namespace jov::platform {

using TDateTime = double;

struct DateTimeFields {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 7;  // 1 = Sunday ... 7 = Saturday, the order of the day names
};

constexpr double kMsPerDay = 86400000.0;
constexpr double kSecondsPerDay = 86400.0;

bool IsValidDate(int year, int month, int day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Whole days of a calendar date (no validation beyond IsValidDate; invalid
// dates give false).
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
// Throwing forms for constants in code and tests (std::invalid_argument).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);

// Splits a value into fields after rounding it to whole milliseconds. Values
// before 0001-01-01 or after 9999-12-31, and non-finite values, give false.
bool DecodeDateTime(TDateTime value, DateTimeFields& fields);

// The date moved by `months` calendar months (negative: back), the time of
// day kept and the day of the month clipped to the target month's last day
// (Jan 31 + 1 month = Feb 28 or 29). A value outside the calendar, or a
// target outside it, comes back unchanged.
TDateTime IncMonth(TDateTime value, int months);

// Whole seconds from `from` to `to`: the difference rounded to milliseconds,
// then truncated toward zero (10 days give 864000). 0 for non-finite input
// and for differences beyond the 64-bit milliseconds.
std::int64_t WholeSecondsBetween(TDateTime from, TDateTime to);

// The local wall clock of this machine, as a naive local TDateTime.
TDateTime NowLocal();

}  // namespace jov::platform
