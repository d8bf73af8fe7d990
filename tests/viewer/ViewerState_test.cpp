// The one owner of the shown file's shared state: what its listeners hear,
// the shared variables it writes, and the rules derived from it.
#include "viewer/ViewerState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "viewer/SensorAxisAssignment.h"

namespace jov::viewer {
namespace {

using enum TStateChange;

// Every round of notifications a listener heard.
struct Heard {
    // Declared before subscription, so the list exists before the listener is registered and is
    // destroyed after it is dropped. The listener captures this, so a Heard must stay where it was
    // built.
    std::vector<TStateChanges> rounds;
    TViewerState::TSubscription subscription;
    explicit Heard(TViewerState& state)
        : subscription(state.Subscribe([this](TStateChanges changes) { rounds.push_back(changes); })) {}
};

TShownFile ThreeEvents() {
    TShownFile file;
    file.FileName = "three.j420";
    file.Flags.HasTemperature = true;
    file.Flags.HasA4 = true;
    file.SensorNames = {"Temperature", "A4"};
    file.EventDateTimes = {100.0, 100.5, 101.0};
    file.MaxIntensityEvent = 1;
    file.NoShockChannels = false;
    file.ANames = {"Hub", "B", "C", "D"};
    file.Band = {100.2, 100.8};
    return file;
}

TEST(ViewerState, EachChangeIsHeardWithWhatChanged) {
    TViewerState state;
    Heard heard(state);
    struct Row {
        const char* name;
        std::function<void()> change;
        TStateChanges expected;
    };
    // The rows run in order on one state, so a row may depend on those before it: selecting event
    // 2 moves the marker only because the file is already shown. Event 7 has no time, so Marker is
    // absent there. Setting an equal band is still announced.
    const Row rows[] = {
        {"load starts", [&] { state.LoadStarted("three.j420"); }, Loading},
        {"file shown", [&] { state.ShowFile(ThreeEvents()); }, Loading | File | Band},
        {"selection", [&] { state.SelectEvent(2); }, Selection | Filter | Marker},
        {"selection outside the file", [&] { state.SelectEvent(7); }, Selection | Filter},
        {"marker lines", [&] { state.PositionMarker(100.7); }, Marker},
        {"filter switch", [&] { state.SetFilterActive(true); }, Filter},
        {"event lists", [&] { state.SetEventIds({}); }, Filter},
        {"band", [&] { state.SetBand({100.1, 100.3}); }, Band},
        {"the same band again", [&] { state.SetBand({100.1, 100.3}); }, Band},
        {"date format", [&] { state.SetDateFormat("dd.mm.yyyy"); }, DateFormat},
        {"a value format", [&] { state.NumberFormatChanged(false); }, NumberFormat},
        {"the DBC format", [&] { state.NumberFormatChanged(true); }, NumberFormat | ShockLabels},
        {"load ends without a file", [&] { state.LoadEnded(); }, Loading},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heard.rounds.clear();
        row.change();
        if (row.expected.Empty()) {
            EXPECT_TRUE(heard.rounds.empty());
        } else {
            // One call has to give exactly one round, with its changes combined: ShowFile reports
            // Loading, File and Band together. ASSERT protects the access to rounds[0] below.
            ASSERT_EQ(heard.rounds.size(), 1u);
            EXPECT_EQ(heard.rounds[0], row.expected);
        }
    }
}

// Fixes the delivery order. A change made inside a listener waits until the current round has
// reached the remaining listeners, so no listener hears the later change before the earlier one.
TEST(ViewerState, BatchesAndChangesMadeByListenersComeAsRoundsInOrder) {
    TViewerState state;
    state.ShowFile(ThreeEvents());
    std::vector<std::string> order;
    // The first listener selects when the band moves; the second only notes.
    auto first = state.Subscribe([&](TStateChanges c) {
        order.push_back(c.Has(Band) ? "first band" : "first other");
        if (c.Has(Band)) state.SelectEvent(0);
    });
    auto second = state.Subscribe([&](TStateChanges c) {
        order.push_back(c.Has(Band) ? "second band" : c.Has(Selection) ? "second selection" : "second other");
        if (c.Has(Selection)) {
            // The state already holds the new value when its listeners are called.
            EXPECT_EQ(state.SelectedEvent(), 0);
        }
    });
    state.SetBand({100.0, 101.0});
    // SetBand starts the first round, and the first listener selects event 0 during it. The second
    // listener still hears the band next, and only then does the selection go to both.
    EXPECT_EQ(order, (std::vector<std::string>{"first band", "second band", "first other", "second selection"}));

    order.clear();
    {
        // Changes made while a batch lives are collected and sent as one round when it is
        // destroyed at the end of the block.
        const TViewerState::TBatch batch(state);
        state.SetFilterActive(true);
        state.SetRestoreSelection(true);
        EXPECT_TRUE(order.empty());
    }
    // The second listener notes "second other", so neither the filter switch nor the restore flag
    // is announced as Selection.
    EXPECT_EQ(order, (std::vector<std::string>{"first other", "second other"}));

    order.clear();
    // Assigning an empty subscription releases the old one, which ends the calls to that listener.
    second = {};  // unsubscribed
    state.SetFilterActive(false);
    EXPECT_EQ(order, (std::vector<std::string>{"first other"}));
}

TEST(ViewerState, SubscriptionsMayOutliveTheState) {
    TViewerState::TSubscription kept;
    {
        TViewerState state;
        kept = state.Subscribe([](TStateChanges) {});
    }
    // Dropping it now touches nothing.
    kept = {};
}

// The program's state writes the shared variables by their global names;
// one reset clears every sensor flag, the A flags included.
TEST(ViewerState, GlobalNamesReadWhatTheStateHolds) {
    // Set before the state is built, to show that constructing it on these variables resets what
    // an earlier owner left behind.
    datafile::SelectedEvent = 5;
    TViewerState state(datafile::ViewerVariables);
    EXPECT_EQ(datafile::SelectedEvent, 0);  // back to its start value
    TShownFile file = ThreeEvents();
    for (const SensorInfo& info : SensorTable()) {
        // A table row may have no flag. Its member pointer is then null and must not be applied to
        // an object.
        if (info.present) file.Flags.*info.present = true;
    }
    // The channel flags are kept apart from the sensor flags, so clearing them is checked
    // separately below.
    file.Channels.HasAccX = true;
    state.ShowFile(file);
    for (const SensorInfo& info : SensorTable()) {
        if (!info.present) continue;
        SCOPED_TRACE(std::string(info.itemText));
        EXPECT_TRUE(datafile::ViewerVariables.Sensors.*info.present);
        EXPECT_TRUE(state.Has(info.item));
    }
    EXPECT_EQ(state.Flags(), file.Flags);
    EXPECT_TRUE(datafile::HasA4);
    EXPECT_TRUE(datafile::HasAccX);
    EXPECT_EQ(datafile::CurrentFileName, "three.j420");
    EXPECT_EQ(datafile::MaxIntensityEvent, 1);
    EXPECT_EQ(datafile::A1Name, "Hub");
    EXPECT_TRUE(datafile::FirstShockView);
    EXPECT_FALSE(datafile::IsLoading);
    state.SelectEvent(2);
    EXPECT_EQ(datafile::SelectedEvent, 2);
    state.SetEventIds({.WindowEventIDs = {1}, .FilterEventIDs = {0, 2}, .FilterWindowEventIDs = {0, 2}});
    EXPECT_EQ(datafile::FilterEventIDs, (std::vector<int>{0, 2}));

    // Starting a load already publishes the new name and clears the flags of the last file, before
    // ShowFile delivers the new one.
    state.LoadStarted("next.j420");
    EXPECT_TRUE(datafile::IsLoading);
    EXPECT_EQ(datafile::CurrentFileName, "next.j420");
    for (const SensorInfo& info : SensorTable()) {
        if (info.present) {
            EXPECT_FALSE(datafile::ViewerVariables.Sensors.*info.present) << info.itemText;
        }
    }
    EXPECT_FALSE(datafile::HasAccX);
    // No file was shown since LoadStarted, so the name falls back to "None" and not to the file
    // that was shown before.
    state.LoadEnded();
    EXPECT_FALSE(datafile::IsLoading);
    EXPECT_EQ(datafile::CurrentFileName, "None");
    EXPECT_EQ(state.LoadState(), TLoadState::Idle);
}

TEST(ViewerState, SelectionRuleAndMarkers) {
    TViewerState state;
    state.ShowFile(ThreeEvents());
    // Showing a file does not select an event, so the selection starts out as not shown.
    EXPECT_FALSE(state.SelectionShown());  // nothing selected in this file yet
    state.SelectEvent(1);
    EXPECT_EQ(state.MarkerTime(), 100.5);
    EXPECT_EQ(state.SelectedEventTime(), 100.5);
    struct Row {
        const char* name;
        bool restore;
        bool filter;
        std::vector<int> filterIds;
        bool hidden;
    };
    // The selection is hidden while restore is set, or while the filter is on and its list is
    // empty. An empty list alone hides nothing, as the last row shows.
    const Row rows[] = {
        {"plain", false, false, {0, 1, 2}, false},
        {"the filter moved the selection", true, false, {0, 1, 2}, true},
        {"the filter finds nothing", false, true, {}, true},
        {"the filter finds events", false, true, {2}, false},
        {"an empty list while the filter is off", false, false, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state.SetFilterActive(row.filter);
        state.SetEventIds(
            {.WindowEventIDs = {}, .FilterEventIDs = row.filterIds, .FilterWindowEventIDs = row.filterIds});
        state.SetRestoreSelection(row.restore);
        EXPECT_EQ(state.SelectionHidden(), row.hidden);
        EXPECT_EQ(state.MarkerLinesShown(), !row.hidden);
        // SelectionShown follows the restore flag here and ignores an empty filter result, unlike
        // SelectionHidden.
        EXPECT_EQ(state.SelectionShown(), !row.restore);
    }
    state.SelectEvent(1);
    EXPECT_FALSE(state.Selection().RestoreSelection);  // a selection ends the restore
    state.SelectEvent(3);  // beyond the file: no markers, the lines stay
    EXPECT_FALSE(state.SelectionShown());
    EXPECT_EQ(state.MarkerTime(), 100.5);
    // Moves the marker lines alone; the selected index stays at 3 although the file has no such
    // event.
    state.PositionMarker(100.9);
    EXPECT_EQ(state.MarkerTime(), 100.9);
    EXPECT_EQ(state.SelectedEvent(), 3);
}

TEST(ViewerState, FileFactsAndFormats) {
    TViewerState state;
    // The chart format is the date format followed by a fixed time part, so SetDateFormat replaces
    // only the first half.
    EXPECT_EQ(state.ChartDateTimeFormat(), "yy-mm-dd hh:nn:ss");
    state.SetDateFormat("dd.mm.yyyy");
    EXPECT_EQ(state.ChartDateTimeFormat(), "dd.mm.yyyy hh:nn:ss");
    EXPECT_FALSE(state.SensorsViewAvailable());
    state.ShowFile(ThreeEvents());
    EXPECT_TRUE(state.SensorsViewAvailable());
    EXPECT_EQ(state.EventCount(), 3);
    EXPECT_EQ(state.Band(), (platform::BandSpan{100.2, 100.8}));
    // Asking clears the flag: the first call after ShowFile gives true and the next one false.
    // Calling it just to look would use it up.
    EXPECT_TRUE(state.TakeFirstShockView());
    EXPECT_FALSE(state.TakeFirstShockView());
    EXPECT_EQ(state.ANames()[0], "Hub");
}

// What the ribbon and the sensors chart's menus offer follows the shown
// file's facts, and nothing of the last file is offered while the next loads.
TEST(ViewerState, OfferedViewsAndAssignmentsFollowTheShownFile) {
    using enum TSensorItem;
    TViewerState state;
    EXPECT_FALSE(state.ShockViewAvailable());
    state.ShowFile(ThreeEvents());  // temperature and A4
    EXPECT_TRUE(state.ShockViewAvailable());
    // The cast relies on the enumerators running without gaps from 0 to kSensorItemCount - 1, None
    // included.
    for (int i = 0; i < kSensorItemCount; ++i) {
        const auto item = static_cast<TSensorItem>(i);
        // None can be chosen whatever the file holds, even during a load; other items need their
        // sensor in the file.
        EXPECT_EQ(state.AssignmentButtonEnabled(item), item == None || item == Temp || item == A4) << i;
    }
    EXPECT_TRUE(state.AnyPresent(kAssignmentPositionSensors));  // A4 alone is enough
    EXPECT_FALSE(state.AnyPresent(std::array{TempP, TempRH}));

    state.LoadStarted("next.j420");
    EXPECT_FALSE(state.ShockViewAvailable());
    EXPECT_FALSE(state.AssignmentButtonEnabled(Temp));
    EXPECT_TRUE(state.AssignmentButtonEnabled(None));
    EXPECT_FALSE(state.AnyPresent(kAssignmentPositionSensors));

    // Differs from the first file only in NoShockChannels, so that flag alone has to withdraw the
    // shock view.
    TShownFile withoutShocks = ThreeEvents();
    withoutShocks.NoShockChannels = true;
    state.ShowFile(withoutShocks);
    EXPECT_FALSE(state.ShockViewAvailable());
}

}  // namespace
}  // namespace jov::viewer
