/*
 * Puts series, axes, cursors, bands and a legend on a QCustomPlot, and decides when it is drawn
 * and which range each axis shows. Most changes only alter stored settings; replot() then brings
 * ranges and layout up to date at once and leaves the drawing to the next paint, where
 * drawPending() redraws either everything or just the buffered overlay. Axis ranges come from the
 * per-axis settings, the cached data ranges and a zoom override, and are set again by
 * updateRanges() before a drawing. Zooming and panning write that override and push the previous
 * settings onto a history, from which undo restores them. Mouse input goes to a grabbed band
 * first, then to panning or the zoom rectangle, and otherwise to QCustomPlot's click handling.
 */
#include "platform/ui/Chart.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <functional>

#include "platform/format.h"

namespace jov::platform::ui {

namespace {

// A zoom rectangle must be at least this many pixels wide (and high, when
// it zooms vertically too); smaller drags are taken as a slip of the mouse.
constexpr int kMinZoomPixels = 16;
// Mouse travel (Manhattan pixels) that turns a press into a drag, as in
// QCustomPlot's own click detection.
constexpr int kDragThreshold = 3;

// The selection rectangle QCustomPlot draws, started by the chart itself
// once a left press has turned into a drag (so a plain click still reaches
// the series, axes and legend under the mouse).
class ZoomSelectionRect : public QCPSelectionRect {
public:
    using QCPSelectionRect::QCPSelectionRect;
    // startSelection() is protected in QCustomPlot; this opens it to mouseMoveEvent(), which
    // passes a press event built from the stored press position.
    void begin(QMouseEvent* press) { startSelection(press); }
};

}  // namespace

// A layerable that hands its painter to a callback: the before-draw hook
// sits under the series, the after-draw hook on top of the overlay.
class DrawHook : public QCPLayerable {
public:
    DrawHook(QCustomPlot* plot, const QString& layer, std::function<void(QCPPainter*)> paint)
        : QCPLayerable(plot, layer), paint_(std::move(paint)) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(true); }
    void draw(QCPPainter* painter) override { paint_(painter); }

private:
    std::function<void(QCPPainter*)> paint_;
};

// Paints the whole viewport white under everything else, so the first paint
// buffer is opaque and the widget can copy it instead of blending it.
class OpaqueBase : public QCPLayerable {
public:
    explicit OpaqueBase(QCustomPlot* plot) : QCPLayerable(plot, QStringLiteral("background")) {
        // Moves to the front of its own layer, so the fill is painted before anything else that
        // lies in "background" and covers none of it.
        moveToLayer(layer(), true);
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter* painter) override { painter->fillRect(mParentPlot->viewport(), Qt::white); }
};

Chart::Chart(QWidget* parent) : QCustomPlot(parent) {
    // QCustomPlot's constructor queues a drawing of its own (a call posted to
    // the plot); the first paint draws instead, and a hidden chart not at all.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    setBackground(Qt::white);
    // Qt no longer clears the widget before a paint, so each paint has to cover all of it; the
    // fill by OpaqueBase in the first buffer does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    new OpaqueBase(this);
    // Move events are needed without a pressed button too, or cursors and markers would follow the
    // mouse only during a drag.
    setMouseTracking(true);
    // addSeries() and setLegendEntryVisible() manage the legend entries themselves; an automatic
    // entry would come on top of theirs.
    setAutoAddPlottableToLegend(false);
    // From bottom to top the layers become background, grid, behind, beforeSeries, main, lines,
    // axes, legend, overlay. Each call needs the layer it names to exist already, so "behind"
    // comes before "beforeSeries".
    addLayer(QStringLiteral("behind"), layer(QStringLiteral("grid")), limAbove);
    addLayer(QStringLiteral("beforeSeries"), layer(QStringLiteral("behind")), limAbove);
    addLayer(QStringLiteral("lines"), layer(QStringLiteral("main")), limAbove);
    behind_ = layer(QStringLiteral("behind"));
    lines_ = layer(QStringLiteral("lines"));
    overlay_ = layer(QStringLiteral("overlay"));
    // A buffer of its own lets drawPending() redraw the overlay alone and reuse the buffers with
    // the series.
    overlay_->setMode(QCPLayer::lmBuffered);
    // Layerables created without naming a layer land on the current one.
    setCurrentLayer(QStringLiteral("main"));

    auto* zoomRect = new ZoomSelectionRect(this);
    zoomRect->setLayer(overlay_);
    zoomRect->setPen(QPen(Qt::black, 1, Qt::DashLine));
    zoomRect->setBrush(Qt::NoBrush);
    setSelectionRect(zoomRect);
    // The rectangle stays off until mouseMoveEvent() recognises a drag; with a mode set here,
    // QCustomPlot would start it on the press and swallow plain clicks.
    setSelectionRectMode(QCP::srmNone);
    connect(zoomRect, &QCPSelectionRect::accepted, this, &Chart::onZoomRect);

    beforeHook_ = new DrawHook(this, QStringLiteral("beforeSeries"), [this](QCPPainter* painter) { emit beforeDraw(painter); });
    afterHook_ = new DrawHook(this, QStringLiteral("overlay"), [this](QCPPainter* painter) { emit afterDraw(painter); });

    connect(this, &QCustomPlot::axisClick, this, &Chart::onAxisClick);
    connect(this, &QCustomPlot::legendClick, this, &Chart::onLegendClick);
    connect(this, &QCustomPlot::plottableClick, this, &Chart::onPlottableClick);
    // Ranges are computed again at the start of a drawing, so settings changed without a call to
    // replot() are still picked up.
    connect(this, &QCustomPlot::beforeReplot, this, &Chart::updateRanges);
    connect(this, &QCustomPlot::afterLayout, this, &Chart::layoutLegend);
    legend->setVisible(false);
}

Chart::~Chart() = default;

// --- series ------------------------------------------------------------------

template <class Series>
Series* Chart::addSeries(const QString& name, QCPAxis* valueAxis) {
    // The plot owns the series through the QCustomPlot base class; series_ only records it, in the
    // order in which legend entries are rebuilt. A null value axis means yAxis.
    auto* series = new Series(this, xAxis, valueAxis ? valueAxis : yAxis);
    series->setName(name);
    // Turns off QCustomPlot's own selection look; clicks still arrive through onPlottableClick().
    series->setSelectable(QCP::stNone);
    series_.append(series);
    series->addToLegend(legend);
    invalidateRanges();
    return series;
}

LineSeries* Chart::addLineSeries(const QString& name, QCPAxis* valueAxis) {
    return addSeries<LineSeries>(name, valueAxis);
}

PointSeries* Chart::addPointSeries(const QString& name, QCPAxis* valueAxis) {
    return addSeries<PointSeries>(name, valueAxis);
}

BarSeries* Chart::addBarSeries(const QString& name, QCPAxis* valueAxis) {
    return addSeries<BarSeries>(name, valueAxis);
}

ChartSeries* Chart::seriesOf(const QCPAbstractPlottable* plottable) const {
    for (ChartSeries* series : series_) {
        if (series->plottable() == plottable) return series;
    }
    // Reached for a plottable that was added to the plot directly rather than through one of the
    // add functions.
    return nullptr;
}

void Chart::setSeriesAxis(ChartSeries* series, QCPAxis* valueAxis) {
    series->plottable()->setValueAxis(valueAxis);
    // The data ranges of both the old and the new value axis change with the move.
    invalidateRanges();
}

// --- axes --------------------------------------------------------------------

QCPAxis* Chart::addVerticalAxis(QCPAxis::AxisType side) {
    QCPAxis* axis = axisRect()->addAxis(side);
    // Only the axis is shown, since a second set of grid lines would not match the ticks of the
    // first. The explicit layers below put the axis above the series and its grid, if switched on
    // later, below them.
    axis->grid()->setVisible(false);
    axis->setLayer(QStringLiteral("axes"));
    axis->grid()->setLayer(QStringLiteral("grid"));
    return axis;
}

// Creates default settings for an axis not seen before. Code that only reads uses axes_.value() or
// constFind() instead, which add nothing.
Chart::AxisSettings& Chart::settings(QCPAxis* axis) { return axes_[axis]; }

void Chart::setAxisAutomatic(QCPAxis* axis, bool automatic) {
    AxisSettings& s = settings(axis);
    s.autoMinimum = s.autoMaximum = automatic;
    // Switching automatic off pins both ends to the range the axis holds now, which is the zoomed
    // one while a zoom is in force.
    if (!automatic) {
        s.minimum = axis->range().lower;
        s.maximum = axis->range().upper;
    }
    s.zoomRange.reset();
}

void Chart::setAxisRange(QCPAxis* axis, double minimum, double maximum) {
    AxisSettings& s = settings(axis);
    s.autoMinimum = s.autoMaximum = false;
    s.minimum = minimum;
    s.maximum = maximum;
    // A zoom range takes precedence over the limits, so new limits would have no effect while it
    // stayed set. None of these setters asks for a drawing; the change shows with the next
    // updateRanges().
    s.zoomRange.reset();
}

void Chart::setAxisMinimum(QCPAxis* axis, double minimum) {
    AxisSettings& s = settings(axis);
    // Only the lower end becomes fixed; the upper one goes on following the data if it did so
    // before.
    s.autoMinimum = false;
    s.minimum = minimum;
    s.zoomRange.reset();
}

void Chart::setAxisMaximum(QCPAxis* axis, double maximum) {
    AxisSettings& s = settings(axis);
    s.autoMaximum = false;
    s.maximum = maximum;
    s.zoomRange.reset();
}

bool Chart::axisAutomatic(QCPAxis* axis) const {
    const auto it = axes_.constFind(axis);
    // An axis without settings counts as automatic; a single fixed end or a zoom is enough to make
    // the answer false.
    return it == axes_.constEnd() || (it->autoMinimum && it->autoMaximum && !it->zoomRange);
}

void Chart::setAxisOffsets(QCPAxis* axis, int lowPixels, int highPixels) {
    // The offsets are pixels to keep free beyond the limits at each end; effectiveRange() converts
    // them to axis units, as that depends on the current size.
    AxisSettings& s = settings(axis);
    s.lowOffset = lowPixels;
    s.highOffset = highPixels;
}

void Chart::setAxisSpan(QCPAxis* axis, double startFraction, double endFraction) {
    AxisSettings& s = settings(axis);
    s.spanStart = startFraction;
    s.spanEnd = endFraction;
    // The axis object still stretches over the whole axis rect, not just over its span, so its
    // line, ticks and grid are hidden.
    axis->setVisible(false);
    axis->grid()->setVisible(false);
}

void Chart::setAxisColor(QCPAxis* axis, const QColor& color) {
    axis->setBasePen(QPen(color));
    axis->setTickPen(QPen(color));
    axis->setSubTickPen(QPen(color));
}

void Chart::setAxisTitle(QCPAxis* axis, const QString& text, const QColor& color) {
    axis->setLabel(text);
    axis->setLabelColor(color);
}

DateTimeTicker* Chart::setDateTimeAxis(QCPAxis* axis, const std::string& format, bool twoLines) {
    auto ticker = QSharedPointer<DateTimeTicker>::create(axis);
    ticker->setFormat(format, twoLines);
    axis->setTicker(ticker);
    // The axis shares ownership of the ticker, so the returned pointer is valid only until the
    // axis gets another ticker or is destroyed.
    return ticker.data();
}

QString Chart::axisText(QCPAxis* axis, double value) const {
    // A label in two lines, as a date ticker can produce, is joined with a space so that it fits
    // into running text.
    return tickLabelText(axis, value).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString Chart::tickLabelText(QCPAxis* axis, double value) const {
    // A date ticker formats its own labels; with any other ticker the fixed number format below is
    // used, whatever number format the axis itself has.
    if (const auto* dates = dynamic_cast<const DateTimeTicker*>(axis->ticker().data())) return dates->label(value);
    return QString::fromStdString(FormatFloat("0.###", value));
}

int Chart::axisLinePixel(QCPAxis* axis) const {
    // The result is an x position for left and right axes and a y position for top and bottom
    // ones. Offsets push an axis outwards: a left axis with offset 40 beside a rect starting at 60
    // has its line at 20.
    const QRect rect = axis->axisRect()->rect();
    switch (axis->axisType()) {
        case QCPAxis::atLeft: return rect.left() - axis->offset();
        case QCPAxis::atRight: return rect.right() + axis->offset();
        case QCPAxis::atTop: return rect.top() - axis->offset();
        case QCPAxis::atBottom: return rect.bottom() + axis->offset();
    }
    return 0;
}

// --- coordinates and ranges --------------------------------------------------

QRect Chart::plotRect() const { return axisRect()->rect(); }

QPointF Chart::toPixel(double x, double y, QCPAxis* valueAxis) const {
    return {xAxis->coordToPixel(x), (valueAxis ? valueAxis : yAxis)->coordToPixel(y)};
}

double Chart::pixelToValue(QCPAxis* axis, double pixel) const { return axis->pixelToCoord(pixel); }

double Chart::valueToPixel(QCPAxis* axis, double value) const { return axis->coordToPixel(value); }

std::optional<QCPRange> Chart::dataRange(QCPAxis* axis) const {
    // Stays empty when no active series with data uses the axis, which limitsOf() tells apart from
    // a real range. Two series covering 2 to 5 and 4 to 9 give 2 to 9.
    std::optional<QCPRange> range;
    for (const ChartSeries* series : series_) {
        if (!series->active()) continue;
        const QCPAbstractPlottable* plottable = series->plottable();
        bool found = false;
        QCPRange part;
        // A series counts with its keys on its key axis and with its values on its value axis; for
        // an unrelated axis found stays false and the series is skipped.
        if (plottable->keyAxis() == axis) {
            part = plottable->getKeyRange(found);
        } else if (plottable->valueAxis() == axis) {
            part = plottable->getValueRange(found);
        }
        if (!found) continue;
        if (range) {
            range->expand(part);
        } else {
            range = part;
        }
    }
    return range;
}

QCPRange Chart::visibleLimits(QCPAxis* axis) const {
    // The axis maps its range onto [left, left + width] and [bottom,
    // bottom - height]: QRect::right() and top() lie one pixel inside, and a
    // window set to the whole axis would lose its last pixel's worth of time.
    const QRect rect = axis->axisRect()->rect();
    // With left 50 and width 400, right() is 449 but the range has to end at pixel 450. With top
    // 10 and height 200, bottom() is 209 and the range ends at 9, one pixel above top().
    if (axis->orientation() == Qt::Horizontal)
        return {axis->pixelToCoord(rect.left()), axis->pixelToCoord(rect.left() + rect.width())};
    return {axis->pixelToCoord(rect.bottom()), axis->pixelToCoord(rect.bottom() - rect.height())};
}

QCPRange Chart::limitsOf(QCPAxis* axis, const AxisSettings& s, const std::optional<QCPRange>& data) const {
    // Order of precedence: the zoom, then a fixed end, then the data, and for an automatic end
    // without data the range the axis has already.
    if (s.zoomRange) return *s.zoomRange;
    double lower = s.autoMinimum ? (data ? data->lower : axis->range().lower) : s.minimum;
    double upper = s.autoMaximum ? (data ? data->upper : axis->range().upper) : s.maximum;
    // Written as a negation so that a NaN at either end is caught as well.
    if (!(upper > lower)) {
        // One value (or an empty or crossed range): open it around the fixed end.
        if (s.autoMaximum || !s.autoMinimum) {
            // With both ends automatic a single value 5 becomes 4 to 6. A fixed minimum stays put:
            // minimum 10 with data up to 7 gives 10 to 11, and fixed limits of 8 and 3 give 8 to
            // 9.
            upper = lower + 1;
            if (s.autoMinimum) lower -= 1;
        } else {
            // Only the maximum is fixed here, so the lower end gives way: maximum 3 with data
            // starting at 5 gives 2 to 3.
            lower = upper - 1;
        }
    }
    return {lower, upper};
}

QCPRange Chart::axisLimits(QCPAxis* axis) {
    // Refreshes the cached data ranges first. The result is the limits before offsets and span
    // widen them, so it can be narrower than the range the axis shows.
    updateRanges();
    return limitsOf(axis, axes_.value(axis), dataCache_.value(axis));
}

QCPRange Chart::effectiveRange(QCPAxis* axis, const AxisSettings& s, const std::optional<QCPRange>& data) const {
    // A zoom is shown exactly as chosen, without offsets or span.
    if (s.zoomRange) return *s.zoomRange;
    const QCPRange limits = limitsOf(axis, s, data);
    double lower = limits.lower;
    double upper = limits.upper;
    const bool vertical = axis->orientation() == Qt::Vertical;
    const double length = (vertical ? axis->axisRect()->height() : axis->axisRect()->width()) * (s.spanEnd - s.spanStart);
    // The pixels left for the limits themselves. The check below avoids dividing by zero or a
    // negative length while the chart is smaller than its offsets.
    const double usable = length - s.lowOffset - s.highOffset;
    if ((s.lowOffset || s.highOffset) && usable > 1) {
        // Limits 0 to 100 on 220 pixels with offsets of 10 and 10 leave 200 usable pixels, or 0.5
        // per pixel. The range becomes -5 to 105, which puts 0 exactly 10 pixels above the bottom.
        const double perPixel = (upper - lower) / usable;
        lower -= s.lowOffset * perPixel;
        upper += s.highOffset * perPixel;
    }
    if (vertical && (s.spanStart != 0 || s.spanEnd != 1)) {
        const AxisSpanRange widened = PartialSpanRange({lower, upper}, s.spanStart, s.spanEnd);
        return {widened.lower, widened.upper};
    }
    return {lower, upper};
}

void Chart::updateRanges() {
    // Going through the data is the costly part and is done only when marked dirty. The ranges
    // below are set on each call, because offsets depend on the current pixel size.
    if (rangesDirty_) {
        dataCache_.clear();
        for (QCPAxis* axis : axisRect()->axes()) dataCache_.insert(axis, dataRange(axis));
        rangesDirty_ = false;
    }
    for (QCPAxis* axis : axisRect()->axes()) {
        const AxisSettings s = axes_.value(axis);
        // Overwrites a range set directly on the axis; to last, a range has to go through the
        // settings.
        axis->setRange(effectiveRange(axis, s, dataCache_.value(axis)));
    }
}

// --- tools -------------------------------------------------------------------

void Chart::keepAfterHookOnTop() { afterHook_->setLayer(overlay_); }

ValueCursor* Chart::addValueCursor() {
    auto* cursor = new ValueCursor(this);
    cursors_.append(cursor);
    // Setting the layer again moves the hook to the end of the overlay's children, so afterDraw
    // still paints after whatever the new tool has put there.
    keepAfterHookOnTop();
    return cursor;
}

ScopeCursor* Chart::addScopeCursor(QCPAxis* valueAxis) {
    auto* cursor = new ScopeCursor(this);
    cursor->setAxes(xAxis, valueAxis ? valueAxis : yAxis);
    keepAfterHookOnTop();
    return cursor;
}

NearestMarker* Chart::addNearestMarker(ChartSeries* series) {
    auto* marker = new NearestMarker(this, series);
    // Until it is activated, trackMouse() passes the marker over.
    marker->setActive(false);
    markers_.append(marker);
    keepAfterHookOnTop();
    return marker;
}

ColourLine* Chart::addColourLine(QCPAxis* axis) { return new ColourLine(this, axis); }

ColourBand* Chart::addColourBand(QCPAxis* axis, bool inFront) {
    auto* band = new ColourBand(this, axis, inFront);
    // The order of adding matters: bandAt() searches this list from the back.
    bands_.append(band);
    keepAfterHookOnTop();
    return band;
}

void Chart::replotOverlay() {
    // A full drawing already waiting redraws the overlay too, so it is not replaced by a smaller
    // request.
    if (replotPending_ || overlayPending_) return;
    overlayPending_ = true;
    update();
}

// --- drawing -----------------------------------------------------------------

void Chart::replot(RefreshPriority priority) {
    // Asked from inside a drawing (a hook): the geometry stays as this
    // drawing uses it, the next paint draws again.
    if (mReplotting) {
        replotPending_ = true;
        update();
        return;
    }
    // Done right away although the drawing may wait, so that pixel and value conversions after
    // this call already use the new ranges.
    updateRanges();
    updateLayout();
    // Has to be set before repaint() or drawPending(), which otherwise find nothing to draw.
    replotPending_ = true;
    if (priority == rpImmediateRefresh) {
        if (isVisible()) {
            repaint();
        } else {
            // repaint() does nothing on a hidden widget, so the buffers are drawn directly.
            drawPending(nullptr);
        }
        return;
    }
    update();
}

// Draws what was asked for since the last paint (everything, after a change
// of the pixel ratio or before the first drawing).
void Chart::drawPending(const QPaintEvent* event) {
    const double ratio = devicePixelRatioF();
    const bool ratioChanged = !qFuzzyCompare(ratio, mBufferDevicePixelRatio);
    if (ratioChanged) setBufferDevicePixelRatio(ratio);
    const bool whole = replotPending_ || ratioChanged || mPaintBuffers.isEmpty();
    if (!whole && !overlayPending_) return;
    // Cleared before the drawing, not after it, so that a request made by a hook in the meantime
    // survives.
    replotPending_ = false;
    overlayPending_ = false;
    if (whole) {
        // The queued priority makes QCustomPlot end with update() instead of repaint(), which
        // would start a paint inside the current one.
        QCustomPlot::replot(rpQueuedRefresh);
    } else {
        overlay_->replot();
    }
    // Anything asked for while drawing waits for the next paint.
    const bool paintsAll = event && QRegion(rect()).subtracted(event->region()).isEmpty();
    // The drawing ends with an update() of its own, which during a paint comes back as an
    // UpdateLater event and would paint the same buffers again. event() drops it once, but only if
    // this paint covers the whole widget and nothing new was asked for.
    dropUpdateLater_ = paintsAll && isVisible() && !replotPending_ && !overlayPending_;
}

// --- zoom and panning --------------------------------------------------------

QList<QCPAxis*> Chart::zoomAxes() const {
    // Only the plot's four standard axes take part; axes from addVerticalAxis() keep their range
    // when a rectangle is zoomed or the plot is panned.
    QList<QCPAxis*> axes{xAxis, xAxis2};
    if (!horizontalOnly_) axes << yAxis << yAxis2;
    return axes;
}

Chart::View Chart::currentView() {
    View view;
    // A view holds complete settings for all axes of the rect, including those still at their
    // defaults, so that restoring it also clears a zoom from an axis that had none.
    for (QCPAxis* axis : axisRect()->axes()) view.insert(axis, settings(axis));
    return view;
}

void Chart::restoreView(const View& view) {
    for (auto it = view.constBegin(); it != view.constEnd(); ++it) axes_[it.key()] = it.value();
}

void Chart::zoomToRect(const QRect& pixelRect) {
    const QRect rect = pixelRect.normalized();
    // A rectangle 15 pixels wide is ignored and one of 16 accepted. The height counts only when
    // the zoom is vertical too.
    if (rect.width() < kMinZoomPixels || (!horizontalOnly_ && rect.height() < kMinZoomPixels)) return;
    // Has to be saved before the loop changes the settings, or undo would return to the new zoom.
    history_.push(currentView());
    for (QCPAxis* axis : zoomAxes()) {
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        const double a = axis->pixelToCoord(horizontal ? rect.left() : rect.bottom());
        const double b = axis->pixelToCoord(horizontal ? rect.right() : rect.top());
        // Sorting the two ends keeps the range valid on a reversed axis, where the left or bottom
        // edge has the larger value.
        settings(axis).zoomRange = QCPRange(std::min(a, b), std::max(a, b));
    }
    // Emitted before the drawing is asked for, so what a receiver changes in response appears in
    // the same drawing.
    emit zoomed(rect);
    replot();
}

void Chart::zoomToRange(QCPAxis* axis, double lower, double upper) {
    history_.push(currentView());
    // Unlike zoomToRect() there is no minimum size here, and the other axes keep their settings.
    settings(axis).zoomRange = QCPRange(lower, upper);
    replot();
}

void Chart::undoZoom() {
    // Without a stored view the settings stay as they are, yet zoomUndone is emitted and a drawing
    // requested all the same.
    if (auto view = history_.undoStep()) restoreView(*view);
    emit zoomUndone();
    replot();
}

void Chart::resetZoom() {
    if (auto view = history_.undoAll()) restoreView(*view);
    emit zoomUndone();
    replot();
}

void Chart::onZoomRect(const QRect& rect, QMouseEvent* /*event*/) {
    // Switched off again so that the next press starts as a possible click.
    setSelectionRectMode(QCP::srmNone);
    // As the user is used to: a drag to the left takes the zoom back.
    if (rect.right() < rect.left()) {
        // The rectangle arrives unnormalised, with its left edge where the press was: a drag from
        // x 300 to x 200 has left() 300 and right() 200.
        undoZoom();
        return;
    }
    zoomToRect(QRect(rect.topLeft(), rect.bottomRight()));
}

void Chart::panTo(const QPoint& pos) {
    // Saves the view only when the history holds no zoom yet, so the many small steps of a drag do
    // not each become an undo step.
    if (!history_.zoomed()) history_.push(currentView());
    for (QCPAxis* axis : zoomAxes()) {
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        if (!horizontal && panning_ != Panning::Both) continue;
        const double from = horizontal ? panLast_.x() : panLast_.y();
        const double to = horizontal ? pos.x() : pos.y();
        // The content follows the mouse: at 0.1 units per pixel, a move from x 100 to x 150 gives
        // a delta of -5, and the range shifts down by 5.
        const double delta = axis->pixelToCoord(from) - axis->pixelToCoord(to);
        settings(axis).zoomRange = QCPRange(axis->range().lower + delta, axis->range().upper + delta);
    }
    // The next step is measured from here, because the replot() below has already moved the axis
    // range by this one.
    panLast_ = pos;
    replot();
}

// --- legend ------------------------------------------------------------------

void Chart::setLegendPosition(const QPoint& topLeft) {
    legendPosition_ = topLeft;
    legend->setVisible(true);
}

void Chart::setLegendEntryVisible(ChartSeries* series, bool visible) {
    if (legendEntryVisible(series) == visible) return;
    legendHidden_.insert(series, !visible);
    // Entries are rebuilt in series order so a shown entry keeps its place.
    legend->clearItems();
    for (ChartSeries* each : std::as_const(series_)) {
        if (!legendHidden_.value(each)) each->plottable()->addToLegend(legend);
    }
}

// A series missing from legendHidden_ counts as shown, so new series need no entry there.
bool Chart::legendEntryVisible(ChartSeries* series) const { return !legendHidden_.value(series); }

void Chart::layoutLegend() {
    // Runs after the plot's layout, which would otherwise decide the place. Without a stored
    // position the legend is left where that layout puts it.
    if (!legendPosition_ || !legend->visible()) return;
    legend->setOuterRect(QRect(*legendPosition_, legend->minimumOuterSizeHint()));
    // The new outer rect alone does not move the entries; this pass places them inside it.
    legend->update(QCPLayoutElement::upLayout);
}

void Chart::onLegendClick(QCPLegend* /*legend*/, QCPAbstractLegendItem* item, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
    // A click on the legend beside its entries is reported with a null series.
    emit legendEntryClicked(entry ? seriesOf(entry->plottable()) : nullptr);
}

// --- clicks and mouse --------------------------------------------------------

void Chart::onAxisClick(QCPAxis* axis, QCPAxis::SelectablePart /*part*/, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    emit axisClicked(axis, event->pos());
}

void Chart::onPlottableClick(QCPAbstractPlottable* plottable, int dataIndex, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (ChartSeries* series = seriesOf(plottable)) emit seriesClicked(series, dataIndex);
}

ColourBand* Chart::bandAt(const QPointF& pos, ColourBand::Hit& hit) const {
    // Front bands first, the last added on top.
    for (bool front : {true, false}) {
        for (auto it = bands_.crbegin(); it != bands_.crend(); ++it) {
            // The first pass takes only bands in front, the second only those behind, so a front
            // band wins over one behind it even if that was added later.
            if ((*it)->inFront() != front) continue;
            hit = (*it)->hitTest(pos);
            if (hit != ColourBand::Hit::None) return *it;
        }
    }
    hit = ColourBand::Hit::None;
    return nullptr;
}

void Chart::mousePressEvent(QMouseEvent* event) {
    // What a press hits (an axis's labels and title above all) is known
    // from the last drawing: a drawing still waiting for its paint is done
    // first.
    if (replotPending_) drawPending(nullptr);
    // These fields describe the current press and are reset on each one; the move and release
    // handlers rely on them.
    pressPos_ = event->pos();
    pressInPlot_ = plotRect().contains(event->pos());
    dragged_ = false;
    panningNow_ = false;
    grabbedBand_ = nullptr;
    setSelectionRectMode(QCP::srmNone);
    if (event->button() == Qt::LeftButton && pressInPlot_) {
        ColourBand::Hit hit;
        // A band takes the press for itself: QCustomPlot never sees it, so no click, pan or zoom
        // can come of it.
        if (ColourBand* band = bandAt(event->position(), hit)) {
            grabbedBand_ = band;
            band->beginGrab(hit, event->position());
            event->accept();
            return;
        }
    }
    if (event->button() == Qt::RightButton && pressInPlot_ && panning_ != Panning::None) {
        panningNow_ = true;
        // The press is still passed on below; panning itself begins with the first move while the
        // right button is held.
        panLast_ = event->pos();
    }
    QCustomPlot::mousePressEvent(event);
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
    if (grabbedBand_) {
        grabbedBand_->moveGrab(event->position());
        replot();
        event->accept();
        return;
    }
    // The travel must exceed the threshold: 2 across and 1 down is still a click, 2 and 2 is a
    // drag. Coming back does not undo it, as dragged_ stays set until the next press.
    if (!dragged_ && event->buttons() != Qt::NoButton && (event->pos() - pressPos_).manhattanLength() > kDragThreshold) {
        dragged_ = true;
    }
    if (panningNow_ && (event->buttons() & Qt::RightButton)) {
        panTo(event->pos());
        event->accept();
        return;
    }
    if (zoomEnabled_ && pressInPlot_ && dragged_ && (event->buttons() & Qt::LeftButton) && !selectionRect()->isActive()) {
        setSelectionRectMode(QCP::srmCustom);
        // The drag is noticed a few pixels late, so the rectangle is started with a press at the
        // original position and not at the present one.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pressPos_), mapToGlobal(QPointF(pressPos_)), Qt::LeftButton,
                          Qt::LeftButton, event->modifiers());
        static_cast<ZoomSelectionRect*>(selectionRect())->begin(&press);
    }
    // Read before the event is passed on; while the rectangle is being drawn, cursors and markers
    // stay still.
    const bool zooming = selectionRect()->isActive();
    QCustomPlot::mouseMoveEvent(event);
    if (!zooming) trackMouse(event->position());
}

void Chart::mouseReleaseEvent(QMouseEvent* event) {
    if (grabbedBand_) {
        ColourBand* band = grabbedBand_;
        // Cleared before endGrab(), so code reached from there finds no band grabbed any more.
        grabbedBand_ = nullptr;
        band->endGrab();
        replot();
        event->accept();
        return;
    }
    const bool click = !dragged_ && event->button() == Qt::LeftButton;
    panningNow_ = false;
    // Also completes an active zoom rectangle, which leads to onZoomRect().
    QCustomPlot::mouseReleaseEvent(event);
    // Comes after QCustomPlot's handling, so the axis, legend and series signals of the same click
    // are emitted first. Clicks outside the plot rect are reported too.
    if (click) emit clicked(event->pos());
}

void Chart::mouseDoubleClickEvent(QMouseEvent* event) {
    // As for a press, what was hit is looked up in the last drawing, so a waiting one is done
    // first.
    if (replotPending_) drawPending(nullptr);
    QCustomPlot::mouseDoubleClickEvent(event);
}

// Ignored so that the parent, such as a scroll area, gets the wheel; QCustomPlot would use it for
// its own range zoom.
void Chart::wheelEvent(QWheelEvent* event) { event->ignore(); }

bool Chart::event(QEvent* event) {
    if (event->type() == QEvent::UpdateLater && dropUpdateLater_) {
        // Good for one event only, so later updates come through.
        dropUpdateLater_ = false;
        return true;
    }
    return QCustomPlot::event(event);
}

void Chart::paintEvent(QPaintEvent* event) {
    drawPending(event);
    // Copying the opaque first buffer instead of filling and blending it
    // halves the cost of a paint.
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // There is at least one buffer here, since drawPending() makes a full drawing when there are
    // none. The buffers above it are transparent where empty and have to be blended.
    mPaintBuffers.first()->draw(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 1; i < mPaintBuffers.size(); ++i) mPaintBuffers[i]->draw(&painter);
}

// Showing a view or a dock lays a window out in several resizes in a row;
// drawing the plot at each of them would cost a full drawing per step. The
// geometry follows at once (pixel and value conversions read it), the
// drawing waits for the paint.
void Chart::resizeEvent(QResizeEvent* /*event*/) {
    setViewport(rect());
    // In the order a drawing takes them.
    updateRanges();
    updateLayout();
    // The buffers still have the content for the old size, so an overlay drawing alone would not
    // do.
    replotPending_ = true;
    update();
}

void Chart::trackMouse(const QPointF& pos) {
    // Outside the plot rect, cursors and markers keep their last place.
    if (!plotRect().contains(pos.toPoint())) return;
    bool moved = false;
    for (ValueCursor* cursor : std::as_const(cursors_)) {
        if (!cursor->active() || !cursor->followMouse()) continue;
        cursor->setX(xAxis->pixelToCoord(pos.x()));
        moved = true;
    }
    for (NearestMarker* marker : std::as_const(markers_)) {
        if (!marker->active()) continue;
        marker->track(pos);
        moved = true;
    }
    // Only the overlay is drawn again, which keeps following the mouse cheap however much data the
    // series hold.
    if (moved) replotOverlay();
}

// --- export ------------------------------------------------------------------

QImage Chart::toImage() {
    // The hooks of a drawing still waiting for its paint set what the image
    // shows (visibility, cursors, read-outs): that drawing comes first.
    if (replotPending_) drawPending(nullptr);
    // toPainter() draws without the beforeReplot signal, so the ranges have to be brought up to
    // date here.
    updateRanges();
    // One image pixel per logical widget pixel, so the size does not depend on the screen's pixel
    // ratio.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    toPainter(&painter, width(), height());
    painter.end();
    return image;
}

void Chart::copyToClipboard() { QGuiApplication::clipboard()->setImage(toImage()); }

}  // namespace jov::platform::ui
