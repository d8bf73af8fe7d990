/*
 * Turns a left-to-right polyline into one run of rows per pixel column and paints those runs.
 * LineColumnRows follows the segments and widens a column's run at each point and at each border
 * crossing. FillColumnRows then copies the runs in bands when device pixels map one to one and the
 * colour is opaque, and otherwise draws one rectangle per column. It relies on the ascending
 * column order that the first step yields.
 */
#include "platform/ui/LineColumns.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RasterPainting.h"

namespace jov::platform::ui {

namespace {

// Columns arrive in ascending order, so only the last entry can be the one to widen.
void CoverColumn(std::vector<ColumnRows>& columns, int column, double y) {
    if (columns.empty() || columns.back().column != column) {
        columns.push_back({column, y, y});
        return;
    }
    columns.back().low = std::min(columns.back().low, y);
    columns.back().high = std::max(columns.back().high, y);
}

// Rows of the band painted at a time: 64 rows of a plot 1,600 pixels wide
// are 400 KiB, well inside a second-level cache.
constexpr int kBandRows = 64;

// One rectangle per column: for painters that scale or blend, where the
// band's pixels would not land one to one.
void FillColumnByColumn(QPainter* painter, const std::vector<ColumnRows>& columns, const QColor& colour) {
    for (const ColumnRows& rows : columns) {
        painter->fillRect(QRect(rows.column, rows.topRow(), 1, rows.bottomRow() - rows.topRow() + 1), colour);
    }
}

// The band lands where the rectangles would only while whole pixels stay
// whole pixels.
bool CopiesBandsOneToOne(const QPainter* painter) {
    const QTransform& transform = painter->transform();
    return PaintsDevicePixelsOneToOne(painter) && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

}  // namespace

int ColumnRows::topRow() const { return static_cast<int>(std::floor(low)); }

// The end row is included: a run from 3.2 to 5.0 covers rows 3, 4 and 5.
int ColumnRows::bottomRow() const { return static_cast<int>(std::floor(high)); }

std::vector<ColumnRows> LineColumnRows(const QVector<QPointF>& points, const QRect& plot) {
    std::vector<ColumnRows> columns;
    const auto cover = [&](double column, double y) {
        // Tested while still a double: a point far outside the plot might not fit an int.
        if (column < plot.left() || column > plot.right()) return;
        // Clamping one row outside, not at the edge, lets a line that leaves the plot run through
        // its last row, and keeps a line wholly above or below out of it.
        CoverColumn(columns, static_cast<int>(column), std::clamp(y, plot.top() - 1.0, plot.bottom() + 1.0));
    };
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF to = points[i];
        if (std::isnan(to.x()) || std::isnan(to.y())) return {};
        if (i > 0) {
            const QPointF from = points[i - 1];
            if (to.x() < from.x()) return {};
            // Where the segment crosses each column border inside the plot.
            const double slope = to.x() > from.x() ? (to.y() - from.y()) / (to.x() - from.x()) : 0;
            const double last = std::min(to.x(), plot.right() + 1.0);
            // From (0.5, 10) to (2.5, 30) the slope is 10 and the borders 1 and 2 are crossed at
            // 15 and 25. Each crossing counts for the columns on both sides, so columns 0, 1 and 2
            // get 10 to 15, 15 to 25 and 25 to 30. Starting at the plot's left edge and stopping
            // one past its right keeps a long segment outside the plot from costing steps.
            for (double border = std::max(std::floor(from.x()) + 1, plot.left() + 0.0); border <= last; border += 1) {
                const double y = from.y() + (border - from.x()) * slope;
                cover(border - 1, y);
                cover(border, y);
            }
        }
        cover(std::floor(to.x()), to.y());
    }
    return columns;
}

void FillColumnRows(QPainter* painter, const std::vector<ColumnRows>& columns, const QColor& colour) {
    if (columns.empty()) return;
    if (!CopiesBandsOneToOne(painter) || colour.alpha() != 255) {
        FillColumnByColumn(painter, columns, colour);
        return;
    }
    // Columns ascend, so the first and last give the width; a missing one in between stays
    // transparent.
    const int left = columns.front().column;
    const int width = columns.back().column - left + 1;
    int top = columns.front().topRow();
    int bottom = columns.front().bottomRow();
    for (const ColumnRows& rows : columns) {
        top = std::min(top, rows.topRow());
        bottom = std::max(bottom, rows.bottomRow());
    }
    QImage band(width, std::min(kBandRows, bottom - top + 1), QImage::Format_ARGB32_Premultiplied);
    // The image format is premultiplied; at alpha 255 the plain colour value is the same.
    const QRgb pixel = colour.rgba();
    const qsizetype stride = band.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    // Rows 10 to 150 give bands starting at 10, 74 and 138, the last with 13 rows. The one image
    // is reused, so it is cleared for each band.
    for (int bandTop = top; bandTop <= bottom; bandTop += band.height()) {
        const int bandBottom = std::min(bandTop + band.height() - 1, bottom);
        band.fill(Qt::transparent);
        QRgb* const pixels = reinterpret_cast<QRgb*>(band.bits());
        for (const ColumnRows& rows : columns) {
            const int from = std::max(rows.topRow(), bandTop);
            const int to = std::min(rows.bottomRow(), bandBottom);
            QRgb* at = pixels + (from - bandTop) * stride + (rows.column - left);
            for (int row = from; row <= to; ++row, at += stride) *at = pixel;
        }
        painter->drawImage(QPoint(left, bandTop), band, QRect(0, 0, width, bandBottom - bandTop + 1));
    }
}

}  // namespace jov::platform::ui
