// The text the viewer's charts write over their plots, as runs of text with
// a colour and the gap in pixels before each run (the widget measures and
// draws them left to right), and the small drawing decisions around them:
// the synchronisation badge, the cursor label's minute, the bar repaint
// order at the spectrum cursor, the centred notice boxes and the cached
// cursor index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chartgeometry.h"
#include "platform/colors.h"
#include "platform/datetime.h"
#include "viewer/ViewerSettings.h"

namespace jov::viewer {

struct ReadoutRun {
    std::string text;
    platform::TColor colour = platform::clBlack;
    int gap = 0;  // pixels between the previous run's end and this run
    bool operator==(const ReadoutRun&) const = default;
};

// The number masks and date format the readouts use (the options' texts;
// ReadoutFormatsOf gives them from the settings).
struct ReadoutFormats {
    std::string dateFormat;
    std::string timeMask;
    std::string accelerationMask;
    std::string dbcMask;
    std::string intensityMask;
};

// The formats the settings select.
ReadoutFormats ReadoutFormatsOf(const TViewerSettings& settings);

// The date-time format of the charts' time axes and readouts:
// "<date format> hh:nn:ss".
std::string ChartDateTimeFormat(std::string_view dateFormat);

// A time in ChartDateTimeFormat.
std::string ReadoutDateTime(const ReadoutFormats& formats, platform::TDateTime time);

// The events chart's readout of the event left of the cursor. `label` is the
// point label "<DBC> - <intensity>".
std::vector<ReadoutRun> EventsReadout(int eventId, platform::TDateTime time, double acceleration,
                                      std::string_view label, const ReadoutFormats& formats);

// The event with the greatest time strictly before cursorX among `ids` (the
// first in the list among equal times); timeOf(id) gives an event's time.
// nullopt when there is none.
template <class TimeOf>
std::optional<int> EventLeftOfCursor(std::span<const int> ids, TimeOf timeOf, double cursorX) {
    std::optional<int> found;
    double foundTime = 0;
    for (const int id : ids) {
        const double time = timeOf(id);
        if (time < cursorX && (!found || time > foundTime)) {
            found = id;
            foundTime = time;
        }
    }
    return found;
}

// One sensor in the sensors chart's readout row.
struct SensorReadout {
    std::string axisTitle;
    double value = 0;
    std::string mask;
    platform::TColor colour = platform::clBlack;
};

// "Date/Time: ..." and then "<axis title>: <value> " per sensor in its colour.
std::vector<ReadoutRun> SensorsReadout(platform::TDateTime cursorX, std::span<const SensorReadout> sensors,
                                       const ReadoutFormats& formats);

// The first four texts of the selected event's info line.
std::vector<ReadoutRun> ShockInfoHeader(int selectedEvent, platform::TDateTime start, float dbc, float intensity,
                                        const ReadoutFormats& formats);

// The cursor part of the info line: "Time: ... msec " (curves) or "HZ: ... "
// (spectrum), then each shown series X, Y, Z, Total in its colour.
struct ShockSeriesValues {
    std::array<double, 4> values{};
    std::array<bool, 4> visible{};
    std::array<platform::TColor, 4> colours{};
};
std::vector<ReadoutRun> ShockInfoCursor(bool spectrum, double cursorX, const ShockSeriesValues& series,
                                        const ReadoutFormats& formats);

// The synchronisation badge: synced when the chart's bottom axis equals the
// band exactly.
struct SyncBadge {
    bool synced = true;
    std::string_view text;
    int image = 9;  // image of the window's image list
};
SyncBadge SyncBadgeFor(platform::BandSpan chartAxis, platform::BandSpan band);

// Where the image and the text of the badge go (y is 6 for both).
struct BadgePlacement {
    int imageX = 0;
    int textX = 0;
    int y = 6;
};
BadgePlacement PlaceBadge(int boundsRight, int textWidth);

// Top-left of a notice of the given nominal size centred in the plot,
// halves truncated toward zero (integer division).
struct TextOrigin {
    int x = 0;
    int y = 0;
    bool operator==(const TextOrigin&) const = default;
};
TextOrigin CentredNoticeOrigin(int left, int top, int plotWidth, int plotHeight, int noticeWidth,
                               int noticeHeight);

// The cursor's date label shows for one minute after the cursor last moved.
bool CursorLabelVisible(std::int64_t msSinceCursorMoved);

// The series (0 X, 1 Y, 2 Z, 3 Total) whose bar at the cursor is painted
// again, in painting order: by absolute value as single-precision numbers,
// largest first, zero and hidden bars skipped, equal values in series order.
std::vector<int> CursorBarRepaintOrder(const std::array<double, 4>& values, const std::array<bool, 4>& visible);

// A cursor's point index, looked up again only when the cursor x, the
// visible range or the data changed (the data generation counts refills),
// and only handed out while it lies inside the series.
class CursorIndexCache {
public:
    struct Key {
        double cursorX = 0;
        double visibleMin = 0;
        double visibleMax = 0;
        std::uint64_t dataGeneration = 0;
        bool operator==(const Key&) const = default;
    };

    // The index, from the cache when the key is unchanged; lookup() finds it
    // otherwise. -1 (or any index outside 0..count-1) means none.
    template <class Lookup>
    int IndexFor(const Key& key, int count, Lookup lookup) {
        if (!cached_ || !(key == key_)) {
            index_ = lookup();
            key_ = key;
            cached_ = true;
        }
        return index_ >= 0 && index_ < count ? index_ : -1;
    }
    void Drop() { cached_ = false; }

private:
    Key key_;
    int index_ = -1;
    bool cached_ = false;
};

}  // namespace jov::viewer
