// The logger's tick time and the date/time display formats chosen by code.
// Logger ticks are signed 64-bit counts of 1/1024000 s since 2000-01-01
// 00:00. The display formats are built from the process's format settings,
// which the programs set once at start-up and never reload.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"
#include "platform/format.h"

namespace jov::common {

using platform::TDateTime;

// Logger ticks per second.
const std::int64_t kTicksPerSecond = 1024000;

// Ticks as days: ticks / 86400 / 1024000, divided in this order in double
// precision (another order can differ in the last bit, and times computed
// elsewhere from the same ticks must compare equal).
double TicksToDays(std::int64_t ticks);

// A FormatDateTime pattern by code; only the low 8 bits of the code count.
//   0 short date, " ", long time       1 as 0, decimal separator, "zzz"
//   2 long time                        3 as 2, decimal separator, "zzz"
//   4 short date                       5 short time
//   6 short date, " ", short time      8 "MM/dd/yyyy HH:mm:ss"
// Any other code gives "", which FormatDateTime reads as "c" (short date,
// blank, long time).
std::string GetDateTimeFormat(int code,
                              const platform::TFormatSettings& settings = platform::DefaultFormatSettings());

// dt formatted with GetDateTimeFormat(code) and the same settings.
std::string FormatDateTimeByCode(int code, TDateTime dt,
                                 const platform::TFormatSettings& settings = platform::DefaultFormatSettings());

}  // namespace jov::common
