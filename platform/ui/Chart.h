// A chart widget on QCustomPlot with the behaviour the viewer's charts need:
// automatic or fixed axis ranges with pixel offsets, extra vertical axes
// stacked outward, axes drawn on part of the plot height, date-time axes
// holding TDateTime days, rectangle zoom with a history, tools drawn on a
// buffered overlay, before- and after-draw hooks, a free-standing legend and
// image export. Series, tools and the overlay are children of the chart.
//
// Drawing waits for the paint: replot() and replotOverlay() only note what
// the next paint of the widget has to draw first, so a chart draws once per
// paint that reaches the screen however often it is asked to, and a hidden
// chart draws when it is shown. A grab is a paint too: it shows the finished
// picture.
#pragma once

#include <QHash>
#include <QImage>
#include <optional>
#include <string>

#include <qcustomplot.h>

#include "platform/chartgeometry.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/ChartTools.h"
#include "platform/ui/DateTimeTicker.h"

namespace jov::platform::ui {

class DrawHook;

class Chart : public QCustomPlot {
    Q_OBJECT
public:
    enum class Panning { None, Horizontal, Both };

    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    // --- series (owned by the chart; the default value axis is the left one)
    LineSeries* addLineSeries(const QString& name, QCPAxis* valueAxis = nullptr);
    PointSeries* addPointSeries(const QString& name, QCPAxis* valueAxis = nullptr);
    BarSeries* addBarSeries(const QString& name, QCPAxis* valueAxis = nullptr);
    const QList<ChartSeries*>& chartSeries() const { return series_; }
    ChartSeries* seriesOf(const QCPAbstractPlottable* plottable) const;
    // Moves a series to another vertical axis.
    void setSeriesAxis(ChartSeries* series, QCPAxis* valueAxis);

    // --- axes (ranges go through these calls: every drawing sets each axis
    // of the plot from its settings, so QCPAxis::setRange alone does not last)
    // A further vertical axis on the left or right, placed outside the ones
    // already there (past their labels and title).
    QCPAxis* addVerticalAxis(QCPAxis::AxisType side);
    // Automatic ends follow the active series on the axis; a fixed end
    // keeps its value. A zoom overrides both until it is undone.
    void setAxisAutomatic(QCPAxis* axis, bool automatic = true);
    void setAxisRange(QCPAxis* axis, double minimum, double maximum);
    void setAxisMinimum(QCPAxis* axis, double minimum);
    void setAxisMaximum(QCPAxis* axis, double maximum);
    bool axisAutomatic(QCPAxis* axis) const;
    // The axis's minimum and maximum as the chart holds them (zoom, fixed or
    // automatic ends), without the pixel offsets and span widening: what a
    // fixed range was set to reads back exactly.
    QCPRange axisLimits(QCPAxis* axis);
    // Pixels kept free at the low and high end of an axis.
    void setAxisOffsets(QCPAxis* axis, int lowPixels, int highPixels);
    // The axis occupies the fractions [start, end] of the plot height (0 =
    // top). It is drawn without line, ticks or labels; its range is widened
    // so that its values land in that part.
    void setAxisSpan(QCPAxis* axis, double startFraction, double endFraction);
    // Line, ticks and sub-ticks in one colour.
    void setAxisColor(QCPAxis* axis, const QColor& color);
    void setAxisTitle(QCPAxis* axis, const QString& text, const QColor& color = Qt::black);
    // Date-time labels (FormatDateTime letters; twoLines splits date and
    // time at the format's first blank).
    DateTimeTicker* setDateTimeAxis(QCPAxis* axis, const std::string& format, bool twoLines = false);
    // A value as the axis labels it (date-time or number), on one line.
    QString axisText(QCPAxis* axis, double value) const;
    // A value as the axis's tick labels show it, with their line breaks.
    QString tickLabelText(QCPAxis* axis, double value) const;
    // The pixel of the axis line across the axis: x for a vertical axis,
    // y for a horizontal one.
    int axisLinePixel(QCPAxis* axis) const;

    // --- coordinates
    QRect plotRect() const;
    QPointF toPixel(double x, double y, QCPAxis* valueAxis = nullptr) const;
    double pixelToValue(QCPAxis* axis, double pixel) const;
    double valueToPixel(QCPAxis* axis, double value) const;
    // Smallest and largest coordinate on the axis over its active series.
    std::optional<QCPRange> dataRange(QCPAxis* axis) const;
    // The values at the axis's first and last pixel: the axis range itself
    // unless offsets widen it.
    QCPRange visibleLimits(QCPAxis* axis) const;
    // Recomputes automatic ranges at the next drawing (series call it when
    // their data or visibility change).
    void invalidateRanges() { rangesDirty_ = true; }
    // Applies automatic ranges now (a drawing does it too).
    void updateRanges();

    // --- tools (owned by the chart)
    ValueCursor* addValueCursor();
    ScopeCursor* addScopeCursor(QCPAxis* valueAxis = nullptr);
    NearestMarker* addNearestMarker(ChartSeries* series);
    ColourLine* addColourLine(QCPAxis* axis);
    ColourBand* addColourBand(QCPAxis* axis, bool inFront);
    QCPLayer* overlayLayer() const { return overlay_; }
    QCPLayer* behindLayer() const { return behind_; }
    // Redraws only the overlay (cursors, markers, front bands, after-draw)
    // at the next paint; nothing more when the whole plot is drawn then.
    void replotOverlay();

    // --- drawing
    // Draws the whole plot at the next paint. Axis ranges and the layout
    // follow at once, so pixel and value conversions read the new geometry
    // right away. rpImmediateRefresh draws now and paints a shown chart at
    // once. (Hides QCustomPlot::replot, which draws at every call.)
    void replot(RefreshPriority priority = rpRefreshHint);

    // --- zoom and panning
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    void setZoomHistoryEnabled(bool enabled) { history_.setEnabled(enabled); }
    bool zoomHistoryEnabled() const { return history_.enabled(); }
    // Zoom and panning touch the horizontal axes only.
    void setHorizontalOnly(bool horizontalOnly) { horizontalOnly_ = horizontalOnly; }
    bool horizontalOnly() const { return horizontalOnly_; }
    void setPanning(Panning panning) { panning_ = panning; }
    // Zooms to a pixel rectangle as a mouse drag would, then emits zoomed.
    void zoomToRect(const QRect& pixelRect);
    // Shows [lower, upper] on one axis as a zoom step: the view before goes
    // into the history, so undoZoom and resetZoom come back to it. Emits no
    // zoomed (there is no rectangle).
    void zoomToRange(QCPAxis* axis, double lower, double upper);
    // One step back (everything while the history is off), then zoomUndone.
    void undoZoom();
    // Back to the view before the first zoom, then zoomUndone.
    void resetZoom();
    bool isZoomed() const { return history_.zoomed(); }

    // --- legend: at `topLeft` pixels of the widget, entries of series only
    // while shown
    void setLegendPosition(const QPoint& topLeft);
    void setLegendEntryVisible(ChartSeries* series, bool visible);
    bool legendEntryVisible(ChartSeries* series) const;

    // --- export
    // The whole widget drawn on white at its current size.
    QImage toImage();
    void copyToClipboard();

signals:
    void zoomed(const QRect& pixelRect);
    void zoomUndone();
    // Left clicks (press and release without a drag) on an axis, a legend
    // entry or a series point.
    void axisClicked(QCPAxis* axis, const QPoint& pos);
    // nullptr: the legend was hit outside any entry.
    void legendEntryClicked(ChartSeries* series);
    void seriesClicked(ChartSeries* series, int index);
    // A left click (press and release without a drag) anywhere on the chart.
    void clicked(const QPoint& pos);
    // Drawn before the series and after everything (on the overlay).
    void beforeDraw(QCPPainter* painter);
    void afterDraw(QCPPainter* painter);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct AxisSettings {
        bool autoMinimum = true;
        bool autoMaximum = true;
        double minimum = 0;
        double maximum = 1;
        int lowOffset = 0;
        int highOffset = 0;
        double spanStart = 0;
        double spanEnd = 1;
        std::optional<QCPRange> zoomRange;
    };
    using View = QHash<QCPAxis*, AxisSettings>;

    template <class Series>
    Series* addSeries(const QString& name, QCPAxis* valueAxis);
    AxisSettings& settings(QCPAxis* axis);
    QCPRange effectiveRange(QCPAxis* axis, const AxisSettings& settings, const std::optional<QCPRange>& data) const;
    QCPRange limitsOf(QCPAxis* axis, const AxisSettings& settings, const std::optional<QCPRange>& data) const;
    void layoutLegend();
    View currentView();
    void restoreView(const View& view);
    void keepAfterHookOnTop();
    void drawPending(const QPaintEvent* event);
    QList<QCPAxis*> zoomAxes() const;
    void onAxisClick(QCPAxis* axis, QCPAxis::SelectablePart part, QMouseEvent* event);
    void onLegendClick(QCPLegend* legend, QCPAbstractLegendItem* item, QMouseEvent* event);
    void onPlottableClick(QCPAbstractPlottable* plottable, int dataIndex, QMouseEvent* event);
    void onZoomRect(const QRect& rect, QMouseEvent* event);
    void trackMouse(const QPointF& pos);
    ColourBand* bandAt(const QPointF& pos, ColourBand::Hit& hit) const;
    void panTo(const QPoint& pos);

    QList<ChartSeries*> series_;
    QList<ValueCursor*> cursors_;
    QList<NearestMarker*> markers_;
    QList<ColourBand*> bands_;
    QHash<QCPAxis*, AxisSettings> axes_;
    // Data range per axis over the active series, recomputed when dirty.
    QHash<QCPAxis*, std::optional<QCPRange>> dataCache_;
    QHash<ChartSeries*, bool> legendHidden_;
    QCPLayer* overlay_ = nullptr;
    QCPLayer* behind_ = nullptr;
    QCPLayer* lines_ = nullptr;
    DrawHook* beforeHook_ = nullptr;
    DrawHook* afterHook_ = nullptr;
    ZoomHistory<View> history_;
    bool rangesDirty_ = true;
    // What the next paint draws before it copies the buffers to the widget.
    bool replotPending_ = true;
    bool overlayPending_ = false;
    // A drawing inside a paint asks for one more paint of its own (Qt posts
    // an update-later event for it); a paint of the whole widget has shown
    // that drawing already, so that event is dropped.
    bool dropUpdateLater_ = false;
    bool zoomEnabled_ = true;
    bool horizontalOnly_ = false;
    Panning panning_ = Panning::None;
    std::optional<QPoint> legendPosition_;

    // Mouse gesture state.
    QPoint pressPos_;
    bool pressInPlot_ = false;
    bool dragged_ = false;
    QPointer<ColourBand> grabbedBand_;
    bool panningNow_ = false;
    QPoint panLast_;
};

}  // namespace jov::platform::ui

Q_DECLARE_METATYPE(jov::platform::ui::ChartSeries*)
