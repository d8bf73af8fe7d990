// The navigator window's hold on the tables: the shock, sensor and battery
// tables show only the rows inside the band, the three event-ID lists are
// rebuilt, and when the band moved an event is selected. Ranges and the
// selection step are pure functions of the band and the date-times of the
// rows; TNavigatorFilter applies them to the tables.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/chartgeometry.h"
#include "viewer/ViewerState.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {

// First and last ID of a table inside the band.
struct TIdRange {
    int first = -1;
    int last = -1;
    bool operator==(const TIdRange&) const = default;
};

// Shocks (point form): first = -1 when no event lies at or after the start.
TIdRange ShockIdRange(std::span<const double> eventDateTimes, platform::BandSpan band);
// Readings (line form): 99999999 stands for "none" at either end.
TIdRange ReadingIdRange(std::span<const double> readingDateTimes, platform::BandSpan band);
// "ID >= first AND ID <= last".
std::string IdRangeFilter(TIdRange range);

// What the automatic selection after a recomputation does.
struct TSelectionStep {
    enum class Kind { None, LocateOnly, Select };
    Kind kind = Kind::None;
    int event = -1;  // for Select
    bool clearMovedBySelection = false;
    bool operator==(const TSelectionStep&) const = default;
};

// The step for a recomputed range: nothing unless (the filter is off or the
// filtered list holds IDs), first != -1, first <= last and the points first
// and last lie before the band's end.
TSelectionStep AutomaticSelection(TIdRange range, std::span<const double> eventDateTimes, double bandEnd,
                                  bool filterActive, bool movedBySelection, const TWindowEventIds& ids);

// Date-times of the rows the filters go by.
struct TNavigatorSeries {
    std::span<const double> events;     // shock series points, by event index
    std::span<const double> reference;  // the sensors table's reference sensor
    std::span<const double> battery;    // the battery sensor
};

// Applies the state's band to the tables. Recompute runs when the band
// differs from the one last seen; the sensors filter also runs on its own
// when its panel appears. The event lists and the selection go to the state.
class TNavigatorFilter {
public:
    TNavigatorFilter(TJovTables& tables, TViewerState& state) : tables_(tables), state_(state) {}

    // True when the band had moved and everything was recomputed.
    bool Recompute(const TNavigatorSeries& series, bool sensorsPanelVisible);
    void ApplySensorsFilter(const TNavigatorSeries& series, bool sensorsPanelVisible);
    void ApplyBatteryFilter(const TNavigatorSeries& series);

private:
    std::vector<int> FilterShockTable(TIdRange range);
    void ReadFilteredIds(TWindowEventIds& ids);
    void Select(const TSelectionStep& step);

    TJovTables& tables_;
    TViewerState& state_;
};

// A table's rows in view order, as IDs.
std::vector<int> ViewIds(const platform::MemTable& table);

}  // namespace jov::viewer
