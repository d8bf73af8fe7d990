// How the shock, sensor and battery grids draw and sort their columns: a
// rule per column kind (the kind comes from the field name, first match in
// the drawing order), the alarm test, and the index pair a title click
// toggles.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uOtherSensors.h"
#include "viewer/SensorTable.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {

// In drawing-rule order: a field name takes the first kind it matches.
enum class TColumnKind {
    Humidity,
    MaximumAcceleration,
    DBC,
    Intensity,
    DateTime,
    ID,
    Pressure,
    Light,
    Battery,
    A1,
    A2,
    A3,
    A4,
    Temperature,  // "Temperature", "Temp. RH", "Temp. P"
    DewPoint,
    Other,
};

TColumnKind ColumnKindOf(std::string_view fieldName, const std::array<std::string, 4>& aNames);


// Which option holds a column's decimal mask.
enum class TMaskOption { None, Humidity, Acceleration, DBC, Intensity, Pressure, Light, Battery, A1, A2, A3,
                         Temperature, General };

struct TColumnRule {
    TMaskOption mask = TMaskOption::None;  // None: the grid's own text of the field
    std::string_view unit;                 // appended to the number
    int allowance = 0;                     // pixels added to the text width
    int allowanceWithIcon = 0;             // the same when the icon is drawn
    TSensorItem alarm = TSensorItem::None;  // the sensor whose alarm limits the cells are tested against
    bool grows = true;                     // false: the width stays as it is
};

const TColumnRule& RuleOf(TColumnKind kind);

// The widths a grid's columns start with when a file is shown: the first
// column (the ID) this many pixels, every other its title's width plus
// kTitleAllowance. The cells then widen the columns they need (they only grow).
inline constexpr int kFirstColumnWidth = 30;
inline constexpr int kTitleAllowance = 6;

// The decimal mask the option of a column holds; empty for None and General
// (the general form of the number).
std::string_view MaskText(TMaskOption mask, const TViewerSettings& settings);

// Whether a value draws the alarm icon; a value equal to a limit never does.
// 1: v > P1; 2: v < P1; 3: v < P2 or v > P1; 4: v > P2 or v < P1; else never.
bool AlarmFires(int mode, float P1, float P2, float v);

// The sensor object of an alarm column, when the file has it.
const datafile::TSensor* AlarmSensorFor(TSensorItem alarm, const datafile::TSensorList& sensors,
                                        const datafile::TLoadedChannels& channels, const TSensorFlags& flags);

// Whether a cell of this kind shows the icon; an empty cell never does.
bool CellShowsAlarm(TColumnKind kind, std::optional<float> value, const datafile::TSensorList& sensors,
                    const datafile::TLoadedChannels& channels, const TSensorFlags& flags);

// The cell's text: the number in its mask with the unit; "" for an empty
// cell and for kinds the grid draws itself (use the field's display text).
std::string CellText(TColumnKind kind, std::optional<float> value, const TViewerSettings& settings);

// Sorting by a column title.
enum class TGridKind { Shocks, Sensors, Battery };

struct TSortPair {
    std::string descending;
    std::string ascending;
    bool operator==(const TSortPair&) const = default;
};

// The index pair of a field in a grid, nullopt for a column without one.
std::optional<TSortPair> SortPairFor(TGridKind grid, std::string_view fieldName,
                                     const std::array<std::string, 4>& aNames);
// The index a click selects: the descending one unless it is current.
std::string ToggledIndex(std::string_view currentIndex, const TSortPair& pair);

}  // namespace jov::viewer
