/*
 * Checks the calculations behind the charts: how long and how strong an event is, which sensor
 * reading belongs to a moment, and which points a cursor or a visible window selects. Inputs are
 * small series with results worked out by hand, or irregular ones compared with a plain walk over
 * the samples. Sample times are in milliseconds from the start of the recording, while the moments
 * asked for are in days, so the start time links the two. The last test repeats some of the
 * calculations through the global model and has to leave it empty.
 */
#include "datafile/uTChartTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace jov::datafile {
namespace {

TEvent EventOf(const std::vector<std::array<double, 4>>& samples) {  // ms, x, y, z
    TEvent event(0);
    for (const auto& s : samples) event.AddValues(s[0], float(s[1]), float(s[2]), float(s[3]));
    return event;
}

// A run is measured up to the first sample that no longer belongs to it, so it lasts from 100 to
// 102 and gives 2. The run that begins on the last sample has no later time to reach and adds 0.
TEST(EventDuration, DefaultThresholdWithoutMissionData) {
    // Magnitudes 7, 7, 5, 7 at 0..3 ms: above from 0 to 2, again from 3.
    const TEvent event = EventOf({{100, 7, 0, 0}, {101, 0, 7, 0}, {102, 3, 4, 0}, {103, 0, 0, 7}});
    EXPECT_EQ(GetEventDuration(event, TMissionData{}), 2.0);
}

// Two thresholds apply: a run begins at 5 or more and goes on while the magnitude is at least 3. A
// magnitude of 4 therefore keeps a run alive but cannot start one.
TEST(EventDuration, StopThresholdKeepsARunGoing) {
    TMissionData mission;
    mission.bValid = true;
    mission.adxl_level_on = 5;
    mission.adxl_level_off = 3;
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> samples;
        double duration;
    };
    // An open run is closed at the last sample, hence 9 - 2 = 7 in the third case. With two runs
    // the lengths are added, (1 - 0) + (4 - 3) = 2, and the gap between them is left out.
    const Case cases[] = {
        {"stays at the stop threshold", {{0, 5, 0, 0}, {1, 3, 0, 0}, {2, 2, 0, 0}}, 2},
        {"below start never begins", {{0, 4.9, 0, 0}, {1, 4, 0, 0}, {2, 4, 0, 0}}, 0},
        {"open to the last sample", {{0, 1, 0, 0}, {2, 6, 0, 0}, {5, 4, 0, 0}, {9, 3.5, 0, 0}}, 7},
        {"starts on the last sample", {{0, 1, 0, 0}, {4, 6, 0, 0}}, 0},
        {"two runs", {{0, 6, 0, 0}, {1, 2, 0, 0}, {3, 6, 0, 0}, {4, 0, 0, 0}}, 2},
        {"empty event", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(GetEventDuration(EventOf(c.samples), mission), c.duration);
    }
}

// The area between two samples is the mean of their magnitudes above 1 g times the milliseconds
// between them. For magnitudes 2 and 3 over 2 ms that is (1 + 2) / 2 * 2 = 3.
TEST(EventIntensity, TrapezoidAboveOneG) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> samples;
        double intensity;
    };
    // A stretch counts only if both of its ends lie above 1 g. The series 3, 1, 3 thus gives 0,
    // where a plain trapezoid would give 1 + 1 = 2.
    const Case cases[] = {
        {"two samples", {{0, 0, 0, 2}, {2, 0, 0, 3}}, 3},
        {"one sample", {{0, 0, 0, 5}}, 0},
        {"exactly one g", {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, -1}}, 0},
        {"one end at or below one g", {{0, 0, 0, 3}, {1, 0, 0, 1}, {2, 0, 0, 3}}, 0},
        {"magnitude of all axes", {{0, 3, 4, 0}, {1, 0, 0, 5}}, 4},
        {"no samples", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(GetEventIntensity(EventOf(c.samples)), c.intensity, 1e-12);
    }
}

// The statistics a load keeps with an event are the values a walk over its
// samples gives, to the last bit; other thresholds, or a sample added
// later, are worked out afresh.
TEST(EventStatistics, KeptValuesEqualAFreshWalk) {
    TMissionData mission;
    mission.bValid = true;
    mission.adxl_level_on = 2.5f;
    mission.adxl_level_off = 1.75f;
    std::vector<TEvent> events;
    std::uint32_t seed = 7;
    // A fixed seed and unsigned wrap-around give the same series on every run. The top 12 bits are
    // shifted and scaled to values from -4 to just under 4, so magnitudes fall on both sides of
    // the two thresholds.
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int>(seed >> 20) - 2048) / 512.0;
    };
    for (int e = 0; e < 6; ++e) {
        std::vector<std::array<double, 4>> samples;
        // The first event has a single sample, the case without any interval; the others grow from
        // 50 to 250 samples.
        const int count = e == 0 ? 1 : 50 * e;
        for (int i = 0; i < count; ++i) {
            // A step of 0.625 is exact in binary and 0.7 is not, so the irregular event has
            // intervals that differ in their last bits. A shortcut that assumes equal steps would
            // show up in the exact comparisons below.
            const double time = 1000.0 * e + i * (e == 3 ? 0.7 : 0.625);  // one irregular event
            samples.push_back({time, noise(), noise(), noise()});
        }
        events.push_back(EventOf(samples));
    }
    TMissionData defaults;
    for (std::size_t e = 0; e < events.size(); ++e) {
        SCOPED_TRACE(e);
        TEvent kept = events[e];
        KeepEventStatistics(kept, mission);
        ASSERT_TRUE(kept.KeptStatistics().kept);
        EXPECT_EQ(GetEventDuration(kept, mission), GetEventDuration(events[e], mission));
        EXPECT_EQ(GetEventIntensity(kept), GetEventIntensity(events[e]));
        // The statistics were kept for the mission's thresholds, so asking with the defaults must
        // not return the kept duration.
        EXPECT_EQ(GetEventDuration(kept, defaults), GetEventDuration(events[e], defaults));
        // A new sample makes the kept values out of date, so adding one has to drop them. The same
        // sample goes into a copy that kept nothing, and both must then agree.
        kept.AddValues(1e6, 9, 9, 9);
        EXPECT_FALSE(kept.KeptStatistics().kept);
        TEvent grown = events[e];
        grown.AddValues(1e6, 9, 9, 9);
        EXPECT_EQ(GetEventIntensity(kept), GetEventIntensity(grown));
        EXPECT_EQ(GetEventDuration(kept, mission), GetEventDuration(grown, mission));
    }
}

TEST(SensorValueAt, NearestSampleWithTiesToTheLater) {
    TSensor sensor(0, "Temperature");
    const double start = 45000.0;
    for (int i = 0; i < 5; ++i) sensor.AddValues(i * 60000.0, 20.0f + i);  // one per minute
    const double minute = 1.0 / 1440.0;
    struct Case {
        const char* name;
        double at;
        float value;
    };
    const Case cases[] = {
        {"before the first", start - 1.0, 20},
        {"at the first", start, 20},
        {"exactly on a sample", start + 2 * minute, 22},
        {"nearer the earlier", start + 2.4 * minute, 22},
        {"nearer the later", start + 2.6 * minute, 23},
        {"exactly between", start + 2.5 * minute, 23},
        {"after the last", start + 10 * minute, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetSensorValueAt(sensor, start, c.at), c.value);
    }
    // Without samples the answer is NaN, which is unequal even to itself, so it has to be tested
    // with isnan.
    EXPECT_TRUE(std::isnan(GetSensorValueAt(TSensor(1, "RH"), start, start)));
}

TEST(SensorValueAt, AgreesWithALinearWalkOnIrregularSeries) {
    TSensor sensor(0, "RH");
    double t = 0;
    for (int i = 0; i < 200; ++i) {
        // When i is a multiple of 7 the step is 0 and the time repeats; otherwise the gap is 1 to
        // 6 seconds.
        t += (i % 7) * 1000.0;  // repeats and irregular gaps
        sensor.AddValues(t, float(i));
    }
    const double start = 40000.0;
    // The reference finds the first sample at or after the moment and then picks between it and
    // its predecessor. The strict comparison gives a tie to the later one, and past the end the
    // last value is returned. Times are converted to days before comparing, so the distances are
    // judged in the unit of the moment asked for.
    auto linear = [&](double at) {
        const auto times = sensor.Times();
        std::size_t i = 0;
        while (i < times.size() && times[i] / 86400000.0 + start < at) ++i;
        if (i == times.size()) return sensor.Values().back();
        const double di = times[i] / 86400000.0 + start;
        if (di == at || i == 0) return sensor.Values()[i];
        const double dp = times[i - 1] / 86400000.0 + start;
        return std::fabs(at - dp) < std::fabs(at - di) ? sensor.Values()[i - 1] : sensor.Values()[i];
    };
    for (double ms = -5000; ms < t + 5000; ms += 333.0) {
        const double at = start + ms / 86400000.0;
        ASSERT_EQ(GetSensorValueAt(sensor, start, at), linear(at)) << ms;
    }
}

// Two readings at one time: "the sample before" the first one at or after
// a moment is the one just before it in the series, so a moment at or
// shortly before the doubled time takes its first reading and a moment
// shortly after it the second.
TEST(SensorValueAt, ReadingsAtOneTimeAnswerFromEitherSideInSeriesOrder) {
    TSensor sensor(0, "Temperature");
    const std::pair<double, float> readings[] = {{0, 10},      {60000, 11},  {60000, 12},
                                                 {120000, 13}, {180000, 14}, {180000, 15}};
    for (const auto& [ms, value] : readings) sensor.AddValues(ms, value);
    const double start = 45000.0;
    auto at = [&](double ms) { return start + ms / 86400000.0; };
    struct Case {
        const char* name;
        double ms;
        float value;
    };
    // At 61000 the first sample at or after is the one at 120000, and its predecessor in the
    // series is the second reading of the pair. That one is 1 s away against 59 s, so the answer
    // is 12. At 60000 the search stops at the first reading of the pair, 11.
    const Case cases[] = {
        {"just before the pair", 59000, 11},
        {"on the pair", 60000, 11},
        {"just after the pair", 61000, 12},
        {"between the pair and the next, nearer the pair", 89000, 12},
        {"exactly between the pair and the next: the later", 90000, 13},
        {"just before the last pair", 179000, 14},
        {"on the last pair", 180000, 14},
        {"after the last: the last reading", 500000, 15},
        {"before the first", -1000, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetSensorValueAt(sensor, start, at(c.ms)), c.value);
    }
}

// The result stays within the displayed range: a cursor left of it gives the first index, one to
// the right the last. On a repeated value the later index wins, so cursor 2 gives 2 and not 1. A
// last index beyond the data is cut back, and an empty range gives -1.
TEST(CursorIndex, LastDisplayedPointAtOrLeftOfTheCursor) {
    const std::vector<double> xs = {1, 2, 2, 3, 5, 8, 13};
    struct Case {
        const char* name;
        int first, last;
        double cursor;
        int index;
    };
    const Case cases[] = {
        {"left of all", 0, 6, 0.5, 0},
        {"left of the displayed range", 2, 5, 1.5, 2},
        {"on a repeated value", 0, 6, 2, 2},
        {"between points", 0, 6, 4, 3},
        {"right of all displayed", 1, 4, 100, 4},
        {"on the last", 0, 6, 13, 6},
        {"range beyond the data", 5, 99, 9, 5},
        {"empty range", 4, 3, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindLineCursorIndex(xs, c.first, c.last, c.cursor), c.index);
        EXPECT_EQ(FindBarCursorIndex(xs, c.first, c.last, c.cursor), c.index);
    }
    EXPECT_EQ(FindLineCursorIndex({}, 0, -1, 1), -1);
}

TEST(IndexRanges, LineAndPointConventions) {
    const std::vector<double> xs = {10, 20, 20, 30, 40};
    struct Case {
        const char* name;
        double x1, x2;
        int lineFirst, lineLast, pointFirst, pointLast;
    };
    constexpr int open = kLineRangeOpen;
    // The two forms differ at the right edge. For x2 = 20 the line range runs to the second 20
    // (index 2), the point range only to the first (index 1). When no point lies beyond x2 the
    // line range is left open, while the point range names the last index, 4. A window without
    // points has last = first - 1, also when x2 is below x1.
    const Case cases[] = {
        {"x1 above every point", 50, 60, open, open, -1, -1},
        {"x2 above every point", 15, 45, 1, open, 1, 4},
        {"x2 on the last point", 15, 40, 1, open, 1, 4},
        {"window between two neighbours", 21, 29, 3, 2, 3, 2},
        {"x2 on a repeated value", 10, 20, 0, 2, 0, 1},
        {"x2 between points", 10, 35, 0, 3, 0, 3},
        {"whole series", 0, 100, 0, open, 0, 4},
        {"x2 below x1", 30, 15, 3, 2, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int first = 0, last = 0;
        GetLineIndexRange(first, last, xs, c.x1, c.x2);
        EXPECT_EQ(first, c.lineFirst);
        EXPECT_EQ(last, c.lineLast);
        GetPointIndexRange(first, last, xs, c.x1, c.x2);
        EXPECT_EQ(first, c.pointFirst);
        EXPECT_EQ(last, c.pointLast);
    }
    // An empty series answers like a window to the right of every point: open for lines, -1 for
    // points.
    int first = 0, last = 0;
    GetLineIndexRange(first, last, {}, 0, 1);
    EXPECT_EQ(first, open);
    GetPointIndexRange(first, last, {}, 0, 1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST(Statistics, GlobalFormsReadTheGlobalModel) {
    EventList.Clear();
    SensorList.Clear();
    MissionData = TMissionData{};
    EventList.StartTime = 45000.0;
    EventList.NewEvent();
    EventList.AddValues(0, 0, 0, 7);
    EventList.AddValues(1, 0, 0, 7);
    EventList.AddValues(2, 0, 0, 1);
    SensorList.Add("T").AddValues(0, 4.0f);
    // The magnitudes are 7, 7 and 1 at 0, 1 and 2 ms. The run ends at the sample at 2 ms, giving a
    // duration of 2, and only the first millisecond has both ends above 1 g, giving 6.
    EXPECT_EQ(GetEventDuration(0), 2.0);
    EXPECT_DOUBLE_EQ(GetEventIntensity(0), 6.0);
    EXPECT_EQ(GetSensorValueAt(0, 45001.0), 4.0f);
    // No sample reaches 8, so the duration falls to 0 without the event being touched: the mission
    // data is read at the time of the call.
    MissionData.bValid = true;
    MissionData.adxl_level_on = 8;
    MissionData.adxl_level_off = 8;
    EXPECT_EQ(GetEventDuration(0), 0.0);
    // The list holds one event, so index 1 is already past the end and is reported by an
    // exception, not by a zero.
    EXPECT_THROW(GetEventDuration(1), std::out_of_range);
    // The model is global and would carry this event, sensor and thresholds into later tests.
    EventList.Clear();
    SensorList.Clear();
    MissionData = TMissionData{};
}

}  // namespace
}  // namespace jov::datafile
