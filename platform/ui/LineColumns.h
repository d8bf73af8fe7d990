// How a thin aliased line whose x never decreases is filled instead of
// stroked: the rows it covers in each pixel column, painted a band of rows
// at a time.
//
// Such a line passes every column once, so what it covers there is one run
// of rows, from where it enters to where it leaves and every turn between.
// Stroking the polyline of a dense noisy series walks the same pixels two
// and three times, one blended pixel at a time. Filling each column as a
// rectangle of its own walks the whole buffer down one column after
// another, one fill call and one cache line per pixel; the rows of a dense
// series span most of the plot, so that is most of a frame. A band of rows
// small enough to stay in the cache is filled column by column instead and
// copied onto the buffer in one call.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <vector>

namespace jov::platform::ui {

// One pixel column's rows: pixels floor(low) .. floor(high), both included.
struct ColumnRows {
    int column;
    double low, high;

    int topRow() const;
    int bottomRow() const;
};

// The columns of `plot` a polyline in pixels crosses, left to right; a
// line's first and last points may lie far outside the plot, rows are
// clamped to just outside it. Empty for a line with a gap (NaN) or going
// backwards.
std::vector<ColumnRows> LineColumnRows(const QVector<QPointF>& points, const QRect& plot);

// Paints the rows of each column in an opaque colour, pixel for pixel as
// one rectangle per column would (through the painter's clip). Columns
// ascend; a column may be missing.
void FillColumnRows(QPainter* painter, const std::vector<ColumnRows>& columns, const QColor& colour);

}  // namespace jov::platform::ui
