// Assignment sequences on the sensors chart's four axes.
#include "viewer/SensorAxisAssignment.h"

#include <gtest/gtest.h>

namespace jov::viewer {
namespace {

using enum TSensorItem;
using Axis = TSensorAxis;

// Every sensor the cases below put on an axis is in this list, so with it Assign is not refused
// for a missing sensor. TempRH and A4 are left out.
const std::vector<TSensorItem> kPresent{Temp, TempP, Pressure, RH, Light, Battery, A1, A2, A3};

// A caller may pass a temporary vector, as the case with only Temp does. It is gone once that
// statement ends, so the span may be read during Reset but not kept.
SensorAxisAssignment Loaded(std::span<const TSensorItem> present = kPresent) {
    SensorAxisAssignment assignment;
    assignment.Reset(present);
    return assignment;
}

TEST(SensorAxisAssignment, TempOntoTheBatteryAxisParksOnlyTheBattery) {
    auto a = Loaded();
    a.Assign(Axis::RightInner, Battery);
    a.Assign(Axis::LeftInner, RH);
    const auto steps = a.Assign(Axis::RightInner, Temp);
    // Temp was parked before, so no other axis has to give it up and the target's step is the only
    // one. RH on LeftInner stays out of it.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].shown, Temp);
    EXPECT_EQ(steps[0].parked, (std::vector<TSensorItem>{Battery}));
    EXPECT_EQ(a.AxisOf(Temp), Axis::RightInner);
    EXPECT_TRUE(a.IsParked(Battery));
    EXPECT_EQ(a.AxisOf(RH), Axis::LeftInner);
    EXPECT_TRUE(SensorInfoOf(Temp).hasAlarmLines);
}

TEST(SensorAxisAssignment, MovingASensorResetsTheAxisThatShowedIt) {
    auto a = Loaded();
    a.Assign(Axis::LeftOuter, Pressure);
    const auto steps = a.Assign(Axis::RightOuter, Pressure);
    ASSERT_EQ(steps.size(), 2u);
    // The order matters: the target takes the sensor first, and only then is the axis that showed
    // it reset to None. By then that axis has nothing left to park.
    EXPECT_EQ(steps[0].axis, Axis::RightOuter);
    EXPECT_EQ(steps[1].axis, Axis::LeftOuter);
    EXPECT_EQ(steps[1].shown, None);
    EXPECT_TRUE(steps[1].parked.empty());  // the sensor already left
    EXPECT_EQ(a.ControlValue(Axis::LeftOuter), None);
    EXPECT_EQ(a.AxisOf(Pressure), Axis::RightOuter);
}

TEST(SensorAxisAssignment, NoneClearsAnAxisAndFiresNothingElsewhere) {
    auto a = Loaded();
    const auto empty = a.Assign(Axis::LeftInner, None);
    // Clearing an axis that is already empty still returns its step, so a caller cannot take a
    // step as proof that a series moved.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].parked.empty());
    a.Assign(Axis::LeftInner, Light);
    const auto steps = a.Assign(Axis::LeftInner, None);
    ASSERT_EQ(steps.size(), 1u);  // the other controls already show "None"
    EXPECT_EQ(steps[0].parked, (std::vector<TSensorItem>{Light}));
    EXPECT_TRUE(a.AllParked());
}

TEST(SensorAxisAssignment, ASensorTheFileLacksChangesNoSeries) {
    auto a = Loaded(std::vector<TSensorItem>{Temp});
    a.Assign(Axis::LeftInner, Temp);
    const auto steps = a.Assign(Axis::LeftInner, Battery);
    ASSERT_EQ(steps.size(), 1u);
    // The refused choice comes back as a step with applied false. Temp keeps the axis, so callers
    // must check applied before they redraw anything.
    EXPECT_FALSE(steps[0].applied);
    EXPECT_EQ(a.AxisOf(Temp), Axis::LeftInner);
    EXPECT_TRUE(a.IsParked(Battery));
}

TEST(SensorAxisAssignment, ResetParksEverything) {
    auto a = Loaded();
    a.Assign(Axis::LeftInner, A1);
    a.Reset(kPresent);
    EXPECT_TRUE(a.AllParked());
    for (const Axis axis : kSensorAxes) EXPECT_EQ(a.ControlValue(axis), None);
    // The list starts with None and follows a fixed sensor order, not the order passed in: Light,
    // Temp comes back as Temp, Light.
    EXPECT_EQ(AssignmentItems(std::vector<TSensorItem>{Light, Temp}), (std::vector<TSensorItem>{None, Temp, Light}));
}

TEST(SensorTable, TextsTitlesAndColours) {
    EXPECT_EQ(SensorInfoOf(TempRH).itemText, "Tmp. RH");
    EXPECT_EQ(SensorItemOfText("Temp. P."), TempP);
    EXPECT_EQ(SensorInfoOf(A1).menuCaption, "Position X");
    EXPECT_EQ(SensorInfoOf(RH).menuCaption, "Humidity");
    EXPECT_FALSE(SensorItemOfText("Nope").has_value());
    const std::array<std::string, 4> names{"Pos X", "Pos Y", "Pos Z", "Fourth"};
    // The literal is split because a hex escape takes every hex digit after it: "\xB0C" would be
    // read as one escape. The two bytes are the degree sign in UTF-8.
    EXPECT_EQ(SensorAxisTitle(Temp, names), "Temperature (\xC2\xB0" "C)");
    EXPECT_EQ(SensorAxisTitle(A2, names), "Pos Y");
    // The acceleration titles come from the names by position: A2 takes names[1] and A4 takes
    // names[3].
    EXPECT_EQ(SensorAxisTitle(A4, names), "Fourth");
    TViewerSettings settings;
    settings.TemperatureColor = 0x123456;
    settings.A3Color = 0x654321;
    // Two items have no colour of their own here: TempRH is drawn in the Temperature colour and A4
    // in the A3 colour.
    EXPECT_EQ(SensorColour(TempRH, settings), 0x123456);
    EXPECT_EQ(SensorColour(A4, settings), 0x654321);
}

TEST(ColourOptionChanged, ParkedSeriesAndSharedOptionsChangeNothing) {
    auto a = Loaded();
    EXPECT_FALSE(ColourOptionChanged(TSensorColourOption::A1, a).has_value());
    a.Assign(Axis::LeftInner, TempP);
    // TempP on an axis does not count for the Temp option. Temp itself is still parked, so there
    // is no change to report.
    EXPECT_FALSE(ColourOptionChanged(TSensorColourOption::Temp, a).has_value());
    a.Assign(Axis::RightInner, Light);
    const auto light = ColourOptionChanged(TSensorColourOption::Light, a);
    ASSERT_TRUE(light.has_value());
    EXPECT_EQ(light->axis, Axis::RightInner);
    EXPECT_TRUE(light->nearestTool);
    EXPECT_TRUE(light->alarmLines);
    EXPECT_EQ(light->navigatorPosition, 4);
    a.Assign(Axis::LeftOuter, A1);
    const auto a1 = ColourOptionChanged(TSensorColourOption::A1, a);
    ASSERT_TRUE(a1.has_value());
    // A1 has an alarm pair in the sensor table, yet its colour change reports neither alarm lines
    // nor the nearest tool. Light reports both, so the two flags cannot be derived from
    // hasAlarmLines alone.
    EXPECT_FALSE(a1->nearestTool);
    EXPECT_FALSE(a1->alarmLines);
}

TEST(AxisUnderMouse, OpenWindowsAroundEachAxisLine) {
    // The positions stand in the order LeftInner, LeftOuter, RightInner, RightOuter, so the outer
    // left line at 49 comes second.
    const std::array<int, 4> p{100, 49, 700, 751};
    struct Case {
        int x;
        std::optional<Axis> expected;
    };
    // The windows are not centred on their lines. LeftInner at 100 answers from 95 to 103, while
    // RightInner at 700 answers from 701 to 706 and not on the line itself. RightOuter at 751
    // already answers at 748 and stops after 757.
    const Case cases[] = {{94, std::nullopt}, {95, Axis::LeftInner}, {103, Axis::LeftInner}, {104, std::nullopt},
                          {44, Axis::LeftOuter}, {700, std::nullopt}, {701, Axis::RightInner},
                          {706, Axis::RightInner}, {707, std::nullopt}, {748, Axis::RightOuter},
                          {757, Axis::RightOuter}, {758, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(AxisUnderMouse(c.x, p), c.expected);
    }
}

}  // namespace
}  // namespace jov::viewer
