// Statistics over shock events and sensor series, and index look-ups in
// chart series, shared by the viewer's tables, charts, navigator and exports.
// A chart series enters as its x values (ascending, as every series of the
// viewer is) plus the displayed index range where that matters. Look-ups use
// binary search with the tie rules of the linear walks they stand for.
#pragma once

#include <span>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "datafile/uOtherSensors.h"

namespace jov::datafile {

// "No end" of GetLineIndexRange.
constexpr int kLineRangeOpen = 99999999;

// The last displayed point (indexes firstDisplayed..lastVisible) with
// x <= cursorX; the first displayed point when all lie right of the cursor.
// -1 when the displayed range holds no point.
int FindLineCursorIndex(std::span<const double> xValues, int firstDisplayed, int lastVisible,
                        double cursorX);
int FindBarCursorIndex(std::span<const double> xValues, int firstDisplayed, int lastVisible,
                       double cursorX);

// The value of the sample nearest to dateTime (days), sample times read as
// startTime + ms / 86400000: the first sample at or after the moment, unless
// the sample just before it (in the series' order) is strictly nearer; a tie
// takes the later sample. Where several readings share one time, the first
// of them stands for a moment at or before that time, the last for a moment
// after it. Before the first sample the first value, after the last the
// last value. NaN for a sensor without samples.
float GetSensorValueAt(const TSensor& sensor, double startTime, double dateTime);
// The same on the global lists (sensor index in SensorList).
float GetSensorValueAt(int sensorIndex, double dateTime);

// Milliseconds the event spends at or above the start threshold until it
// falls below the stop threshold (mission thresholds when the mission data
// is valid, else 6 g both); a run still open at the last sample ends there.
double GetEventDuration(const TEvent& event, const TMissionData& mission);
double GetEventDuration(int eventIndex);

// Trapezoid area (g*ms) of the magnitude above 1 g over the stretches where
// both neighbouring samples exceed 1 g; 0 for fewer than two samples.
double GetEventIntensity(const TEvent& event);
double GetEventIntensity(int eventIndex);

// Computes both statistics of a complete event in one pass and keeps them
// in it: GetEventDuration (for these thresholds) and GetEventIntensity then
// answer from them, with the very same values. The reader does this for each
// event as soon as the next one starts, beside the inflating of the file.
void KeepEventStatistics(TEvent& event, const TMissionData& mission);

// first: the first point with x >= x1; last: the point before the first one
// with x > x2. Both kLineRangeOpen when no point reaches x1; last
// kLineRangeOpen when no point passes x2.
void GetLineIndexRange(int& first, int& last, std::span<const double> xValues, double x1, double x2);

// first: the first point with x >= x1 (else both -1); last: the last index
// when the last point has x <= x2, else the first point with x == x2, else
// the one before the first point with x > x2.
void GetPointIndexRange(int& first, int& last, std::span<const double> xValues, double x1, double x2);

}  // namespace jov::datafile
