/*
 * Tracks which sensor each axis control names and which axis each sensor series sits on, and turns
 * a control change into steps the chart can carry out. The two records can differ: a control may
 * name a sensor that is not present while the old series stay on the axis. Assign writes the
 * control first, then RunForAxis brings the series into line with it. Reset has to supply the
 * present sensors before any of them can be assigned.
 */
#include "viewer/SensorAxisAssignment.h"

#include <algorithm>

namespace jov::viewer {
namespace {

using enum TSensorItem;

}  // namespace

std::string SensorAxisTitle(TSensorItem item, const std::array<std::string, 4>& aNames) {
    const SensorInfo& info = SensorInfoOf(item);
    if (info.aNameIndex >= 0) return aNames[static_cast<std::size_t>(info.aNameIndex)];
    return std::string(info.axisTitle);
}

platform::TColor ColourOptionValue(TSensorColourOption option, const TViewerSettings& settings) {
    return settings.*ColourOptionInfoOf(option).colour;
}

platform::TColor SensorColour(TSensorItem item, const TViewerSettings& settings) {
    // The None row carries the temperature option, so without this test a cleared axis would take
    // the temperature colour.
    if (item == None) return platform::clBlack;
    return ColourOptionValue(SensorInfoOf(item).colourOption, settings);
}

std::vector<TSensorItem> AssignmentItems(std::span<const TSensorItem> present) {
    std::vector<TSensorItem> items{None};
    // Walking the table gives its order and drops duplicates: present {Light, Temp, Light} yields
    // None, Temp, Light.
    for (const SensorInfo& info : SensorTable()) {
        if (info.item != None && std::find(present.begin(), present.end(), info.item) != present.end()) {
            items.push_back(info.item);
        }
    }
    return items;
}

void SensorAxisAssignment::Reset(std::span<const TSensorItem> present) {
    controls_.fill(None);
    seriesAxis_.fill(std::nullopt);
    present_.assign(present.begin(), present.end());
}

bool SensorAxisAssignment::Present(TSensorItem item) const {
    return std::find(present_.begin(), present_.end(), item) != present_.end();
}

std::optional<TSensorAxis> SensorAxisAssignment::AxisOf(TSensorItem item) const {
    return seriesAxis_.at(static_cast<std::size_t>(item));
}

bool SensorAxisAssignment::AllParked() const {
    return std::none_of(seriesAxis_.begin(), seriesAxis_.end(), [](const auto& axis) { return axis.has_value(); });
}

AxisAssignmentStep SensorAxisAssignment::RunForAxis(TSensorAxis axis) {
    const TSensorItem shown = controls_[Slot(axis)];
    AxisAssignmentStep step{axis, shown, true, {}};
    if (shown != None && !Present(shown)) {
        step.applied = false;
        return step;
    }
    // Slot 0 is None and never gets an axis, which AllParked also relies on.
    for (std::size_t i = 1; i < seriesAxis_.size(); ++i) {
        const auto item = static_cast<TSensorItem>(i);
        if (item != shown && seriesAxis_[i] == axis) {
            seriesAxis_[i].reset();
            step.parked.push_back(item);
        }
    }
    // Overwriting the entry also takes the series off its former axis, without listing it as
    // parked in any step.
    if (shown != None) seriesAxis_[static_cast<std::size_t>(shown)] = axis;
    return step;
}

std::vector<AxisAssignmentStep> SensorAxisAssignment::Assign(TSensorAxis axis, TSensorItem item) {
    controls_[Slot(axis)] = item;
    std::vector<AxisAssignmentStep> steps{RunForAxis(axis)};
    // An absent sensor moved nothing, so other controls naming it keep their value.
    if (item == None || !steps.front().applied) return steps;
    for (const TSensorAxis other : kSensorAxes) {
        if (other == axis || controls_[Slot(other)] != item) continue;
        controls_[Slot(other)] = None;
        // The sensor has already moved: with Temp going from LeftInner to RightInner, this run on
        // LeftInner no longer finds it and parks nothing for it.
        steps.push_back(RunForAxis(other));
    }
    return steps;
}

std::optional<ColourOptionChange> ColourOptionChanged(TSensorColourOption option,
                                                      const SensorAxisAssignment& assignment) {
    const TSensorItem item = ColourOptionInfoOf(option).repaints;
    const auto axis = assignment.AxisOf(item);
    if (!axis) return std::nullopt;
    const SensorInfo& info = SensorInfoOf(item);
    return ColourOptionChange{item, *axis, info.nearestFollowsColour, info.alarmLinesFollowColour, info.navigatorPosition};
}

std::optional<TSensorAxis> AxisUnderMouse(int mouseX, const std::array<int, 4>& axisPositions) {
    // Window around each axis line, in axis order: (p + low, p + high), open.
    constexpr std::array<std::array<int, 2>, 4> kWindows{{{-6, 4}, {-6, 4}, {0, 7}, {-4, 7}}};
    // Where windows overlap, the earlier axis in kSensorAxes wins. A left inner line at 50 takes
    // mouse x from 45 to 53.
    for (std::size_t i = 0; i < kSensorAxes.size(); ++i) {
        const int p = axisPositions[i];
        if (mouseX > p + kWindows[i][0] && mouseX < p + kWindows[i][1]) return kSensorAxes[i];
    }
    return std::nullopt;
}

}  // namespace jov::viewer
