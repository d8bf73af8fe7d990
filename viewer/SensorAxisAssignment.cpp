#include "viewer/SensorAxisAssignment.h"

#include <algorithm>

namespace jov::viewer {
namespace {

using enum TSensorItem;
using Option = TSensorColourOption;

// item, text, title, A name, colour option, nearest tool follows, alarm
// lines, alarm lines follow, navigator position, menu caption
constexpr std::array<SensorInfo, kSensorItemCount> kSensors{{
    {None, "None", "", -1, Option::Temp, false, false, false, -1, "None"},
    {Temp, "Temp.", "Temperature (\xC2\xB0" "C)", -1, Option::Temp, true, true, true, 1, "Temperature"},
    {TempP, "Temp. P.", "Temperature P. (\xC2\xB0" "C)", -1, Option::Temp, false, false, false, 2, "Temperature (P)"},
    {TempRH, "Tmp. RH", "Temperature RH (\xC2\xB0" "C)", -1, Option::Temp, false, false, false, 3, "Temperature (RH)"},
    {Pressure, "Pressure", "Pressure (mbar)", -1, Option::Pressure, true, true, true, 5, "Pressure"},
    {RH, "RH", "Humidity (rel. %)", -1, Option::RH, true, true, true, 6, "Humidity"},
    {Light, "Light", "Light (cd)", -1, Option::Light, true, true, true, 4, "Light"},
    {Battery, "Battery", "Battery (V)", -1, Option::Battery, true, false, false, 7, "Battery"},
    {A1, "A1", "", 0, Option::A1, false, true, false, 9, "Position X"},
    {A2, "A2", "", 1, Option::A2, false, true, false, 10, "Position Y"},
    {A3, "A3", "", 2, Option::A3, false, true, false, 11, "Position Z"},
    {A4, "A4", "", 3, Option::A3, false, false, false, 12, "A4"},
}};

// The series each colour option repaints (the temperature option only the
// first temperature series, the A3 option not A4).
constexpr std::array<TSensorItem, 8> kOptionSeries{Temp, Pressure, RH, Light, Battery, A1, A2, A3};

}  // namespace

const SensorInfo& SensorInfoOf(TSensorItem item) { return kSensors.at(static_cast<std::size_t>(item)); }

std::optional<TSensorItem> SensorItemOfText(std::string_view text) {
    for (const SensorInfo& info : kSensors) {
        if (info.itemText == text) return info.item;
    }
    return std::nullopt;
}

std::string SensorAxisTitle(TSensorItem item, const std::array<std::string, 4>& aNames) {
    const SensorInfo& info = SensorInfoOf(item);
    if (info.aNameIndex >= 0) return aNames[static_cast<std::size_t>(info.aNameIndex)];
    return std::string(info.axisTitle);
}

platform::TColor ColourOptionValue(TSensorColourOption option, const TViewerSettings& settings) {
    switch (option) {
        case Option::Temp: return settings.TemperatureColor;
        case Option::Pressure: return settings.PressureColor;
        case Option::RH: return settings.HumidityColor;
        case Option::Light: return settings.LightColor;
        case Option::Battery: return settings.BatteryColor;
        case Option::A1: return settings.A1Color;
        case Option::A2: return settings.A2Color;
        case Option::A3: return settings.A3Color;
    }
    return platform::clBlack;
}

platform::TColor SensorColour(TSensorItem item, const TViewerSettings& settings) {
    if (item == None) return platform::clBlack;
    return ColourOptionValue(SensorInfoOf(item).colourOption, settings);
}

std::vector<TSensorItem> AssignmentItems(std::span<const TSensorItem> present) {
    std::vector<TSensorItem> items{None};
    for (const SensorInfo& info : kSensors) {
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
    for (std::size_t i = 1; i < seriesAxis_.size(); ++i) {
        const auto item = static_cast<TSensorItem>(i);
        if (item != shown && seriesAxis_[i] == axis) {
            seriesAxis_[i].reset();
            step.parked.push_back(item);
        }
    }
    if (shown != None) seriesAxis_[static_cast<std::size_t>(shown)] = axis;
    return step;
}

std::vector<AxisAssignmentStep> SensorAxisAssignment::Assign(TSensorAxis axis, TSensorItem item) {
    controls_[Slot(axis)] = item;
    std::vector<AxisAssignmentStep> steps{RunForAxis(axis)};
    if (item == None || !steps.front().applied) return steps;
    for (const TSensorAxis other : kSensorAxes) {
        if (other == axis || controls_[Slot(other)] != item) continue;
        controls_[Slot(other)] = None;
        steps.push_back(RunForAxis(other));
    }
    return steps;
}

std::optional<ColourOptionChange> ColourOptionChanged(TSensorColourOption option,
                                                      const SensorAxisAssignment& assignment) {
    const TSensorItem item = kOptionSeries.at(static_cast<std::size_t>(option));
    const auto axis = assignment.AxisOf(item);
    if (!axis) return std::nullopt;
    const SensorInfo& info = SensorInfoOf(item);
    return ColourOptionChange{item, *axis, info.hasNearestTool, info.alarmLinesFollowColour, info.navigatorPosition};
}

std::optional<TSensorAxis> AxisUnderMouse(int mouseX, const std::array<int, 4>& axisPositions) {
    // Window around each axis line, in axis order: (p + low, p + high), open.
    constexpr std::array<std::array<int, 2>, 4> kWindows{{{-6, 4}, {-6, 4}, {0, 7}, {-4, 7}}};
    for (std::size_t i = 0; i < kSensorAxes.size(); ++i) {
        const int p = axisPositions[i];
        if (mouseX > p + kWindows[i][0] && mouseX < p + kWindows[i][1]) return kSensorAxes[i];
    }
    return std::nullopt;
}

}  // namespace jov::viewer
