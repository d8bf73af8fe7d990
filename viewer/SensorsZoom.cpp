/*
 * Turns the four zoom locks into one action per value axis and puts two corner values in ascending
 * order; neither function keeps state.
 */
#include "viewer/SensorsZoom.h"

#include <algorithm>

namespace jov::viewer {

std::array<AxisZoomAction, 4> SensorsZoomActions(const std::array<bool, 4>& zoomLocks) {
    std::array<AxisZoomAction, 4> actions{};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const bool leftInner = kSensorAxes[i] == TSensorAxis::LeftInner;
        // The lock is tested first, so a locked left inner axis follows the rectangle like the
        // others.
        actions[i] = zoomLocks[i] ? AxisZoomAction::FollowRectangle
                                  : (leftInner ? AxisZoomAction::Automatic : AxisZoomAction::Keep);
    }
    return actions;
}

platform::AxisSpanRange RangeFromRows(double valueAtFirstRow, double valueAtSecondRow) {
    return {std::min(valueAtFirstRow, valueAtSecondRow), std::max(valueAtFirstRow, valueAtSecondRow)};
}

}  // namespace jov::viewer
