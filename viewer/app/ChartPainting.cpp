/*
 * Measures and paints chart text and prepares series data, pens and zoom behaviour through free
 * functions that keep no state between calls. DrawRuns and DrawNoticeText measure with the
 * painter's current font, so it must be set before the call. The line count from DrawRuns fits the
 * `lines` argument of KeepTextLinesFree, which turns it into a top margin.
 */
#include "viewer/app/ChartPainting.h"

#include <qcustomplot.h>

#include "platform/ui/Chart.h"
#include "viewer/app/uMainColors.h"

namespace jov::viewer::app {

QFont TahomaFont(const QFont& base) {
    QFont font = base;
    font.setFamily("Tahoma");
    return font;
}

void KeepTextLinesFree(platform::ui::Chart& chart, int oneLineTop, int lines, int lineHeight) {
    const int top = oneLineTop + (lines - 1) * lineHeight;
    QMargins margins = chart.axisRect()->minimumMargins();
    // An unchanged margin ends here; otherwise each call would queue another replot. With
    // `oneLineTop` 20, three lines and a line height of 15, top is 50.
    if (margins.top() == top) return;
    margins.setTop(top);
    chart.axisRect()->setMinimumMargins(margins);
    chart.replot(QCustomPlot::rpQueuedReplot);
}

int DrawRuns(QCPPainter* painter, QPoint origin, const std::vector<ReadoutRun>& runs, int right) {
    const QFontMetrics metrics(painter->font());
    int x = origin.x();
    int y = origin.y();
    int lines = 1;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ReadoutRun& run = runs[i];
        const QString text = ToQString(run.text);
        const int width = metrics.horizontalAdvance(text);
        x += i == 0 ? 0 : run.gap;
        // The first run never wraps, even when too wide, and a wrapped run loses its gap. From x
        // 10 with `right` 100, widths 40 and gaps 10, the second run ends exactly at 100 and
        // stays; the third would end at 150 and restarts at 10.
        if (i > 0 && x + width > right) {
            x = origin.x();
            y += metrics.lineSpacing();
            ++lines;
        }
        painter->setPen(ToQColor(run.colour));
        painter->drawText(QPoint(x, y + metrics.ascent()), text);
        x += width;
    }
    return lines;
}

void DrawNoticeText(QCPPainter* painter, const QRect& plot, QPoint origin, const QString& text) {
    const QFontMetrics metrics(painter->font());
    if (origin.x() >= plot.left() && origin.x() + metrics.horizontalAdvance(text) <= plot.right()) {
        painter->drawText(QPoint(origin.x(), origin.y() + metrics.ascent()), text);
        return;
    }
    constexpr int kInset = 8;
    painter->drawText(plot.adjusted(kInset, kInset, -kInset, -kInset), Qt::AlignCenter | Qt::TextWordWrap, text);
}

bool DenseInView(const QCPGraphDataContainer& data, const QCPRange& visible, int plotWidth) {
    const auto shown = data.findEnd(visible.upper, false) - data.findBegin(visible.lower, false);
    // Integer division: a plot 900 pixels wide gives 300, so 301 points are dense and 300 are not.
    return shown > plotWidth / kMinPointerSpacing;
}

QVector<QCPGraphData> GraphPoints(const TSeriesPoints& source) {
    // Where x and y differ in length, the surplus values are dropped.
    const std::size_t count = std::min(source.x.size(), source.y.size());
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(count));
    for (std::size_t p = 0; p < count; ++p) points.append(QCPGraphData(source.x[p], source.y[p]));
    return points;
}

DisplayedIndexes DisplayedIndexesOf(std::span<const double> keys, const QCPRange& visible) {
    // Both bounds are inclusive. Keys 1, 2, 3, 4 with 1.5 to 3 visible give first 1 and last 2;
    // with 2.2 to 2.8 visible, first 2 and last 1, which means none.
    const auto first = std::lower_bound(keys.begin(), keys.end(), visible.lower);
    const auto pastLast = std::upper_bound(first, keys.end(), visible.upper);
    return {static_cast<int>(first - keys.begin()), static_cast<int>(pastLast - keys.begin()) - 1};
}

QPen DottedPen(const QColor& colour, int width) {
    QPen pen(colour, width, Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void LockAccelerationAxis(platform::ui::Chart& chart, bool locked) {
    chart.setHorizontalOnly(locked);
    chart.setPanning(locked ? platform::ui::Chart::Panning::Horizontal : platform::ui::Chart::Panning::Both);
}

void ZoomResetChart(platform::ui::Chart& chart) {
    chart.setZoomHistoryEnabled(false);
    chart.undoZoom();
    chart.setZoomHistoryEnabled(true);
}

}  // namespace jov::viewer::app
