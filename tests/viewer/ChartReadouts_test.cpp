// Readout strings, the badge, the bar order at the cursor, the cursor index
// cache and the zoom rules of the viewer's charts.
#include "viewer/ChartReadouts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "viewer/SensorsZoom.h"

namespace jov::viewer {
namespace {

using platform::EncodeDateTime;

// Checks the viewer's chart helpers by calling them with plain values, without drawing a chart.
// The readout functions return runs of text with a colour, and the expected strings pin both the
// number masks and the blanks that separate the runs. The other tests cover placement, repaint
// order and zoom rules, where ties, hidden series and reversed input matter. Two tests depend on
// the order of their calls, since the index cache and the zoom history carry state from one step
// to the next.
TEST(Readouts, EventsSensorsAndInfoLine) {
    // The option defaults: "yy-mm-dd", time and acceleration "0.###", DBC "0",
    // intensity "0.##".
    const ReadoutFormats formats = ReadoutFormatsOf(TViewerSettings{});
    const double t = EncodeDateTime(2024, 5, 6, 7, 8, 9);
    // The last text holds two values: the part before the dash becomes the DBC run, the part after
    // it the intensity.
    const auto events = EventsReadout(12, t, 7.12345, "3 - 1.5", formats);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], (ReadoutRun{"Event ID: 12 ", platform::clBlack, 0}));
    EXPECT_EQ(events[1].text, "Time: 24-05-06 07:08:09 ");
    EXPECT_EQ(events[2], (ReadoutRun{"Acc: 7.123 g ", platform::clBlue, 8}));
    EXPECT_EQ(events[3].text, "DBC: 3 msec ");
    EXPECT_EQ(events[4].text, "Intensity: 1.5");

    const std::vector<SensorReadout> sensors{{"Light (cd)", 12.5, "0", 0x008080}, {"Battery (V)", 3.14159, "0.##", 1}};
    const auto row = SensorsReadout(t, sensors, formats);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].text, "Date/Time: 24-05-06 07:08:09 ");
    // A half rounds up here: 12.5 with the mask "0" gives 13, where rounding to even would give
    // 12.
    EXPECT_EQ(row[1], (ReadoutRun{"Light (cd): 13 ", 0x008080, 0}));
    EXPECT_EQ(row[2].text, "Battery (V): 3.14 ");

    const auto header = ShockInfoHeader(4, t, 12.0f, 3.456f, formats);
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[0].text, "Event ID: 4 ");
    EXPECT_EQ(header[1], (ReadoutRun{"Start Date/Time: 24-05-06 07:08:09 ", platform::clBlack, 4}));
    EXPECT_EQ(header[2].text, "DBC: 12 msec");
    EXPECT_EQ(header[3].text, "Intensity: 3.46");

    // Values, switches and colours of X, Y, Z and Total. Y is switched off, so the cursor line has
    // four runs instead of five, and Z follows X directly.
    ShockSeriesValues series{{1.5, -2, 3, 4}, {true, false, true, true}, {10, 20, 30, 40}};
    const auto curves = ShockInfoCursor(false, 2.5, series, formats);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[0].text, "Time: 2.5 msec ");
    EXPECT_EQ(curves[1], (ReadoutRun{"X: 1.5 g ", 10, 2}));
    EXPECT_EQ(curves[2].text, "Z: 3 g ");
    EXPECT_EQ(curves[3].text, "Total: 4 g ");
    // The spectrum form names the position in HZ and leaves out the unit g. 23.4375 is rounded to
    // three decimals.
    const auto spectrum = ShockInfoCursor(true, 23.4375, series, formats);
    EXPECT_EQ(spectrum[0].text, "HZ: 23.438 ");
    EXPECT_EQ(spectrum[1].text, "X: 1.5 ");
}

TEST(Readouts, EventLeftOfTheCursor) {
    const std::vector<double> times{1, 3, 3, 5};
    const auto timeOf = [&](int id) { return times[static_cast<std::size_t>(id)]; };
    const std::vector<int> all{0, 1, 2, 3};
    EXPECT_EQ(EventLeftOfCursor(all, timeOf, 4.0), 1);   // equal times: the first in the list
    EXPECT_EQ(EventLeftOfCursor(all, timeOf, 3.0), 0);   // strictly before
    EXPECT_FALSE(EventLeftOfCursor(all, timeOf, 1.0).has_value());
    // The result is the event's ID, not its place in the list: both events have time 3, the first
    // entry wins, and that entry is ID 2.
    EXPECT_EQ(EventLeftOfCursor(std::vector<int>{2, 1}, timeOf, 4.0), 2);
}

TEST(SyncBadge, ExactEqualityAndPlacement) {
    EXPECT_TRUE(SyncBadgeFor({1, 2}, {1, 2}).synced);
    // There is no tolerance; a difference of 0.0000001 at one end already counts as not synced.
    const SyncBadge off = SyncBadgeFor({1, 2.0000001}, {1, 2});
    EXPECT_FALSE(off.synced);
    EXPECT_EQ(off.text, "Not Synced");
    EXPECT_EQ(off.image, 10);
    EXPECT_EQ(SyncBadgeFor({1, 2}, {1, 2}).text, "Synced");
    // The text starts at 800 - 50 = 750, and the image 16 to the left of it, at 734.
    const BadgePlacement placed = PlaceBadge(800, 50);
    EXPECT_EQ(placed.imageX, 734);
    EXPECT_EQ(placed.textX, 750);
    // A notice wider than its area starts to the left of it and is not clamped: (401 - 560) / 2 is
    // cut to -79. Vertically, 10 + (200 - 50) / 2 gives 85.
    EXPECT_EQ(CentredNoticeOrigin(75, 10, 401, 200, 560, 50), (TextOrigin{75 - 79, 85}));
    EXPECT_TRUE(CursorLabelVisible(60000));
    EXPECT_FALSE(CursorLabelVisible(60001));
}

TEST(CursorBarRepaintOrder, LargestFirstByAbsoluteValue) {
    struct Case {
        const char* name;
        std::array<double, 4> values;
        std::array<bool, 4> visible;
        std::vector<int> order;
    };
    // Equal values keep their series order, so X comes before Z in the first row. Hidden series,
    // zeros and NaN are left out, and an empty order is a valid result.
    const Case cases[] = {
        {"X 2, Y 5, Z 2, Total hidden", {2, 5, 2, 9}, {true, true, true, false}, {1, 0, 2}},
        {"negative values by magnitude", {-6, 1, 0, 3}, {true, true, true, true}, {0, 3, 1}},
        {"all zero", {0, 0, 0, 0}, {true, true, true, true}, {}},
        {"NaN is skipped", {NAN, 1, 2, 0}, {true, true, true, true}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CursorBarRepaintOrder(c.values, c.visible), c.order);
    }
}

TEST(CursorIndexCache, LooksUpAgainOnAnyKeyChangeAndChecksBounds) {
    CursorIndexCache cache;
    int lookups = 0;
    // Builds a lookup that counts its calls. The result is captured by value because the parameter
    // is gone by the time the cache calls the lookup.
    auto find = [&](int result) { return [&, result] { ++lookups; return result; }; };
    CursorIndexCache::Key key{5.0, 0, 10, 1};
    EXPECT_EQ(cache.IndexFor(key, 100, find(42)), 42);
    EXPECT_EQ(cache.IndexFor(key, 100, find(7)), 42);
    EXPECT_EQ(lookups, 1);
    // Same x, new data with fewer points: never an index past the end.
    EXPECT_EQ(cache.IndexFor(key, 10, find(7)), -1);
    key.dataGeneration = 2;
    EXPECT_EQ(cache.IndexFor(key, 10, find(7)), 7);
    key.visibleMax = 20;
    EXPECT_EQ(cache.IndexFor(key, 10, find(3)), 3);
    // The key is unchanged after this, so without the drop the next call would return the cached
    // 3.
    cache.Drop();
    EXPECT_EQ(cache.IndexFor(key, 10, find(4)), 4);
    EXPECT_EQ(lookups, 4);
}

TEST(SensorsZoom, LocksDecideWhichAxesFollowTheRectangle) {
    using A = AxisZoomAction;
    struct Case {
        const char* name;
        std::array<bool, 4> locks;
        std::array<A, 4> actions;
    };
    // The locks are ordered left inner, left outer, right inner, right outer. An unlocked left
    // inner axis becomes automatic, while the other three keep their range.
    const Case cases[] = {
        {"all locked", {true, true, true, true}, {A::FollowRectangle, A::FollowRectangle, A::FollowRectangle, A::FollowRectangle}},
        {"left inner off", {false, true, true, true}, {A::Automatic, A::FollowRectangle, A::FollowRectangle, A::FollowRectangle}},
        {"left outer off", {true, false, true, true}, {A::FollowRectangle, A::Keep, A::FollowRectangle, A::FollowRectangle}},
        {"right inner off", {true, true, false, true}, {A::FollowRectangle, A::FollowRectangle, A::Keep, A::FollowRectangle}},
        {"right outer off", {true, true, true, false}, {A::FollowRectangle, A::FollowRectangle, A::FollowRectangle, A::Keep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SensorsZoomActions(c.locks), c.actions);
    }
    // The bounds are put in ascending order, so the direction of the drag does not matter.
    EXPECT_EQ(RangeFromRows(30, 10), (platform::AxisSpanRange{10, 30}));
    EXPECT_EQ(RangeFromRows(10, 30), (platform::AxisSpanRange{10, 30}));
}

TEST(SensorsZoom, UnZoomStepAndZoomReset) {
    platform::ZoomHistory<int> history;
    history.push(1);
    history.push(2);
    history.push(3);
    EXPECT_EQ(UnZoomStep(history), 3);
    // A reset returns the oldest entry and empties the history, so the 2 in between is discarded.
    // The history stays enabled and takes new entries afterwards.
    EXPECT_EQ(ZoomReset(history), 1);
    EXPECT_FALSE(history.zoomed());
    EXPECT_TRUE(history.enabled());
    EXPECT_FALSE(ZoomReset(history).has_value());
    history.push(5);
    history.push(6);
    EXPECT_EQ(UnZoomStep(history), 6);
}

}  // namespace
}  // namespace jov::viewer
