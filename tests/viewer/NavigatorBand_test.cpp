// The navigator band's operations, one row per case the navigator must
// handle: only an edge drag keeps a window 60 seconds wide, the other
// operations keep any width but an empty one.
#include "viewer/NavigatorBand.h"

#include <gtest/gtest.h>

namespace jov::viewer {
namespace {

using platform::EncodeDate;

// Times are counted in days, so an hour is 1/24 and a second 1/86400 of the unit.
constexpr double kHour = 1.0 / 24;
constexpr double kSecond = 1.0 / 86400;
const double kT0 = EncodeDate(2024, 3, 1);

// Ten days of data on an axis that shows exactly them.
NavigatorExtent TenDays() { return {kT0, kT0 + 10, kT0, kT0 + 10, kT0, kT0 + 10}; }

// Sets the band through Place, the way a first band arrives, so a narrow span is not widened.
// Tests that want the clamping call Apply or Resize on a fresh band instead.
NavigatorBand BandAt(BandSpan span, const NavigatorExtent& extent = TenDays()) {
    NavigatorBand band;
    band.Place(span, extent);
    return band;
}

// The tolerance of 1e-9 day is about 0.09 ms. It absorbs the rounding of sums on a large day
// number, yet still tells a band of one millisecond from an empty one.
void ExpectBand(const NavigatorBand& band, BandSpan expected) {
    EXPECT_NEAR(band.Band().start, expected.start, 1e-9);
    EXPECT_NEAR(band.Band().end, expected.end, 1e-9);
}

TEST(NavigatorBand, Steps) {
    const NavigatorExtent extent = TenDays();
    const double end = kT0 + 10;
    struct Case {
        const char* name;
        BandSpan from;
        bool forward;
        BandSpan expected;
    };
    // A step moves the band by its own width and stops at the end of the data without shrinking.
    // In the first row the plain step would give end - 1 h to end + 2 h, so the band slides back
    // to end - 3 h to end. In the third row a step of 3 h back would start 2 h before the data, so
    // it lands on the data start, still 3 h wide. The two empty bands must come out a minute wide,
    // inside the data.
    const Case cases[] = {
        {"forward, 1 h before the end, 3 h wide", {end - 4 * kHour, end - kHour}, true, {end - 3 * kHour, end}},
        {"forward in the middle", {kT0 + 1, kT0 + 2}, true, {kT0 + 2, kT0 + 3}},
        {"back at the data start keeps the width", {kT0 + kHour, kT0 + 4 * kHour}, false, {kT0, kT0 + 3 * kHour}},
        {"back in the middle", {kT0 + 4, kT0 + 5}, false, {kT0 + 3, kT0 + 4}},
        {"forward, 10 s wide", {kT0 + 1, kT0 + 1 + 10 * kSecond}, true,
         {kT0 + 1 + 10 * kSecond, kT0 + 1 + 20 * kSecond}},
        {"back, 10 s wide", {kT0 + 1, kT0 + 1 + 10 * kSecond}, false, {kT0 + 1 - 10 * kSecond, kT0 + 1}},
        {"forward from a zero-width band", {end, end}, true, {end - 60 * kSecond, end}},
        {"back from a zero-width band", {kT0, kT0}, false, {kT0, kT0 + 60 * kSecond}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorBand band;
        // Here the starting band goes through Apply rather than Place. The non-empty starting
        // spans lie inside the limits, so they reach the step as written.
        band.Apply(c.from, extent, BandSender::Window);
        c.forward ? band.StepForward(extent) : band.StepBack(extent);
        ExpectBand(band, c.expected);
    }
}

TEST(NavigatorBand, Intervals) {
    const NavigatorExtent extent = TenDays();
    const double end = kT0 + 10;
    // The first pair of an extent is the data, the second the axis, the third the visible limits.
    // The three agree here, so only the length of the data matters.
    const NavigatorExtent halfDay{kT0, kT0 + 0.5, kT0, kT0 + 0.5, kT0, kT0 + 0.5};
    const NavigatorExtent longData{kT0, kT0 + 800, kT0, kT0 + 800, kT0, kT0 + 800};
    struct Case {
        const char* name;
        NavigatorExtent extent;
        BandSpan from;
        NavInterval interval;
        BandSpan expected;
    };
    // An interval keeps the band's start and moves its end; if that runs past the data, the end
    // goes to the data end and the start is counted back from there. A week from day 5 would end
    // on day 12, so the band becomes days 3 to 10. Data shorter than the interval is shown whole.
    // Months and years follow the calendar: noon on 1 March goes to noon on 1 April, 31 days
    // later, and the year near the end starts 12 calendar months before the data end.
    const Case cases[] = {
        {"day, 10 h before the end", extent, {end - 10 * kHour, end - 9 * kHour}, NavInterval::Day, {end - 1, end}},
        {"day on data shorter than a day", halfDay, {kT0 + 0.1, kT0 + 0.2}, NavInterval::Day, {kT0, kT0 + 0.5}},
        {"minute from the start", extent, {kT0 + 1, kT0 + 2}, NavInterval::Minute, {kT0 + 1, kT0 + 1 + 60 * kSecond}},
        {"hour", extent, {kT0 + 1, kT0 + 2}, NavInterval::Hour, {kT0 + 1, kT0 + 1 + kHour}},
        {"week, whole data", extent, {kT0 + 5, kT0 + 6}, NavInterval::Week, {kT0 + 3, end}},
        {"month over February", longData, {kT0 + 0.5, kT0 + 1}, NavInterval::Month,
         {kT0 + 0.5, EncodeDate(2024, 4, 1) + 0.5}},
        {"year near the end", longData, {kT0 + 700, kT0 + 701}, NavInterval::Year,
         {platform::IncMonth(kT0 + 800, -12), kT0 + 800}},
        {"all", extent, {kT0 + 2, kT0 + 3}, NavInterval::All, {kT0, end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorBand band = BandAt(c.from, c.extent);
        // The second argument says that there are shock events; without them the call leaves the
        // band alone, as the next test checks.
        band.SetInterval(c.interval, true, c.extent);
        ExpectBand(band, c.expected);
    }
}

// All would change this band to the full ten days, so an unchanged band shows that the call was
// ignored.
TEST(NavigatorBand, IntervalsDoNothingWithoutShockEvents) {
    NavigatorBand band = BandAt({kT0 + 1, kT0 + 2});
    band.SetInterval(NavInterval::All, false, TenDays());
    ExpectBand(band, {kT0 + 1, kT0 + 2});
}

TEST(NavigatorBand, ApplyClampsToTheVisibleLimits) {
    const NavigatorExtent extent = TenDays();
    const double width = 2 * kHour;
    struct Case {
        const char* name;
        BandSpan dragged;
        BandSpan expected;
    };
    // The two edges behave differently. Past the left edge the band slides right to the axis start
    // and keeps its width less a thousandth of the axis: 2 h less 864 s. Past the right edge it is
    // cut, so a band from 1 h before to 1 h after the end keeps only its first hour. A band wholly
    // to the right becomes the last minute. A narrow band inside the limits is not widened; only
    // an empty one is.
    const Case cases[] = {
        // 10 days = 864000 s: 864 s shorter.
        {"past the left edge", {kT0 - kHour, kT0 - kHour + width}, {kT0, kT0 + width - 864 * kSecond}},
        {"past the right edge", {kT0 + 10 - kHour, kT0 + 10 + kHour}, {kT0 + 10 - kHour, kT0 + 10}},
        {"wholly right of the axis", {kT0 + 11, kT0 + 12}, {kT0 + 10 - 60 * kSecond, kT0 + 10}},
        {"inside", {kT0 + 2, kT0 + 3}, {kT0 + 2, kT0 + 3}},
        {"inside, 10 s wide", {kT0 + 2, kT0 + 2 + 10 * kSecond}, {kT0 + 2, kT0 + 2 + 10 * kSecond}},
        {"10 s wide at the right edge", {kT0 + 10 - 10 * kSecond, kT0 + 10}, {kT0 + 10 - 10 * kSecond, kT0 + 10}},
        {"empty inside opens to a minute", {kT0 + 2, kT0 + 2}, {kT0 + 2, kT0 + 2 + 60 * kSecond}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorBand band;
        band.Apply(c.dragged, extent, BandSender::Band);
        ExpectBand(band, c.expected);
    }
}

// Left of the visible limits: the start goes to the axis start; a band
// that still ends left of them ends a minute after their left end.
TEST(NavigatorBand, ApplyLeftOfTheVisibleLimits) {
    // The visible limits a little inside the axis, as the navigator's
    // negative pixel offsets make them.
    const NavigatorExtent inset{kT0, kT0 + 10, kT0, kT0 + 10, kT0 + kHour, kT0 + 10 - kHour};
    NavigatorBand band;
    // The band is 10 s wide, less than the 864 s taken off for sliding it right, so its end still
    // lies left of the visible limits. These begin an hour into the axis, so the end goes to an
    // hour and a minute, while the start goes to the axis start and not to the visible limit.
    band.Apply({kT0 - kHour, kT0 - kHour + 10 * kSecond}, inset, BandSender::Band);
    ExpectBand(band, {kT0, kT0 + kHour + 60 * kSecond});
}

TEST(NavigatorBand, ApplyOnAShortAxisShortensByAtLeastASecond) {
    // 2 minutes of axis: 120 s / 1000 rounds to 0, so one second.
    const NavigatorExtent shortAxis{kT0, kT0 + 120 * kSecond, kT0, kT0 + 120 * kSecond, kT0, kT0 + 120 * kSecond};
    NavigatorBand band;
    // The dragged band is 100 s wide, from -10 s to 90 s. Moved to the axis start it would end at
    // 100 s, and the one second taken off makes that 99 s.
    band.Apply({kT0 - 10 * kSecond, kT0 + 90 * kSecond}, shortAxis, BandSender::Band);
    ExpectBand(band, {kT0, kT0 + 99 * kSecond});
}

TEST(NavigatorBand, AnEdgeDraggedOverTheOtherLeaves60SecondsInsideTheAxis) {
    const NavigatorExtent extent = TenDays();
    struct Case {
        const char* name;
        BandSpan dragged;
        BandSpan expected;
    };
    // Resize takes the start as given and puts the end at least 60 s after it, so a crossed pair
    // is not swapped: start 2 with end 1 gives a minute from 2. Where that minute does not fit on
    // the axis, it is moved inside: at the right end it becomes the last minute, left of the axis
    // the first. The 10 s row is the contrast to Apply, which leaves such a band alone.
    const Case cases[] = {
        {"crossed in the middle", {kT0 + 2, kT0 + 1}, {kT0 + 2, kT0 + 2 + 60 * kSecond}},
        {"crossed at the right end", {kT0 + 10, kT0 + 9}, {kT0 + 10 - 60 * kSecond, kT0 + 10}},
        {"crossed left of the axis", {kT0 - 1, kT0 - 2}, {kT0, kT0 + 60 * kSecond}},
        {"narrower than a minute", {kT0 + 3, kT0 + 3 + 10 * kSecond}, {kT0 + 3, kT0 + 3 + 60 * kSecond}},
        {"wide enough stays", {kT0 + 3, kT0 + 4}, {kT0 + 3, kT0 + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorBand band;
        band.Resize(c.dragged, extent);
        ExpectBand(band, c.expected);
    }
}

// The first band is the loaded one however narrow; over a file of one
// instant (one event, no sensors) it would hold no time and opens to a
// minute, as no chart can show an empty range.
TEST(NavigatorBand, TheFirstBandIsTakenAsItIsUnlessEmpty) {
    ExpectBand(BandAt({kT0 + 1, kT0 + 1 + 10 * kSecond}), {kT0 + 1, kT0 + 1 + 10 * kSecond});
    // Only the data shrinks to one instant; the axis and the visible limits still span a day, so
    // there is room for the minute.
    const NavigatorExtent instant{kT0, kT0, kT0, kT0 + 1, kT0, kT0 + 1};
    ExpectBand(BandAt({kT0, kT0}, instant), {kT0, kT0 + kMinBandDays});
}

TEST(NavigatorBand, WholePreviousToggleAndWhatForgetsTheSavedSpan) {
    const NavigatorExtent extent = TenDays();
    NavigatorBand band = BandAt({kT0 + 2, kT0 + 3});
    // The first toggle saves the current span and shows the whole data. The second brings the
    // saved span back and drops it, so a third would start over.
    band.ToggleWholePrevious(extent);
    ExpectBand(band, {kT0, kT0 + 10});
    EXPECT_TRUE(band.SavedSpanValid());
    band.ToggleWholePrevious(extent);
    ExpectBand(band, {kT0 + 2, kT0 + 3});
    EXPECT_FALSE(band.SavedSpanValid());

    struct Case {
        const char* name;
        // A plain function pointer holds lambdas without captures only, so the band and the extent
        // are passed in; the day constant has static storage and needs no capture.
        void (*between)(NavigatorBand&, const NavigatorExtent&);
        bool keepsSaved;
    };
    // The saved span is forgotten when the user sets the band directly, by a drag, a resize or the
    // sync button. Following a chart's view, stepping and choosing an interval keep it, so the
    // toggle can still return to the earlier window after them.
    const Case cases[] = {
        {"user drag", [](NavigatorBand& b, const NavigatorExtent& e) { b.Apply({kT0 + 4, kT0 + 5}, e, BandSender::Band); },
         false},
        {"user resize", [](NavigatorBand& b, const NavigatorExtent& e) { b.Adopt({kT0 + 4, kT0 + 6}, e, BandSender::Band); },
         false},
        {"sync button", [](NavigatorBand& b, const NavigatorExtent& e) { b.SyncFrom({kT0 + 4, kT0 + 6}, true, e); }, false},
        {"sync view", [](NavigatorBand& b, const NavigatorExtent& e) { b.SyncFrom({kT0 + 4, kT0 + 6}, false, e); }, true},
        {"step", [](NavigatorBand& b, const NavigatorExtent& e) { b.StepBack(e); }, true},
        {"interval", [](NavigatorBand& b, const NavigatorExtent& e) { b.SetInterval(NavInterval::Day, true, e); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorBand toggled = BandAt({kT0 + 2, kT0 + 3});
        // Each row starts from a new band that has just been toggled, so a saved span exists
        // before the operation runs and no row depends on the one before.
        toggled.ToggleWholePrevious(extent);
        c.between(toggled, extent);
        EXPECT_EQ(toggled.SavedSpanValid(), c.keepsSaved);
    }
}

// Synchronising and the whole/previous toggle adopt the band without a
// clamp: a chart's view shorter than a minute becomes the window exactly,
// also one reaching past the navigator's axis.
TEST(NavigatorBand, AdoptTakesTheViewExactly) {
    const NavigatorExtent extent = TenDays();
    struct Case {
        const char* name;
        BandSpan view;
        BandSpan expected;
    };
    // The view past the axis end shows the difference to Apply, which would cut it at the axis.
    // The millisecond is about 1.2e-8 day, more than ten times the tolerance, so widening or
    // emptying it would fail the row.
    const Case cases[] = {
        {"half a day", {kT0 + 5, kT0 + 5.5}, {kT0 + 5, kT0 + 5.5}},
        {"ten seconds", {kT0 + 5, kT0 + 5 + 10 * kSecond}, {kT0 + 5, kT0 + 5 + 10 * kSecond}},
        {"a millisecond", {kT0 + 5, kT0 + 5 + 0.001 * kSecond}, {kT0 + 5, kT0 + 5 + 0.001 * kSecond}},
        {"past the axis end", {kT0 + 10 - kHour, kT0 + 10 + kHour}, {kT0 + 10 - kHour, kT0 + 10 + kHour}},
        {"empty opens to a minute", {kT0 + 5, kT0 + 5}, {kT0 + 5, kT0 + 5 + 60 * kSecond}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The band starts on days 2 to 3, which no row expects, so a call that did nothing could
        // not pass. The sync button and a user's resize must give the same result.
        NavigatorBand band = BandAt({kT0 + 2, kT0 + 3});
        band.SyncFrom(c.view, true, extent);
        ExpectBand(band, c.expected);
        NavigatorBand resized = BandAt({kT0 + 2, kT0 + 3});
        resized.Adopt(c.view, extent, BandSender::Band);
        ExpectBand(resized, c.expected);
    }
    // The previous window comes back as narrow as it was.
    NavigatorBand toggled = BandAt({kT0 + 2, kT0 + 2 + 10 * kSecond});
    // The whole data comes in between, so the ten seconds on return can only be the saved span,
    // brought back without widening.
    toggled.ToggleWholePrevious(extent);
    toggled.ToggleWholePrevious(extent);
    ExpectBand(toggled, {kT0 + 2, kT0 + 2 + 10 * kSecond});
}

TEST(NavigatorBand, ShadingAndShift) {
    const NavigatorBand band = BandAt({kT0 + 2, kT0 + 3});
    const BandShading shading = band.Shading(TenDays());
    // The shading covers what the band leaves free, from the left end to the band's start and from
    // its end to the right end. The edges must match exactly, with no tolerance.
    EXPECT_EQ(shading.left, (BandSpan{kT0, kT0 + 2}));
    EXPECT_EQ(shading.right, (BandSpan{kT0 + 3, kT0 + 10}));
    // The view moves by its own width, here 4. No extent is passed, so unlike a band step the
    // result is not held inside the data.
    EXPECT_EQ(ShiftView({10, 14}, true), (BandSpan{14, 18}));
    EXPECT_EQ(ShiftView({10, 14}, false), (BandSpan{6, 10}));
}

// Only the chart in front sets the hatch; a view switch hands it over to
// that chart's view at once; a band operation clears it.
TEST(UnsyncedViewHatch, FollowsTheChartOfTheActiveView) {
    using V = TActiveView;
    const BandSpan band{kT0 + 1, kT0 + 2};
    const BandSpan eventsView{kT0 + 2, kT0 + 3};
    const BandSpan sensorsView{kT0 + 1, kT0 + 1.5};
    // Folds the active flag and the span into one value, so that a span left behind in an inactive
    // hatch cannot affect a comparison.
    const auto look = [](const UnsyncedViewHatch& hatch) {
        return hatch.Current().active ? std::optional<BandSpan>(hatch.Current().span) : std::nullopt;
    };
    UnsyncedViewHatch hatch;
    // The first view names the chart that was drawn, the second the one in front. The result says
    // whether the hatch changed, so drawing the same view again gives false.
    EXPECT_FALSE(hatch.ChartDrawn(V::Shock, V::Shock, band, band));  // synced: stays off
    EXPECT_TRUE(hatch.ChartDrawn(V::Shock, V::Shock, eventsView, band));
    EXPECT_EQ(look(hatch), eventsView);
    EXPECT_FALSE(hatch.ChartDrawn(V::Shock, V::Shock, eventsView, band));  // unchanged
    // This chart shows the band itself, which would switch the hatch off if it were heeded; the
    // hatch staying on proves that a chart behind is ignored.
    EXPECT_FALSE(hatch.ChartDrawn(V::Overview, V::Shock, band, band));     // not in front
    EXPECT_EQ(look(hatch), eventsView);

    // A switch takes the new chart's view at once, without waiting for it to draw. That view
    // equals the band, so the hatch goes off.
    EXPECT_TRUE(hatch.ViewSwitched(band, band));  // the sensors chart shows the band
    EXPECT_EQ(look(hatch), std::nullopt);
    EXPECT_FALSE(hatch.ChartDrawn(V::Shock, V::Overview, eventsView, band));
    EXPECT_TRUE(hatch.ChartDrawn(V::Overview, V::Overview, sensorsView, band));
    EXPECT_EQ(look(hatch), sensorsView);
    EXPECT_TRUE(hatch.ViewSwitched(eventsView, band));
    EXPECT_EQ(look(hatch), eventsView);
    // One end off is enough.
    EXPECT_TRUE(hatch.ChartDrawn(V::Shock, V::Shock, {band.start, band.end + 1e-9}, band));
    // The ends are compared exactly: a difference of 1e-9 day, which the band checks above would
    // let pass, already counts as out of step.
    EXPECT_EQ(look(hatch), (BandSpan{band.start, band.end + 1e-9}));

    EXPECT_TRUE(hatch.BandMoved());
    EXPECT_EQ(look(hatch), std::nullopt);
    // The hatch is already off, so a second move changes nothing and reports false.
    EXPECT_FALSE(hatch.BandMoved());
    // Switches the hatch on again, so that the next call, with no view at all, has something to
    // clear.
    EXPECT_TRUE(hatch.ViewSwitched(sensorsView, band));
    EXPECT_TRUE(hatch.ViewSwitched(std::nullopt, band));  // no chart in front
    EXPECT_EQ(look(hatch), std::nullopt);
    // The two views match here, but None is not a chart in front. The view differs from the band,
    // so false means it was ignored.
    EXPECT_FALSE(hatch.ChartDrawn(V::None, V::None, sensorsView, band));
}

TEST(NavigatorDisplayLayout, EachSwitchSetsItsOwnPart) {
    using S = NavDisplaySwitch;
    // The switch names the button that was pressed, and the two flags say whether sensors and
    // shocks are shown. A field without a value leaves that part of the chart as it is, so the
    // Sensors switch says nothing about the shock tools. With both shown, the axes share the
    // height: 0 to 15 for the left axis and 20 to 100 for the custom ones.
    const auto both = NavigatorDisplayLayout(S::Sensors, true, true);
    EXPECT_EQ(both.leftAxisSpan, (BandSpan{0, 15}));
    EXPECT_EQ(both.customAxesSpan, (BandSpan{20, 100}));
    EXPECT_TRUE(both.legendVisible);
    EXPECT_EQ(both.leftMargin, 65);
    EXPECT_EQ(both.sensorSeriesActive, true);
    EXPECT_FALSE(both.shockToolsActive.has_value());

    // Without shocks the custom axes take the full 0 to 100 and the left margin falls from 65 to
    // 25. The left axis gets no span, as it has nothing to show.
    const auto sensorsOnly = NavigatorDisplayLayout(S::Sensors, true, false);
    EXPECT_FALSE(sensorsOnly.leftAxisSpan.has_value());
    EXPECT_EQ(sensorsOnly.customAxesSpan, (BandSpan{0, 100}));
    EXPECT_FALSE(sensorsOnly.legendVisible);
    EXPECT_EQ(sensorsOnly.leftMargin, 25);
    EXPECT_FALSE(sensorsOnly.shockPointsOpaque);
    // Comparing an optional with false also fails when it is empty, so this checks that the band
    // is switched off explicitly and not just left alone.
    EXPECT_EQ(sensorsOnly.shockBandOpaque, false);

    const auto shocksOnly = NavigatorDisplayLayout(S::Shocks, false, true);
    EXPECT_EQ(shocksOnly.leftAxisSpan, (BandSpan{0, 100}));
    EXPECT_FALSE(shocksOnly.customAxesSpan.has_value());
    EXPECT_EQ(shocksOnly.shockToolsActive, true);
    EXPECT_TRUE(shocksOnly.shockPointsOpaque);

    // With nothing shown the result still depends on the button pressed last: each resets its own
    // axes to the full span and leaves the other's untouched. The loop holds what both must agree
    // on.
    const auto noneBySensors = NavigatorDisplayLayout(S::Sensors, false, false);
    const auto noneByShocks = NavigatorDisplayLayout(S::Shocks, false, false);
    for (const auto& none : {noneBySensors, noneByShocks}) {
        EXPECT_FALSE(none.legendVisible);
        EXPECT_EQ(none.bottomMargin, 0);
        EXPECT_FALSE(none.bottomLabels);
        EXPECT_FALSE(none.shockBandOpaque.has_value());
    }
    EXPECT_EQ(noneBySensors.customAxesSpan, (BandSpan{0, 100}));
    EXPECT_FALSE(noneBySensors.leftAxisSpan.has_value());
    EXPECT_EQ(noneByShocks.leftAxisSpan, (BandSpan{0, 100}));
    EXPECT_EQ(noneByShocks.shockToolsActive, false);
}

TEST(HighlightLegend, EmphasisesSensorEntriesOnlyAndIgnoresARepeat) {
    struct Case {
        int clicked;
        int last;
        bool changed;
        std::optional<int> emphasised;
    };
    // Clicking the entry clicked last is no change. Entry 0 and -1, for no entry, do count as a
    // change after another entry, but emphasise nothing, so they take the emphasis away.
    const Case cases[] = {{3, -1, true, 3}, {3, 3, false, std::nullopt}, {0, 3, true, std::nullopt},
                          {-1, 3, true, std::nullopt}, {-1, -1, false, std::nullopt}, {12, 0, true, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clicked << " after " << c.last);
        const LegendHighlight result = HighlightLegend(c.clicked, c.last);
        EXPECT_EQ(result.changed, c.changed);
        EXPECT_EQ(result.emphasised, c.emphasised);
        // The remembered index moves only on a change, and the caller passes it back as the last
        // one on the next click.
        EXPECT_EQ(result.lastLegendIndex, c.changed ? c.clicked : c.last);
    }
}

TEST(IntArrayContains, LinearSearch) {
    const std::vector<int> values{4, 8, 15};
    EXPECT_TRUE(IntArrayContains(values, 8));
    EXPECT_FALSE(IntArrayContains(values, 9));
    EXPECT_FALSE(IntArrayContains({}, 0));
}

}  // namespace
}  // namespace jov::viewer
