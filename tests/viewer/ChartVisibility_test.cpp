// What the charts show before drawing.
#include "viewer/ChartVisibility.h"

#include <gtest/gtest.h>

namespace jov::viewer {
namespace {

// Checks the rules that turn switches, selection state and settings into what the charts show,
// each as a function of its arguments alone.
TEST(ChartVisibility, SensorSeriesLook) {
    EXPECT_EQ(SensorSeriesLook(true, true), (SeriesLook{false, false}));
    EXPECT_EQ(SensorSeriesLook(false, true), (SeriesLook{true, true}));
    EXPECT_EQ(SensorSeriesLook(false, false), (SeriesLook{true, false}));
}

TEST(ChartVisibility, SelectionHidesSeriesAndMarkerLines) {
    const std::array<bool, 4> switches{true, false, true, true};
    struct Case {
        const char* name;
        SelectionState selection;
        bool hidden;
    };
    // The flags are restoring, filter on and filter list empty. Restoring hides everything by
    // itself; an empty list does so only while the filter is on.
    const Case cases[] = {
        {"plain", {false, false, false}, false},
        {"restoring", {true, false, false}, true},
        {"filter finds nothing", {false, true, true}, true},
        {"filter finds events", {false, true, false}, false},
        {"empty filter list while the filter is off", {false, false, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelectionHidden(c.selection), c.hidden);
        // The empty braces give an array of four false values, so a hidden selection overrides
        // each switch.
        const std::array<bool, 4> expected = c.hidden ? std::array<bool, 4>{} : switches;
        EXPECT_EQ(ShockSeriesVisible(c.selection, switches), expected);
    }
}

TEST(ChartVisibility, GridColumnsFollowTheSeriesSwitches) {
    // Columns 2 to 5 follow the X, Y, Z and Total switches. The first two stay at 80 and the last
    // at 0 in both cases.
    EXPECT_EQ(ShockGridColumnWidths({true, false, true, false}), (std::array<int, 7>{80, 80, 80, 0, 80, 0, 0}));
    EXPECT_EQ(ShockGridColumnWidths({false, false, false, true}), (std::array<int, 7>{80, 80, 0, 0, 0, 80, 0}));
}

TEST(ChartVisibility, ReadoutMasksAndPanelSteps) {
    TViewerSettings settings;
    settings.LightDecimals = 8;
    // The setting 8 gives a mask with two fixed decimals, not eight.
    EXPECT_EQ(SensorReadoutMask(TSensorItem::Light, settings), "0.00");
    EXPECT_EQ(SensorReadoutMask(TSensorItem::Temp, settings), "0.##");
    EXPECT_EQ(SensorReadoutMask(TSensorItem::A4, settings), "");
    // Equal ranges step the band; once they differ, the chart is shifted.
    EXPECT_EQ(SensorsPanelStepFor({1, 2}, {1, 2}), SensorsPanelStep::StepBand);
    EXPECT_EQ(SensorsPanelStepFor({2, 3}, {1, 2}), SensorsPanelStep::ShiftChart);
}

}  // namespace
}  // namespace jov::viewer
