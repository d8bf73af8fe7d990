// Which sensor the sensors chart shows on which of its four value axes, and
// the rules around it (the sensors' facts are SensorTable's): the axis
// titles and colours, the assignment of a sensor to an axis with the reset
// of the axis that showed it before, the colour option changes and the
// pixel windows in which an axis takes mouse clicks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colors.h"
#include "viewer/SensorTable.h"
#include "viewer/ViewerSettings.h"

namespace jov::viewer {

enum class TSensorAxis : std::uint8_t { LeftInner, LeftOuter, RightInner, RightOuter };
inline constexpr std::array<TSensorAxis, 4> kSensorAxes{TSensorAxis::LeftInner, TSensorAxis::LeftOuter,
                                                        TSensorAxis::RightInner, TSensorAxis::RightOuter};

// The assignment menu of each axis: these buttons in this order, A1..A3 in
// the sub-menu "Position", "None" last (TempP, TempRH and A4 have buttons
// that no menu links).
inline constexpr std::array<TSensorItem, 6> kAssignmentMenuTop{
    TSensorItem::RH, TSensorItem::Temp, TSensorItem::Pressure, TSensorItem::Light, TSensorItem::Battery,
    TSensorItem::None};
inline constexpr std::array<TSensorItem, 3> kAssignmentMenuPosition{TSensorItem::A1, TSensorItem::A2,
                                                                     TSensorItem::A3};
inline constexpr std::string_view kAssignmentPositionMenu = "Position";
// The sensors the "Position" sub-menu stands for: it is enabled while any of
// the four analogue inputs is present, although it links A1..A3 only.
inline constexpr std::array<TSensorItem, 4> kAssignmentPositionSensors{TSensorItem::A1, TSensorItem::A2,
                                                                        TSensorItem::A3, TSensorItem::A4};

// The axis title of a sensor; A1..A4 take their current display names.
std::string SensorAxisTitle(TSensorItem item, const std::array<std::string, 4>& aNames);
// The colour of a sensor's option in the settings.
platform::TColor SensorColour(TSensorItem item, const TViewerSettings& settings);
platform::TColor ColourOptionValue(TSensorColourOption option, const TViewerSettings& settings);

// The items of the assignment controls after a load: "None" and one per
// sensor present, by item value.
std::vector<TSensorItem> AssignmentItems(std::span<const TSensorItem> present);

// What happens to one axis when its control changes.
struct AxisAssignmentStep {
    TSensorAxis axis = TSensorAxis::LeftInner;
    // The sensor now shown on the axis; None: the axis is cleared (no title,
    // drawn in black).
    TSensorItem shown = TSensorItem::None;
    // False when the control holds a sensor the file does not have: the
    // series stay, only the axis turns automatic.
    bool applied = true;
    // Sensors (with their alarm lines) moved from the axis to the parking axis.
    std::vector<TSensorItem> parked;
};

// The assignment state: each control's value and each sensor series' axis
// (nullopt = the parking axis).
class SensorAxisAssignment {
public:
    // After a load: every control "None", every series parked, the present
    // sensors as the controls' items.
    void Reset(std::span<const TSensorItem> present);

    // Sets the control of `axis` to `item` and runs the assignment; then each
    // other control that showed the same sensor returns to "None" and its
    // axis is cleared (a control already at "None" changes nothing). The
    // steps in the order they happen.
    std::vector<AxisAssignmentStep> Assign(TSensorAxis axis, TSensorItem item);

    TSensorItem ControlValue(TSensorAxis axis) const { return controls_[Slot(axis)]; }
    std::optional<TSensorAxis> AxisOf(TSensorItem item) const;
    bool IsParked(TSensorItem item) const { return !AxisOf(item).has_value(); }
    // True while no sensor is on any of the four axes.
    bool AllParked() const;

private:
    static std::size_t Slot(TSensorAxis axis) { return static_cast<std::size_t>(axis); }
    AxisAssignmentStep RunForAxis(TSensorAxis axis);
    bool Present(TSensorItem item) const;

    std::array<TSensorItem, 4> controls_{};
    std::array<std::optional<TSensorAxis>, kSensorItemCount> seriesAxis_{};
    std::vector<TSensorItem> present_;
};

// What a colour option change repaints: the series of `item` on `axis` (its
// title, axis line and navigator twin), and its nearest tool and alarm lines
// where those follow the option. nullopt when the series is parked.
struct ColourOptionChange {
    TSensorItem item = TSensorItem::None;
    TSensorAxis axis = TSensorAxis::LeftInner;
    bool nearestTool = false;
    bool alarmLines = false;
    int navigatorPosition = 0;
};
std::optional<ColourOptionChange> ColourOptionChanged(TSensorColourOption option,
                                                      const SensorAxisAssignment& assignment);

// The axis whose click window holds mouse x (strictly inside): left inner
// and left outer (p - 6, p + 4), right inner (p, p + 7), right outer
// (p - 4, p + 7) around each axis line position p.
std::optional<TSensorAxis> AxisUnderMouse(int mouseX, const std::array<int, 4>& axisPositions);

}  // namespace jov::viewer
