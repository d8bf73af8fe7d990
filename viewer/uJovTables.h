// The viewer's in-memory tables of a loaded file: the shock table, its top
// ten, the shock cards, the all-shocks copy the navigator filters, the sensor
// readings and the battery readings. Field names, their order, the index
// names and the display formats are what the grids, the navigator filter,
// the title-click sorting and the exports rely on.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "datafile/uEvents.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uMissionData.h"
#include "datafile/uOtherSensors.h"
#include "platform/clock.h"
#include "platform/memtable.h"

namespace jov::viewer {

struct TJovTables {
    platform::MemTable CLDS;                    // every shock; the filtered shock grid
    platform::MemTable ClientDataSet1;          // the ten most intense shocks
    platform::MemTable ClientDataSet2;          // shock cards
    platform::MemTable ClientDataSet4;          // all shocks; the navigator filters it
    platform::MemTable cldsSensorsGridTemp;     // sensor readings
    platform::MemTable cldsSensorsGridBattery;  // battery readings (closed without battery)
};

// The eleven sensor-present flags: a sensor that holds at least one sample
// sets the flag of its name.
struct TSensorFlags : datafile::TSensorPresence {
    // Any sensor the navigator's sensor strip shows (battery alone does not).
    bool AnyNavigatorSensor() const;
    bool operator==(const TSensorFlags&) const = default;
};

TSensorFlags SensorFlagsOf(const datafile::TSensorList& sensors);

// What a build takes from the options: the date part of the date-time
// display formats and the display names of A1..A4 (the field names).
struct TJovTablesOptions {
    std::string DateFormat = "yyyy-mm-dd";
    std::array<std::string, 4> ANames{"Position X", "Position Y", "Position Z", "A4"};
};

struct TJovTablesResult {
    TSensorFlags Flags;
    int MaxIntensityEvent = 0;  // the first event of the highest intensity
};

// The loading panel during a build: a step text with its progress position,
// and the row texts ("Loading Shock Events (1 of 6)") at the same position.
using TProgressSink = std::function<void(std::string_view text, int position)>;

struct TJovTablesInput {
    const datafile::TEventList& events;
    const datafile::TSensorList& sensors;
    const datafile::TMissionData& mission;
};

// Row texts go out for the first and the last row of a loop and otherwise at
// most once per this interval, so a long file neither floods the panel nor
// makes a text per row.
constexpr auto kRowProgressInterval = std::chrono::milliseconds(40);

// Rebuilds the six tables from the loaded lists, in the order shock table,
// top ten, cards, all-shocks copy, sensors, battery, reporting progress 2..5.
TJovTablesResult LoadJovFileData(TJovTables& tables, const TJovTablesInput& input,
                                 const TJovTablesOptions& options, const TProgressSink& progress = {},
                                 platform::Clock& clock = platform::SystemClock::instance());

// A new date format while the tables are shown: the date-time fields display
// with it (with milliseconds where a table's build gave them); a table
// without the field is skipped.
void SetDateTimeFormats(TJovTables& tables, std::string_view dateFormat);

// Dew point in degrees C from T in degrees C and RH in %; NaN where the
// formula has no value (RH <= 0, T at the pole, non-finite input).
float DewPoint(float T, float RH);
// The value the tables store: rounded to 2 decimals, halves to even
// (9.125 gives 9.12). NaN stays NaN.
float RoundDewPoint(float dewPoint);

// Copies the current row of `source` into the row being appended to
// `target`, field by field by name (ignoring case); fields the target lacks
// are skipped, a value goes across as a number when the types differ and
// both are numbers, and empty stays empty.
void CopyRecordFields(const platform::MemTable& source, platform::MemTable& target);

// Field names shared by the tables.
namespace fields {
inline constexpr std::string_view ID = "ID";
inline constexpr std::string_view DateTime = "Date/Time";
inline constexpr std::string_view MaxAcc = "Maximum Acceleration";
inline constexpr std::string_view Intensity = "Intensity";
inline constexpr std::string_view DBC = "DBC";
inline constexpr std::string_view Temperature = "Temperature";
inline constexpr std::string_view TempP = "Temp. P";
inline constexpr std::string_view TempRH = "Temp. RH";
inline constexpr std::string_view Humidity = "Humidity";
inline constexpr std::string_view DewPoint = "Dew Point";
inline constexpr std::string_view Light = "Light";
inline constexpr std::string_view Pressure = "Pressure";
inline constexpr std::string_view Battery = "Battery";
}  // namespace fields

// The fixed field names of the tables the A names go into: an A name may
// equal none of them (ignoring case), or a table would hold a name twice.
std::span<const std::string> FixedFieldNames();

// The index every grid shows after a load.
inline constexpr std::string_view kDateTimeAscIndex = "Date/TimeASC";

// Sensor names as the reader creates them.
namespace sensornames {
inline constexpr std::string_view Temperature = "Temperature";
inline constexpr std::string_view TemperatureP = "Temperature p";
inline constexpr std::string_view TemperatureRH = "Temperature RH";
inline constexpr std::string_view RH = "RH";
inline constexpr std::string_view Light = "L";
inline constexpr std::string_view Pressure = "Pressure";
inline constexpr std::string_view Battery = "Battery";
inline constexpr std::string_view Marker = "Marker";
inline constexpr std::array<std::string_view, 4> A{"A1", "A2", "A3", "A4"};
}  // namespace sensornames

// The sensor whose samples give the rows of the sensors table: the first in
// list order, with samples, named none of "Battery", "Marker", "Pressure";
// -1 when there is none.
int SensorsReferenceIndex(const datafile::TSensorList& sensors);
// The first sensor of this name, -1 when there is none.
int SensorIndexByName(const datafile::TSensorList& sensors, std::string_view name);

// Date-time of a sample: start + ms / 86400000.
inline double SampleDateTime(double startTime, double ms) { return startTime + ms / 86400000.0; }

}  // namespace jov::viewer
