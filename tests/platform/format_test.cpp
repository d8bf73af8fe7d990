/*
 * Pins down the exact text that numbers, dates and format strings turn into, and the values that
 * texts parse back to. Most of it is tables of input and expected result inside Check functions,
 * which run once under the current C locale and once more under a German one. Further tests
 * compare the fast rounding with the exact one on many samples and try the appending forms at the
 * edges of the general form. The default format settings and the C locale are shared by the whole
 * process, so a test that changes either has to put it back, or the tables that expect "." as
 * decimal separator would fail afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/format.h"
#include "tests/platform/FormatSamples.h"

namespace jov::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Swaps the roles of the two separators and leaves the other settings at their initial values.
// Most callers pass the result along with a single call, which leaves the process-wide defaults
// alone.
TFormatSettings CommaSettings() {
    TFormatSettings settings;
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
    return settings;
}

// Each table is a function, so the German-locale test below runs them all
// again unchanged.

void CheckFloatToStr() {
    struct Row { double value; const char* text; };
    // The value is rounded to 15 significant digits and trailing zeros are dropped: 0.1 + 0.2 is
    // 0.30000000000000004 as a double and still reads "0.3". Fixed notation covers 0.0001 up to 15
    // integer digits; beyond either end the exponent form takes over, so 0.00001 becomes "1E-5".
    // Negative zero loses its sign.
    const Row rows[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {1.005, "1.005"},
        {12345.678, "12345.678"},
        {100.0, "100"},
        {123456789012345.0, "123456789012345"},
        {100000000000000.5, "100000000000001"},  // an exact half rounds away from zero
        {999999999999999.5, "1E15"},              // rounding carries into a 16th digit
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {1.5e300, "1.5E300"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {-1.5e-10, "-1.5E-10"},
        {5e-324, "4.94065645841247E-324"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {kNaN, "NAN"},
    };
    for (const auto& row : rows) {
        // A failed EXPECT does not stop the loop, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FloatToStr(row.value), row.text);
    }
    // The decimal separator comes from the settings in the exponent form too.
    EXPECT_EQ(FloatToStr(-1.5, CommaSettings()), "-1,5");
    EXPECT_EQ(FloatToStr(1.5e-7, CommaSettings()), "1,5E-7");
}

void CheckSingleToStr() {
    struct Row { float value; const char* text; };
    // Singles get 7 significant digits instead of 15. 1234567 just fits and stays fixed, while
    // 16777216 has 8 digits and is rounded to "1.677722E7".
    const Row rows[] = {
        {0.0f, "0"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {3.14159265f, "3.141593"},
        {1234567.0f, "1234567"},
        {16777216.0f, "1.677722E7"},
        {1e10f, "1E10"},
        {1e-5f, "1E-5"},  // 9.99999974e-6 rounds up to one digit
        {std::numeric_limits<float>::infinity(), "INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SingleToStr(row.value), row.text);
    }
    EXPECT_EQ(SingleToStr(0.25f, CommaSettings()), "0,25");
}

void CheckIntegers() {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    // The smallest value has no positive counterpart in 64 bits, so a conversion that simply
    // negates first would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    // The second argument is a minimum width: short numbers are filled with zeros, 255 at width 4
    // giving "00FF", but longer ones are not cut.
    EXPECT_EQ(IntToHex(0xDEADBEEF, 2), "DEADBEEF");
    EXPECT_EQ(IntToHex(std::numeric_limits<std::uint64_t>::max(), 1), "FFFFFFFFFFFFFFFF");
}

void CheckFormat() {
    using Args = std::vector<FormatArg>;
    using I = std::int64_t;
    using S = std::string;
    struct Row { const char* fmt; Args args; const char* text; };
    // The argument types are spelled out because a directive accepts its own kind only. Negative
    // integers under %u and %x wrap at 32 bits if they fit there, so -1 gives "FFFFFFFF", whereas
    // -5000000000 needs all 16 hex digits. Precision means different things: least digits for %d,
    // decimals for %f, significant digits for %e, so "%.3e" yields "1.23E-004". An explicit index
    // also moves the running position: after "%0:s" the plain "%s" takes argument 1, hence "b a
    // b".
    const Row rows[] = {
        {"%d", {I{42}}, "42"},
        {"%d", {I{-42}}, "-42"},
        {"[%5d]", {I{42}}, "[   42]"},
        {"[%-5d]", {I{42}}, "[42   ]"},
        {"%.5d", {I{-42}}, "-00042"},
        {"[%6.3d]", {I{7}}, "[   007]"},
        {"%d", {std::numeric_limits<I>::min()}, "-9223372036854775808"},
        {"%u", {I{-1}}, "4294967295"},
        {"%u", {I{3000000000}}, "3000000000"},
        {"%x", {I{255}}, "FF"},
        {"%.4x", {I{255}}, "00FF"},
        {"%X", {I{-1}}, "FFFFFFFF"},
        {"%x", {I{-5000000000}}, "FFFFFFFED5FA0E00"},
        {"%s", {S{"abc"}}, "abc"},
        {"%.2s", {S{"abc"}}, "ab"},
        {"[%5s]", {S{"\xC3\xA4" "b"}}, "[   \xC3\xA4" "b]"},  // width counts characters
        {"%.1s", {S{"\xC3\xA4" "b"}}, "\xC3\xA4"},
        {"%f", {1234.5}, "1234.50"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {1.005}, "1.00"},  // 1.00499999999999989...
        {"%.2f", {1.125}, "1.13"},
        {"%.2f", {2.675}, "2.67"},
        {"%.1f", {-0.04}, "0.0"},
        {"%.2f", {-0.0}, "0.00"},
        {"%.3f", {1e20}, "1E20"},
        {"[%8.3f]", {3.14159}, "[   3.142]"},
        {"[%-8.1f]", {-3.14159}, "[-3.1    ]"},
        {"%f", {kInf}, "INF"},
        {"%f", {-kInf}, "-INF"},
        {"%e", {kNaN}, "NAN"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%.1e", {9.5}, "1E+001"},
        {"%e", {0.0}, "0.00000000000000E+000"},
        {"%g", {1234.5}, "1234.5"},
        {"%g", {1e20}, "1E020"},
        {"%g", {0.00001}, "1E-005"},
        {"%.3g", {1234.5}, "1.23E003"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {-999.5}, "-1,000"},
        {"%n", {0.5}, "0.50"},
        {"%m", {1234.5}, "1,234.50 \xE2\x82\xAC"},
        {"%m", {-1234.5}, "-1,234.50 \xE2\x82\xAC"},
        {"%.0m", {2.5}, "3 \xE2\x82\xAC"},
        {"100%%", {}, "100%"},
        {"%d%%", {I{5}}, "5%"},
        {"%1:s %0:s %s", {S{"a"}, S{"b"}}, "b a b"},
        {"%s=%d", {S{"x"}, I{1}}, "x=1"},
        {"no directives", {}, "no directives"},
        {"Es ist die Exception %d aufgetreten !", {I{-3}}, "Es ist die Exception -3 aufgetreten !"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fmt);
        EXPECT_EQ(Format(row.fmt, row.args), row.text);
    }
    // Settings handed to the call win over the defaults for both separators. In the last line the
    // precision 2 again counts all digits, so 1234.5 shrinks to "1,2E+003".
    EXPECT_EQ(Format("%.2f", {1234.5}, CommaSettings()), "1234,50");
    EXPECT_EQ(Format("%n", {1234.5}, CommaSettings()), "1.234,50");
    EXPECT_EQ(Format("%.2e", {1234.5}, CommaSettings()), "1,2E+003");
}

void CheckFormatErrors() {
    using Args = std::vector<FormatArg>;
    struct Row { const char* fmt; Args args; };
    // Integers and floats are not converted into each other, in either direction. "%3:d" fails
    // because it names an argument beyond the single one given, and "%d %d" because the second
    // directive finds nothing left.
    const Row rows[] = {
        {"%d", {1.5}},                       // float for an integer directive
        {"%f", {std::int64_t{1}}},           // integer for a float directive
        {"%s", {std::int64_t{1}}},
        {"%x", {std::string("1")}},
        {"%d", {}},                          // missing argument
        {"%d %d", {std::int64_t{1}}},
        {"%3:d", {std::int64_t{1}}},
        {"abc %", {std::int64_t{1}}},        // directive cut off
        {"%5", {std::int64_t{1}}},
        {"%q", {std::int64_t{1}}},           // unknown directive
        {"%*d", {std::int64_t{1}}},
        {"%999999999d", {std::int64_t{1}}},  // absurd width
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fmt);
        // Another type of exception, or none at all, fails the row as well.
        EXPECT_THROW(Format(row.fmt, row.args), EFormatError);
    }
}

// The 13 number formats a user can pick; "#" drops trailing zeros.
constexpr std::array<const char*, 13> kUserMasks = {
    "0", "0.#", "0.##", "0.###", "0.####", "0.#####", "0.######",
    "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"};

void CheckFormatFloatUserMasks() {
    struct Row { double value; std::array<const char*, 13> texts; };
    const Row rows[] = {
        {2.5, {"3", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5",
               "2.5", "2.50", "2.500", "2.5000", "2.50000", "2.500000"}},
        {0.125, {"0", "0.1", "0.13", "0.125", "0.125", "0.125", "0.125",
                 "0.1", "0.13", "0.125", "0.1250", "0.12500", "0.125000"}},
        {-1.005, {"-1", "-1", "-1", "-1.005", "-1.005", "-1.005", "-1.005",
                  "-1.0", "-1.00", "-1.005", "-1.0050", "-1.00500", "-1.005000"}},
        {1234.5678, {"1235", "1234.6", "1234.57", "1234.568", "1234.5678", "1234.5678", "1234.5678",
                     "1234.6", "1234.57", "1234.568", "1234.5678", "1234.56780", "1234.567800"}},
        {99.995, {"100", "100", "100", "99.995", "99.995", "99.995", "99.995",  // 99.99500000000000454...
                  "100.0", "100.00", "99.995", "99.9950", "99.99500", "99.995000"}},
        {2.675, {"3", "2.7", "2.67", "2.675", "2.675", "2.675", "2.675",  // 2.67499999999999982...
                 "2.7", "2.67", "2.675", "2.6750", "2.67500", "2.675000"}},
        {0.0005, {"0", "0", "0", "0.001", "0.0005", "0.0005", "0.0005",
                  "0.0", "0.00", "0.001", "0.0005", "0.00050", "0.000500"}},
        {0.0, {"0", "0", "0", "0", "0", "0", "0",
               "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"}},
        {-0.0, {"0", "0", "0", "0", "0", "0", "0",
                "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"}},
        {-0.0004, {"0", "0", "0", "0", "-0.0004", "-0.0004", "-0.0004",  // no "-0"
                   "0.0", "0.00", "0.000", "-0.0004", "-0.00040", "-0.000400"}},
    };
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < kUserMasks.size(); ++i) {
            // Column 6 has the mask with the most optional decimals, so its text serves as a
            // readable label for the value.
            SCOPED_TRACE(std::string(kUserMasks[i]) + " with " + row.texts[6]);
            EXPECT_EQ(FormatFloat(kUserMasks[i], row.value), row.texts[i]);
        }
    }
}

void CheckFormatFloat() {
    struct Row { const char* mask; double value; const char* text; };
    // Up to three sections serve positive, negative and zero values. The section is chosen before
    // rounding: -0.001 takes the negative one and prints "(0.00)", not "zero". That section brings
    // its own marks, so no minus is added. Rounding may carry into a new digit, which then counts
    // for grouping and exponent: 999.5 becomes "1,000", and -9.96 with one decimal becomes
    // "-1.0e+001". Two integer placeholders before an exponent keep two digits there, so 1234
    // reads "12.3E+2". From 1e18 on, masks without an exponent give way to the general form.
    const Row rows[] = {
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0.0", 0.05, "0.1"},  // 0.05000000000000000277...
        {"0.0", 0.25, "0.3"},
        {"0.0", 0.35, "0.3"},  // 0.34999999999999997779...
        {"00000", 42, "00042"},
        {"#0#", 5, "05"},
        {"0", 123456, "123456"},  // more digits than placeholders
        {".00", 12.5, "12.50"},
        {"#", 0, ""},
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"0.0#", 2, "2.0"},
        {"0.##", 1.999, "2"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234567.5, "-1,234,568"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 12, "12"},
        {"0.00;(0.00)", -2.5, "(2.50)"},
        {"0.00;(0.00)", 2.5, "2.50"},
        {"0.00;(0.00)", 0, "0.00"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", -0.0, "zero"},
        {"0.00;(0.00);'zero'", -0.001, "(0.00)"},
        {"0.00;;zero", -1, "-1.00"},  // an empty section falls back to the first
        {"0.000E+00", 1234.5, "1.235E+03"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.00E-0", 12345, "1.23E4"},
        {"0.0E+0", 0, "0.0E+0"},
        {"0.0e+000", -9.96, "-1.0e+001"},
        {"00.0E+0", 1234, "12.3E+2"},
        {"\"Wert: \"0.0' g'", 9.87, "Wert: 9.9 g"},
        {"0.0 \xC2\xB0" "C", 21.54, "21.5 \xC2\xB0" "C"},
        {"'0;#'0", 7, "0;#7"},
        {"", 1.5, "1.5"},
        {"", 1e20, "1E20"},
        {"0", 1e18, "1E18"},
        {"0", 123456789012345678.0, "123456789012345680"},
        {"0.00", 1e300, "1E300"},
        {"0.00E+00", 1e300, "1.00E+300"},
        {"0", kInf, "INF"},
        {"0", -kInf, "-INF"},
        {"0.00;(0.00)", -kInf, "-INF"},
        {"0", kNaN, "NAN"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.mask) + " -> " + row.text);
        EXPECT_EQ(FormatFloat(row.mask, row.value), row.text);
    }
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, CommaSettings()), "1.234,50");
    EXPECT_EQ(FormatFloat("0.##", 0.25, CommaSettings()), "0,25");
}

// Day, month, minute and second have one digit and the milliseconds two, so padded and unpadded
// fields give different texts: "d" is 7 and "dd" is 07. The hour lies after noon to tell the
// 12-hour clock from the 24-hour one.
TDateTime Sample() { return EncodeDateTime(2024, 3, 7, 14, 5, 9, 45); }  // a Thursday

void CheckFormatDateTime() {
    struct Row { const char* format; TDateTime value; const char* text; };
    // The midnight that ends the sample's day. The rows that subtract a fraction of a millisecond
    // from it test the rounding: 0.49999999 ms before rounds up and must carry through every field
    // into the date, 8 March, while 0.501 ms before stays at 23:59:59.999 on 7 March.
    const TDateTime midnight = EncodeDate(2024, 3, 8);
    const Row rows[] = {
        {"yy-mm-dd hh:nn:ss", Sample(), "24-03-07 14:05:09"},
        {"yymmdd_hhnnss", Sample(), "240307_140509"},
        {"yymmdd_hhnnss", EncodeDate(2000, 1, 1) + 0.5, "000101_120000"},
        {"MM/dd/yyyy HH:mm:ss", Sample(), "03.07.2024 14:05:09"},  // "/" is the date separator
        {"c", Sample(), "07.03.2024 14:05:09"},
        {"", Sample(), "07.03.2024 14:05:09"},
        {"c", midnight, "08.03.2024"},  // the time is left out at midnight
        {"zzz", Sample(), "045"},
        {"z", Sample(), "45"},
        {"hh:nn:ss.zzz", Sample(), "14:05:09.045"},
        {"d/m/yy", Sample(), "7.3.24"},
        {"y yyyy", Sample(), "24 2024"},
        {"ddd dddd", Sample(), "Thu Thursday"},
        {"aaa aaaa", Sample(), "Thu Thursday"},
        {"mmm mmmm", Sample(), "Mar March"},
        {"ddddd", Sample(), "07.03.2024"},
        {"dddddd", Sample(), "Thursday, 7. March 2024"},
        {"t", Sample(), "14:05"},
        {"tt", Sample(), "14:05:09"},
        {"hh:mm", Sample(), "14:05"},  // "m" after an hour is minutes
        {"h 'x' m", Sample(), "14 x 5"},
        {"mm hh", Sample(), "03 14"},
        {"h:nn am/pm", Sample(), "2:05 pm"},
        {"h:nn AM/PM", Sample(), "2:05 PM"},
        {"h:nn A/P", Sample(), "2:05 P"},
        {"hh:nn ampm", Sample(), "02:05 PM"},
        {"h:nn am/pm", EncodeDateTime(2024, 1, 1, 0, 30, 0), "12:30 am"},
        {"h:nn am/pm", EncodeDateTime(2024, 1, 1, 12, 0, 0), "12:00 pm"},
        {"hh 'am/pm'", Sample(), "14 am/pm"},  // quoted, so no 12-hour clock
        {"'hh' hh", Sample(), "hh 14"},
        {"\"d\"d", Sample(), "d7"},
        {"'open", Sample(), "open"},
        {"x! ab", Sample(), "x! ab"},
        {"yyyy-mm-dd hh:nn:ss.zzz", midnight - 0.49999999 / kMsPerDay, "2024-03-08 00:00:00.000"},
        {"c", midnight - 0.49999999 / kMsPerDay, "08.03.2024"},
        {"yyyy-mm-dd hh:nn:ss.zzz", midnight - 0.501 / kMsPerDay, "2024-03-07 23:59:59.999"},
        {"yyyy-mm-dd hh:nn", EncodeDateTime(1850, 6, 15, 6, 0, 0), "1850-06-15 06:00"},
        {"c", kNaN, ""},
        {"c", kInf, ""},
        {"c", 1e10, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(FormatDateTime(row.format, row.value), row.text);
        // The same pattern parsed once gives the same text.
        EXPECT_EQ(TDateTimeFormatter(row.format).Format(row.value), row.text);
    }

    // "c" expands to ShortDateFormat, a blank and LongTimeFormat. In those patterns "/" and ":"
    // stand for the configured separators, which is why "h:nn:ss" comes out as "2.05.09" here, and
    // "ampm" picks the two configured strings.
    TFormatSettings us;
    us.DateSeparator = '/';
    us.TimeSeparator = '.';
    us.ShortDateFormat = "m/d/yyyy";
    us.LongTimeFormat = "h:nn:ss ampm";
    us.TimeAMString = "vorm.";
    us.TimePMString = "nachm.";
    EXPECT_EQ(FormatDateTime("c", Sample(), us), "3/7/2024 2.05.09 nachm.");
    EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2024, 3, 7, 9, 0, 0), us), "3/7/2024 9.00.00 vorm.");
    // One formatter serves several values, so the choices that depend on the value, morning or
    // afternoon and whether to show the time, must be made anew in each Format call.
    const TDateTimeFormatter usFormatter("c", us);
    EXPECT_EQ(usFormatter.Format(Sample()), "3/7/2024 2.05.09 nachm.");
    EXPECT_EQ(usFormatter.Format(EncodeDateTime(2024, 3, 7, 9, 0, 0)), "3/7/2024 9.00.00 vorm.");
    EXPECT_EQ(usFormatter.Format(EncodeDate(2024, 3, 7)), "3/7/2024");
    // 400 ms after midnight still counts as midnight for "c", so the time is left out as in the
    // line before.
    EXPECT_EQ(usFormatter.Format(EncodeDateTime(2024, 3, 7, 0, 0, 0, 400)), "3/7/2024");
    std::string appended = "x";
    // A value that is no date adds nothing and leaves the text already in the string alone.
    usFormatter.AppendTo(appended, kNaN);
    EXPECT_EQ(appended, "x");

    // A pattern that names itself expands one level only.
    TFormatSettings looping;
    // The short date names "c", which in turn stands for the short date. Expanding without a limit
    // would never end.
    looping.ShortDateFormat = "c|dd";
    EXPECT_EQ(FormatDateTime("ddddd", Sample(), looping), " |07");  // the inner "c" writes only its blank
    EXPECT_EQ(TDateTimeFormatter("ddddd", looping).Format(Sample()), " |07");
    // At midnight the inner "c" drops its blank as well, so one expansion gives "|07". The second
    // "c" has to expand like the first: the limit applies to nesting, not to repeated use within
    // one pattern.
    EXPECT_EQ(TDateTimeFormatter("c' 'c", looping).Format(EncodeDate(2024, 3, 7)), "|07 |07");
    EXPECT_EQ(FormatDateTime("c' 'c", EncodeDate(2024, 3, 7), looping), "|07 |07");
}

void CheckStrToInt() {
    // Doubles as the mark for a rejected text: below, a row with this value expects nullopt from
    // TryStrToInt. No valid row may therefore have -777 as its result.
    constexpr std::int32_t kDef = -777;
    struct Row { const char* text; std::int32_t value; };
    // Blanks are accepted in front but not behind, and a sign may stand before the hex prefix but
    // not after it. Decimal texts must fit the signed range, whereas hex texts may fill all 32
    // bits: "$FFFFFFFF" is -1, and "$100000000" is one bit too long.
    const Row rows[] = {
        {"42", 42}, {"-42", -42}, {"+7", 7}, {"007", 7}, {"  12", 12},
        {"$1F", 31}, {"$ff", 255}, {"0x10", 16}, {"0X10", 16}, {"x10", 16}, {"-$10", -16},
        {"$FFFFFFFF", -1}, {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"12 ", kDef}, {"", kDef}, {"  ", kDef}, {"2147483648", kDef}, {"-2147483649", kDef},
        {"$100000000", kDef}, {"99999999999999999999", kDef}, {"1.5", kDef}, {"abc", kDef},
        {"--1", kDef}, {"-", kDef}, {"$", kDef}, {"0x", kDef}, {"1e3", kDef}, {"$-1", kDef},
        {"$+1", kDef}, {"0x 1", kDef}, {"1,000", kDef},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        EXPECT_EQ(StrToIntDef(row.text, kDef), row.value);
        const auto expected = row.value == kDef ? std::nullopt : std::optional<std::int32_t>(row.value);
        EXPECT_EQ(TryStrToInt(row.text), expected);
    }
    EXPECT_EQ(StrToInt64Def("9223372036854775807", 0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(StrToInt64Def("-9223372036854775808", 0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
    // The same hex rule at 64 bits: sixteen F digits are -1, eight are now an ordinary positive
    // number, and a seventeenth digit is too much.
    EXPECT_EQ(StrToInt64Def("$FFFFFFFFFFFFFFFF", 0), -1);
    EXPECT_EQ(StrToInt64Def("$FFFFFFFF", 0), 4294967295LL);
    EXPECT_EQ(StrToInt64Def("$10000000000000000", 5), 5);
}

void CheckStrToFloat() {
    constexpr double kDef = -777.0;
    struct Row { const char* text; double value; };
    // Unlike the integers, floats may have blanks on both sides. A result too small for a double
    // becomes zero, one too large is rejected. A huge exponent is no error in itself:
    // "0e999999999999" is zero because its digits are, while "0.1e99999999999999" overflows.
    const Row rows[] = {
        {"1.5", 1.5}, {"-1.5", -1.5}, {"+2", 2.0}, {" 3.25 ", 3.25}, {"0.1", 0.1},
        {"1e3", 1000.0}, {"1E-3", 0.001}, {"2.5e+2", 250.0}, {".5", 0.5}, {"5.", 5.0},
        {"1.e2", 100.0}, {"1e-400", 0.0}, {"0e999999999999", 0.0}, {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1,5", kDef}, {"", kDef}, {" ", kDef}, {".", kDef}, {"-", kDef}, {"e5", kDef}, {"1e", kDef},
        {"1e+", kDef}, {"abc", kDef}, {"1.5x", kDef}, {"1e400", kDef}, {"0.1e99999999999999", kDef},
        {"INF", kDef}, {"NAN", kDef}, {"0x10", kDef}, {"1 000", kDef}, {"--1", kDef}, {"1..2", kDef},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        EXPECT_EQ(StrToFloatDef(row.text, kDef), row.value);
    }
    EXPECT_TRUE(std::signbit(StrToFloatDef("-1e-400", kDef)));
    EXPECT_EQ(StrToFloatDef("1,5", kDef, CommaSettings()), 1.5);
    // The configured separator replaces the point rather than joining it, so "1.5" is now
    // rejected.
    EXPECT_EQ(StrToFloatDef("1.5", kDef, CommaSettings()), kDef);
}

TEST(FormatTables, FloatToStr) { CheckFloatToStr(); }
TEST(FormatTables, SingleToStr) { CheckSingleToStr(); }
TEST(FormatTables, IntToStrAndIntToHex) { CheckIntegers(); }
TEST(FormatTables, Format) { CheckFormat(); }
TEST(FormatTables, FormatRejectsBadDirectivesAndArguments) { CheckFormatErrors(); }
TEST(FormatTables, FormatFloatUserMasks) { CheckFormatFloatUserMasks(); }
TEST(FormatTables, FormatFloat) { CheckFormatFloat(); }
TEST(FormatTables, FormatDateTime) { CheckFormatDateTime(); }
TEST(FormatTables, StrToIntDef) { CheckStrToInt(); }
TEST(FormatTables, StrToFloatDef) { CheckStrToFloat(); }

// A German C locale has "," as its decimal point: none of it may leak out.
TEST(FormatTables, IgnoreTheCLocale) {
    // Copied into a string because the buffer setlocale returns may be overwritten by the next
    // call, and the name is needed again at the end.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result leaves the current locale as it was, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    CheckFloatToStr();
    CheckSingleToStr();
    CheckIntegers();
    CheckFormat();
    CheckFormatErrors();
    CheckFormatFloatUserMasks();
    CheckFormatFloat();
    CheckFormatDateTime();
    CheckStrToInt();
    CheckStrToFloat();
    // The checks use EXPECT, which carries on after a mismatch, so the locale is restored even
    // when a row differs.
    std::setlocale(LC_ALL, previous.c_str());
}

// The finest field decides how close two date ticks may lie and still read
// differently; "m" after an hour is minutes, names count as their field.
TEST(FinestDateTimeField, IsTheFinestFieldThePatternShows) {
    struct Row { const char* format; TDateTimeField finest; };
    // The order of the fields in the pattern does not matter, only the finest one: "dd/mm/yyyy"
    // ends with the year and still yields Day. In "yy-MM-dd hh:mm" the first pair is the month and
    // the second, after the hour, the minutes.
    const Row rows[] = {
        {"yy-mm-dd hh:nn:ss", TDateTimeField::Second},
        {"yy-MM-dd hh:mm", TDateTimeField::Minute},
        {"hh:nn:ss.z", TDateTimeField::Millisecond},
        {"dd/mm/yyyy", TDateTimeField::Day},
        {"mmmm yyyy", TDateTimeField::Month},
        {"yyyy", TDateTimeField::Year},
        {"dddd hh am/pm", TDateTimeField::Hour},
        {"ddddd", TDateTimeField::Day},       // the short date
        {"t", TDateTimeField::Minute},        // the short time
        {"", TDateTimeField::Second},         // "c": date and long time
        {"'hh:nn' yy", TDateTimeField::Year},  // quoted letters are text
        {"-", TDateTimeField::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(FinestDateTimeField(row.format), row.finest);
    }
}

// Reads the process-wide settings, so it depends on other tests having put them back.
TEST(FormatSettings, DefaultsAreTheDocumentedOnes) {
    const TFormatSettings& settings = DefaultFormatSettings();
    EXPECT_EQ(settings.DecimalSeparator, '.');
    EXPECT_EQ(settings.DateSeparator, '.');
    EXPECT_EQ(settings.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(settings.LongTimeFormat, "hh:nn:ss");
}

TEST(FormatSettings, ReplacedSettingsApplyAndOldReferencesStayValid) {
    // Taken before the swap and read after it: replacing the settings must not destroy or change
    // the set a caller still refers to.
    const TFormatSettings& before = DefaultFormatSettings();
    // Readers on other threads while the settings are replaced: each sees
    // one complete set, the old or the new one.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([] {
            for (int n = 0; n < 2000; ++n) {
                const std::string text = FloatToStr(1.5);
                // A reader may run before, during or after the swap, so both texts are right.
                // Anything else would mean that it saw a half-replaced set.
                if (text != "1.5" && text != "1,5") ADD_FAILURE() << text;
            }
        });
    }
    SetDefaultFormatSettings(CommaSettings());
    // A std::thread destroyed while still joinable ends the process, so the readers are joined
    // before anything else.
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(FloatToStr(1.5), "1,5");
    // Format without a settings argument follows the new defaults too. 2.25 is an exact half at
    // one decimal and rounds away from zero.
    EXPECT_EQ(Format("%.1f", {2.25}), "2,3");
    EXPECT_EQ(before.DecimalSeparator, '.');  // still readable after the swap
    // Puts the initial settings back for the tests that run later in the same process.
    SetDefaultFormatSettings(TFormatSettings{});
    EXPECT_EQ(FloatToStr(1.5), "1.5");
}

}  // namespace
}  // namespace jov::platform

namespace jov::platform {
namespace {

// The fast rounding of FloatToStr and SingleToStr gives exactly the texts of
// the exact decimal expansion (bench/platform checks 10 million values).
TEST(FormatFastPath, MatchesTheExactPath) {
    testing::FormatSampleSource samples(20240305);
    int mismatches = 0;
    // Stops after about ten mismatches, so that a broken rounding does not flood the log. One pass
    // can add two, one for each type, so the count may end at 11.
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        const double value = samples.nextDouble();
        const float single = samples.nextSingle();
        if (FloatToStr(value) != FloatToStrExact(value)) {
            ++mismatches;
            // The value is printed in hex because that shows the stored bits exactly, while its
            // decimal text is the very thing in dispute.
            ADD_FAILURE() << "FloatToStr of " << std::hexfloat << value << ": " << FloatToStr(value) << " vs "
                          << FloatToStrExact(value);
        }
        if (SingleToStr(single) != SingleToStrExact(single)) {
            ++mismatches;
            ADD_FAILURE() << "SingleToStr of " << std::hexfloat << single << ": " << SingleToStr(single) << " vs "
                          << SingleToStrExact(single);
        }
    }
}

}  // namespace
}  // namespace jov::platform

namespace jov::platform {
namespace {

// The corners of the general form, also through the appending forms the CSV
// writers use: 15 and 7 significant digits, exact halves (away from zero,
// where the shortest round trip would round to even), the 0.0001 and 1E15
// boundaries reached by rounding, singles widened, the smallest and largest
// values of both types.
TEST(FormatAppend, GeneralFormAtItsCorners) {
    struct Row { double value; const char* text; };
    // Whether the fixed or the exponent form applies is decided after rounding.
    // 9.999999999999999e-05 has 16 digits, becomes 0.0001 at 15 and so is printed fixed, while
    // 9.99999999999999e-05 already has 15 and keeps its exponent. The widened singles show the
    // digits a float really holds: 1.2f is about 1.2000000476837 as a double.
    const Row doubles[] = {
        {9.999999999999999e-05, "0.0001"},  // rounds up to the fixed range
        {-9.999999999999999e-05, "-0.0001"},
        {9.99999999999999e-05, "9.99999999999999E-5"},
        {9.999999999999949e-05, "9.99999999999995E-5"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.4, "999999999999999"},
        {-999999999999999.5, "-1E15"},
        {1000000000000002.0, "1E15"},
        {123456789012344.5, "123456789012345"},  // an exact half
        {-123456789012344.5, "-123456789012345"},
        {static_cast<double>(1.2f), "1.20000004768372"},
        {static_cast<double>(0.00002f), "1.99999994947575E-5"},
        {static_cast<double>(-0.00002f), "-1.99999994947575E-5"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.40282346638529E38"},
        {static_cast<double>(std::numeric_limits<float>::denorm_min()), "1.40129846432482E-45"},
        {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
        {2.225073858507201e-308, "2.2250738585072E-308"},  // the largest denormal
        {-0.0, "0"},
        {kNaN, "NAN"},
    };
    for (const Row& row : doubles) {
        SCOPED_TRACE(row.text);
        // The leading quote, as in a CSV field, shows that the call appends and does not
        // overwrite.
        std::string out = "\"";
        AppendFloatToStr(out, row.value);
        EXPECT_EQ(out, std::string("\"") + row.text);
        // The exact form is held to the same text, so an error shared by both forms would show up
        // here, unlike in a mere comparison of the two.
        EXPECT_EQ(FloatToStrExact(row.value), row.text);
    }
    struct SingleRow { float value; const char* text; };
    // Rounding starts from the stored single, not from the literal. Near 100000 singles lie 1/128
    // apart, so 99999.995f is really 99999.9921875 and gives "99999.99" at 7 digits.
    const SingleRow singles[] = {
        {9999999.0f, "9999999"},
        {1e7f, "1E7"},
        {0.0001f, "0.0001"},  // 9.99999974737875E-5 rounds up to the fixed range
        {9.9999e-5f, "9.9999E-5"},
        {0.00099999f, "0.00099999"},
        {99999.995f, "99999.99"},
        {1234567.5f, "1234568"},  // an exact half
        {-1234567.5f, "-1234568"},
        {8388607.5f, "8388608"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {std::numeric_limits<float>::max(), "3.402823E38"},
        {-0.0f, "0"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
    };
    for (const SingleRow& row : singles) {
        SCOPED_TRACE(row.text);
        std::string out = "\"";
        AppendSingleToStr(out, row.value);
        EXPECT_EQ(out, std::string("\"") + row.text);
        EXPECT_EQ(SingleToStrExact(row.value), row.text);
    }
}

TEST(FormatAppend, AppendsTheTextsOfFloatToStrAndSingleToStr) {
    // The pieces are joined without any separator, so a stray blank or a cleared string would
    // show. The same 1.2f reads "1.20000004768372" when widened to a double and "1.2" as a single.
    // 1e-5 has one digit only, so the comma settings leave no mark on it.
    std::string out = "x";
    AppendFloatToStr(out, static_cast<double>(1.2f));
    AppendSingleToStr(out, 1.2f);
    AppendFloatToStr(out, -kInf);
    AppendSingleToStr(out, 0.0f);
    AppendFloatToStr(out, 1e-5, CommaSettings());
    AppendSingleToStr(out, 2.5f, CommaSettings());
    EXPECT_EQ(out, "x1.200000047683721.2-INF01E-52,5");
}

}  // namespace
}  // namespace jov::platform
