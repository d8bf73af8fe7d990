// The sensors chart's zoom rule: which value axes follow a zoom rectangle
// (the per-axis zoom locks), and what "Zoom Reset" and "UnZoom Step" return
// to on the charts that keep a zoom history.
#pragma once

#include <array>
#include <optional>

#include "platform/chartgeometry.h"
#include "viewer/SensorAxisAssignment.h"

namespace jov::viewer {

// What a zoom rectangle does to one value axis.
enum class AxisZoomAction {
    FollowRectangle,  // the axis shows the rectangle's rows
    Automatic,        // the axis scales itself to its data again
    Keep,             // the axis keeps its range
};

// By axis (TSensorAxis order), from the zoom locks (checked = the axis
// zooms): a locked axis follows the rectangle, an unlocked left inner axis
// turns automatic, the other unlocked axes keep their ranges.
std::array<AxisZoomAction, 4> SensorsZoomActions(const std::array<bool, 4>& zoomLocks);

// The range an axis shows after following a rectangle, from its values at
// the rectangle's two corner rows (in either order).
platform::AxisSpanRange RangeFromRows(double valueAtFirstRow, double valueAtSecondRow);

// "Zoom Reset" on a chart with a zoom history: every step undone at once,
// the history kept on. The view before the first zoom, if zoomed.
template <class View>
std::optional<View> ZoomReset(platform::ZoomHistory<View>& history) {
    const bool enabled = history.enabled();
    history.setEnabled(false);
    auto view = history.undoAll();
    history.setEnabled(enabled);
    return view;
}

// "UnZoom Step": the view before the last zoom, if zoomed.
template <class View>
std::optional<View> UnZoomStep(platform::ZoomHistory<View>& history) {
    return history.undoStep();
}

}  // namespace jov::viewer
