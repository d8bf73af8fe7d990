/*
 * Builds the runs of text for the events, sensors and shock charts and settles the small layout
 * questions around them. ReadoutFormatsOf copies the date format and masks out of the settings,
 * and the readout functions take their values plus those formats, so none of them reads the
 * settings itself. Nothing is kept between calls, and measuring and drawing are left to the
 * caller.
 */
#include "viewer/ChartReadouts.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"

namespace jov::viewer {
namespace {

constexpr int kEventsGap = 8;
constexpr int kInfoGap = 4;
constexpr int kSeriesGap = 2;
constexpr std::int64_t kCursorLabelMs = 60000;
// Indexed like the value, visible and colour arrays of ShockSeriesValues, so the order must stay
// X, Y, Z, Total.
constexpr std::array<std::string_view, 4> kSeriesNames{"X: ", "Y: ", "Z: ", "Total: "};

std::string Number(std::string_view mask, double value) { return platform::FormatFloat(mask, value); }

}  // namespace

ReadoutFormats ReadoutFormatsOf(const TViewerSettings& settings) {
    // Filled by position, and all five members are strings, so a swapped pair would still compile
    // and put the wrong decimals on a readout.
    return {std::string(settings.DateFormatText()), std::string(TViewerSettings::NumberFormatText(settings.TimeDecimals)),
            std::string(TViewerSettings::NumberFormatText(settings.AccelerationDecimals)),
            std::string(TViewerSettings::NumberFormatText(settings.DBCDecimals)),
            std::string(TViewerSettings::NumberFormatText(settings.IntensityDecimals))};
}

std::string ChartDateTimeFormat(std::string_view dateFormat) { return std::string(dateFormat) + " hh:nn:ss"; }

std::string ReadoutDateTime(const ReadoutFormats& formats, platform::TDateTime time) {
    return platform::FormatDateTime(ChartDateTimeFormat(formats.dateFormat), time);
}

std::vector<ReadoutRun> EventsReadout(int eventId, platform::TDateTime time, double acceleration,
                                      std::string_view label, const ReadoutFormats& formats) {
    // Cut at the first " - ": "12.5 - 3.4" has it at 4, giving DBC "12.5" and, three characters
    // on, intensity "3.4". Without the separator the whole label becomes the DBC and the intensity
    // stays empty.
    const auto dash = label.find(" - ");
    const std::string_view dbc = label.substr(0, dash);
    const std::string_view intensity = dash == std::string_view::npos ? std::string_view{} : label.substr(dash + 3);
    return {
        {"Event ID: " + platform::IntToStr(eventId) + " ", platform::clBlack, 0},
        {"Time: " + ReadoutDateTime(formats, time) + " ", platform::clBlack, 0},
        {"Acc: " + Number(formats.accelerationMask, acceleration) + " g ", platform::clBlue, kEventsGap},
        {"DBC: " + std::string(dbc) + " msec ", platform::clBlue, kEventsGap},
        {"Intensity: " + std::string(intensity), platform::clBlue, kEventsGap},
    };
}

std::vector<ReadoutRun> SensorsReadout(platform::TDateTime cursorX, std::span<const SensorReadout> sensors,
                                       const ReadoutFormats& formats) {
    std::vector<ReadoutRun> runs{{"Date/Time: " + ReadoutDateTime(formats, cursorX) + " ", platform::clBlack, 0}};
    for (const SensorReadout& sensor : sensors) {
        runs.push_back({sensor.axisTitle + ": " + Number(sensor.mask, sensor.value) + " ", sensor.colour, 0});
    }
    return runs;
}

std::vector<ReadoutRun> ShockInfoHeader(int selectedEvent, platform::TDateTime start, float dbc, float intensity,
                                        const ReadoutFormats& formats) {
    return {
        {"Event ID: " + platform::IntToStr(selectedEvent) + " ", platform::clBlack, 0},
        {"Start Date/Time: " + ReadoutDateTime(formats, start) + " ", platform::clBlack, kInfoGap},
        {"DBC: " + Number(formats.dbcMask, dbc) + " msec", platform::clBlack, kInfoGap},
        {"Intensity: " + Number(formats.intensityMask, intensity), platform::clBlack, kInfoGap},
    };
}

std::vector<ReadoutRun> ShockInfoCursor(bool spectrum, double cursorX, const ShockSeriesValues& series,
                                        const ReadoutFormats& formats) {
    std::vector<ReadoutRun> runs;
    const std::string x = Number(formats.timeMask, cursorX);
    runs.push_back({spectrum ? "HZ: " + x + " " : "Time: " + x + " msec ", platform::clBlack, kInfoGap});
    // A hidden series adds no run at all, so the shown ones close up.
    for (std::size_t i = 0; i < series.values.size(); ++i) {
        if (!series.visible[i]) continue;
        const std::string value = Number(formats.accelerationMask, series.values[i]);
        runs.push_back({std::string(kSeriesNames[i]) + value + (spectrum ? " " : " g "), series.colours[i],
                        kSeriesGap});
    }
    return runs;
}

SyncBadge SyncBadgeFor(platform::BandSpan chartAxis, platform::BandSpan band) {
    if (chartAxis == band) return {true, "Synced", 9};
    return {false, "Not Synced", 10};
}

BadgePlacement PlaceBadge(int boundsRight, int textWidth) {
    // The text ends at the right bound and the image starts 16 pixels before the text: a bound of
    // 500 and a text width of 60 give 424 for the image and 440 for the text.
    return {boundsRight - textWidth - 16, boundsRight - textWidth, 6};
}

TextOrigin CentredNoticeOrigin(int left, int top, int plotWidth, int plotHeight, int noticeWidth,
                               int noticeHeight) {
    // A notice larger than the plot gets a negative offset and starts outside it: widths 100 and
    // 151 give -51 / 2 = -25.
    return {left + (plotWidth - noticeWidth) / 2, top + (plotHeight - noticeHeight) / 2};
}

bool CursorLabelVisible(std::int64_t msSinceCursorMoved) { return msSinceCursorMoved <= kCursorLabelMs; }

std::vector<int> CursorBarRepaintOrder(const std::array<double, 4>& values, const std::array<bool, 4>& visible) {
    std::array<float, 4> magnitude{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float value = static_cast<float>(values[i]);
        // Hidden bars and NaN become 0, which the loop below drops; a NaN left in would also break
        // the ordering std::sort relies on.
        magnitude[i] = visible[i] && !std::isnan(value) ? std::fabs(value) : 0.0f;
    }
    // The sorted copy gives the painting order while magnitude keeps each value at its series
    // index.
    std::array<float, 4> sorted = magnitude;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> order;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it == 0.0f) continue;
        // The inner loop already adds every series of this value, so a repeat would add them
        // twice. Values -3, 2, 3, 0 sort to 0, 2, 3, 3: the first 3 adds series 0 and 2, the
        // second is passed over, 2 adds series 1, and the order is 0, 2, 1.
        if (it != sorted.rbegin() && *it == *(it - 1)) continue;  // each value once
        for (std::size_t i = 0; i < magnitude.size(); ++i) {
            if (magnitude[i] == *it) order.push_back(static_cast<int>(i));
        }
    }
    return order;
}

}  // namespace jov::viewer
