// What the viewer's charts show before they draw: the sensors chart's lines
// and points per series, the selected event's series and value table
// columns, the event marker lines, and the sensors panel's step buttons.
#pragma once

#include <array>

#include "platform/chartgeometry.h"
#include "viewer/SensorAxisAssignment.h"
#include "viewer/ViewerSettings.h"

namespace jov::viewer {

// The sensors with a readout on the sensors chart, in readout order.
inline constexpr std::array<TSensorItem, 8> kSensorReadoutOrder{
    TSensorItem::Battery, TSensorItem::Light, TSensorItem::Pressure, TSensorItem::RH,
    TSensorItem::Temp,    TSensorItem::A1,    TSensorItem::A2,       TSensorItem::A3,
};

// The decimal-format mask of a sensor's readout ("" for sensors without one).
std::string_view SensorReadoutMask(TSensorItem item, const TViewerSettings& settings);

struct SeriesLook {
    bool line = false;
    bool pointers = false;
    bool operator==(const SeriesLook&) const = default;
};

// A parked sensor series draws nothing; an assigned one its line, and its
// pointers while "Show Points" is checked.
SeriesLook SensorSeriesLook(bool parked, bool pointsChecked);

// The selection's state as the shock charts see it.
struct SelectionState {
    bool restoreSelection = false;
    bool filterActive = false;
    bool filterIdsEmpty = false;
};

// The event marker lines and the selected event's series are hidden while a
// selection is being restored, or while the filter mode finds no event.
bool SelectionHidden(const SelectionState& selection);

// X, Y, Z, Total of the selected event: shown by their switches unless the
// selection is hidden.
std::array<bool, 4> ShockSeriesVisible(const SelectionState& selection, const std::array<bool, 4>& switches);

// Widths of the value table's seven columns (point, time or frequency, X, Y,
// Z, Total, the unused right-axis column).
std::array<int, 7> ShockGridColumnWidths(const std::array<bool, 4>& switches);

// The sensors panel's step buttons: the chart shifts by itself while it
// shows something other than the band, else the band steps.
enum class SensorsPanelStep { ShiftChart, StepBand };
SensorsPanelStep SensorsPanelStepFor(platform::BandSpan chartAxis, platform::BandSpan band);

}  // namespace jov::viewer
