// The in-memory tables built from event and sensor lists made in memory.
#include "viewer/uJovTables.h"
#include "tests/viewer/TablesTestSupport.h"
#include "viewer/ViewerSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace jov::viewer {
namespace {

using platform::MemTable;

// Names come back in definition order, so comparing the result with a list checks the position of
// a field as well as its presence.
std::vector<std::string> FieldNames(const MemTable& table) {
    std::vector<std::string> names;
    for (const auto& def : table.FieldDefs()) names.push_back(def.Name);
    return names;
}

// Does the same for the index definitions. A table without indexes gives an empty list.
std::vector<std::string> IndexNames(const MemTable& table) {
    std::vector<std::string> names;
    for (const auto& def : table.IndexDefs()) names.push_back(def.Name);
    return names;
}

// Pairs of milliseconds since the start of the recording and the value read: one reading a minute,
// 20 to 22.
const std::vector<std::pair<double, float>> kThree{{0, 20}, {60000, 21}, {120000, 22}};

// The twelve sensors are loaded once, and the layout of each table is then compared name by name.
// An added, dropped or reordered field or index fails here, so a deliberate layout change has to
// be repeated in these lists.
TEST(JovTables, FieldsAndIndexesFollowThePresentSensors) {
    Lists lists;
    lists.Event(1000, 8);
    // Sensor names differ from field names: "L" becomes Light, "RH" becomes Humidity and "A1"
    // becomes Position X. "Marker" gets no field, while Dew Point appears although no sensor has
    // that name.
    for (const char* name : {"Temperature", "Temperature p", "Temperature RH", "RH", "L", "Pressure", "Battery",
                             "A1", "A2", "A3", "A4", "Marker"}) {
        lists.Sensor(name, {{0, 50}, {60000, 55}});
    }
    TJovTables tables;
    const TJovTablesResult result = lists.Load(tables);
    EXPECT_TRUE(result.Flags.HasA4 && result.Flags.HasBattery && result.Flags.HasTemperatureRH);
    const std::vector<std::string> shockFields{
        "ID", "Date/Time", "Maximum Acceleration", "Intensity", "DBC", "Temperature", "Temp. P", "Temp. RH",
        "Humidity", "Dew Point", "Light", "Pressure", "Battery", "Position X", "Position Y", "Position Z", "A4"};
    EXPECT_EQ(FieldNames(tables.CLDS), shockFields);
    EXPECT_EQ(FieldNames(tables.ClientDataSet1), shockFields);
    EXPECT_EQ(FieldNames(tables.ClientDataSet4), shockFields);
    // The indexes of A1 to A4 keep those short names although the fields are called Position X and
    // so on, and DewPointDesc has no space although its field does. Their order also differs from
    // the fields: Light and Pressure come before Humidity.
    EXPECT_EQ(IndexNames(tables.CLDS),
              (std::vector<std::string>{"MaxAccDesc", "MaxAccASC", "DBCDesc", "DBCASC", "IntDesc", "IntASC", "IDDesc",
                                        "IDASC", "Date/TimeDesc", "Date/TimeASC", "Temp.Desc", "Temp.ASC",
                                        "Temp. PDesc", "Temp. PASC", "Temp. RHDesc", "Temp. RHASC", "LightDesc",
                                        "LightASC", "PressureDesc", "PressureASC", "HumidityDesc", "HumidityASC",
                                        "BatteryDesc", "BatteryASC", "DewPointDesc", "DewPointASC", "A1Desc", "A1ASC",
                                        "A2Desc", "A2ASC", "A3Desc", "A3ASC", "A4Desc", "A4ASC"}));
    EXPECT_EQ(IndexNames(tables.ClientDataSet4), IndexNames(tables.CLDS));
    // ClientDataSet1 shares the fields of CLDS but has no index, so the order of its rows has to
    // come from the load itself.
    EXPECT_TRUE(IndexNames(tables.ClientDataSet1).empty());
    // ClientDataSet2 has captions of its own, a Chart field and nothing for A1 to A4.
    EXPECT_EQ(FieldNames(tables.ClientDataSet2),
              (std::vector<std::string>{"ID", "Date and Time", "Maximum Acceleration", "Intensity", "DBC", "Chart",
                                        "Temperature", "Temperature (Pressure)", "Temperature (Humidity)", "Humidity",
                                        "Dew Point", "Light", "Pressure", "Battery"}));
    EXPECT_EQ(FieldNames(tables.cldsSensorsGridTemp),
              (std::vector<std::string>{"ID", "Date/Time", "Temperature", "Temp. P", "Temp. RH", "Humidity",
                                        "Dew Point", "Pressure", "Light", "Position X", "Position Y", "Position Z",
                                        "A4"}));
    EXPECT_EQ(IndexNames(tables.cldsSensorsGridTemp),
              (std::vector<std::string>{"Date/TimeDesc", "Date/TimeASC", "Temp.Desc", "Temp.ASC", "Temp. PDesc",
                                        "Temp. PASC", "Temp. RHDesc", "Temp. RHASC", "LightDesc", "LightASC",
                                        "PressureDesc", "PressureASC", "A1Desc", "A1ASC", "A2Desc", "A2ASC", "A3Desc",
                                        "A3ASC", "A4Desc", "A4ASC", "HumidityDesc", "HumidityASC", "DewPointDesc",
                                        "DewPointASC"}));
    // Battery readings have their own table, which is why the sensors table above lists no Battery
    // field.
    EXPECT_EQ(FieldNames(tables.cldsSensorsGridBattery), (std::vector<std::string>{"ID", "Date/Time", "Battery"}));
    EXPECT_EQ(IndexNames(tables.cldsSensorsGridBattery),
              (std::vector<std::string>{"Date/TimeDesc", "Date/TimeASC", "BatteryDesc", "BatteryASC"}));
    for (MemTable* table : {&tables.CLDS, &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                            &tables.cldsSensorsGridBattery}) {
        // A load leaves each of these tables sorted by ascending time and unfiltered. Field 1 is
        // Date/Time in all of them.
        EXPECT_EQ(table->IndexName(), "Date/TimeASC");
        EXPECT_FALSE(table->Filtered());
        EXPECT_EQ(table->FieldDef(1).DisplayFormat, "yyyy-mm-dd hh:nn:ss.z");
    }
    // The two remaining tables differ on purpose in this check: one shows no fraction of a second,
    // the other has no display format at all.
    EXPECT_EQ(tables.ClientDataSet1.FieldDef(1).DisplayFormat, "yyyy-mm-dd hh:nn:ss");
    EXPECT_EQ(tables.ClientDataSet2.FieldDef(1).DisplayFormat, "");
}

// A dew point needs temperature and humidity. With temperature alone, CLDS and the sensors table
// leave the field out, while ClientDataSet2 keeps it and stores null.
TEST(JovTables, TemperatureWithoutHumidityHasNoDewPointField) {
    Lists lists;
    lists.Event(1000, 8).Sensor("Temperature", kThree);
    TJovTables tables;
    lists.Load(tables);
    EXPECT_EQ(tables.CLDS.FindField("Dew Point"), MemTable::kNoField);
    EXPECT_EQ(tables.cldsSensorsGridTemp.FindField("Dew Point"), MemTable::kNoField);
    // One event gives one row, so the column holds a single empty value. A missing field and an
    // empty field are different results here.
    EXPECT_EQ(Column(tables.ClientDataSet2, "Dew Point"), (std::vector<std::optional<double>>{std::nullopt}));
    EXPECT_EQ(Column(tables.ClientDataSet2, "Temperature"), (std::vector<std::optional<double>>{20.0}));
    EXPECT_FALSE(tables.cldsSensorsGridBattery.Active());  // no battery: closed, no fields
}

TEST(JovTables, ShockRowsTakeTheNearestSensorSampleAndTheDewPoint) {
    Lists lists;
    lists.Event(59000, 3).Event(125000, 5);  // nearest samples 60000 and 120000
    // Both sensors are sampled at the same times, so the second event meets 22 degrees with a
    // humidity of 0.
    lists.Sensor("Temperature", kThree).Sensor("RH", {{0, 50}, {60000, 50}, {120000, 0}});
    TJovTables tables;
    lists.Load(tables);
    // 59000 is 1000 ms from the second reading and 59000 ms from the first, so it takes 21. 125000
    // lies after the last reading and still takes that one, 22.
    EXPECT_EQ(Column(tables.CLDS, "Temperature"), (std::vector<std::optional<double>>{21.0, 22.0}));
    // T 21 RH 50 gives 10.19 after rounding; RH 0 has no dew point: empty.
    const auto dew = Column(tables.CLDS, "Dew Point");
    ASSERT_EQ(dew.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(*dew[0]), RoundDewPoint(DewPoint(21, 50)));
    EXPECT_EQ(dew[1], std::nullopt);
    // Date/Time counts in days: the recording starts at day 45000, and the event's 59000 ms are
    // divided by the 86400000 ms of a day.
    EXPECT_EQ(Column(tables.CLDS, "Date/Time")[0], 45000.0 + 59000.0 / 86400000.0);
    // The intensity is one less than the acceleration given to the event: 3 gives 2.0 and 5 gives
    // 4.0.
    EXPECT_EQ(Column(tables.CLDS, "Intensity"), (std::vector<std::optional<double>>{2.0, 4.0}));
}

// Covers the calculation and the rounding to two decimals apart from any table. Input without a
// dew point gives NaN, not an error; the test above shows such a value arriving in the table as an
// empty field.
TEST(JovTables, DewPointRoundsHalvesToEvenAndRefusesNothingItCannotCompute) {
    EXPECT_FLOAT_EQ(RoundDewPoint(DewPoint(20, 50)), 9.25f);
    // 9.125 and 9.375 are exact in binary, so they are true halves at the third decimal. 912.5
    // goes to the even 912 and 937.5 to the even 938; rounding halves up would give 9.13 in the
    // first case.
    EXPECT_FLOAT_EQ(RoundDewPoint(9.125f), 9.12f);
    EXPECT_FLOAT_EQ(RoundDewPoint(9.375f), 9.38f);
    EXPECT_FLOAT_EQ(RoundDewPoint(-9.125f), -9.12f);
    EXPECT_TRUE(std::isnan(DewPoint(20, 0)));
    EXPECT_TRUE(std::isnan(DewPoint(20, -5)));
    EXPECT_TRUE(std::isnan(DewPoint(-237.7f, 50)));
    EXPECT_TRUE(std::isnan(DewPoint(NAN, 50)));
}

TEST(JovTables, TopTenHoldsTheMostIntenseFirstAndTheStrongestIsTheEarliest) {
    // The position of a value in g is the ID of its event. topIds lists the IDs expected in
    // ClientDataSet1 from the top row down.
    struct Case {
        const char* name;
        std::vector<float> g;
        std::vector<double> topIds;
        int strongest;
    };
    // In "six" the value 9 occurs at IDs 1 and 4, and the earlier one leads and counts as
    // strongest. In "twelve" the two weakest events, IDs 0 and 1, fall out. Without any event the
    // strongest is reported as 0, so that result alone doesn't prove that event 0 exists.
    const Case cases[] = {
        {"six", {3, 9, 2, 7, 9, 4}, {1, 4, 3, 5, 0, 2}, 1},
        {"none", {}, {}, 0},
        {"all at 1 g", {1, 1}, {0, 1}, 0},
        {"twelve", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists lists;
        // Events are one second apart in ID order, so the lower ID is also the earlier event when
        // two are equally strong.
        for (std::size_t i = 0; i < c.g.size(); ++i) lists.Event(1000.0 * static_cast<double>(i + 1), c.g[i]);
        TJovTables tables;
        const auto result = lists.Load(tables);
        EXPECT_EQ(result.MaxIntensityEvent, c.strongest);
        std::vector<std::optional<double>> expected(c.topIds.begin(), c.topIds.end());
        EXPECT_EQ(Column(tables.ClientDataSet1, "ID"), expected);
        // Ranking by intensity must not show in CLDS: it ends on the time index with all its rows,
        // and only ClientDataSet1 is cut to ten.
        EXPECT_EQ(tables.CLDS.IndexName(), "Date/TimeASC");
        EXPECT_EQ(tables.CLDS.RecordCount(), c.g.size());
        EXPECT_EQ(tables.ClientDataSet2.RecordCount(), c.g.size());
        EXPECT_EQ(tables.ClientDataSet4.RecordCount(), c.g.size());
    }
}

TEST(JovTables, SensorRowsFollowTheReferenceSensorByTime) {
    Lists lists;
    // Battery and pressure first: the reference is the temperature.
    lists.Sensor("Battery", {{0, 3.5f}, {60000, 3.4f}});
    lists.Sensor("Pressure", {{0, 1000}, {60000, 1001}, {120000, 1002}});
    lists.Sensor("Temperature", kThree);
    lists.Sensor("RH", {{0, 40}, {120000, 60}});  // no reading at 60000
    TJovTables tables;
    lists.Load(tables);
    const MemTable& sensors = tables.cldsSensorsGridTemp;
    // One row for each of the three temperature readings, though the battery, first in the list,
    // has only two.
    EXPECT_EQ(Column(sensors, "ID"), (std::vector<std::optional<double>>{0, 1, 2}));
    EXPECT_EQ(Column(sensors, "Pressure"), (std::vector<std::optional<double>>{1000, 1001, 1002}));
    // Sensor rows match by time and don't borrow from a neighbour: with no humidity at 60000 the
    // field stays empty, and so does the dew point of that row. Shock rows, in contrast, take the
    // nearest reading.
    EXPECT_EQ(Column(sensors, "Humidity"), (std::vector<std::optional<double>>{40, std::nullopt, 60}));
    const auto dew = Column(sensors, "Dew Point");
    EXPECT_TRUE(dew[0] && !dew[1] && dew[2]);
    // The battery table has a row per battery reading and numbers them from 0 by itself. The
    // expected values are float literals because 3.4f widened to double isn't equal to 3.4.
    EXPECT_EQ(Column(tables.cldsSensorsGridBattery, "Battery"), (std::vector<std::optional<double>>{3.5f, 3.4f}));
    EXPECT_EQ(Column(tables.cldsSensorsGridBattery, "ID"), (std::vector<std::optional<double>>{0, 1}));
    EXPECT_EQ(SensorsReferenceIndex(lists.sensors), 2);
}

// Two readings at one tick: every sensors-table row shows its own. The k-th
// reading of a time in the reference pairs with the k-th reading of that
// time elsewhere (a sensor without a second reading there leaves its field
// empty). An event takes the nearest reading: at the tick the first, just
// after it the second, whichever events share the tick.
TEST(JovTables, ReadingsAtOneTickEachKeepTheirOwnRow) {
    Lists lists;
    // One event before the doubled tick, two on it and one after it, which covers each side of the
    // nearest-reading rule.
    lists.Event(59000, 2).Event(60000, 3).Event(60000, 4).Event(61000, 5);
    lists.Sensor("Temperature", {{0, 20}, {60000, 21}, {60000, 23}, {120000, 22}});
    lists.Sensor("RH", {{0, 40}, {60000, 50}, {60000, 60}, {120000, 45}});
    lists.Sensor("Pressure", {{0, 1000}, {60000, 1001}, {120000, 1002}});
    TJovTables tables;
    lists.Load(tables);
    using Values = std::vector<std::optional<double>>;
    const MemTable& sensors = tables.cldsSensorsGridTemp;
    EXPECT_EQ(Column(sensors, "ID"), (Values{0, 1, 2, 3}));
    EXPECT_EQ(Column(sensors, "Temperature"), (Values{20, 21, 23, 22}));
    EXPECT_EQ(Column(sensors, "Humidity"), (Values{40, 50, 60, 45}));
    // Pressure has a single reading at 60000. It goes to the first of the two rows and isn't
    // repeated in the second.
    EXPECT_EQ(Column(sensors, "Pressure"), (Values{1000, 1001, std::nullopt, 1002}));
    const auto dew = Column(sensors, "Dew Point");
    ASSERT_EQ(dew.size(), 4u);
    EXPECT_FLOAT_EQ(static_cast<float>(*dew[2]), RoundDewPoint(DewPoint(23, 60)));
    // The events at 59000 and 60000 take the first reading, 21, and the one at 61000 takes the
    // second, 23. Pressure below gives 1001 four times, as it has just one reading there.
    EXPECT_EQ(Column(tables.CLDS, "Temperature"), (Values{21, 21, 21, 23}));
    EXPECT_EQ(Column(tables.CLDS, "Humidity"), (Values{50, 50, 50, 60}));
    EXPECT_EQ(Column(tables.CLDS, "Pressure"), (Values{1001, 1001, 1001, 1001}));
    const auto eventDew = Column(tables.CLDS, "Dew Point");
    ASSERT_EQ(eventDew.size(), 4u);
    // Temperature and humidity must come from the same reading of the tick: 23 goes with 60, not
    // with 50.
    EXPECT_FLOAT_EQ(static_cast<float>(*eventDew[3]), RoundDewPoint(DewPoint(23, 60)));
}

// Neither sensor can serve as the reference for the sensors table, so it keeps its two fixed
// fields and gets no rows. The battery reading still reaches its own table.
TEST(JovTables, OnlyBatteryAndMarkerLeaveTheSensorsTableWithoutRows) {
    Lists lists;
    lists.Sensor("Battery", {{0, 3.5f}}).Sensor("Marker", {{0, 1}});
    TJovTables tables;
    lists.Load(tables);
    EXPECT_EQ(FieldNames(tables.cldsSensorsGridTemp), (std::vector<std::string>{"ID", "Date/Time"}));
    EXPECT_EQ(tables.cldsSensorsGridTemp.RecordCount(), 0u);
    EXPECT_EQ(tables.cldsSensorsGridBattery.RecordCount(), 1u);
}

TEST(JovTables, ANamesNameTheFieldsAndTheirIndexes) {
    Lists lists;
    lists.Event(1000, 4).Sensor("A1", kThree);
    TJovTablesOptions options;
    // Only the first of the four names is changed.
    options.ANames[0] = "Tilt";
    options.DateFormat = "dd.mm.yyyy";
    TJovTables tables;
    lists.Load(tables, options);
    // The first sensor field follows five fixed fields in CLDS but only two in the sensors table,
    // hence positions 5 and 2.
    EXPECT_EQ(tables.CLDS.FieldDef(5).Name, "Tilt");
    EXPECT_EQ(tables.cldsSensorsGridTemp.FieldDef(2).Name, "Tilt");
    tables.CLDS.SetIndexName("A1Desc");
    // A1 is the only sensor, so its indexes come last. They keep the name A1 but must point at the
    // renamed field, or sorting by it would find no column.
    EXPECT_EQ(tables.CLDS.IndexDefs().back().Field, "Tilt");
    // The option replaces the date part only; the load appends the time part.
    EXPECT_EQ(tables.CLDS.FieldDef(1).DisplayFormat, "dd.mm.yyyy hh:nn:ss.z");
    const auto row = tables.CLDS.ViewRow(0);
    // Skipping the ten characters of the date leaves the time of the event, 1000 ms after
    // midnight.
    EXPECT_EQ(tables.CLDS.DisplayTextAt(row, 1).substr(10), " 00:00:01.0");
}

// The comparison with the fixed names ignores case. A refused name leaves the slot with the name
// it already had, here "Position X".
TEST(JovTables, ANamesThatEqualAFixedFieldAreRefused) {
    const std::array<std::string, 4> names{"Position X", "Position Y", "Position Z", "A4"};
    EXPECT_EQ(AcceptedAName(names, 0, "humidity", FixedFieldNames()), "Position X");
    EXPECT_EQ(AcceptedAName(names, 0, "DEW POINT", FixedFieldNames()), "Position X");
    EXPECT_EQ(AcceptedAName(names, 0, "Tilt", FixedFieldNames()), "Tilt");
}

TEST(JovTables, ProgressCountsRowsFromOneAndThrottlesTheRowTexts) {
    Lists lists;
    std::vector<std::pair<double, float>> samples;
    for (int i = 0; i < 480; ++i) samples.emplace_back(i * 1000.0, 20.0f);
    lists.Sensor("Temperature", samples);
    lists.Event(1000, 3);
    std::vector<std::pair<std::string, int>> seen;
    platform::FakeClock clock;
    TJovTables tables;
    LoadJovFileData(
        tables, {lists.events, lists.sensors, lists.mission}, {},
        [&](std::string_view text, int position) {
            seen.emplace_back(std::string(text), position);
            // The clock moves only here, by 1 ms per report, so almost no time passes during the
            // load and the throttle holds back rows 2 to 479.
            clock.advance(std::chrono::milliseconds(1));
        },
        clock);
    // The first and last row are reported whatever the clock says, and a single row is reported
    // once. Row texts keep the position of their heading. The battery heading comes even though
    // there is no battery.
    const std::vector<std::pair<std::string, int>> expected{
        {"Populating Shock Event Dataset...", 2}, {"Loading Shock Events (1 of 1)", 2},
        {"Populating the Shock Cards Dataset...", 3}, {"Loading Shock Cards (1 of 1)", 3},
        {"Populating Sensors Dataset...", 4}, {"Loading Sensors data (1 of 480)", 4},
        {"Loading Sensors data (480 of 480)", 4}, {"Populating the Battery Dataset...", 5}};
    EXPECT_EQ(seen, expected);
}

// The sensor and battery tables are built beside the shock tables; the
// grids that listen to them are told on the building thread, once, when
// the table is finished, on a first load and on a load over a shown file.
TEST(JovTables, SensorAndBatteryListenersAreToldOnceOnTheBuildingThread) {
    Lists lists;
    std::vector<std::pair<double, float>> samples;
    for (int i = 0; i < 3000; ++i) samples.emplace_back(i * 1000.0, static_cast<float>(i % 50));
    lists.Sensor("Temperature", samples).Sensor("Battery", samples);
    lists.Event(1000, 3).Event(5000, 4);
    // Holds what a listener could see at the moment of the call; looking at the table after the
    // load wouldn't show whether it was told too early.
    struct Told {
        std::thread::id thread;
        std::size_t rows;
        std::string index;
        std::string firstDate;
    };
    TJovTables tables;
    std::vector<Told> sensorCalls;
    std::vector<Told> batteryCalls;
    const auto record = [](MemTable& table, std::vector<Told>& calls) {
        table.AddListener([&table, &calls](const platform::TTableChange&) {
            calls.push_back({std::this_thread::get_id(), table.PhysicalRowCount(), table.IndexName(),
                             table.RecordCount() > 0 ? table.DisplayTextAt(table.ViewRow(0), 1) : ""});
        });
    };
    record(tables.cldsSensorsGridTemp, sensorCalls);
    record(tables.cldsSensorsGridBattery, batteryCalls);
    for (const char* load : {"first load", "load over a shown file"}) {
        SCOPED_TRACE(load);
        // The listeners stay registered and keep writing to the same vectors, so these are emptied
        // to count each load alone.
        sensorCalls.clear();
        batteryCalls.clear();
        lists.Load(tables);
        for (const std::vector<Told>* calls : {&sensorCalls, &batteryCalls}) {
            ASSERT_EQ(calls->size(), 1u);
            const Told& told = calls->front();
            // Load is called from the test's own thread, so a call from a helper thread would show
            // a different id.
            EXPECT_EQ(told.thread, std::this_thread::get_id());
            // All 3000 rows and the time index must be in place when the listener runs, not merely
            // after the load.
            EXPECT_EQ(told.rows, 3000u);
            EXPECT_EQ(told.index, "Date/TimeASC");
            EXPECT_EQ(told.firstDate, "2023-03-15 00:00:00.0");
        }
    }
}

// The source record is already posted, while the target record is open between Append and Post
// during the copy. Integer 7 arrives as 7.0f, null stays null, and Extra, which has no partner in
// the target, is skipped.
TEST(JovTables, CopyRecordFieldsMatchesNamesIgnoringCase) {
    MemTable source;
    source.Rebuild({{"ID", platform::TFieldType::Integer, true, {}}, {"Value", platform::TFieldType::Single, false, {}},
                    {"Extra", platform::TFieldType::Single, false, {}}});
    source.Append();
    source.SetInteger(0, 7);
    source.SetNull(1);
    source.SetSingle(2, 1.5f);
    source.Post();
    MemTable target;
    target.Rebuild({{"id", platform::TFieldType::Single, false, {}}, {"VALUE", platform::TFieldType::Single, false, {}}});
    target.Append();
    CopyRecordFields(source, target);
    target.Post();
    EXPECT_EQ(target.AsSingle(0), 7.0f);
    EXPECT_TRUE(target.IsNull(1));
}

}  // namespace
}  // namespace jov::viewer
