// The navigator window's filtering of the tables and its automatic selection.
#include "viewer/uNavigatorFilter.h"

#include <gtest/gtest.h>

#include "tests/viewer/TablesTestSupport.h"

namespace jov::viewer {
namespace {

constexpr double kStart = 45000.0;
double At(double seconds) { return SampleDateTime(kStart, seconds * 1000.0); }

// Events at 1, 2, 3, 4 and 5 s; temperature every second 0..10 s; battery
// at 0, 5 and 10 s.
struct Rig {
    Lists lists;
    TJovTables tables;
    TViewerState state;
    // The filter is built from tables and state, so both must stay declared above it.
    TNavigatorFilter filter{tables, state};
    std::vector<double> events, reference, battery;

    explicit Rig(bool withTemperature = true) {
        for (int s = 1; s <= 5; ++s) lists.Event(s * 1000.0, 2.0f + static_cast<float>(s));
        std::vector<std::pair<double, float>> readings;
        for (int s = 0; s <= 10; ++s) readings.emplace_back(s * 1000.0, 20.0f);
        if (withTemperature) lists.Sensor("Temperature", readings);
        lists.Sensor("Battery", {{0, 3.6f}, {5000, 3.5f}, {10000, 3.4f}});
        lists.Load(tables);
        events = lists.EventDateTimes();
        if (withTemperature) reference = lists.SensorDateTimes(0);
        battery = lists.SensorDateTimes(withTemperature ? 1 : 0);
        // Starts on the last event, ID 4, so that a test expecting 0 or 1 sees a real change of
        // selection.
        state.SelectEvent(4);
    }
    const TWindowEventIds& ids() const { return state.EventIds(); }
    // The band goes into the state first, because the filter takes it from there and not from its
    // arguments. The result is false when that band has already been applied.
    bool Recompute(double fromS, double toS, bool sensorsVisible = true) {
        state.SetBand({At(fromS), At(toS)});
        return filter.Recompute({events, reference, battery}, sensorsVisible);
    }
};

TEST(NavigatorFilter, RangesFollowTheBand) {
    const std::vector<double> events{At(1), At(2), At(3), At(4), At(5)};
    struct Case {
        const char* name;
        double from, to;
        TIdRange shocks;
    };
    // IDs count from 0, so the shock at 1 s is ID 0. A range runs from the first shock after the
    // start to the last one up to and including the end. Between 2.2 and 2.8 s these are ID 2 (3
    // s) and ID 1 (2 s), a reversed range that matches no row. With no shock from the start on,
    // both are -1.
    const Case cases[] = {
        {"inside", 1.5, 4.5, {1, 3}},
        {"all", 0, 10, {0, 4}},
        {"no shock inside", 2.2, 2.8, {2, 1}},
        {"before the first", 0, 0.5, {0, -1}},
        {"after the last", 6, 9, {-1, -1}},
        {"end on a shock", 1.5, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShockIdRange(events, {At(c.from), At(c.to)}), c.shocks);
    }
    const std::vector<double> readings{At(0), At(1), At(2)};
    // The band ends after the last reading, so the upper ID is the open bound 99999999 and not 2.
    EXPECT_EQ(ReadingIdRange(readings, {At(0.5), At(5)}), (TIdRange{1, 99999999}));
    EXPECT_EQ(IdRangeFilter({1, 99999999}), "ID >= 1 AND ID <= 99999999");
}

TEST(NavigatorFilter, AutomaticSelectionByCase) {
    const std::vector<double> events{At(1), At(2), At(3), At(4), At(5)};
    TWindowEventIds ids;
    ids.WindowEventIDs = {1, 2, 3};
    // The smallest ID stands last and is missing from the window list, so a result of 0 shows that
    // the minimum of this list is taken, not its front.
    ids.FilterWindowEventIDs = {4, 2, 0};
    using Kind = TSelectionStep::Kind;
    struct Case {
        const char* name;
        TIdRange range;
        double end;
        bool filter, moved;
        TSelectionStep step;
    };
    // The shock at 4 s is ID 3, so an end of exactly 4 s gives no step although the range 1 to 3
    // holds shocks. In the last case ID 4 is not among the window IDs 1, 2 and 3, so no event is
    // selected.
    const Case cases[] = {
        {"filter off selects first", {1, 3}, At(4.5), false, false, {Kind::Select, 1, false}},
        {"filter on selects the smallest filtered ID", {1, 3}, At(4.5), true, false, {Kind::Select, 0, false}},
        {"moved by selection only locates", {1, 3}, At(4.5), false, true, {Kind::LocateOnly, -1, true}},
        {"end exactly on a shock", {1, 3}, At(4), false, false, {}},
        {"no shock from the start on", {-1, -1}, At(4.5), false, false, {}},
        {"window before the first shock", {0, -1}, At(0.5), false, false, {}},
        {"window between shocks", {2, 1}, At(2.8), false, false, {}},
        {"first not in the window list", {4, 4}, At(5.5), false, false, {Kind::LocateOnly, -1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutomaticSelection(c.range, events, c.end, c.filter, c.moved, ids), c.step);
    }
    TWindowEventIds emptyFiltered = ids;
    emptyFiltered.FilterWindowEventIDs.clear();
    EXPECT_EQ(AutomaticSelection({1, 3}, events, At(4.5), true, false, emptyFiltered), TSelectionStep{});
}

TEST(NavigatorFilter, BandChangeFiltersTheTablesAndSelects) {
    Rig rig;
    EXPECT_TRUE(rig.Recompute(1.5, 4.5));
    EXPECT_EQ(Column(rig.tables.ClientDataSet4, "ID"), (std::vector<std::optional<double>>{1, 2, 3}));
    EXPECT_EQ(rig.ids().WindowEventIDs, (std::vector<int>{1, 2, 3}));
    // The band narrows WindowEventIDs and ClientDataSet4, while both filtered lists and CLDS keep
    // all five events.
    EXPECT_EQ(rig.ids().FilterEventIDs, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rig.ids().FilterWindowEventIDs, rig.ids().FilterEventIDs);
    EXPECT_EQ(rig.tables.CLDS.RecordCount(), 5u);
    EXPECT_EQ(rig.state.SelectedEvent(), 1);
    EXPECT_EQ(rig.tables.ClientDataSet4.AsInteger(0), 1);
    EXPECT_EQ(Column(rig.tables.cldsSensorsGridTemp, "ID"), (std::vector<std::optional<double>>{2, 3, 4}));
    // Battery readings lie at 0, 5 and 10 s, none of them between 1.5 and 4.5 s.
    EXPECT_EQ(Column(rig.tables.cldsSensorsGridBattery, "ID"), (std::vector<std::optional<double>>{}));
    EXPECT_FALSE(rig.Recompute(1.5, 4.5));  // same band: nothing to do

    // Onto a part without shocks: empty table and list, selection kept.
    EXPECT_TRUE(rig.Recompute(5.5, 20));
    EXPECT_EQ(rig.tables.ClientDataSet4.RecordCount(), 0u);
    EXPECT_TRUE(rig.ids().WindowEventIDs.empty());
    EXPECT_EQ(rig.state.SelectedEvent(), 1);
    // Beyond the last reading: everything from the first inside on.
    EXPECT_EQ(Column(rig.tables.cldsSensorsGridTemp, "ID"),
              (std::vector<std::optional<double>>{6, 7, 8, 9, 10}));
    EXPECT_EQ(Column(rig.tables.cldsSensorsGridBattery, "ID"), (std::vector<std::optional<double>>{2}));
}

TEST(NavigatorFilter, FilterModeSelectsTheSmallestFilteredId) {
    Rig rig;
    rig.state.SetFilterActive(true);
    // The band holds IDs 2 and 3, yet 0 is selected: the filtered list is not limited to the band.
    rig.Recompute(2.5, 4.5);
    EXPECT_EQ(rig.state.SelectedEvent(), 0);
    EXPECT_EQ(rig.tables.CLDS.AsInteger(0), 0);
}

TEST(NavigatorFilter, MovedBySelectionKeepsTheSelectedEvent) {
    Rig rig;
    rig.state.SelectEvent(3);
    // Without this flag the first shock in the band, ID 2, would replace the selected 3. Recompute
    // clears the flag, so it covers one band change.
    rig.state.NavigatorMemory().NavigatorMovedBySelection = true;
    rig.Recompute(2.5, 4.5);
    EXPECT_EQ(rig.state.SelectedEvent(), 3);
    EXPECT_FALSE(rig.state.NavigatorMemory().NavigatorMovedBySelection);
    EXPECT_EQ(rig.tables.ClientDataSet4.AsInteger(0), 3);
}

TEST(NavigatorFilter, HiddenSensorsPanelAndBatteryOnlyFiles) {
    Rig hidden;
    hidden.Recompute(1.5, 4.5, false);
    EXPECT_FALSE(hidden.tables.cldsSensorsGridTemp.Filtered());
    // No band is passed: the one set by the earlier Recompute, 1.5 to 4.5 s, is applied now.
    hidden.filter.ApplySensorsFilter({hidden.events, hidden.reference, hidden.battery}, true);  // the panel appears
    EXPECT_EQ(Column(hidden.tables.cldsSensorsGridTemp, "ID"), (std::vector<std::optional<double>>{2, 3, 4}));

    Rig batteryOnly(false);
    // The reference list is empty here, and the battery is filtered by its own times: 5 s and 10 s
    // are IDs 1 and 2.
    batteryOnly.Recompute(4, 20);
    EXPECT_EQ(batteryOnly.tables.cldsSensorsGridTemp.RecordCount(), 0u);
    EXPECT_EQ(Column(batteryOnly.tables.cldsSensorsGridBattery, "ID"), (std::vector<std::optional<double>>{1, 2}));
}

TEST(NavigatorFilter, ANewLoadRecomputesTheSameBand) {
    Rig rig;
    rig.Recompute(1.5, 4.5);
    rig.lists.Load(rig.tables);  // the same file again: tables unfiltered
    TShownFile again;
    again.Band = {At(1.5), At(4.5)};
    // ShowFile brings the band along with the file, so the filter is called directly below. It
    // must run although the band is equal, or the freshly loaded table would show five events and
    // not three.
    rig.state.ShowFile(again);
    EXPECT_TRUE(rig.filter.Recompute({rig.events, rig.reference, rig.battery}, true));
    EXPECT_EQ(rig.tables.ClientDataSet4.RecordCount(), 3u);
}

}  // namespace
}  // namespace jov::viewer
