// Keys, wheel, clicks, buttons and the filter switch of the table views.
#include "viewer/uTableActions.h"

#include <gtest/gtest.h>

#include "tests/viewer/TablesTestSupport.h"

namespace jov::viewer {
namespace {

constexpr double kStart = 45000.0;
// Takes seconds but passes milliseconds on, the unit the lists in Rig are filled with, so At(95)
// and the event entered as 95000 name the same moment. Several tests compare these values exactly
// with times read from the tables, so both sides must count from the same start.
double At(double seconds) { return SampleDateTime(kStart, seconds * 1000.0); }

// Remembers the last span it was given, so a second move in the same test starts from the window
// the first one left behind.
class FakeBand : public INavigatorBand {
public:
    platform::BandSpan Band() const override { return band; }
    platform::BandSpan AxisRange() const override { return axis; }
    // Takes the span as it comes, without limiting it to the axis. A window that ends at the axis
    // end was therefore limited by the caller, not here.
    void DragBandTo(platform::BandSpan moved) override {
        band = moved;
        ++drags;
    }
    // A window of 20 s on an axis of 100 s: the events at 10 and 20 s lie in it, those from 30 s
    // on need a drag.
    platform::BandSpan band{At(0), At(20)};
    platform::BandSpan axis{At(0), At(100)};
    int drags = 0;
};

// Records what the actions ask of the cursor. A sync and a direct setting are counted apart,
// because the sensors grid uses the first and the battery grid the second.
class FakeCursor : public ISensorsCursor {
public:
    void SyncSensorsCursorWithGrid() override { ++syncs; }
    void SetValueCursor(double dateTime, bool repaint) override {
        cursor = dateTime;
        repaints += repaint ? 1 : 0;
    }
    int syncs = 0;
    // The table times lie near 45000, so -1 can only mean that no call has set the cursor yet.
    double cursor = -1;
    int repaints = 0;
};

// Events at 10, 20, ..., 90 and 95 s; temperature and battery readings.
struct Rig {
    Lists lists;
    TJovTables tables;
    TViewerState state;
    FakeBand band;
    FakeCursor cursor;
    // Built from the four members above it, and members are initialised in the order of
    // declaration, so it has to stay below them. It works on these very objects, which lets the
    // tests look at the band and the cursor afterwards.
    TTableActions actions{tables, state, band, cursor};
    std::vector<double> events;

    explicit Rig(bool empty = false) {
        if (!empty) {
            // The second value rises from 2 at ID 0 to 10 at ID 8, and the event at 95 s falls
            // back to 2. So the first row by descending intensity (ID 8) differs from the last one
            // by time (ID 9).
            for (int s = 10; s <= 90; s += 10) lists.Event(s * 1000.0, static_cast<float>(s) / 10.0f + 1.0f);
            lists.Event(95000, 2);
            lists.Sensor("Temperature", {{0, 20}, {50000, 21}, {100000, 22}});
            // Two battery rows: one step down from the first lands on At(100), which the cursor
            // tests below rely on.
            lists.Sensor("Battery", {{0, 3.6f}, {100000, 3.5f}});
        }
        lists.Load(tables);
        events = lists.EventDateTimes();
        TShownFile file;
        file.Flags.HasBattery = !empty;
        file.EventDateTimes = events;
        file.ANames = {"Position X", "Position Y", "Position Z", "A4"};
        state.ShowFile(file);
        TWindowEventIds ids;
        // Puts every event on the filter's list, so switching the filter on keeps the selection
        // unless a test sets a shorter list.
        for (int id = 0; id < static_cast<int>(events.size()); ++id) ids.FilterWindowEventIDs.push_back(id);
        state.SetEventIds(ids);
    }
    const TSelectionState& selection() const { return state.Selection(); }
};

TEST(TableActions, MovingToAnEventNearTheEndKeepsTheWindowLength) {
    Rig rig;
    // Centred on 95 s the window would be [85, 105]. It passes the axis end by 5 s and is moved
    // back as a whole to [80, 100] instead of being cut.
    rig.actions.MoveViewToSelectedShockEvent(9);  // 95 s, outside [0, 20]
    EXPECT_EQ(rig.band.drags, 1);
    EXPECT_TRUE(rig.state.NavigatorMemory().NavigatorMovedBySelection);
    EXPECT_EQ(WholeSeconds(rig.band.band.end - rig.band.band.start), 20);
    EXPECT_EQ(rig.band.band.end, At(100));
    EXPECT_EQ(rig.selection().SelectedEvent, 9);
    // Both shock tables are placed on the event's row, whichever of the two is in front.
    EXPECT_EQ(rig.tables.ClientDataSet4.AsInteger(0), 9);
    EXPECT_EQ(rig.tables.CLDS.AsInteger(0), 9);

    // Cleared by hand, since the flag is still set from the first move and could not show that the
    // second one leaves it alone.
    rig.state.NavigatorMemory().NavigatorMovedBySelection = false;
    rig.actions.MoveViewToSelectedShockEvent(8);  // 90 s: inside the window now
    EXPECT_EQ(rig.band.drags, 1);
    EXPECT_FALSE(rig.state.NavigatorMemory().NavigatorMovedBySelection);
    EXPECT_EQ(rig.selection().SelectedEvent, 8);
}

TEST(TableActions, WholeSecondsRoundToMilliseconds) {
    EXPECT_EQ(WholeSeconds(At(60) - At(0)), 60);
    // The difference is first rounded to milliseconds, then cut to seconds: 59999.6 ms becomes
    // 60000 and gives 60, while 59999.4 ms becomes 59999 and gives 59.
    EXPECT_EQ(WholeSeconds(At(59.9996) - At(0)), 60);
    EXPECT_EQ(WholeSeconds(At(59.9994) - At(0)), 59);
    Rig rig;
    rig.band.band = {At(0), At(60)};
    rig.actions.MoveViewToSelectedShockEvent(8);  // 90 s: window of 60 s around it
    // [60, 120] passes the axis end by 20 s: [40, 100], still 60 s long.
    EXPECT_NEAR(rig.band.band.start, At(40), 1e-9);
    // The times are counted in days, so 1e-9 allows for about 0.09 ms of rounding error.
    EXPECT_NEAR(rig.band.band.end, At(100), 1e-9);
}

TEST(TableActions, TitleClicksSortBothShockTables) {
    Rig rig;
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::Shocks), -1);
    // A first click on a title sorts descending, and the one index name goes to both shock tables.
    rig.actions.TitleClick(TTableGrid::Shocks, 3, "Intensity");
    EXPECT_EQ(rig.tables.CLDS.IndexName(), "IntDesc");
    EXPECT_EQ(rig.tables.ClientDataSet4.IndexName(), "IntDesc");
    EXPECT_EQ(rig.tables.ClientDataSet4.AsInteger(0), 8);  // the most intense, first row
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::FilteredShocks), 3);
    // The same title clicked in the other shock grid counts as the second click, so the common
    // index turns from IntDesc to IntASC.
    rig.actions.TitleClick(TTableGrid::FilteredShocks, 3, "Intensity");
    EXPECT_EQ(rig.tables.CLDS.IndexName(), "IntASC");
    // ID has no index of its own and sorts by date and time. The current IntASC is not of that
    // pair, so the click starts with descending again.
    rig.actions.TitleClick(TTableGrid::Shocks, 0, "ID");
    EXPECT_EQ(rig.tables.ClientDataSet4.IndexName(), "Date/TimeDesc");
    rig.actions.TitleClick(TTableGrid::Battery, 2, "Battery");
    EXPECT_EQ(rig.tables.cldsSensorsGridBattery.IndexName(), "BatteryDesc");
    // The battery table is sorted on its own; the shock tables keep the index of their last click.
    EXPECT_EQ(rig.tables.ClientDataSet4.IndexName(), "Date/TimeDesc");
    EXPECT_EQ(rig.actions.SortedColumns().Shocks, 0);
    EXPECT_EQ(rig.actions.SortedColumns().Battery, 2);
    EXPECT_EQ(rig.selection().SelectedEvent, 0);  // sorting selects nothing
}

// The clicked title is bold in the grids it sorted, until the tables are
// built anew; the remembered columns outlive the build.
TEST(TableActions, ABoldTitleLastsUntilTheTablesAreBuiltAnew) {
    Rig rig;
    for (const TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors,
                                  TTableGrid::Battery}) {
        EXPECT_EQ(rig.actions.BoldTitle(grid), -1);
    }
    rig.actions.TitleClick(TTableGrid::FilteredShocks, 3, "Intensity");
    rig.actions.TitleClick(TTableGrid::Battery, 2, "Battery");
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::Shocks), 3);
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::FilteredShocks), 3);
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::Sensors), -1);
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::Battery), 2);

    // Drops the bold marks alone. The remembered columns are a separate record, which is why
    // SortedColumns still gives 3 and 2 below.
    rig.actions.TablesRebuilt();
    for (const TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors,
                                  TTableGrid::Battery}) {
        EXPECT_EQ(rig.actions.BoldTitle(grid), -1);
    }
    EXPECT_EQ(rig.actions.SortedColumns().Shocks, 3);
    EXPECT_EQ(rig.actions.SortedColumns().Battery, 2);
    // The next click bolds its own column; the remembered one stays plain.
    rig.actions.TitleClick(TTableGrid::Shocks, 1, "Date/Time");
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::FilteredShocks), 1);
    EXPECT_EQ(rig.actions.BoldTitle(TTableGrid::Shocks), 1);
    EXPECT_EQ(rig.actions.SortedColumns().Shocks, 1);
}

TEST(TableActions, ArrowKeysAndWheelMoveOneRowAndSelect) {
    Rig rig;
    // Each step starts on the row where the one before left the tables; the selection runs 0, 1,
    // 2, 1, 2 through this test.
    rig.actions.KeyUp(TTableGrid::Shocks, kKeyDown);
    EXPECT_EQ(rig.selection().SelectedEvent, 1);
    EXPECT_EQ(rig.tables.CLDS.AsInteger(0), 1);
    rig.actions.KeyUp(TTableGrid::Shocks, 65);  // any other key: nothing
    EXPECT_EQ(rig.selection().SelectedEvent, 1);
    // The right arrow steps forward just as the down arrow does.
    rig.actions.KeyUp(TTableGrid::FilteredShocks, kKeyRight);
    EXPECT_EQ(rig.selection().SelectedEvent, 2);
    EXPECT_EQ(rig.tables.ClientDataSet4.AsInteger(0), 2);
    rig.actions.KeyUp(TTableGrid::Shocks, kKeyUp);  // the window table was located on 2
    EXPECT_EQ(rig.selection().SelectedEvent, 1);
    rig.actions.Wheel(TTableGrid::FilteredShocks, true);  // on to 2 via MoveViewToSelectedShockEvent
    EXPECT_EQ(rig.selection().SelectedEvent, 2);
    EXPECT_EQ(rig.band.drags, 1);  // 30 s lies outside [0, 20]
    rig.actions.KeyUp(TTableGrid::Sensors, kKeyDown);
    EXPECT_EQ(rig.cursor.syncs, 1);
    // Goes from the battery row at 0 s to the one at 100 s and sets the cursor without asking for
    // a repaint, unlike a click on the row.
    rig.actions.Wheel(TTableGrid::Battery, true);
    EXPECT_EQ(rig.cursor.cursor, At(100));
    EXPECT_EQ(rig.cursor.repaints, 0);
}

TEST(TableActions, EmptyTablesIgnoreInput) {
    Rig rig(true);
    rig.actions.KeyUp(TTableGrid::Shocks, kKeyDown);
    rig.actions.Wheel(TTableGrid::FilteredShocks, true);
    rig.actions.ClickRow(TTableGrid::Shocks, 0);
    rig.actions.ShockTableNext();
    rig.actions.EventIdNext();
    rig.actions.SensorNext();
    rig.actions.BatteryNext();
    // 0 is the value the selection has before any input, so it shows here that nothing was
    // changed, not that event 0 was chosen.
    EXPECT_EQ(rig.selection().SelectedEvent, 0);
    EXPECT_EQ(rig.cursor.syncs, 0);
    EXPECT_EQ(rig.band.drags, 0);
}

TEST(TableActions, ButtonsStepThroughRowsAndIds) {
    Rig rig;
    rig.actions.ShockTableNext();
    rig.actions.ShockTableNext();
    EXPECT_EQ(rig.selection().SelectedEvent, 2);
    rig.actions.EventIdPrev();
    EXPECT_EQ(rig.selection().SelectedEvent, 1);
    // Outside the window table's filter the ID step does nothing.
    rig.tables.ClientDataSet4.SetFilter("ID >= 0 AND ID <= 1");
    rig.tables.ClientDataSet4.SetFiltered(true);
    // Event 1 is selected and the next one, ID 2, fails the filter ID <= 1, so it is not found and
    // the selection stays.
    rig.actions.EventIdNext();
    EXPECT_EQ(rig.selection().SelectedEvent, 1);
    // With the filter on the ID step searches the filtered table.
    rig.state.SetFilterActive(true);
    // The restriction was put on ClientDataSet4 alone; CLDS still holds ID 2, so the same step now
    // succeeds.
    rig.actions.EventIdNext();
    EXPECT_EQ(rig.selection().SelectedEvent, 2);
    // Moves the table's row but not the selection, which stays on 2 until FilteredPrev selects the
    // row it stands on.
    rig.tables.CLDS.First();
    rig.actions.FilteredPrev();  // at the first row: the same row again
    EXPECT_EQ(rig.selection().SelectedEvent, 0);
    rig.actions.BatteryNext();
    EXPECT_EQ(rig.cursor.cursor, At(100));
}

TEST(TableActions, FilterSwitchRemembersTheSelectionOutsideTheList) {
    Rig rig;
    rig.state.SelectEvent(7);
    rig.state.SetEventIds({.WindowEventIDs = {}, .FilterEventIDs = {}, .FilterWindowEventIDs = {0, 1}});
    // Event 7 is not in the list {0, 1}. Switching the filter on therefore stores 7 in
    // EventBeforeFilter and selects 0, the row CLDS is put on here.
    rig.tables.CLDS.First();
    const TFilterView on = rig.actions.ToggleFilter();
    EXPECT_EQ(on.Caption, "Shocks Filtered");
    EXPECT_TRUE(on.FilteredInFront);
    EXPECT_FALSE(on.ShockMarksShown);
    EXPECT_FALSE(on.SelectionMarkersActive);
    EXPECT_EQ(rig.selection().SelectedEvent, 0);
    EXPECT_EQ(rig.selection().EventBeforeFilter, 7);
    EXPECT_TRUE(rig.selection().RestoreSelection);
    // Switching back selects the stored event 7 and clears RestoreSelection, so the stored value
    // is used once.
    const TFilterView off = rig.actions.ToggleFilter();
    EXPECT_EQ(off.Caption, "Shocks");
    EXPECT_TRUE(off.SelectionMarkersActive);
    EXPECT_EQ(rig.selection().SelectedEvent, 7);
    EXPECT_FALSE(rig.selection().RestoreSelection);

    rig.state.SelectEvent(1);  // inside the list: markers stay, selection kept
    EXPECT_TRUE(rig.actions.ToggleFilter().SelectionMarkersActive);
    EXPECT_EQ(rig.selection().SelectedEvent, 1);
}

TEST(TableActions, BatteryClickMovesTheCursorOnlyInTheOverview) {
    Rig rig;
    rig.actions.ClickRow(TTableGrid::Battery, 1);
    EXPECT_EQ(rig.cursor.cursor, -1);
    rig.actions.SetContext({false, true});
    rig.actions.ClickRow(TTableGrid::Battery, 1);
    EXPECT_EQ(rig.cursor.cursor, At(100));
    EXPECT_EQ(rig.cursor.repaints, 1);
    // Event 4 lies at 50 s, outside [0, 20], so the click drags the band once.
    rig.actions.ClickRow(TTableGrid::Shocks, 4);  // the row's event, brought into the window
    EXPECT_EQ(rig.selection().SelectedEvent, 4);
    EXPECT_EQ(rig.band.drags, 1);
}

}  // namespace
}  // namespace jov::viewer
