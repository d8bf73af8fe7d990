/*
 * Holds the state shared by the three series kinds and the way each is filled, drawn and measured.
 * Colour and transparency setters end in the virtual applyColor(), which turns them into pens and
 * brushes; new points or a change of visibility end in changed(), which marks the chart's
 * automatic ranges as stale. None of these calls draws, so the chart has to be replotted before a
 * change is seen. Drawing and hit tests find the points in view by binary search, which relies on
 * ascending x.
 */
#include "platform/ui/ChartSeries.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Chart.h"
#include "platform/ui/LineColumns.h"

namespace jov::platform::ui {

namespace {

// Extra pixels around a mark's text.
constexpr int kMarkPadding = 2;
// Gap between a pointer and its mark.
constexpr int kMarkGap = 4;

}  // namespace

// --- ChartSeries -------------------------------------------------------------

ChartSeries::ChartSeries(Chart* chart) : chart_(chart) {}

// Parked and shown are separate flags, so unparking brings back whatever setShown() last asked
// for, even if that was said while the series was parked.
void ChartSeries::setParked(bool parked) {
    if (parked_ == parked) return;
    parked_ = parked;
    applyVisibility();
}

void ChartSeries::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    applyVisibility();
}

// Hiding the plottable stops the drawing; changed() is needed as well because the automatic ranges
// follow active series only.
void ChartSeries::applyVisibility() {
    plottable()->setVisible(active());
    changed();
}

void ChartSeries::setColor(const QColor& color) {
    color_ = color;
    applyColor();
}

void ChartSeries::setTransparency(int percent) {
    transparency_ = std::clamp(percent, 0, 100);
    applyColor();
}

QColor ChartSeries::drawColor() const {
    QColor color = color_;
    // The colour's own alpha is scaled, not replaced: alpha 0.5 at 40 percent transparency gives
    // 0.5 * 60 / 100 = 0.3.
    color.setAlphaF(color_.alphaF() * (100 - transparency_) / 100.0);
    return color;
}

void ChartSeries::changed() {
    if (chart_) chart_->invalidateRanges();
}

// --- LineSeries --------------------------------------------------------------

LineSeries::LineSeries(Chart* chart, QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPGraph(keyAxis, valueAxis), ChartSeries(chart) {
    setAdaptiveSampling(true);
    // The base constructor cannot reach a derived applyColor(), so each series kind calls its own
    // once its members exist.
    applyColor();
}

void LineSeries::setPoints(const QVector<QCPGraphData>& points) {
    // The flag says the points are already sorted, so the container takes them as they are. The
    // container is refilled in place, not exchanged, which is how series sharing it get the new
    // points.
    data()->set(points, true);
    dataChanged();
}

void LineSeries::setPoints(const QVector<double>& x, const QVector<double>& y) {
    // The shorter array decides: 5 x values with 3 y values give 3 points.
    const int count = static_cast<int>(std::min(x.size(), y.size()));
    QVector<QCPGraphData> points(count);
    for (int i = 0; i < count; ++i) points[i] = QCPGraphData(x[i], y[i]);
    setPoints(points);
}

void LineSeries::clearPoints() {
    data()->clear();
    dataChanged();
}

void LineSeries::shareDataOf(LineSeries& source) {
    // Both graphs now hold the same container. The source also remembers this series, because a
    // later refill has to make the sharer's chart recompute its ranges too.
    setData(source.data());
    // Destroyed sharers have turned into null pointers and are dropped here; the test below keeps
    // a repeated call from listing a series twice.
    source.sharers_.removeAll(nullptr);
    if (!source.sharers_.contains(this)) source.sharers_.append(this);
    changed();
}

void LineSeries::dataChanged() {
    changed();
    for (const QPointer<LineSeries>& sharer : std::as_const(sharers_)) {
        if (sharer) sharer->changed();
    }
}

void LineSeries::setLineVisible(bool visible) {
    lineVisible_ = visible;
    applyColor();
}

void LineSeries::setPointerVisible(bool visible) {
    pointerVisible_ = visible;
    applyColor();
}

void LineSeries::setPointerSize(double pixels) {
    pointerSize_ = pixels;
    applyColor();
}

void LineSeries::setLineWidth(double pixels) {
    lineWidth_ = pixels;
    applyColor();
}

void LineSeries::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    const QPen pen = painter->pen();
    // This has to come before the test of painter->antialiasing() below, since it sets the state
    // which that test reads.
    applyDefaultAntialiasingHint(painter);
    const bool thinOpaque = pen.style() == Qt::SolidLine && pen.widthF() <= 1 && pen.color().alpha() == 255;
    const bool onScreen = !painter->modes().testFlag(QCPPainter::pmVectorized) &&
                          keyAxis() && keyAxis()->orientation() == Qt::Horizontal;
    if (thinOpaque && onScreen && !painter->antialiasing() && lines.size() > 2) {
        // The quick fill serves only opaque solid lines up to one pixel wide, drawn without
        // antialiasing on a raster painter with a horizontal key axis. Other lines, and those for
        // which no columns come back, go to QCPGraph's own drawing, so both ways must give the
        // same picture.
        const std::vector<ColumnRows> columns = LineColumnRows(lines, clipRect());
        if (!columns.empty()) {
            FillColumnRows(painter, columns, pen.color());
            return;
        }
    }
    QCPGraph::drawLinePlot(painter, lines);
}

void LineSeries::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                 const QCPScatterStyle& style) const {
    if (style.shape() != QCPScatterStyle::ssCircle) {
        QCPGraph::drawScatterPlot(painter, scatters, style);
        return;
    }
    applyScattersAntialiasingHint(painter);
    style.applyTo(painter, mPen);
    // The style's size is a diameter while the marker takes half sizes: the default of 6 pixels
    // gives 3.
    const double radius = style.size() / 2;
    for (const QPointF& scatter : scatters) markers_.draw(painter, scatter, radius, radius);
}

void LineSeries::applyColor() {
    const QColor color = drawColor();
    // A fully transparent series draws nothing at all (no wasted strokes).
    const bool invisible = color.alpha() == 0;
    setLineStyle(lineVisible_ && !invisible ? lsLine : lsNone);
    setPen(QPen(color, lineWidth_));
    if (pointerVisible_ && !invisible) {
        // darker() keeps the alpha, so the outline fades together with the fill.
        setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, color.darker(150), color, pointerSize_));
    } else {
        setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
}

// --- PointSeries -------------------------------------------------------------

PointSeries::PointSeries(Chart* chart, QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis),
      ChartSeries(chart),
      data_(new QCPGraphDataContainer),
      labels_(new QVector<QString>) {
    applyColor();
}

void PointSeries::setPoints(const QVector<double>& x, const QVector<double>& y, const QVector<QString>& labels) {
    const int count = static_cast<int>(std::min(x.size(), y.size()));
    QVector<QCPGraphData> points(count);
    for (int i = 0; i < count; ++i) points[i] = QCPGraphData(x[i], y[i]);
    data_->set(points, true);
    *labels_ = labels;
    // Keeps one label per point: missing ones become empty and surplus ones are dropped, so an
    // index valid for a point is valid for its label.
    labels_->resize(count);
    // Point colours go by index and would otherwise pass to unrelated new points.
    pointColors_.clear();
    changed();
}

void PointSeries::clearPoints() { setPoints({}, {}); }

// Points and labels are shared by pointer, so what is written through one series is seen by both.
// Point colours, callbacks and pointer sizes stay with each series.
void PointSeries::shareDataOf(PointSeries& source) {
    data_ = source.data_;
    labels_ = source.labels_;
    changed();
}

QString PointSeries::label(int index) const {
    return index >= 0 && index < labels_->size() ? labels_->at(index) : QString();
}

void PointSeries::setLabel(int index, const QString& text) {
    if (index >= 0 && index < labels_->size()) (*labels_)[index] = text;
}

void PointSeries::setPointerSize(double halfWidth, double halfHeight) {
    halfWidth_ = halfWidth;
    halfHeight_ = halfHeight;
}

void PointSeries::setPointColor(int index, const QColor& color) {
    if (index < 0 || index >= pointCount()) return;
    // The list is made at the first coloured point; the entries it gains are invalid colours,
    // which pointColor() reads as the series colour.
    if (pointColors_.size() < pointCount()) pointColors_.resize(pointCount());
    pointColors_[index] = color;
}

void PointSeries::resetPointColors() { pointColors_.clear(); }

QColor PointSeries::pointColor(int index) const {
    if (index >= 0 && index < pointColors_.size() && pointColors_[index].isValid()) return pointColors_[index];
    return color();
}

void PointSeries::setMarksVisible(bool visible) { marksVisible_ = visible; }

// The callback runs last and so can override everything, visibility included. Drawing, hit tests
// and drawnPointers() all come through here, so they agree only while the callback gives the same
// answer for the same index.
PointStyle PointSeries::styleAt(int index) const {
    PointStyle style;
    style.color = pointColor(index);
    style.halfWidth = halfWidth_;
    style.halfHeight = halfHeight_;
    if (styleCallback_) styleCallback_(index, style);
    return style;
}

QString PointSeries::markAt(int index) const {
    QString text = label(index);
    if (markCallback_) markCallback_(index, text);
    return text;
}

std::vector<PixelRect> PointSeries::drawnPointers(double left, double right) const {
    std::vector<PixelRect> boxes;
    if (!keyAxis() || !valueAxis() || !visible() || drawColor().alpha() == 0) return boxes;
    const QCPRange keys = keyAxis()->range();
    // findBegin() and findEnd() also take in one point beyond each end of the range, so a pointer
    // centred just outside the view can still reach into it.
    for (auto it = data_->findBegin(keys.lower), end = data_->findEnd(keys.upper); it != end; ++it) {
        const QPointF at = coordsToPixels(it->key, it->value);
        const PointStyle style = styleAt(static_cast<int>(it - data_->constBegin()));
        // Touching an edge is not enough. With columns 100 to 120 and a half width of 4, centres
        // at 96 and 124 are left out and one at 97 is kept.
        if (!style.visible || at.x() + style.halfWidth <= left || at.x() - style.halfWidth >= right) continue;
        boxes.push_back({at.x() - style.halfWidth, at.y() - style.halfHeight, at.x() + style.halfWidth,
                         at.y() + style.halfHeight});
    }
    return boxes;
}

void PointSeries::applyColor() {
    setPen(QPen(drawColor()));
    setBrush(QBrush(drawColor()));
}

void PointSeries::draw(QCPPainter* painter) {
    if (data_->isEmpty() || drawColor().alpha() == 0 || !keyAxis() || !valueAxis()) return;
    const QCPRange keys = keyAxis()->range();
    // Brings the transparency to the 0 to 255 scale so it can be multiplied with each point's own
    // alpha: 50 percent gives 127, and a point colour of alpha 200 is then filled with 200 * 127 /
    // 255 = 99.
    const int transparencyAlpha = 255 * (100 - transparency()) / 100;
    struct Drawn { QPointF at; PointStyle style; int index; };
    // Marks are drawn in a second pass so that no later pointer covers them. The style is kept
    // with the point, which spares a second call of the style callback.
    QVector<Drawn> drawn;
    for (auto it = data_->findBegin(keys.lower), end = data_->findEnd(keys.upper); it != end; ++it) {
        const int index = static_cast<int>(it - data_->constBegin());
        const PointStyle style = styleAt(index);
        if (!style.visible) continue;
        const QPointF at = coordsToPixels(it->key, it->value);
        QColor fill = style.color;
        fill.setAlpha(fill.alpha() * transparencyAlpha / 255);
        painter->setPen(QPen(fill.darker(150)));
        painter->setBrush(fill);
        markers_.draw(painter, at, style.halfWidth, style.halfHeight);
        drawn.append({at, style, index});
    }
    if (!marksVisible_) return;
    for (const Drawn& point : drawn) {
        const QString text = markAt(point.index);
        if (!text.isEmpty()) drawMark(painter, point.at, point.style, text);
    }
}

void PointSeries::drawMark(QCPPainter* painter, const QPointF& at, const PointStyle& style, const QString& text) const {
    QRectF box = markBoxes_.line(painter->font(), text);
    // The padding must be added before the box is placed, because the placing uses its height. For
    // a point at y 100 with half height 4 and a box 18 high, the centre goes to 83 and the bottom
    // to 92, 4 pixels above the pointer.
    box.adjust(-kMarkPadding, -kMarkPadding, kMarkPadding, kMarkPadding);
    box.moveCenter(QPointF(at.x(), at.y() - style.halfHeight - kMarkGap - box.height() / 2));
    // A point near the top of the plot has its mark beside it, not cut off.
    if (keyAxis() && box.top() < keyAxis()->axisRect()->rect().top())
        box.moveCenter(QPointF(at.x() + style.halfWidth + kMarkGap + box.width() / 2, at.y()));
    painter->setPen(QPen(Qt::black));
    painter->setBrush(QColor(255, 255, 225));
    painter->drawRect(box);
    painter->drawText(box, Qt::AlignCenter, text);
}

void PointSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(QPen(drawColor().darker(150)));
    painter->setBrush(drawColor());
    // One pixel is left free for the outline: a 32 by 18 icon gets a radius of 8.
    const double radius = std::min(rect.width(), rect.height()) / 2 - 1;
    painter->drawEllipse(rect.center(), radius, radius);
}

// Returns -1 for a miss, as QCustomPlot expects. A hit is capped just below the selection
// tolerance: with a tolerance of 8, a position 20 pixels from the centre of a large pointer
// returns 7.92 and is still accepted.
double PointSeries::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    if ((onlySelectable && selectable() == QCP::stNone) || data_->isEmpty() || !keyAxis() || !valueAxis()) return -1;
    const QCPRange keys = keyAxis()->range();
    double best = -1;
    int bestIndex = -1;
    for (auto it = data_->findBegin(keys.lower), end = data_->findEnd(keys.upper); it != end; ++it) {
        const int index = static_cast<int>(it - data_->constBegin());
        const QPointF at = coordsToPixels(it->key, it->value);
        // Sorts out distant points by x alone before the style callback is run for them; a pointer
        // can therefore be hit only within this distance of its centre.
        if (std::abs(at.x() - pos.x()) > mParentPlot->selectionTolerance() + 64) continue;
        const PointStyle style = styleAt(index);
        if (!style.visible) continue;
        const QRectF pointer(at.x() - style.halfWidth, at.y() - style.halfHeight, 2 * style.halfWidth, 2 * style.halfHeight);
        if (!pointer.adjusted(-1, -1, 1, 1).contains(pos)) continue;
        const double distance = std::hypot(at.x() - pos.x(), at.y() - pos.y());
        // Where pointers overlap, the nearest centre wins, and at equal distance the lower index.
        if (bestIndex < 0 || distance < best) {
            best = distance;
            bestIndex = index;
        }
    }
    if (bestIndex < 0) return -1;
    // The range excludes its end, so it names exactly one point; this is how the index of the hit
    // point gets back to the caller.
    if (details) details->setValue(QCPDataSelection(QCPDataRange(bestIndex, bestIndex + 1)));
    // Inside a pointer counts as a direct hit, whatever its size.
    return std::min(best, mParentPlot->selectionTolerance() * 0.99);
}

QCPRange PointSeries::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    return data_->keyRange(foundRange, inSignDomain);
}

// Points hidden by the style callback count here too, so hiding them does not narrow the reported
// range.
QCPRange PointSeries::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const {
    return data_->valueRange(foundRange, inSignDomain, inKeyRange);
}

// --- BarSeries ---------------------------------------------------------------

BarSeries::BarSeries(Chart* chart, QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPBars(keyAxis, valueAxis), ChartSeries(chart) {
    // The width is in key units, so bars grow and shrink with the zoom and stay edge to edge at
    // even spacing.
    setWidthType(wtPlotCoords);
    applyColor();
}

void BarSeries::setPoints(const QVector<double>& x, const QVector<double>& y) {
    const int count = static_cast<int>(std::min(x.size(), y.size()));
    QVector<QCPBarsData> bars(count);
    double spacing = 0;
    for (int i = 0; i < count; ++i) {
        bars[i] = QCPBarsData(x[i], y[i]);
        // Finds the smallest positive step between neighbours: keys 0, 10, 20, 25 give bars 5
        // wide. Equal keys are passed over, as a step of 0 would leave bars without width.
        if (i > 0 && x[i] > x[i - 1] && (spacing == 0 || x[i] - x[i - 1] < spacing)) spacing = x[i] - x[i - 1];
    }
    data()->set(bars, true);
    // With no points, a single one or only equal keys there is no step to measure, and the width
    // is 1.
    setWidth(spacing > 0 ? spacing : 1);
    changed();
}

void BarSeries::clearPoints() { setPoints({}, {}); }

QRectF BarSeries::barRect(int index) const {
    if (index < 0 || index >= pointCount()) return {};
    // Uses the current axis ranges, so the rectangle holds only until the next zoom, range change
    // or resize.
    return getBarRect(xAt(index), yAt(index));
}

void BarSeries::applyColor() {
    const QColor color = drawColor();
    setPen(color.alpha() == 0 ? QPen(Qt::NoPen) : QPen(color.darker(130)));
    setBrush(color);
}

}  // namespace jov::platform::ui
