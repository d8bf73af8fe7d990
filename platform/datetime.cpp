/*
 * Converts between calendar fields and a double that counts days from 1899-12-30, with the time of
 * day as the fraction. Two integer routines turn a date into a day number and back, and the
 * encoders, the decoder and the month arithmetic are built on them. Below zero the sign belongs to
 * the date alone: the fraction still measures time forward from midnight, so -1.25 is 1899-12-29
 * 06:00. Code that takes a value apart or puts one together must therefore treat the whole day and
 * the fraction separately.
 */
#include "platform/datetime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace jov::platform {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, so a leap day is the last day of
    // its year and shifts no later month.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1 (0): February 29 gives (153 * 11 + 2) / 5 + 28 = 365.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil; it works in years that start in March until the last lines turn
// month and year back.
void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    // Subtracting 146096 first makes the division round down for negative z, so doe stays within
    // 0..146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted in the year before, so they get one year added back.
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

// A constant, so dates encoded while other units initialise are right too.
constexpr long long kEpochOffset = daysFromCivil(1899, 12, 30);
// Integer twin of kMsPerDay, for exact division and remainder.
constexpr long long kMsPerDayInt = 86400000LL;
// 0001-01-01 and 9999-12-31 as TDateTime day numbers.
constexpr double kMinDay = -693593.0;
// Exclusive bound: 9999-12-31 is day 2958465, and its hours lie between that and this value.
constexpr double kMaxDay = 2958466.0;

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Gives 0 for a month outside 1..12, so the table is never read out of range.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (!IsValidDate(year, month, day)) return false;
    // A date before the epoch gives a negative whole number: 1899-12-29 is -1.
    result = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month),
                                               static_cast<unsigned>(day)) - kEpochOffset);
    return true;
}

// On false the result is left untouched. 06:00 is 21600000 ms, which divided by 86400000 gives
// 0.25.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999) {
        return false;
    }
    const long long ms = ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
    result = static_cast<double>(ms) / kMsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) throw std::invalid_argument("invalid date");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result)) {
        throw std::invalid_argument("invalid time");
    }
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, millisecond);
    // Before 1899-12-30 the time of day counts away from zero.
    return date < 0 ? date - time : date + time;
}

bool DecodeDateTime(TDateTime value, DateTimeFields& fields) {
    // The range check comes before any conversion to an integer, so the millisecond product fits
    // 64 bits. NaN and infinities stop here too, with the fields unchanged.
    if (!std::isfinite(value) || value < kMinDay || value >= kMaxDay) return false;
    long long days = 0;
    long long msOfDay = 0;
    if (value >= 0) {
        // Rounding the whole value, not just its fraction, carries into the next day: 0.9999999999
        // becomes 86400000 ms, which is day 1 at 00:00.
        const auto totalMs = static_cast<long long>(std::llround(value * kMsPerDay));
        days = totalMs / kMsPerDayInt;
        msOfDay = totalMs % kMsPerDayInt;
    } else {
        // Negative values: the integer part is the date, the fraction's
        // absolute value the time of day.
        days = static_cast<long long>(std::trunc(value));
        msOfDay = std::llround(std::fabs(value - static_cast<double>(days)) * kMsPerDay);
        if (msOfDay >= kMsPerDayInt) {
            msOfDay -= kMsPerDayInt;
            --days;
        }
    }
    civilFromDays(days + kEpochOffset, fields.year, fields.month, fields.day);
    fields.hour = static_cast<int>(msOfDay / 3600000);
    fields.minute = static_cast<int>(msOfDay / 60000 % 60);
    fields.second = static_cast<int>(msOfDay / 1000 % 60);
    fields.millisecond = static_cast<int>(msOfDay % 1000);
    // Day 0 was a Saturday and gives 7, day 1 gives 1 (Sunday). The inner remainder is made
    // non-negative first, so day -1 gives 6 (Friday).
    fields.dayOfWeek = static_cast<int>(((days % 7 + 7) % 7 + 6) % 7 + 1);
    // Rounding up in the last half millisecond of 9999 reaches year 10000. That gives false
    // although the fields are already filled.
    return fields.year >= 1 && fields.year <= 9999;
}

TDateTime IncMonth(TDateTime value, int months) {
    if (!std::isfinite(value)) return value;
    const double wholeDays = std::trunc(value);
    DateTimeFields fields;
    if (!DecodeDateTime(wholeDays, fields)) return value;
    // Months counted from year 0, so a step across years is plain addition: January 2023 plus 1 is
    // 24277, which splits into year 2023 and month 2.
    const long long monthIndex = static_cast<long long>(fields.year) * 12 + (fields.month - 1) + months;
    // Rounds down for a negative index too, which keeps the month within 1..12.
    const long long year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    const int month = static_cast<int>(monthIndex - year * 12) + 1;
    if (year < 1 || year > 9999) return value;
    const int day = std::min(fields.day, DaysInMonth(static_cast<int>(year), month));
    TDateTime date = 0;
    if (!TryEncodeDate(static_cast<int>(year), month, day, date)) return value;
    // The time of day counts away from zero on either side of the epoch.
    const double timeOfDay = std::fabs(value - wholeDays);
    return date >= 0 ? date + timeOfDay : date - timeOfDay;
}

std::int64_t WholeSecondsBetween(TDateTime from, TDateTime to) {
    // Rounding to milliseconds first matters: a difference that lands a hair below 10 days in
    // binary would otherwise be cut to 863999 seconds.
    const double ms = (to - from) * kMsPerDay;
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18) return 0;
    return static_cast<std::int64_t>(std::llround(ms) / 1000);
}

TDateTime NowLocal() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    TDateTime date = 0;
    TDateTime time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // The system may report second 60 for a leap second. TryEncodeTime refuses that and would
    // leave the time at midnight, so it is held at 59.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59,
                  static_cast<int>(now.tv_nsec / 1000000), time);
    return date + time;
}

}  // namespace jov::platform
