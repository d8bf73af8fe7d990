/*
 * Drives the event and sensor lists purely in memory, with times in milliseconds. NewEvent() only
 * requests an event; the next AddValues() creates it, and later samples go to that event until
 * another request. An event keeps a running maximum over its axes and stores its times as a
 * regular step for as long as they fit one, otherwise as given. Sensors differ in that Add()
 * creates them at once, and samples given to the list go to the last one.
 */
#include "datafile/uEvents.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "datafile/uOtherSensors.h"

namespace jov::datafile {
namespace {

TEST(EventList, SampleWithoutRequestedEventIsDropped) {
    TEventList list;
    list.AddValues(1.0, 1, 2, 3);
    EXPECT_EQ(list.Count(), 0);
}

TEST(EventList, RepeatedNewEventCreatesOnlyOneEventAtTheFirstSample) {
    TEventList list;
    list.NewEvent();
    list.NewEvent();
    EXPECT_EQ(list.Count(), 0);
    list.AddValues(1.0, 1, 0, 0);
    list.AddValues(2.0, 1, 0, 0);
    // The earlier request was used up by the sample at 1.0, so this one takes effect and the
    // sample at 3.0 opens a second event.
    list.NewEvent();
    list.AddValues(3.0, 1, 0, 0);
    ASSERT_EQ(list.Count(), 2);
    // IDs count from 0 and match the position in the list.
    EXPECT_EQ(list.GetItem(0).ID, 0);
    EXPECT_EQ(list.GetItem(0).Count(), 2);
    EXPECT_EQ(list.GetItem(1).ID, 1);
    EXPECT_EQ(list.GetItem(1).GetStartTime(), 3.0);
    EXPECT_THROW(list.GetItem(2), std::out_of_range);
    EXPECT_THROW(list.GetItem(-1), std::out_of_range);
}

TEST(EventList, ClearForgetsAPendingNewEvent) {
    TEventList list;
    list.NewEvent();
    list.Clear();
    list.AddValues(1.0, 1, 0, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(Event, MaxTracksTheLargestAbsoluteAxisValue) {
    struct Step {
        float x, y, z;
        float max;
        const char* axis;
    };
    // One event takes these steps in turn, so each row shows the maximum so far. Only a strictly
    // larger size replaces it: all zeros leave "None", and in the fifth row y = 4.5 beats 4, after
    // which z = -4.5 is merely equal.
    const Step steps[] = {
        {0, 0, 0, 0, "None"},
        {1, -3, 2, 3, "Y-neg"},
        {-4, 0, 0, 4, "X-neg"},
        {0, 0, 4, 4, "X-neg"},   // equal keeps the earlier axis
        {0, 4.5f, -4.5f, 4.5f, "Y-pos"},  // y is tested before z
        {0, 0, -5, 5, "Z-neg"},
        {5.5f, 0, 0, 5.5f, "X-pos"},
    };
    TEvent event(7);
    double time = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.axis);
        event.AddValues(time, step.x, step.y, step.z);
        time += 0.625;
        EXPECT_EQ(event.Max, step.max);
        EXPECT_EQ(event.MaxAxis(), step.axis);
    }
}

TEST(Event, KeepsSampleTimesAndValues) {
    TEvent event(0);
    EXPECT_EQ(event.GetStartTime(), 0.0);
    // The fraction is 912/1024, so the start lies on the tick grid and can be compared exactly.
    const double start = 1234567.890625;  // about 20 minutes into the recording
    for (int i = 0; i < 25000; ++i) event.AddValues(start + i * 0.15625, float(i), -float(i), 0.5f);
    EXPECT_EQ(event.GetStartTime(), start);
    const TEventValue first = event.GetItem(0);
    EXPECT_EQ(first.time, start);
    EXPECT_TRUE(event.HasRegularTimes());  // 160 ticks a sample
    const TEventValue last = event.GetItem(24999);
    EXPECT_NEAR(last.time, start + 24999 * 0.15625, 1e-6);
    // The offset is the index times the step, 3906.09375 ms here, which a double holds exactly.
    EXPECT_EQ(event.OffsetAt(24999), 24999 * 0.15625);
    EXPECT_EQ(last.xvalue, 24999.0f);
    EXPECT_EQ(last.yvalue, -24999.0f);
    EXPECT_EQ(last.zvalue, 0.5f);
    EXPECT_THROW(event.GetItem(25000), std::out_of_range);
}

// Times that leave the step are kept exactly; the ones before keep their
// place on the step.
TEST(Event, IrregularTimesAreKeptExactly) {
    struct Case {
        const char* name;
        std::vector<double> times;
        bool regular;
    };
    // At 1.08e9 ms neighbouring doubles lie about 2.4e-7 apart, so the tolerance of 1e-6 below
    // covers about four of them.
    const double start = 86400000.0 * 12.5;  // day 12 of a recording
    // A regular series needs a positive step of whole ticks: 0.625 ms is 640 ticks, but 0.3 ms is
    // 307.2. The gap case breaks at its fourth sample, where the step would give 1.875 and not
    // 2.5. Deviations of 2e-7 ms are far below a tick and are absorbed.
    const Case cases[] = {
        {"one step", {start, start + 0.625, start + 1.25, start + 1.875}, true},
        {"one sample", {start}, true},
        {"a gap", {start, start + 0.625, start + 1.25, start + 2.5}, false},
        {"off the tick grid", {start, start + 0.3, start + 0.6}, false},
        {"step of zero", {start, start, start}, false},
        {"backwards", {start, start - 0.625}, false},
        {"file rounding stays on the step", {start, start + 0.625 + 2e-7, start + 1.25 - 2e-7}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEvent event(0);
        for (double t : c.times) event.AddValues(t, 1, 2, 3);
        EXPECT_EQ(event.HasRegularTimes(), c.regular);
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            const double read = event.GetItem(static_cast<int>(i)).time;
            if (c.regular) {
                EXPECT_NEAR(read, c.times[i], 1e-6);
            } else if (i >= 2 || c.times.size() <= 2) {
                // In longer series the first two samples are left out here, as they may have been
                // placed on a step before the third one broke it; the offset check below still
                // covers them.
                EXPECT_EQ(read, c.times[i]);
            }
            EXPECT_NEAR(event.OffsetAt(i), c.times[i] - c.times[0], 1e-6);
        }
    }
}

TEST(SensorList, SeriesKeepTheirSamplesAndStartTime) {
    TSensorList list;
    list.AddValues(1.0, 2.0f);  // no sensor yet: dropped
    TSensor& first = list.Add("Temperature");
    EXPECT_EQ(first.GetStartTime(), 0.0);
    first.AddValues(60000.0, 21.5f);
    TSensor& second = list.Add("RH");
    list.AddValues(120000.0, 40.0f);  // goes to the last sensor
    EXPECT_EQ(list.GetItem(0).ID, 0);
    EXPECT_EQ(list.GetItem(1).ID, 1);
    // The start time is that of the sensor's first sample; it was 0 while the sensor was empty.
    EXPECT_EQ(list.GetItem(0).GetStartTime(), 60000.0);
    EXPECT_EQ(second.Name, "RH");
    ASSERT_EQ(list.GetItem(1).Count(), 1);
    EXPECT_EQ(list.GetItem(1).GetItem(0).time, 120000.0);
    EXPECT_EQ(list.GetItem(1).GetItem(0).xvalue, 40.0f);
    EXPECT_THROW(list.GetItem(1).GetItem(1), std::out_of_range);
    EXPECT_THROW(list.GetItem(2), std::out_of_range);
}

}  // namespace
}  // namespace jov::datafile
