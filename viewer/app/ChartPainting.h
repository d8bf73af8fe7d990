// Small helpers the viewer's charts share: the window font by family,
// readout runs written left to right, a chart data series as graph points,
// the cursor look-up on an ascending series, the dotted pens, and the zoom
// controls of the charts that keep a zoom history.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <limits>
#include <vector>

#include <QPen>
#include <QVector>
#include <span>

#include "viewer/ChartReadouts.h"
#include "viewer/uLoadPipeline.h"

class QCPPainter;
class QCPRange;
template <class DataType>
class QCPDataContainer;
class QCPGraphData;

namespace jov::platform::ui {
class Chart;
}

namespace jov::viewer::app {

// `base` in the family "Tahoma" (the nearest installed font where it is
// missing), size kept.
QFont TahomaFont(const QFont& base);

// Writes the runs from `origin` (top left of the first text) to the right,
// each in its colour after its gap, with the painter's font; a run that would
// pass `right` starts a new line. Returns the number of lines.
int DrawRuns(QCPPainter* painter, QPoint origin, const std::vector<ReadoutRun>& runs,
             int right = std::numeric_limits<int>::max());

// Keeps `lines` lines of text free above a chart's plot (a readout that
// broke in a narrow chart): the plot's top margin becomes `oneLineTop` plus
// the lines past the first, and the chart replots once more on a change.
void KeepTextLinesFree(platform::ui::Chart& chart, int oneLineTop, int lines, int lineHeight);

// Writes a notice over the plot from `origin` (top left, the painter's
// font); a text too wide for the plot from there is wrapped and centred
// inside the plot instead of running past its edge.
void DrawNoticeText(QCPPainter* painter, const QRect& plot, QPoint origin, const QString& text);

// Pointers and smoothed lines are drawn while the visible points of a series
// lie at least this many pixels apart on average: denser, pointers only merge
// into a band and smoothing is not seen, and painting either costs a frame's
// time on a full logger memory.
constexpr int kMinPointerSpacing = 3;
// True when the series shows more points in `visible` than a plot
// `plotWidth` pixels wide holds at that spacing.
bool DenseInView(const QCPDataContainer<QCPGraphData>& data, const QCPRange& visible, int plotWidth);

// A chart data series as the points of a graph.
QVector<QCPGraphData> GraphPoints(const TSeriesPoints& source);

// The index of the last item whose key is at or left of x; -1 when none.
// `range` must be ascending by keyOf.
template <class Range, class KeyOf>
int LastAtOrLeft(const Range& range, double x, KeyOf keyOf) {
    const auto it = std::upper_bound(range.begin(), range.end(), x,
                                     [&](double value, const auto& item) { return value < keyOf(item); });
    return static_cast<int>(it - range.begin()) - 1;
}

// The indexes of an ascending series that lie inside `visible`: what the
// chart displays of it (first > last when it displays none).
struct DisplayedIndexes {
    int first = 0;
    int last = -1;
};
DisplayedIndexes DisplayedIndexesOf(std::span<const double> keys, const QCPRange& visible);

// A dotted line `width` pixels thick: square dots one width long, two
// widths apart (a square cap would stretch the dots into dashes).
QPen DottedPen(const QColor& colour, int width);

// An acceleration axis lock: locked, zoom and panning move the time (or
// frequency) axis only; unlocked, they move the value axes too.
void LockAccelerationAxis(platform::ui::Chart& chart, bool locked);
// "Zoom Reset": the zoom history off, the zoom undone to where it started,
// the history on again.
void ZoomResetChart(platform::ui::Chart& chart);

}  // namespace jov::viewer::app
