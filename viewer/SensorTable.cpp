/*
 * Holds the fixed facts about the sensors and the colour options in two constant tables and
 * answers look-ups in them. Look-ups by enum value index a table directly, so its rows must stand
 * in the order of those values; look-ups by text compare row by row and give nullopt when nothing
 * matches. The rows hold pointers to members instead of values, so a caller applies them to its
 * own settings, channels or presence object. Some of these pointers are null, and a caller has to
 * test for that before using one.
 */
#include "viewer/SensorTable.h"

namespace jov::viewer {
namespace {

using enum TSensorItem;
using Option = TSensorColourOption;
using C = datafile::TLoadedChannels;
using F = datafile::TSensorPresence;
using S = TViewerSettings;

// item, reader's name, selector text, name part, axis title, A name, colour
// option, nearest follows, alarm lines, alarm lines follow, channel, flag,
// readout decimals, navigator position, legend, axis, menu caption
constexpr std::array<SensorInfo, kSensorItemCount> kSensors{{
    {None, "", "None", "None", "", -1, Option::Temp, false, false, false,  //
     nullptr, nullptr, nullptr, -1, "", -1, "None"},
    {Temp, sensornames::Temperature, "Temp.", "Temp", "Temperature (\xC2\xB0" "C)", -1, Option::Temp, true, true, true,
     &C::TemperatureIndex, &F::HasTemperature, &S::TemperatureDecimals, 1, "Temp.", 0, "Temperature"},
    {TempP, sensornames::TemperatureP, "Temp. P.", "TempP", "Temperature P. (\xC2\xB0" "C)", -1, Option::Temp, false,
     false, false,  //
     nullptr, &F::HasTemperatureP, nullptr, 2, "T. P.", 0, "Temperature (P)"},
    {TempRH, sensornames::TemperatureRH, "Tmp. RH", "TempRH", "Temperature RH (\xC2\xB0" "C)", -1, Option::Temp, false,
     false, false,  //
     nullptr, &F::HasTemperatureRH, nullptr, 3, "T. RH", 0, "Temperature (RH)"},
    {Pressure, sensornames::Pressure, "Pressure", "Pressure", "Pressure (mbar)", -1, Option::Pressure, true, true, true,
     &C::PressureIndex, &F::HasPressure, &S::PressureDecimals, 5, "Press.", 2, "Pressure"},
    {RH, sensornames::RH, "RH", "RH", "Humidity (rel. %)", -1, Option::RH, true, true, true,  //
     &C::RHIndex, &F::HasRH, &S::HumidityDecimals, 6, "RH", 3, "Humidity"},
    {Light, sensornames::Light, "Light", "Light", "Light (cd)", -1, Option::Light, true, true, true,  //
     &C::LightIndex, &F::HasLight, &S::LightDecimals, 4, "Light", 1, "Light"},
    {Battery, sensornames::Battery, "Battery", "Battery", "Battery (V)", -1, Option::Battery, true, false, false,  //
     nullptr, &F::HasBattery, &S::BatteryDecimals, 7, "Bat.", 4, "Battery"},
    {A1, sensornames::A[0], "A1", "A1", "", 0, Option::A1, false, true, false,  //
     &C::A1Index, &F::HasA1, &S::A1Decimals, 9, "P. X", 3, "Position X"},
    {A2, sensornames::A[1], "A2", "A2", "", 1, Option::A2, false, true, false,  //
     &C::A2Index, &F::HasA2, &S::A2Decimals, 10, "P. Y", 3, "Position Y"},
    {A3, sensornames::A[2], "A3", "A3", "", 2, Option::A3, false, true, false,  //
     &C::A3Index, &F::HasA3, &S::A3Decimals, 11, "P. Z", 3, "Position Z"},
    {A4, sensornames::A[3], "A4", "A4", "", 3, Option::A3, false, false, false,  //
     nullptr, &F::HasA4, nullptr, 12, "A4", 3, "A4"},
}};

// The temperature option repaints only the first temperature series, the
// A3 option not A4: the others take the colour at their next assignment.
constexpr std::array<ColourOptionInfo, 8> kColourOptions{{
    {Option::Temp, "Temperature", &S::TemperatureColor, Temp},
    {Option::Pressure, "Pressure", &S::PressureColor, Pressure},
    {Option::RH, "Humidity", &S::HumidityColor, RH},
    {Option::Light, "Light", &S::LightColor, Light},
    {Option::Battery, "Battery", &S::BatteryColor, Battery},
    {Option::A1, "A1", &S::A1Color, A1},
    {Option::A2, "A2", &S::A2Color, A2},
    {Option::A3, "A3", &S::A3Color, A3},
}};

}  // namespace

// The at() call throws std::out_of_range for a slot outside the table. The reference is to
// constant data that lives as long as the program.
const SensorInfo& SensorInfoOf(TSensorItem item) { return kSensors.at(SensorSlot(item)); }

// Callers may rely on the row order: AssignmentItems builds its list from it.
const std::array<SensorInfo, kSensorItemCount>& SensorTable() { return kSensors; }

std::optional<TSensorItem> SensorItemOfText(std::string_view text) {
    for (const SensorInfo& info : kSensors) {
        // The comparison is exact, including case. The None row takes part, so a result of None
        // means its text was matched, while nullopt means the text is unknown.
        if (info.itemText == text) return info.item;
    }
    return std::nullopt;
}

std::optional<TSensorItem> SensorItemOfName(std::string_view sensorName) {
    for (const SensorInfo& info : kSensors) {
        // The None row is left out, so a result here is a real sensor, unlike in SensorItemOfText.
        if (info.item != None && info.sensorName == sensorName) return info.item;
    }
    return std::nullopt;
}

const ColourOptionInfo& ColourOptionInfoOf(TSensorColourOption option) {
    // The row is found by position and not by its option field, so a row out of place would
    // silently return another option's colour and sensor.
    return kColourOptions.at(static_cast<std::size_t>(option));
}

std::optional<TSensorColourOption> ColourOptionOfKey(std::string_view key) {
    for (const ColourOptionInfo& info : kColourOptions) {
        // Keys are the table's own words, not the enum names: "Humidity" gives Option::RH, while
        // "RH" gives nullopt. So does "A4", which has no option of its own and shares that of A3.
        if (info.key == key) return info.option;
    }
    return std::nullopt;
}

}  // namespace jov::viewer
