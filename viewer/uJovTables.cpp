/*
 * Turns loaded shock events and sensor lists into the in-memory tables the viewer shows.
 * LoadJovFileData drives it: it derives the sensor flags, starts workers for the sensor and
 * battery tables, and builds the shock table itself. The top ten, the cards and a copy are then
 * made from that finished shock table, so they must follow it. The flags decide which sensor
 * columns, indexes and dew point fields exist, and column descriptors carry that choice from field
 * building to row building. Workers share only the loaded lists and an atomic row count with the
 * calling thread, which alone reports progress and releases the tables' listeners.
 */
#include "viewer/uJovTables.h"

#include <atomic>
#include <cmath>
#include <future>
#include <optional>
#include <utility>
#include <vector>

#include "datafile/uTChartTools.h"
#include "platform/format.h"

namespace jov::viewer {
namespace {

using platform::MemTable;
using platform::TFieldDef;
using platform::TFieldType;
using platform::TIndexDef;
using datafile::TSensor;
using datafile::TSensorList;

constexpr std::string_view kTimeWithMs = " hh:nn:ss.z";
constexpr std::string_view kTimeWithoutMs = " hh:nn:ss";

// A Single field fed by a sensor of the given name.
struct TSensorColumn {
    // Owned text, because the names of the four A columns come from the options; the other members
    // point at fixed names.
    std::string field;
    std::string_view sensor;
    // Pointer to member, read as flags.*column.flag, so one loop can test any sensor without a
    // switch.
    bool TSensorFlags::*flag;
    // Index names are built from this key and not from the field name, so they stay the same when
    // the options rename an A column.
    std::string_view indexKey;  // the index names are indexKey + "Desc" / "ASC"
};

// The sensor fields of the shock table, in field order ("Dew Point" between
// "Humidity" and "Light" is added separately).
std::vector<TSensorColumn> ShockSensorColumns(const TJovTablesOptions& options) {
    // SensorTableColumns picks entries out of this list by position, so inserting or reordering an
    // entry here means adjusting the numbers there.
    std::vector<TSensorColumn> columns{
        {std::string(fields::Temperature), sensornames::Temperature, &TSensorFlags::HasTemperature, "Temp."},
        {std::string(fields::TempP), sensornames::TemperatureP, &TSensorFlags::HasTemperatureP, "Temp. P"},
        {std::string(fields::TempRH), sensornames::TemperatureRH, &TSensorFlags::HasTemperatureRH, "Temp. RH"},
        {std::string(fields::Humidity), sensornames::RH, &TSensorFlags::HasRH, "Humidity"},
        {std::string(fields::Light), sensornames::Light, &TSensorFlags::HasLight, "Light"},
        {std::string(fields::Pressure), sensornames::Pressure, &TSensorFlags::HasPressure, "Pressure"},
        {std::string(fields::Battery), sensornames::Battery, &TSensorFlags::HasBattery, "Battery"},
    };
    constexpr std::array<bool TSensorFlags::*, 4> aFlags{&TSensorFlags::HasA1, &TSensorFlags::HasA2,
                                                          &TSensorFlags::HasA3, &TSensorFlags::HasA4};
    constexpr std::array<std::string_view, 4> aKeys{"A1", "A2", "A3", "A4"};
    // The options supply only the field name shown; the sensor is still looked up by its fixed
    // name, so renaming a column does not change where its data comes from.
    for (std::size_t a = 0; a < 4; ++a) columns.push_back({options.ANames[a], sensornames::A[a], aFlags[a], aKeys[a]});
    return columns;
}

// The sensors table's order: Pressure before Light, no Battery.
std::vector<TSensorColumn> SensorTableColumns(const TJovTablesOptions& options) {
    std::vector<TSensorColumn> shock = ShockSensorColumns(options);
    // Positions refer to ShockSensorColumns: 0 to 3 are the temperatures and Humidity, 5 is
    // Pressure and 4 is Light. Position 6, Battery, is skipped, and the loop below takes 7 to 10,
    // which are A1 to A4.
    std::vector<TSensorColumn> columns{shock[0], shock[1], shock[2], shock[3], shock[5], shock[4]};
    for (std::size_t a = 7; a < 11; ++a) columns.push_back(shock[a]);
    return columns;
}

TFieldDef Field(std::string_view name, TFieldType type, bool required = false) {
    return TFieldDef{std::string(name), type, required, {}};
}

// Defines a descending and an ascending index over one field. The key "Temp." gives the index
// names "Temp.Desc" and "Temp.ASC"; the key goes in unchanged, with no separator.
void AddIndexPair(MemTable& table, std::string_view key, std::string_view field) {
    table.AddIndexDef(TIndexDef{std::string(key) + "Desc", std::string(field), true});
    table.AddIndexDef(TIndexDef{std::string(key) + "ASC", std::string(field), false});
}

// The dew point is computed from temperature and relative humidity, so its field exists only when
// both sensors have samples.
bool HasDewPoint(const TSensorFlags& flags) { return flags.HasTemperature && flags.HasRH; }

// A value the tables store: non-finite values stay empty.
void SetSingleOrNull(MemTable& table, int field, float value) {
    // Catches infinities as well as NaN, which the row builders use as their mark for a missing
    // reading.
    if (std::isfinite(value)) {
        table.SetSingle(field, value);
    } else {
        table.SetNull(field);
    }
}

void FinishDateTimeTable(MemTable& table, std::string_view dateFormat, std::string_view timePart) {
    table.SetDisplayFormat(table.FieldByName(fields::DateTime), std::string(dateFormat) + std::string(timePart));
}

// Leaves a table unfiltered, in ascending date order and on its first record. It runs after the
// rows are posted, so that First lands on the earliest one.
void ShowFirstByDate(MemTable& table) {
    table.SetFiltered(false);
    table.SetIndexName(kDateTimeAscIndex);
    table.First();
}

// Row texts: the first and last row always, others at most every
// kRowProgressInterval; the text is only made when it goes out.
class TRowProgress {
public:
    // Keeps a reference to the sink and the clock and a view of the prefix, so all three must
    // outlive this object. The prefix carries the opening bracket: "Loading Shock Events (" with
    // row 5 of 120 ends as "Loading Shock Events (5 of 120)".
    TRowProgress(const TProgressSink& sink, platform::Clock& clock, std::string_view prefix, std::size_t count,
                 int position)
        : sink_(sink), clock_(clock), prefix_(prefix), count_(count), position_(position) {}

    // The row number counts from 1. Without a sink it returns before reading the clock, so
    // unreported loads pay next to nothing per row.
    void Row(std::size_t number) {
        if (!sink_) return;
        const auto now = clock_.steadyNow();
        if (number != 1 && number != count_ && now - last_ < kRowProgressInterval) return;
        // Every text sent restarts the interval, including the one for the first row, so the next
        // intermediate row waits a full interval after it.
        last_ = now;
        sink_(std::string(prefix_) + platform::IntToStr(static_cast<std::int64_t>(number)) + " of " +
                  platform::IntToStr(static_cast<std::int64_t>(count_)) + ")",
              position_);
    }

private:
    const TProgressSink& sink_;
    platform::Clock& clock_;
    std::string_view prefix_;
    std::size_t count_;
    int position_;
    platform::Clock::TimePoint last_{};
};

void Step(const TProgressSink& sink, std::string_view text, int position) {
    if (sink) sink(text, position);
}

// ---- shock table ----------------------------------------------------------------

struct TShockLayout {
    std::vector<TSensorColumn> columns;  // present sensor fields, in field order
    bool dewPoint = false;
};

// Reduces the full column list to the sensors that have samples. Fields, indexes and rows of the
// shock table all work from this one layout, which keeps them in agreement.
TShockLayout ShockLayout(const TSensorFlags& flags, const TJovTablesOptions& options) {
    TShockLayout layout;
    for (TSensorColumn& column : ShockSensorColumns(options)) {
        // The list is a temporary owned by this loop, so its entries can be moved out instead of
        // copied.
        if (flags.*column.flag) layout.columns.push_back(std::move(column));
    }
    layout.dewPoint = HasDewPoint(flags);
    return layout;
}

void BuildShockFields(MemTable& table, const TShockLayout& layout) {
    // BuildShockRows writes these five fields by number, 0 to 4, and BuildCards treats 0 as the
    // integer and 1 as the date-time. Their order must not change without changing both.
    std::vector<TFieldDef> defs{Field(fields::ID, TFieldType::Integer, true),
                                Field(fields::DateTime, TFieldType::DateTime, true),
                                Field(fields::MaxAcc, TFieldType::Single), Field(fields::Intensity, TFieldType::Single),
                                Field(fields::DBC, TFieldType::Single)};
    for (const TSensorColumn& column : layout.columns) {
        defs.push_back(Field(column.field, TFieldType::Single));
        // Places the dew point directly after Humidity. Humidity is present whenever dewPoint is
        // set, because HasDewPoint requires the humidity flag.
        if (column.field == fields::Humidity && layout.dewPoint) defs.push_back(Field(fields::DewPoint, TFieldType::Single));
    }
    table.Rebuild(std::move(defs));
}

void AddShockIndexes(MemTable& table, const TShockLayout& layout) {
    AddIndexPair(table, "MaxAcc", fields::MaxAcc);
    AddIndexPair(table, "DBC", fields::DBC);
    AddIndexPair(table, "Int", fields::Intensity);
    AddIndexPair(table, "ID", fields::ID);
    AddIndexPair(table, "Date/Time", fields::DateTime);
    // The order in which the index definitions are added, which differs from the field order. Keys
    // with no matching column in the layout add nothing, so absent sensors get no index.
    constexpr std::array<std::string_view, 7> fixedOrder{"Temp.", "Temp. P", "Temp. RH", "Light",
                                                         "Pressure", "Humidity", "Battery"};
    for (std::string_view key : fixedOrder) {
        for (const TSensorColumn& column : layout.columns) {
            if (column.indexKey == key) AddIndexPair(table, key, column.field);
        }
    }
    if (layout.dewPoint) AddIndexPair(table, "DewPoint", fields::DewPoint);
    for (const TSensorColumn& column : layout.columns) {
        // Selects the keys A1 to A4 by their shape; no other column key has two characters. The
        // dew point pair is thus added between the fixed sensors and these.
        if (column.indexKey.size() == 2 && column.indexKey[0] == 'A') AddIndexPair(table, column.indexKey, column.field);
    }
}

// The values of one event's sensor fields: for each sensor of the list with
// a field, its nearest sample at the event's date-time.
struct TEventSensorValues {
    std::vector<std::pair<int, int>> fieldOfSensor;  // (sensor index, field index)
    // Stays -1 when the list has no such sensor with a field. No loop index equals -1, so the row
    // builder then leaves that reading at NaN and the dew point becomes empty.
    int temperatureSensor = -1;
    int humiditySensor = -1;
};

// Resolves sensor and field positions once, so the row loop needs no name lookups for each event.
// It must run after the fields are built, because it asks the table for field numbers.
TEventSensorValues MapSensorsToFields(const TSensorList& sensors, const MemTable& table,
                                      const TShockLayout& layout) {
    TEventSensorValues map;
    for (int s = 0; s < sensors.Count(); ++s) {
        const TSensor& sensor = sensors.GetItem(s);
        for (const TSensorColumn& column : layout.columns) {
            if (sensor.Name != column.sensor) continue;
            map.fieldOfSensor.emplace_back(s, table.FieldByName(column.field));
            // The test for a negative index keeps the first sensor of this name as the dew point's
            // input.
            if (column.sensor == sensornames::Temperature && map.temperatureSensor < 0) map.temperatureSensor = s;
            if (column.sensor == sensornames::RH && map.humiditySensor < 0) map.humiditySensor = s;
        }
    }
    return map;
}

// Writes one row per event, in list order, and returns the index of the event with the highest
// intensity. The ID field holds the same index, so the result also identifies the row. With no
// events, or none above zero, the result is 0.
int BuildShockRows(MemTable& table, const TJovTablesInput& input, const TShockLayout& layout,
                   TRowProgress& rowProgress) {
    const TEventSensorValues sensorFields = MapSensorsToFields(input.sensors, table, layout);
    const int dewField = layout.dewPoint ? table.FieldByName(fields::DewPoint) : MemTable::kNoField;
    const double start = input.events.StartTime;
    int maxIntensityEvent = 0;
    double maxIntensity = 0;
    table.Reserve(static_cast<std::size_t>(input.events.Count()));
    for (int i = 0; i < input.events.Count(); ++i) {
        const datafile::TEvent& event = input.events.GetItem(i);
        const double dateTime = SampleDateTime(start, event.GetStartTime());
        const double intensity = datafile::GetEventIntensity(event);
        table.Append();
        table.SetInteger(0, i);
        table.SetDateTime(1, dateTime);
        SetSingleOrNull(table, 2, event.Max);
        SetSingleOrNull(table, 3, static_cast<float>(intensity));
        SetSingleOrNull(table, 4, static_cast<float>(datafile::GetEventDuration(event, input.mission)));
        // Both start as NaN so that a missing reading carries through DewPoint and RoundDewPoint
        // and ends as an empty field, not as a dew point computed from zero.
        float temperature = NAN;
        float humidity = NAN;
        for (const auto& [sensorIndex, field] : sensorFields.fieldOfSensor) {
            const float value = datafile::GetSensorValueAt(input.sensors.GetItem(sensorIndex), start, dateTime);
            SetSingleOrNull(table, field, value);
            if (sensorIndex == sensorFields.temperatureSensor) temperature = value;
            if (sensorIndex == sensorFields.humiditySensor) humidity = value;
        }
        if (dewField != MemTable::kNoField) SetSingleOrNull(table, dewField, RoundDewPoint(DewPoint(temperature, humidity)));
        table.Post();
        // The strict comparison keeps the earliest of equal events: intensities 2, 5, 5 give index
        // 1. A NaN intensity compares false and cannot win.
        if (intensity > maxIntensity) {
            maxIntensity = intensity;
            maxIntensityEvent = i;
        }
        rowProgress.Row(static_cast<std::size_t>(i) + 1);
    }
    return maxIntensityEvent;
}

// ---- top ten, cards, copy ------------------------------------------------------------

void BuildTopTen(MemTable& topTen, MemTable& shocks, std::string_view dateFormat) {
    // Taking over the same field definitions lets CopyRecordFields find each field again by name.
    topTen.Rebuild(shocks.FieldDefs());
    shocks.SetFiltered(false);
    shocks.SetIndexName("IntDesc");
    shocks.First();
    // Ends early when there are fewer than ten shocks; an empty shock table leaves the top ten
    // with fields but no rows.
    for (std::size_t n = 0; n < 10 && !shocks.Eof() && !shocks.IsEmpty(); ++n) {
        topTen.Append();
        CopyRecordFields(shocks, topTen);
        topTen.Post();
        shocks.Next();
    }
    FinishDateTimeTable(topTen, dateFormat, kTimeWithoutMs);
    topTen.First();
    // Undoes the intensity order used for the walk, so the shock table is back in date order on
    // its first record.
    ShowFirstByDate(shocks);
}

void BuildCards(MemTable& cards, const MemTable& shocks, const TSensorFlags& flags, TRowProgress& rowProgress) {
    // Unlike the shock table, the cards have the same 14 fields whatever sensors are present. The
    // numbers in the source list below are positions in this list; position 5, Chart, has no
    // source and is not filled here.
    cards.Rebuild({Field(fields::ID, TFieldType::Integer, true), Field("Date and Time", TFieldType::DateTime, true),
                   Field(fields::MaxAcc, TFieldType::Single), Field(fields::Intensity, TFieldType::Single),
                   Field(fields::DBC, TFieldType::Single), Field("Chart", TFieldType::Blob),
                   Field(fields::Temperature, TFieldType::Single), Field("Temperature (Pressure)", TFieldType::Single),
                   Field("Temperature (Humidity)", TFieldType::Single), Field(fields::Humidity, TFieldType::Single),
                   Field(fields::DewPoint, TFieldType::Single), Field(fields::Light, TFieldType::Single),
                   Field(fields::Pressure, TFieldType::Single), Field(fields::Battery, TFieldType::Single)});
    // Card field <- shock table field, where the shock table has it.
    const std::array<std::pair<int, std::string_view>, 12> sources{{
        {0, fields::ID}, {1, fields::DateTime}, {2, fields::MaxAcc}, {3, fields::Intensity}, {4, fields::DBC},
        {6, fields::Temperature}, {7, fields::TempP}, {8, fields::TempRH}, {9, fields::Humidity},
        {10, fields::DewPoint}, {11, fields::Light}, {12, fields::Pressure}}};
    // Pairs of card field and shock field, resolved before the loop. A sensor field the shock
    // table lacks gets no pair, so its card field is never written.
    std::vector<std::pair<int, int>> copies;
    for (const auto& [cardField, name] : sources) {
        const int field = shocks.FindField(name);
        if (field != MemTable::kNoField) copies.emplace_back(cardField, field);
    }
    if (flags.HasBattery) copies.emplace_back(13, shocks.FieldByName(fields::Battery));
    // Walks the stored rows directly instead of moving the cursor, so the shock table's index,
    // filter and current record play no part and stay as they are.
    const std::size_t count = shocks.PhysicalRowCount();
    cards.Reserve(count);
    for (std::size_t row = 0; row < count; ++row) {
        const auto r = static_cast<MemTable::RowId>(row);
        cards.Append();
        for (const auto& [cardField, field] : copies) {
            if (shocks.IsNullAt(r, field)) continue;
            // The shock table's field 0 is an integer and field 1 a date-time; every other field
            // paired here is a Single, so the position is enough to choose the accessor.
            if (field == 0) {
                cards.SetInteger(cardField, shocks.IntegerAt(r, field));
            } else if (field == 1) {
                cards.SetDateTime(cardField, shocks.DateTimeAt(r, field));
            } else {
                cards.SetSingle(cardField, shocks.SingleAt(r, field));
            }
        }
        cards.Post();
        rowProgress.Row(row + 1);
    }
    cards.First();
}

// ---- sensors and battery ----------------------------------------------------------------

void BuildSensorFields(MemTable& table, const TSensorFlags& flags, const TJovTablesOptions& options,
                       std::vector<TSensorColumn>& present) {
    std::vector<TFieldDef> defs{Field(fields::ID, TFieldType::Integer, true),
                                Field(fields::DateTime, TFieldType::DateTime, true)};
    for (TSensorColumn& column : SensorTableColumns(options)) {
        if (!(flags.*column.flag)) continue;
        defs.push_back(Field(column.field, TFieldType::Single));
        if (column.field == fields::Humidity && HasDewPoint(flags)) defs.push_back(Field(fields::DewPoint, TFieldType::Single));
        // The move has to come last, because the lines above still read the column's field name.
        present.push_back(std::move(column));
    }
    table.Rebuild(std::move(defs));
    AddIndexPair(table, "Date/Time", fields::DateTime);
    constexpr std::array<std::string_view, 9> order{"Temp.", "Temp. P", "Temp. RH", "Light", "Pressure",
                                                     "A1",    "A2",      "A3",       "A4"};
    for (std::string_view key : order) {
        for (const TSensorColumn& column : present) {
            if (column.indexKey == key) AddIndexPair(table, key, column.field);
        }
    }
    if (flags.HasRH) AddIndexPair(table, "Humidity", fields::Humidity);
    if (HasDewPoint(flags)) AddIndexPair(table, "DewPoint", fields::DewPoint);
}

// A sensor's walk through its samples in step with the reference times.
// Rows pair readings of the same time: the k-th reading of a time in the
// reference sensor with the k-th reading of that time here. For the aligned
// rows the device tool writes (every channel of a record in one row, two
// records at one tick in two rows) that is the pairing by position.
struct TAlignedSensor {
    // Points into the loaded sensor list, which must stay unchanged while rows are built.
    const TSensor* sensor = nullptr;
    int field = MemTable::kNoField;
    std::size_t next = 0;  // the first sample at or after the current time

    // The `occurrence`-th sample (from 0) at exactly `time`, NaN when the
    // sensor has no such sample.
    float At(double time, std::size_t occurrence) {
        const auto times = sensor->Times();
        while (next < times.size() && times[next] < time) ++next;
        // The offset is not added to next itself, because occurrence counts from the first sample
        // of the current time on each call.
        const std::size_t at = next + occurrence;
        if (at < times.size() && times[at] == time) return sensor->Values()[at];
        return NAN;
    }
};

// The rows a worker has built so far, read by the thread that reports them.
using TRowCount = std::atomic<std::size_t>;

void BuildSensorRows(MemTable& table, const TJovTablesInput& input, const std::vector<TSensorColumn>& present,
                     TRowCount& rowsBuilt) {
    const int reference = SensorsReferenceIndex(input.sensors);
    // Without a reference sensor there are no row times, so the table keeps its fields and stays
    // empty. LoadJovFileData expects 0 rows in the same case.
    if (reference < 0) return;
    std::vector<TAlignedSensor> aligned;
    TAlignedSensor* temperature = nullptr;
    TAlignedSensor* humidity = nullptr;
    // Required, not just faster: temperature and humidity point at elements of this vector, and a
    // reallocation during the loop would leave them dangling.
    aligned.reserve(present.size());
    for (const TSensorColumn& column : present) {
        // A column is present only when its flag was set from a sensor of this name in the same
        // list, so the lookup finds one.
        const int s = SensorIndexByName(input.sensors, column.sensor);
        aligned.push_back({&input.sensors.GetItem(s), table.FieldByName(column.field), 0});
        if (column.sensor == sensornames::Temperature) temperature = &aligned.back();
        if (column.sensor == sensornames::RH) humidity = &aligned.back();
    }
    const int dewField = table.FindField(fields::DewPoint);
    const TSensor& ref = input.sensors.GetItem(reference);
    const auto times = ref.Times();
    table.Reserve(times.size());
    std::size_t occurrence = 0;  // of times[p] among the reference's readings
    for (std::size_t p = 0; p < times.size(); ++p) {
        // Numbers repeated times from 0: times 5, 5, 8 give 0, 1, 0. This lets two records at the
        // same tick become two rows, each with its own readings.
        occurrence = p > 0 && times[p - 1] == times[p] ? occurrence + 1 : 0;
        table.Append();
        table.SetInteger(0, static_cast<std::int32_t>(p));
        table.SetDateTime(1, SampleDateTime(input.events.StartTime, times[p]));
        float t = NAN;
        float rh = NAN;
        for (TAlignedSensor& sensor : aligned) {
            const float value = sensor.At(times[p], occurrence);
            SetSingleOrNull(table, sensor.field, value);
            // Compares addresses to recognise the two dew point inputs; when a sensor is absent
            // its pointer is null and never matches.
            if (&sensor == temperature) t = value;
            if (&sensor == humidity) rh = value;
        }
        if (dewField != MemTable::kNoField) SetSingleOrNull(table, dewField, RoundDewPoint(DewPoint(t, rh)));
        table.Post();
        // Relaxed order is enough because the count only feeds progress texts. The finished table
        // is handed over through the future, which does synchronise.
        rowsBuilt.store(p + 1, std::memory_order_relaxed);
    }
}

// Adds up the samples of all battery sensors with the same name test as BuildBattery, so the total
// equals the number of rows that function writes.
std::size_t BatterySampleCount(const TSensorList& sensors) {
    std::size_t count = 0;
    for (const TSensor& sensor : sensors.Items()) {
        if (sensor.Name == sensornames::Battery) count += static_cast<std::size_t>(sensor.Count());
    }
    return count;
}

void BuildBattery(MemTable& table, const TJovTablesInput& input, const TJovTablesOptions& options,
                  TRowCount& rowsBuilt) {
    table.Rebuild({Field(fields::ID, TFieldType::Integer, true), Field(fields::DateTime, TFieldType::DateTime, true),
                   Field(fields::Battery, TFieldType::Single)});
    AddIndexPair(table, "Date/Time", fields::DateTime);
    AddIndexPair(table, "Battery", fields::Battery);
    table.Reserve(BatterySampleCount(input.sensors));
    // Runs on across all battery sensors for the progress count, whereas p restarts with each
    // sensor.
    std::size_t row = 0;
    for (const TSensor& sensor : input.sensors.Items()) {
        if (sensor.Name != sensornames::Battery) continue;
        const auto times = sensor.Times();
        const auto values = sensor.Values();
        for (std::size_t p = 0; p < times.size(); ++p) {
            table.Append();
            table.SetInteger(0, static_cast<std::int32_t>(p));
            table.SetDateTime(1, SampleDateTime(input.events.StartTime, times[p]));
            SetSingleOrNull(table, 2, values[p]);
            table.Post();
            rowsBuilt.store(++row, std::memory_order_relaxed);
        }
    }
    FinishDateTimeTable(table, options.DateFormat, kTimeWithMs);
    ShowFirstByDate(table);
}

void BuildSensorTable(MemTable& table, const TJovTablesInput& input, const TJovTablesOptions& options,
                      const TSensorFlags& flags, TRowCount& rowsBuilt) {
    // Filled by the field step and read by the row step, which is why the fields must be built
    // first.
    std::vector<TSensorColumn> present;
    BuildSensorFields(table, flags, options, present);
    BuildSensorRows(table, input, present, rowsBuilt);
    FinishDateTimeTable(table, options.DateFormat, kTimeWithMs);
    ShowFirstByDate(table);
}

// Builds one table on a worker while the calling thread builds others. The
// table's listeners are held from the start and told on the calling thread
// when the build is finished (or abandoned); the worker touches nothing but
// its table and reads only the loaded lists.
class TTableWorker {
public:
    TTableWorker(MemTable& table, std::function<void(MemTable&, TRowCount&)> build) : table_(table) {
        // Done on the calling thread before the worker starts, so no listener hears of a change
        // made on the worker.
        table_.DisableControls();
        // The async policy is essential. A deferred task would never report ready to wait_for, and
        // the loop in Finish would not end. The task captures this, so the object must stay at one
        // address until the build is over.
        future_ = std::async(std::launch::async, [this, build = std::move(build)] { build(table_, rowsBuilt_); });
    }
    // Waits for a worker not finished (the calling thread failed meanwhile).
    ~TTableWorker() {
        // After Finish the future is no longer valid, because get has released it, so the wait
        // applies only when Finish was not reached. Listeners are released after the worker has
        // stopped, never while it may still write.
        if (future_.valid()) future_.wait();
        table_.EnableControls();
    }
    // Deleting the copy also rules out moving, which would leave the running task with a stale
    // pointer to this object.
    TTableWorker(const TTableWorker&) = delete;
    TTableWorker& operator=(const TTableWorker&) = delete;

    // Waits for the build, giving the row texts as the build on this thread
    // would: the first and the last row always, the rows reached meanwhile
    // at most once per interval. Rethrows the worker's failure.
    void Finish(TRowProgress& rowProgress, std::size_t rowCount) {
        // With a rowCount of 1 this is the only text: the loop asks for more than 1 and less than
        // rowCount, and the closing text needs more than 1. No row is therefore announced twice as
        // first or last.
        if (rowCount > 0) rowProgress.Row(1);
        while (future_.wait_for(kRowProgressInterval) != std::future_status::ready) {
            const std::size_t reached = rowsBuilt_.load(std::memory_order_relaxed);
            if (reached > 1 && reached < rowCount) rowProgress.Row(reached);
        }
        // Comes before the last row's text, so a build that threw does not announce its final row.
        future_.get();
        if (rowCount > 1) rowProgress.Row(rowCount);
    }

private:
    MemTable& table_;
    TRowCount rowsBuilt_{0};
    std::future<void> future_;
};

}  // namespace

std::span<const std::string> FixedFieldNames() {
    // A function-local static, so the returned span stays valid for the rest of the program. The A
    // columns are missing because their names come from the options.
    static const std::array<std::string, 13> names{
        std::string(fields::ID),          std::string(fields::DateTime), std::string(fields::MaxAcc),
        std::string(fields::Intensity),   std::string(fields::DBC),      std::string(fields::Temperature),
        std::string(fields::TempP),       std::string(fields::TempRH),   std::string(fields::Humidity),
        std::string(fields::DewPoint),    std::string(fields::Light),    std::string(fields::Pressure),
        std::string(fields::Battery)};
    return names;
}

// Battery is the one sensor flag left out, so a recording with battery samples alone gives false.
bool TSensorFlags::AnyNavigatorSensor() const {
    return HasTemperature || HasTemperatureP || HasTemperatureRH || HasLight || HasPressure || HasRH || HasA1 ||
           HasA2 || HasA3 || HasA4;
}

// Sets a flag only for a sensor that has at least one sample; a listed but empty sensor counts as
// absent and gets no column. Names must match exactly, and several sensors of one name set the
// same flag.
TSensorFlags SensorFlagsOf(const TSensorList& sensors) {
    TSensorFlags flags;
    const std::array<std::pair<std::string_view, bool TSensorFlags::*>, 11> byName{{
        {sensornames::Temperature, &TSensorFlags::HasTemperature},
        {sensornames::TemperatureP, &TSensorFlags::HasTemperatureP},
        {sensornames::TemperatureRH, &TSensorFlags::HasTemperatureRH},
        {sensornames::RH, &TSensorFlags::HasRH},
        {sensornames::Pressure, &TSensorFlags::HasPressure},
        {sensornames::Light, &TSensorFlags::HasLight},
        {sensornames::Battery, &TSensorFlags::HasBattery},
        {sensornames::A[0], &TSensorFlags::HasA1},
        {sensornames::A[1], &TSensorFlags::HasA2},
        {sensornames::A[2], &TSensorFlags::HasA3},
        {sensornames::A[3], &TSensorFlags::HasA4},
    }};
    for (const TSensor& sensor : sensors.Items()) {
        if (sensor.Count() == 0) continue;
        for (const auto& [name, flag] : byName) {
            if (sensor.Name == name) flags.*flag = true;
        }
    }
    return flags;
}

// Gives the first match in list order, or -1 when no sensor has the name. Sensors without samples
// are matched too.
int SensorIndexByName(const TSensorList& sensors, std::string_view name) {
    for (int s = 0; s < sensors.Count(); ++s) {
        if (sensors.GetItem(s).Name == name) return s;
    }
    return -1;
}

// Picks the sensor whose sample times become the rows of the sensors table: the first one with
// samples that is not battery, marker or pressure. For Battery, Pressure, an empty Temperature and
// a filled Light the result is 3; when nothing qualifies it is -1.
int SensorsReferenceIndex(const TSensorList& sensors) {
    for (int s = 0; s < sensors.Count(); ++s) {
        const TSensor& sensor = sensors.GetItem(s);
        if (sensor.Count() == 0) continue;
        if (sensor.Name == sensornames::Battery || sensor.Name == sensornames::Marker ||
            sensor.Name == sensornames::Pressure) {
            continue;
        }
        return s;
    }
    return -1;
}

float DewPoint(float T, float RH) {
    // Written as a negation so that a NaN humidity is rejected as well. Zero must be kept out
    // because the logarithm below has no finite value there.
    if (!(RH > 0) || !std::isfinite(T) || !std::isfinite(RH)) return NAN;
    // Saturation pressure at T; the next line scales it by the humidity, and the formula is then
    // solved back for the temperature. For T = 20 and RH = 50, es is about 23.34, e about 11.67
    // and lnE about 2.457, which gives a dew point of about 9.25.
    const double es = 6.11 * std::pow(10.0, 7.5 * T / (237.7 + T));
    const double e = RH * es / 100.0;
    const double lnE = std::log(e);
    const auto td = static_cast<float>((237.7 * lnE - 430.22) / (19.08 - lnE));
    // Extreme inputs can still overflow or divide by almost nothing, so the result is checked as
    // well as the arguments.
    return std::isfinite(td) ? td : NAN;
}

float RoundDewPoint(float dewPoint) {
    if (!std::isfinite(dewPoint)) return dewPoint;
    // The float's exact value times 100 is exact in double for the dew
    // point's range, so a half is a true half and goes to even.
    return static_cast<float>(std::nearbyint(static_cast<double>(dewPoint) * 100.0) / 100.0);
}

// Copies the source's current record into the record being edited in target, matching fields by
// name and converting numbers to the target's type. The caller does the Append before and the Post
// after. Source fields unknown to the target are skipped.
void CopyRecordFields(const MemTable& source, MemTable& target) {
    for (int s = 0; s < source.FieldCount(); ++s) {
        const TFieldDef& def = source.FieldDef(s);
        const int t = target.FindField(def.Name);
        if (t == MemTable::kNoField) continue;
        const TFieldType targetType = target.FieldDef(t).DataType;
        if (source.IsNull(s)) {
            target.SetNull(t);
        } else if (def.DataType == TFieldType::Blob || targetType == TFieldType::Blob) {
            // Blobs are copied only to blobs. When just one side is a blob there is no conversion,
            // and the target field is left untouched.
            if (def.DataType == targetType) target.SetBlob(t, source.AsBlob(s));
        } else {
            // The dereference relies on the null and blob cases having been dealt with above.
            const double value = *source.AsNumber(s);
            switch (targetType) {
                // Rounds to the nearest integer with halves away from zero, so 2.5 becomes 3,
                // where a plain cast would cut it to 2.
                case TFieldType::Integer: target.SetInteger(t, static_cast<std::int32_t>(std::lround(value))); break;
                case TFieldType::DateTime: target.SetDateTime(t, value); break;
                case TFieldType::Single: target.SetSingle(t, static_cast<float>(value)); break;
                case TFieldType::Blob: break;
            }
        }
    }
}

TJovTablesResult LoadJovFileData(TJovTables& tables, const TJovTablesInput& input, const TJovTablesOptions& options,
                                 const TProgressSink& progress, platform::Clock& clock) {
    TJovTablesResult result;
    result.Flags = SensorFlagsOf(input.sensors);
    const auto eventCount = static_cast<std::size_t>(input.events.Count());
    // The sensor and battery tables need nothing of the shock tables: workers
    // build them while this thread builds the shock tables.
    const TSensorFlags flags = result.Flags;
    // The task holds references to input and options, so both must stay alive and unchanged until
    // this function ends. That holds on an exception too, because the worker's destructor waits
    // before the stack unwinds further.
    TTableWorker sensorTable(tables.cldsSensorsGridTemp, [&input, &options, flags](MemTable& table, TRowCount& rows) {
        BuildSensorTable(table, input, options, flags, rows);
    });
    // Optional because the battery worker exists only when there are samples. It is constructed in
    // place with emplace, since a worker can be neither copied nor moved.
    std::optional<TTableWorker> batteryTable;
    if (flags.HasBattery) {
        batteryTable.emplace(tables.cldsSensorsGridBattery, [&input, &options](MemTable& table, TRowCount& rows) {
            BuildBattery(table, input, options, rows);
        });
    }

    Step(progress, "Populating Shock Event Dataset...", 2);
    MemTable& shocks = tables.CLDS;
    // Held through the top ten step as well, so listeners do not see the shock table switch to
    // intensity order and back.
    shocks.DisableControls();
    const TShockLayout layout = ShockLayout(result.Flags, options);
    BuildShockFields(shocks, layout);
    TRowProgress shockRows(progress, clock, "Loading Shock Events (", eventCount, 2);
    result.MaxIntensityEvent = BuildShockRows(shocks, input, layout, shockRows);
    AddShockIndexes(shocks, layout);
    FinishDateTimeTable(shocks, options.DateFormat, kTimeWithMs);
    BuildTopTen(tables.ClientDataSet1, shocks, options.DateFormat);
    shocks.EnableControls();

    Step(progress, "Populating the Shock Cards Dataset...", 3);
    TRowProgress cardRows(progress, clock, "Loading Shock Cards (", eventCount, 3);
    // Like the shock table, each table is built with its listeners told once
    // at the end: a grid told of every posted row lays itself out each time.
    tables.ClientDataSet2.DisableControls();
    // Reads the shock fields and rows, so it can run only after BuildShockRows. It gives one card
    // per stored shock row, which is why eventCount serves as its total.
    BuildCards(tables.ClientDataSet2, shocks, result.Flags, cardRows);
    tables.ClientDataSet2.EnableControls();

    tables.ClientDataSet4.CopyFrom(shocks);
    FinishDateTimeTable(tables.ClientDataSet4, options.DateFormat, kTimeWithMs);
    ShowFirstByDate(tables.ClientDataSet4);

    Step(progress, "Populating Sensors Dataset...", 4);
    const int reference = SensorsReferenceIndex(input.sensors);
    // BuildSensorRows writes one row per sample of this same reference sensor, so the count can be
    // known here without asking the worker.
    const std::size_t referenceCount =
        reference < 0 ? 0 : static_cast<std::size_t>(input.sensors.GetItem(reference).Count());
    TRowProgress sensorRows(progress, clock, "Loading Sensors data (", referenceCount, 4);
    // Rethrows a failure of the sensor worker on this thread. The table's listeners are released
    // only when sensorTable is destroyed, at the end of this function.
    sensorTable.Finish(sensorRows, referenceCount);

    Step(progress, "Populating the Battery Dataset...", 5);
    if (batteryTable) {
        const std::size_t batteryCount = BatterySampleCount(input.sensors);
        TRowProgress batteryRows(progress, clock, "Loading Battery data (", batteryCount, 5);
        batteryTable->Finish(batteryRows, batteryCount);
    } else {
        // With no battery samples no worker was started, so the table is closed here and does not
        // go on showing an earlier load.
        tables.cldsSensorsGridBattery.Close();
    }
    return result;
}

// Applies a new date format to tables already built, without reloading. The top ten and the cards
// show whole seconds, the other four tables the longer time format.
void SetDateTimeFormats(TJovTables& tables, std::string_view dateFormat) {
    const auto set = [dateFormat](MemTable& table, std::string_view field, std::string_view timePart) {
        const int index = table.FindField(field);
        // A table that lacks the field is passed over, so this can be called whichever tables are
        // currently filled.
        if (index >= 0) table.SetDisplayFormat(index, std::string(dateFormat) + std::string(timePart));
    };
    for (MemTable* table : {&tables.CLDS, &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                            &tables.cldsSensorsGridBattery}) {
        set(*table, fields::DateTime, kTimeWithMs);
    }
    set(tables.ClientDataSet1, fields::DateTime, kTimeWithoutMs);
    set(tables.ClientDataSet2, "Date and Time", kTimeWithoutMs);
}

}  // namespace jov::viewer
