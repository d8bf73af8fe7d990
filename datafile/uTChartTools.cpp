/*
 * Answers the chart's questions about loaded data: which point lies under a cursor, which points
 * fall in an x range, what a sensor read at a moment, and how long and how strong an event was.
 * The lookups are binary searches, so x values and sample times must be in ascending order. Event
 * statistics come from one walk over the samples, which the file reader runs through
 * KeepEventStatistics as events are completed; the getters return the kept result where it still
 * applies and otherwise walk again. Overloads taking an index read the global lists.
 */
#include "datafile/uTChartTools.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/datetime.h"

namespace jov::datafile {
namespace {

constexpr double kDefaultShockThreshold = 6.0;  // g

double Magnitude(const TEventSample& sample) {
    const double x = sample.xvalue, y = sample.yvalue, z = sample.zvalue;
    return std::sqrt(x * x + y * y + z * z);
}

int ToIndex(std::ptrdiff_t position) { return static_cast<int>(position); }

}  // namespace

// Picks the last displayed point at or left of the cursor. With x values 0, 10, 20 all displayed,
// a cursor at 15 gives 1, and one at -5 gives 0 because the first point also serves everything
// left of it. An empty or fully clipped range gives -1.
int FindLineCursorIndex(std::span<const double> xValues, int firstDisplayed, int lastVisible,
                        double cursorX) {
    const int size = static_cast<int>(xValues.size());
    const int first = std::max(firstDisplayed, 0);
    const int last = std::min(lastVisible, size - 1);
    if (first > last) return -1;
    const auto begin = xValues.begin() + first;
    const auto end = xValues.begin() + last + 1;
    // The walk stops at the first point right of the cursor.
    const int stop = ToIndex(std::upper_bound(begin, end, cursorX) - xValues.begin());
    return stop == first ? first : stop - 1;
}

int FindBarCursorIndex(std::span<const double> xValues, int firstDisplayed, int lastVisible,
                       double cursorX) {
    // A cursor between two bars picks the left one, even when the right one is nearer.
    return FindLineCursorIndex(xValues, firstDisplayed, lastVisible, cursorX);
}

namespace {

// The index of the sample nearest to dateTime: the first at or after it,
// unless the one before is strictly nearer. The sensor has samples.
std::size_t NearestSampleIndex(std::span<const double> times, double startTime, double dateTime) {
    auto dateTimeOf = [&](std::size_t i) { return times[i] / platform::kMsPerDay + startTime; };
    // First sample at or after the moment.
    std::size_t low = 0, high = times.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (dateTimeOf(middle) < dateTime) low = middle + 1;
        else high = middle;
    }
    const std::size_t i = low;
    // Past the last sample the last one is nearest; with no samples this subtraction would wrap
    // around.
    if (i == times.size()) return i - 1;
    if (i == 0 || dateTimeOf(i) == dateTime) return i;
    const bool earlierIsNearer =
        std::fabs(dateTime - dateTimeOf(i - 1)) < std::fabs(dateTime - dateTimeOf(i));
    return earlierIsNearer ? i - 1 : i;
}

}  // namespace

float GetSensorValueAt(const TSensor& sensor, double startTime, double dateTime) {
    const auto times = sensor.Times();
    // Without samples the result is NaN, which callers must test with isnan, since it equals
    // nothing.
    if (times.empty()) return std::numeric_limits<float>::quiet_NaN();
    return sensor.Values()[NearestSampleIndex(times, startTime, dateTime)];
}

float GetSensorValueAt(int sensorIndex, double dateTime) {
    return GetSensorValueAt(SensorList.GetItem(sensorIndex), EventList.StartTime, dateTime);
}

namespace {

struct TDurationThresholds {
    double on;
    double off;
};

TDurationThresholds ThresholdsOf(const TMissionData& mission) {
    return mission.bValid ? TDurationThresholds{mission.adxl_level_on, mission.adxl_level_off}
                          : TDurationThresholds{kDefaultShockThreshold, kDefaultShockThreshold};
}

// Both statistics in one walk; each sum takes exactly the steps the rules
// give it, so the results equal those of separate walks.
TKeptEventStatistics ComputeEventStatistics(const TEvent& event, TDurationThresholds thresholds) {
    TKeptEventStatistics statistics;
    // Kept with the result so that GetEventDuration can tell whether the duration fits the
    // thresholds in force.
    statistics.durationOn = thresholds.on;
    statistics.durationOff = thresholds.off;
    const auto samples = event.Samples();
    bool above = false;
    double mark = 0;
    double previousExcess = 0;  // magnitude above 1 g of the sample before
    double previousOffset = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double m = Magnitude(samples[k]);
        const double r = event.OffsetAt(k);  // ms after the event's first sample
        if (!above) {
            if (m >= thresholds.on) {
                above = true;
                mark = r;
            }
        } else if (m < thresholds.off || k + 1 == samples.size()) {
            // The span ends at the first sample below the off level, or at the event's last
            // sample. With both levels at 6 g, magnitudes 2, 7, 8, 3 at 0, 10, 20, 30 ms add 30 -
            // 10 = 20 ms. A span opened by the last sample itself adds nothing.
            above = false;
            statistics.duration += r - mark;
        }
        const double excess = m - 1.0;
        // Trapezoid area above 1 g, in g times ms; a step with either end at or below 1 g is left
        // out whole.
        if (k > 0 && previousExcess > 0 && excess > 0) {
            statistics.intensity += (previousExcess + excess) * (r - previousOffset) / 2;
        }
        previousExcess = excess;
        previousOffset = r;
    }
    statistics.kept = true;
    return statistics;
}

}  // namespace

double GetEventDuration(const TEvent& event, const TMissionData& mission) {
    const TDurationThresholds thresholds = ThresholdsOf(mission);
    const TKeptEventStatistics& kept = event.KeptStatistics();
    // A mission block read after the event was completed can change the thresholds, and then the
    // kept duration no longer applies.
    if (kept.kept && kept.durationOn == thresholds.on && kept.durationOff == thresholds.off) return kept.duration;
    return ComputeEventStatistics(event, thresholds).duration;
}

double GetEventDuration(int eventIndex) {
    return GetEventDuration(EventList.GetItem(eventIndex), MissionData);
}

double GetEventIntensity(const TEvent& event) {
    const TKeptEventStatistics& kept = event.KeptStatistics();
    if (kept.kept) return kept.intensity;
    // Intensity does not depend on the thresholds, so any mission data will do here.
    return ComputeEventStatistics(event, ThresholdsOf(TMissionData{})).intensity;
}

void KeepEventStatistics(TEvent& event, const TMissionData& mission) {
    event.KeepStatistics(ComputeEventStatistics(event, ThresholdsOf(mission)));
}

double GetEventIntensity(int eventIndex) { return GetEventIntensity(EventList.GetItem(eventIndex)); }

// For x values 0, 10, 20, 30 and the range 5 to 25, first is 1 and last is 2. Last stays
// kLineRangeOpen when no point lies beyond x2, and both do when every point lies left of x1. A
// range falling between two points gives last = first - 1.
void GetLineIndexRange(int& first, int& last, std::span<const double> xValues, double x1, double x2) {
    first = last = kLineRangeOpen;
    const auto from = std::lower_bound(xValues.begin(), xValues.end(), x1);
    if (from == xValues.end()) return;
    first = ToIndex(from - xValues.begin());
    const auto beyond = std::upper_bound(from, xValues.end(), x2);
    if (beyond != xValues.end()) last = ToIndex(beyond - xValues.begin()) - 1;
}

void GetPointIndexRange(int& first, int& last, std::span<const double> xValues, double x1, double x2) {
    first = last = -1;
    const auto from = std::lower_bound(xValues.begin(), xValues.end(), x1);
    if (from == xValues.end()) return;
    first = ToIndex(from - xValues.begin());
    if (xValues.back() <= x2) {
        last = static_cast<int>(xValues.size()) - 1;
        return;
    }
    const auto reach = std::lower_bound(from, xValues.end(), x2);  // exists: the last point passes x2
    const int index = ToIndex(reach - xValues.begin());
    // A point exactly at x2 is included; of several there, only the first is.
    last = *reach == x2 ? index : index - 1;
}

}  // namespace jov::datafile
