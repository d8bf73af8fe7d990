/*
 * Maps grid columns to their drawing rules and sort indexes through fixed tables. A field name
 * becomes a kind in ColumnKindOf, the kind picks a rule in RuleOf, and CellText and CellShowsAlarm
 * take the mask, unit and alarm sensor from that rule. Sorting takes a separate path: SortPairFor
 * finds the two index names of a field, and ToggledIndex chooses between them. Nothing is
 * remembered between calls; settings, sensors and A names come from the caller.
 */
#include "viewer/uTableRules.h"

#include <cmath>

#include "platform/format.h"

namespace jov::viewer {
namespace {

// The two bytes are the degree sign in UTF-8. The literal is split before the C, which would
// otherwise be read as a further hex digit of the escape.
constexpr std::string_view kCelsius = " \xC2\xB0" "C";

// An entry matches either a fixed field name or, through aIndex, a name known only at run time.
struct TNamedPair {
    std::string_view field;  // "" for an A name
    int aIndex;              // -1 unless an A name
    std::string_view key;    // index names key + "Desc" / "ASC"
};

// Shock order; the sensor and battery grids take their pairs from the same
// list, "Dew Point" last for the sensors.
constexpr std::array<TNamedPair, 17> kShockPairs{{
    {"Maximum Acceleration", -1, "MaxAcc"}, {"DBC", -1, "DBC"}, {"Intensity", -1, "Int"},
    {"ID", -1, "Date/Time"}, {"Date/Time", -1, "Date/Time"}, {"Temperature", -1, "Temp."},
    {"Temp. P", -1, "Temp. P"}, {"Temp. RH", -1, "Temp. RH"}, {"Light", -1, "Light"},
    {"Pressure", -1, "Pressure"}, {"Humidity", -1, "Humidity"}, {"Dew Point", -1, "DewPoint"},
    {"", 0, "A1"}, {"", 1, "A2"}, {"", 2, "A3"}, {"", 3, "A4"}, {"Battery", -1, "Battery"},
}};
// ID and Date/Time share a key, so either title toggles the same index. The order counts because
// the first match wins: a channel named "Dew Point" takes its A entry here, but the fixed entry in
// the shock list.
constexpr std::array<TNamedPair, 13> kSensorPairs{{
    {"ID", -1, "Date/Time"}, {"Date/Time", -1, "Date/Time"}, {"Temperature", -1, "Temp."},
    {"Temp. P", -1, "Temp. P"}, {"Temp. RH", -1, "Temp. RH"}, {"Light", -1, "Light"},
    {"Pressure", -1, "Pressure"}, {"Humidity", -1, "Humidity"}, {"", 0, "A1"}, {"", 1, "A2"},
    {"", 2, "A3"}, {"", 3, "A4"}, {"Dew Point", -1, "DewPoint"},
}};
constexpr std::array<TNamedPair, 3> kBatteryPairs{{
    {"ID", -1, "Date/Time"}, {"Date/Time", -1, "Date/Time"}, {"Battery", -1, "Battery"},
}};

}  // namespace

// None and General return before the format lookup, so the initial 0 is never used for them. A4
// has no option of its own; its rule uses General.
std::string_view MaskText(TMaskOption mask, const TViewerSettings& s) {
    int item = 0;
    switch (mask) {
        case TMaskOption::Humidity: item = s.HumidityDecimals; break;
        case TMaskOption::Acceleration: item = s.AccelerationDecimals; break;
        case TMaskOption::DBC: item = s.DBCDecimals; break;
        case TMaskOption::Intensity: item = s.IntensityDecimals; break;
        case TMaskOption::Pressure: item = s.PressureDecimals; break;
        case TMaskOption::Light: item = s.LightDecimals; break;
        case TMaskOption::Battery: item = s.BatteryDecimals; break;
        case TMaskOption::A1: item = s.A1Decimals; break;
        case TMaskOption::A2: item = s.A2Decimals; break;
        case TMaskOption::A3: item = s.A3Decimals; break;
        case TMaskOption::Temperature: item = s.TemperatureDecimals; break;
        case TMaskOption::None:
        case TMaskOption::General: return {};
    }
    return TViewerSettings::NumberFormatText(item);
}

// The order of the tests decides when an A name equals a field name. A channel named "Light" is
// still drawn as Light, but one named "Temperature" takes its A kind, because the temperature
// names are tested after the A names.
TColumnKind ColumnKindOf(std::string_view name, const std::array<std::string, 4>& aNames) {
    if (name == fields::Humidity) return TColumnKind::Humidity;
    if (name == fields::MaxAcc) return TColumnKind::MaximumAcceleration;
    if (name == fields::DBC) return TColumnKind::DBC;
    if (name == fields::Intensity) return TColumnKind::Intensity;
    if (name == fields::DateTime) return TColumnKind::DateTime;
    if (name == fields::ID) return TColumnKind::ID;
    if (name == fields::Pressure) return TColumnKind::Pressure;
    if (name == fields::Light) return TColumnKind::Light;
    if (name == fields::Battery) return TColumnKind::Battery;
    constexpr std::array<TColumnKind, 4> aKinds{TColumnKind::A1, TColumnKind::A2, TColumnKind::A3, TColumnKind::A4};
    for (std::size_t a = 0; a < 4; ++a) {
        if (name == aNames[a]) return aKinds[a];
    }
    // The three temperature fields share one kind, and so one mask, one width rule and the alarm
    // limits of the Temp sensor.
    if (name == fields::Temperature || name == fields::TempRH || name == fields::TempP) return TColumnKind::Temperature;
    if (name == fields::DewPoint) return TColumnKind::DewPoint;
    return TColumnKind::Other;
}

// The kind's number is the index, so the rows must stay in the order of TColumnKind, with one row
// for each kind. Inserting a kind in the enum without a row at the same place would shift every
// later rule. The array is static, so the returned reference stays valid.
const TColumnRule& RuleOf(TColumnKind kind) {
    static const std::array<TColumnRule, 16> rules{{
        {TMaskOption::Humidity, " %rH", 8, 26, TSensorItem::RH},
        {TMaskOption::Acceleration, " g", 6, 6, TSensorItem::None},
        {TMaskOption::DBC, " msec", 6, 6, TSensorItem::None},
        {TMaskOption::Intensity, "", 6, 6, TSensorItem::None},
        {TMaskOption::None, "", 32, 32, TSensorItem::None},
        {TMaskOption::None, "", 6, 6, TSensorItem::None},
        {TMaskOption::Pressure, " mbar", 8, 26, TSensorItem::Pressure},
        {TMaskOption::Light, " lux", 8, 26, TSensorItem::Light},
        {TMaskOption::Battery, " V", 8, 8, TSensorItem::None},
        {TMaskOption::A1, " g", 8, 26, TSensorItem::A1},
        {TMaskOption::A2, " g", 8, 26, TSensorItem::A2},
        {TMaskOption::A3, " g", 8, 26, TSensorItem::A3},
        {TMaskOption::General, "", 6, 6, TSensorItem::None},
        {TMaskOption::Temperature, kCelsius, 36, 36, TSensorItem::Temp},
        {TMaskOption::Temperature, kCelsius, 36, 36, TSensorItem::None},
        {TMaskOption::None, "", 0, 0, TSensorItem::None, false},
    }};
    return rules[static_cast<std::size_t>(kind)];
}

// Modes 3 and 4 are the same test with the limits swapped: P1 is the upper limit in mode 3 and the
// lower one in mode 4. In mode 3 with P1 = 30 and P2 = 10, the values 9 and 31 fire, while 10 and
// 30 do not.
bool AlarmFires(int mode, float P1, float P2, float v) {
    switch (mode) {
        case 1: return v > P1;
        case 2: return v < P1;
        case 3: return v < P2 || v > P1;
        case 4: return v > P2 || v < P1;
        default: return false;
    }
}

const datafile::TSensor* AlarmSensorFor(TSensorItem alarm, const datafile::TSensorList& sensors,
                                        const datafile::TLoadedChannels& channels, const TSensorFlags& flags) {
    const SensorInfo& info = SensorInfoOf(alarm);
    // The flag is a member pointer from the sensor's description, so one test serves all sensor
    // items; a kind without alarm lines stops here.
    if (!info.hasAlarmLines || !(flags.*info.present)) return nullptr;
    // The channel number is checked against the list before use, so a channel that was not loaded
    // gives nullptr. The returned pointer refers into the list, and the caller does not own it.
    const int index = channels.*info.channelIndex;
    if (index < 0 || index >= sensors.Count()) return nullptr;
    return &sensors.GetItem(index);
}

bool CellShowsAlarm(TColumnKind kind, std::optional<float> value, const datafile::TSensorList& sensors,
                    const datafile::TLoadedChannels& channels, const TSensorFlags& flags) {
    // Without this test an infinite value would pass any upper limit and draw the icon.
    if (!value || !std::isfinite(*value)) return false;
    const datafile::TSensor* sensor = AlarmSensorFor(RuleOf(kind).alarm, sensors, channels, flags);
    return sensor && AlarmFires(sensor->AlarmMode, sensor->P1, sensor->P2, *value);
}

// A General column gets its number without a unit. An empty result for a None column does not mean
// an empty cell: the grid then shows the field's own text.
std::string CellText(TColumnKind kind, std::optional<float> value, const TViewerSettings& settings) {
    const TColumnRule& rule = RuleOf(kind);
    if (!value || rule.mask == TMaskOption::None) return {};
    if (rule.mask == TMaskOption::General) return platform::FloatToStr(*value);
    return platform::FormatFloat(MaskText(rule.mask, settings), *value) + std::string(rule.unit);
}

// "Temperature" gives the pair "Temp.Desc" and "Temp.ASC". Shock pairs are the default, replaced
// for the other two grids.
std::optional<TSortPair> SortPairFor(TGridKind grid, std::string_view fieldName,
                                     const std::array<std::string, 4>& aNames) {
    std::span<const TNamedPair> pairs = kShockPairs;
    if (grid == TGridKind::Sensors) pairs = kSensorPairs;
    if (grid == TGridKind::Battery) pairs = kBatteryPairs;
    for (const TNamedPair& pair : pairs) {
        // For an A entry only the run-time name is compared; its empty field text is not used.
        const bool matches = pair.aIndex >= 0 ? fieldName == aNames[static_cast<std::size_t>(pair.aIndex)]
                                              : fieldName == pair.field;
        if (matches) return TSortPair{std::string(pair.key) + "Desc", std::string(pair.key) + "ASC"};
    }
    return std::nullopt;
}

// Coming from another column's index, the first click gives "Temp.Desc", the second "Temp.ASC" and
// the third "Temp.Desc" again.
std::string ToggledIndex(std::string_view currentIndex, const TSortPair& pair) {
    return currentIndex != pair.descending ? pair.descending : pair.ascending;
}

}  // namespace jov::viewer
