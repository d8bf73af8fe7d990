// The facts of each sensor the viewer charts, in one table that every chart,
// the load pipeline and the shared state read: the reader's sensor name, the
// axis selector's item value and text, the part of its series' and buttons'
// names, the axis title, the colour option, the tools that follow that
// colour, the alarm line pair and the channel position behind it, the
// present flag, the readout's decimals and the navigator twin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "datafile/uGlobalSharedVariables.h"
#include "platform/colors.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {

// Item values of the sensors chart's axis selectors; also the index of a
// sensor's series wherever the viewer keeps one per sensor.
enum class TSensorItem : std::uint8_t { None, Temp, TempP, TempRH, Pressure, RH, Light, Battery, A1, A2, A3, A4 };
inline constexpr int kSensorItemCount = 12;
inline constexpr std::size_t SensorSlot(TSensorItem item) { return static_cast<std::size_t>(item); }

// The eight colour options of the sensors (three temperatures share one,
// A4 uses A3's).
enum class TSensorColourOption : std::uint8_t { Temp, Pressure, RH, Light, Battery, A1, A2, A3 };

struct SensorInfo {
    TSensorItem item;
    std::string_view sensorName;  // as the reader names the sensor; "" for None
    std::string_view itemText;    // the axis selector's item text
    std::string_view namePart;    // of its series (SeriesOV<part>) and menu buttons (...To<part>)
    std::string_view axisTitle;   // empty for A1..A4: their display names
    int aNameIndex;               // 0..3 for A1..A4, else -1
    TSensorColourOption colourOption;
    bool nearestFollowsColour;    // its nearest-point tool takes colour option changes
    bool hasAlarmLines;           // an alarm line pair (min, max)
    bool alarmLinesFollowColour;  // alarm lines take colour option changes
    int datafile::TLoadedChannels::*channelIndex;  // the sensor's position, for its alarm lines
    bool datafile::TSensorPresence::*present;      // a sensor of this name with samples
    int TViewerSettings::*readoutDecimals;         // nullptr: no readout on the sensors chart
    int navigatorPosition;        // the navigator twin's series position
    std::string_view navigatorLegend;
    int navigatorAxis;            // the navigator's custom axis 0..4
    std::string_view menuCaption; // the assignment menu button's caption
};

struct ColourOptionInfo {
    TSensorColourOption option;
    std::string_view key;                  // its key in "Colors"
    platform::TColor TViewerSettings::*colour;
    TSensorItem repaints;                  // the one series a change repaints at once
};

// The table entry of a sensor item (None included); all entries in item order.
const SensorInfo& SensorInfoOf(TSensorItem item);
const std::array<SensorInfo, kSensorItemCount>& SensorTable();
// The item with this axis selector text, or with this reader's sensor name.
std::optional<TSensorItem> SensorItemOfText(std::string_view text);
std::optional<TSensorItem> SensorItemOfName(std::string_view sensorName);

const ColourOptionInfo& ColourOptionInfoOf(TSensorColourOption option);
std::optional<TSensorColourOption> ColourOptionOfKey(std::string_view key);

}  // namespace jov::viewer
