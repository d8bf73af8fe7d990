/*
 * Draws cursors, markers, lines and bands over a chart and turns mouse positions into nearest
 * points and band moves. Setters and mouse calls only store state in axis units; draw() converts
 * it to pixels afresh, so a tool follows its axis when the range changes. Tools that write texts
 * empty labels_ at the start of draw() and refill it through drawLabel(), which records each box
 * for readers. A band is moved by beginGrab(), then moveGrab() for each mouse step, then
 * endGrab(). Axes held by the tools may disappear, so they are tested before use.
 */
#include "platform/ui/ChartTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/Chart.h"

namespace jov::platform::ui {

namespace {

// How close (pixels) the mouse must come to a band edge to grab it.
constexpr double kEdgeGrip = 4;
// Padding around annotation texts.
constexpr int kAnnotationPadding = 2;

// A text in a small framed box whose top left corner is `topLeft`; the box.
QRectF DrawAnnotation(QCPPainter* painter, QPointF topLeft, const QString& text, const QColor& color) {
    // The empty rectangle sets no limit on the text, so the result is its natural size, line
    // breaks included. The padding is added before the move, so `topLeft` is the corner of the
    // frame and not of the text.
    const QFontMetrics metrics(painter->font());
    QRectF box = metrics.boundingRect(QRect(), Qt::AlignLeft, text);
    box.adjust(-kAnnotationPadding, -kAnnotationPadding, kAnnotationPadding, kAnnotationPadding);
    box.moveTopLeft(topLeft);
    painter->setPen(QPen(color));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    painter->drawText(box, Qt::AlignCenter, text);
    return box;
}

// QRect::right() and bottom() name the last pixel inside, while PixelRect takes the outer edge,
// hence the 1 added. A rect with left 10 and width 100 has right() 109 and becomes 10 to 110.
PixelRect ToPixelRect(const QRect& rect) {
    return {static_cast<double>(rect.left()), static_cast<double>(rect.top()), static_cast<double>(rect.right() + 1),
            static_cast<double>(rect.bottom() + 1)};
}

// The size DrawAnnotation will give its box, for callers that must place the text before drawing
// it. Both measure with the painter's current font and add the same padding, so change them
// together and set the font first. A text of 40 by 12 pixels gives 44 by 16.
QSizeF AnnotationSize(QCPPainter* painter, const QString& text) {
    const QFontMetrics metrics(painter->font());
    const QRectF box = metrics.boundingRect(QRect(), Qt::AlignLeft, text);
    return box.size() + QSizeF(2 * kAnnotationPadding, 2 * kAnnotationPadding);
}

// Paints the chart's white over every tick label of a horizontal axis that
// reaches into `box`'s columns, so none shows half beside a box laid over
// the labels.
void BlankTickLabelsBeside(QCPPainter* painter, QCPAxis* axis, const QRectF& box, TextBoxes& labelBoxes) {
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    for (qsizetype i = 0; i < std::min(ticks.size(), labels.size()); ++i) {
        // The extra pixel widens the strip on both sides of the label. A label 40 wide centred at
        // 100 counts as 79 to 121, so a box starting at 120 blanks it and one starting at 121
        // leaves it.
        const double halfWidth = labelBoxes.block(axis->tickLabelFont(), Qt::AlignHCenter, labels[i]).width() / 2.0 + 1;
        const double centre = axis->coordToPixel(ticks[i]);
        if (centre + halfWidth <= box.left() || centre - halfWidth >= box.right()) continue;
        painter->fillRect(QRectF(QPointF(centre - halfWidth, box.top()), QPointF(centre + halfWidth, box.bottom())),
                          Qt::white);
    }
}

}  // namespace

// --- ChartTool ---------------------------------------------------------------

ChartTool::ChartTool(Chart* chart, const QString& layer) : QCPLayerable(chart, layer), chart_(chart) {}

// Only the visible flag changes here; the picture follows at the next replot.
void ChartTool::setActive(bool active) {
    if (visible() == active) return;
    setVisible(active);
}

void ChartTool::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(true); }

// A tool that is on no layer has nothing to repaint.
void ChartTool::repaintLayer() {
    if (layer()) layer()->replot();
}

// Appends without clearing, so draw() has to empty labels_ first or texts of earlier drawings
// would stay in the list.
void ChartTool::drawLabel(QCPPainter* painter, QPointF topLeft, const QString& text, const QColor& color) {
    labels_.append({text, DrawAnnotation(painter, topLeft, text, color)});
}

// --- ValueCursor -------------------------------------------------------------

ValueCursor::ValueCursor(Chart* chart) : ChartTool(chart, QStringLiteral("overlay")) {}

// Emits only on a real change. A handler that sets the same x again ends here, so cursors that
// follow each other through moved() do not call one another endlessly.
void ValueCursor::setX(double x) {
    if (x == x_) return;
    x_ = x;
    emit moved(x_);
}

double ValueCursor::pixel() const { return chart_->valueToPixel(chart_->xAxis, x_); }

// The whole viewport rather than the plot, because the annotation box lies outside the plot, over
// the tick labels, and would be cut away.
QRect ValueCursor::clipRect() const { return mParentPlot->viewport(); }

// The box and the labels are reset before the early returns, so a cursor out of view or without
// annotation reports none.
void ValueCursor::draw(QCPPainter* painter) {
    annotationRect_ = QRectF();
    labels_.clear();
    const QRect plot = chart_->plotRect();
    const double x = pixel();
    if (x < plot.left() || x > plot.right()) return;
    painter->setPen(pen_);
    painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    if (!annotationVisible_) return;
    // In the tick labels' font and lines, from their top, so the box covers
    // the labels' rows; a tick label it meets is blanked whole.
    QCPAxis* axis = chart_->xAxis;
    // Must come before AnnotationSize(), which measures with the painter's font.
    painter->setFont(axis->tickLabelFont());
    const QString text = chart_->tickLabelText(axis, x_);
    const QSizeF size = AnnotationSize(painter, text);
    // Finds the top of the tick labels by stepping out from the axis line past the longer tick and
    // the label padding. With the line at 300, ticks of 5 and 2 and a padding of 5, the labels
    // start at 310. The box starts 2 higher, at 308, so its text is level with them.
    const double labelsTop = chart_->axisLinePixel(axis) + std::max(axis->tickLengthOut(), axis->subTickLengthOut()) +
                             axis->tickLabelPadding();
    annotationRect_ = QRectF(QPointF(x - size.width() / 2, labelsTop - kAnnotationPadding), size);
    // Blanking comes first, since the white strips cross the box's own area and would otherwise
    // wipe it out.
    BlankTickLabelsBeside(painter, axis, annotationRect_, labelBoxes_);
    drawLabel(painter, annotationRect_.topLeft(), text, pen_.color());
}

// --- ScopeCursor -------------------------------------------------------------

ScopeCursor::ScopeCursor(Chart* chart) : ChartTool(chart, QStringLiteral("overlay")) {}

// The key axis supplies the x pixel and the value axis the y pixel in draw(), so the key axis is
// expected to be the horizontal one. Both are guarded pointers: if either axis is deleted, draw()
// stops.
void ScopeCursor::setAxes(QCPAxis* keyAxis, QCPAxis* valueAxis) {
    keyAxis_ = keyAxis;
    valueAxis_ = valueAxis;
}

void ScopeCursor::setPosition(double x, double y) {
    x_ = x;
    y_ = y;
}

QRect ScopeCursor::clipRect() const { return chart_->plotRect(); }

void ScopeCursor::draw(QCPPainter* painter) {
    if (!keyAxis_ || !valueAxis_) return;
    const QPointF at(keyAxis_->coordToPixel(x_), valueAxis_->coordToPixel(y_));
    const double half = size_ / 2.0;
    // The corners lie half the size from the centre: size 9 at (100, 50) gives (100, 45.5),
    // (104.5, 50), (100, 54.5) and (95.5, 50).
    const QPolygonF diamond{{at.x(), at.y() - half}, {at.x() + half, at.y()}, {at.x(), at.y() + half}, {at.x() - half, at.y()}};
    painter->setPen(pen_);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(diamond);
}

// --- NearestMarker -----------------------------------------------------------

NearestMarker::NearestMarker(Chart* chart, ChartSeries* series)
    : ChartTool(chart, QStringLiteral("overlay")), series_(series) {}

// The index is cleared before the checks, so an inactive or empty series leaves no point from an
// earlier call. The mouse position is kept because draw() starts the joining line there.
void NearestMarker::track(const QPointF& mouse) {
    mouse_ = mouse;
    index_ = -1;
    if (!series_->active() || series_->pointCount() == 0) return;
    const QCPAbstractPlottable* plottable = series_->plottable();
    const QCPAxis* keyAxis = plottable->keyAxis();
    const QCPAxis* valueAxis = plottable->valueAxis();
    // Pixels per unit on each axis, so the search measures screen distance.
    const double xScale = keyAxis->axisRect()->width() / keyAxis->range().size();
    // With 500 pixels over a key range of 10 and 200 pixels over a value range of 100, the scales
    // are 50 and 2. A point 1 key unit away is then 50 pixels off and loses to one 10 value units
    // away, at 20 pixels.
    const double yScale = valueAxis->axisRect()->height() / valueAxis->range().size();
    const double px = keyAxis->pixelToCoord(mouse.x());
    const double py = valueAxis->pixelToCoord(mouse.y());
    // The search reads the points through the two callbacks, in axis units like px and py. An
    // empty result leaves index_ at -1.
    const auto found = NearestPointIndexBy(
        static_cast<std::size_t>(series_->pointCount()), [this](std::size_t i) { return series_->xAt(static_cast<int>(i)); },
        [this](std::size_t i) { return series_->yAt(static_cast<int>(i)); }, px, py, xScale, yScale);
    if (found) index_ = static_cast<int>(*found);
}

QRect NearestMarker::clipRect() const { return chart_->plotRect(); }

void NearestMarker::draw(QCPPainter* painter) {
    // The series may have changed since track(), so the index is checked again against the current
    // point count.
    if (index_ < 0 || !series_->active() || index_ >= series_->pointCount()) return;
    const QCPAbstractPlottable* plottable = series_->plottable();
    const QPointF at = plottable->coordsToPixels(series_->xAt(index_), series_->yAt(index_));
    painter->setPen(pen_);
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(mouse_, at);
    painter->drawEllipse(at, 5.0, 5.0);
}

// --- ColourLine --------------------------------------------------------------

ColourLine::ColourLine(Chart* chart, QCPAxis* axis) : ChartTool(chart, QStringLiteral("lines")), axis_(axis) {}

void ColourLine::setAxis(QCPAxis* axis) { axis_ = axis; }

void ColourLine::setValue(double value) { value_ = value; }

// Gives 0 when the axis is gone, which is also a valid pixel; code here tests axis_ before relying
// on it.
double ColourLine::pixel() const { return axis_ ? axis_->coordToPixel(value_) : 0; }

QRect ColourLine::clipRect() const { return chart_->plotRect(); }

void ColourLine::draw(QCPPainter* painter) {
    labels_.clear();
    if (!axis_) return;
    const QRect plot = chart_->plotRect();
    const double at = pixel();
    painter->setPen(pen_);
    const bool vertical = axis_->orientation() == Qt::Vertical;
    if (vertical) {
        painter->drawLine(QPointF(plot.left(), at), QPointF(plot.right(), at));
    } else {
        painter->drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    }
    if (annotationVisible_) drawValueText(painter, plot, at);
}

// The range is half open: a plot with left 50 and width 200 accepts 50 up to, but not including,
// 250. It reads axis_ unchecked, so callers test that first.
bool ColourLine::valueTextInView(const QRect& plot, double at) const {
    const bool vertical = axis_->orientation() == Qt::Vertical;
    const double low = vertical ? plot.top() : plot.left();
    const double high = vertical ? plot.bottom() + 1 : plot.right() + 1;
    return at >= low && at < high;
}

// Called by one line on another while placing texts, so it repeats the conditions under which that
// line would draw its own text. The caller's painter measures it, and so its font applies to them
// all.
std::optional<HorizontalLineText> ColourLine::horizontalText(QCPPainter* painter, const QRect& plot) const {
    if (!realVisibility() || !annotationVisible_ || !axis_ || axis_->orientation() != Qt::Vertical) return std::nullopt;
    const double at = pixel();
    if (!valueTextInView(plot, at)) return std::nullopt;
    const QSizeF size = AnnotationSize(painter, chart_->axisText(axis_, value_));
    return HorizontalLineText{at, size.width(), size.height()};
}

// The value text stays inside the plot, beside the line (right of a line
// across the horizontal axis, above one across a vertical axis) while it
// fits there; a line out of view has none. The texts of the chart's
// horizontal lines are placed together, so that none covers another.
void ColourLine::drawValueText(QCPPainter* painter, const QRect& plot, double at) {
    if (!valueTextInView(plot, at)) return;
    const QString text = chart_->axisText(axis_, value_);
    const QSizeF size = AnnotationSize(painter, text);
    const PixelRect room = ToPixelRect(plot);
    if (axis_->orientation() == Qt::Vertical) {
        // Each line works out the places of all the texts and draws only its own. The lines agree
        // because they pass the same list in the same child order. `own` is the count of texts
        // before this line: if the second of three lines is hidden, the third finds itself at
        // index 1.
        std::vector<HorizontalLineText> texts;
        std::size_t own = 0;
        for (const ColourLine* line : chart_->findChildren<ColourLine*>()) {
            if (line == this) own = texts.size();
            if (const auto lineText = line->horizontalText(painter, plot)) texts.push_back(*lineText);
        }
        const std::vector<PixelRect> boxes = PlaceHorizontalLineLabels(texts, room);
        if (own < boxes.size()) drawLabel(painter, QPointF(boxes[own].left, boxes[own].top), text, annotationColor_);
        return;
    }
    constexpr double kGap = 2;
    // Asks about the columns the text could take on either side of the line. A line at 100 with a
    // text 30 wide and a gap of 2 asks for 68 to 132.
    const std::vector<PixelRect> avoid =
        avoid_ ? avoid_(at - kGap - size.width(), at + kGap + size.width()) : std::vector<PixelRect>{};
    const PixelRect box = PlaceVerticalLineLabel(at, size.width(), size.height(), room, avoid, kGap);
    drawLabel(painter, QPointF(box.left, box.top), text, annotationColor_);
}

// --- ColourBand --------------------------------------------------------------

ColourBand::ColourBand(Chart* chart, QCPAxis* axis, bool inFront)
    : ChartTool(chart, inFront ? QStringLiteral("overlay") : QStringLiteral("behind")),
      axis_(axis),
      inFront_(inFront),
      low_(-std::numeric_limits<double>::infinity()),
      high_(std::numeric_limits<double>::infinity()) {}

// Emits nothing, so handlers of dragging and resizing can call it without starting another round.
// The drag limits are not applied, and start may exceed end, since pixelRect() sorts the pixels.
void ColourBand::setSpan(double start, double end) { span_ = {start, end}; }

// The clamp keeps the alpha computed in draw() within 0 to 255.
void ColourBand::setTransparency(int percent) { transparency_ = std::clamp(percent, 0, 100); }

// What is drawn over what depends on the layer, so the band itself has to move to the other one.
void ColourBand::setInFront(bool inFront) {
    inFront_ = inFront;
    setLayer(inFront ? chart_->overlayLayer() : chart_->behindLayer());
}

// Used by later mouse steps only; the present span is left as it is.
void ColourBand::setDragLimits(double low, double high) {
    low_ = low;
    high_ = high;
}

double ColourBand::pixelOf(double value) const { return axis_ ? axis_->coordToPixel(value) : 0; }

// The inverse of pixelOf(), reading only the mouse coordinate that runs along the axis.
double ColourBand::coordAt(const QPointF& pos) const {
    if (!axis_) return 0;
    return axis_->pixelToCoord(axis_->orientation() == Qt::Horizontal ? pos.x() : pos.y());
}

QRectF ColourBand::pixelRect() const {
    // As a QRectF the plot's right() and bottom() are its outer edges, one more than those of the
    // QRect.
    const QRectF plot = chart_->plotRect();
    if (!axis_) return {};
    const double a = pixelOf(span_.start);
    const double b = pixelOf(span_.end);
    // Sorting the two pixels is needed because a vertical or reversed axis puts the larger value
    // at the smaller pixel.
    QRectF band = axis_->orientation() == Qt::Horizontal ? QRectF(QPointF(std::min(a, b), plot.top()), QPointF(std::max(a, b), plot.bottom()))
                                                          : QRectF(QPointF(plot.left(), std::min(a, b)), QPointF(plot.right(), std::max(a, b)));
    return band.intersected(plot);
}

// Edges are tried before the body and can be gripped from just outside the band. With edges at 100
// and 200, 96 hits the start, 150 the body and 204 the end, while 205 hits nothing. An equal
// distance goes to the end edge. A resizable band up to 8 pixels wide has no body to grab, as
// every point in it is near an edge.
ColourBand::Hit ColourBand::hitTest(const QPointF& pos) const {
    if (!active() || !axis_ || !chart_->plotRect().contains(pos.toPoint())) return Hit::None;
    const bool horizontal = axis_->orientation() == Qt::Horizontal;
    const double along = horizontal ? pos.x() : pos.y();
    if (resizable_) {
        const double startGap = std::abs(along - pixelOf(span_.start));
        const double endGap = std::abs(along - pixelOf(span_.end));
        if (startGap <= kEdgeGrip || endGap <= kEdgeGrip) return startGap < endGap ? Hit::StartEdge : Hit::EndEdge;
    }
    if (draggable_ && pixelRect().contains(pos)) return Hit::Body;
    return Hit::None;
}

// Keeps the span and the coordinate at the press, from which body drags are measured.
void ColourBand::beginGrab(Hit hit, const QPointF& pos) {
    grab_ = hit;
    grabCoord_ = coordAt(pos);
    grabSpan_ = span_;
}

void ColourBand::moveGrab(const QPointF& pos) {
    if (grab_ == Hit::None) return;
    const double coord = coordAt(pos);
    if (grab_ == Hit::Body) {
        // The shift is counted from the press and applied to the span of that moment, so steps add
        // up no error. Grabbed at 5 with a span of 2 to 8, a mouse at 6.5 asks for 3.5 to 9.5
        // before the limits. A span set by a handler therefore lasts only until the next step.
        span_ = DragBand(grabSpan_, coord - grabCoord_, low_, high_);
        emit dragging(this);
    } else {
        const BandEdge edge = grab_ == Hit::StartEdge ? BandEdge::Start : BandEdge::End;
        // Unlike a body drag this starts from the current span, so an opposite edge set by a
        // handler carries over to the next step.
        span_ = ResizeBandEdge(span_, edge, coord, minimumWidth_, low_, high_);
        emit resizing(this);
    }
}

// The grab is cleared before the signal, so a handler already finds it finished. Releasing the
// body emits nothing.
void ColourBand::endGrab() {
    const Hit finished = grab_;
    grab_ = Hit::None;
    if (finished == Hit::StartEdge || finished == Hit::EndEdge) emit resized(this);
}

QRect ColourBand::clipRect() const { return chart_->plotRect(); }

void ColourBand::draw(QCPPainter* painter) {
    labels_.clear();
    if (!axis_) return;
    const QRectF band = pixelRect();
    // A band out of view intersects to a null rectangle, with both sides 0, and is skipped along
    // with its edges and texts.
    if (band.isEmpty() && band.width() <= 0 && band.height() <= 0) return;
    QColor fill = color_;
    // Integer arithmetic: 50 percent gives 255 * 50 / 100 = 127.
    fill.setAlpha(255 * (100 - transparency_) / 100);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(fill, hatch_ == Qt::NoBrush ? Qt::SolidPattern : hatch_));
    painter->drawRect(band);
    // Edge texts need an edge pen too, since this return comes before them.
    if (edgePen_.style() == Qt::NoPen) return;
    painter->setPen(edgePen_);
    const bool horizontal = axis_->orientation() == Qt::Horizontal;
    const std::array<double, 2> edges{span_.start, span_.end};
    std::array<double, 2> at{};
    std::array<QString, 2> texts;
    std::array<QSizeF, 2> sizes;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // Takes the edge's own pixel, not the side of the clipped band, so an edge out of view is
        // not drawn along the plot's border.
        at[i] = pixelOf(edges[i]);
        const QLineF line = horizontal ? QLineF(at[i], band.top(), at[i], band.bottom())
                                       : QLineF(band.left(), at[i], band.right(), at[i]);
        painter->drawLine(line);
        texts[i] = chart_->axisText(axis_, edges[i]);
        sizes[i] = AnnotationSize(painter, texts[i]);
    }
    if (!edgeAnnotations_) return;
    const QRectF plot = chart_->plotRect();
    const BandEdgeTexts placed =
        PlaceBandEdgeTexts(at[0], at[1], sizes[0].width(), sizes[1].width(), plot.left(), plot.right());
    const std::array<double, 2> x{placed.startX, placed.endX};
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const double across = horizontal ? (edgeAnnotationsFar_ ? band.bottom() - sizes[i].height() - 1 : band.top() + 1)
                                         : (edgeAnnotationsFar_ ? band.right() - sizes[i].width() - 1 : band.left() + 1);
        // Across a vertical axis the start's text goes below its edge and the end's above. With
        // edges at 200 and 100 and texts 14 high, the tops are 201 and 85. The x places computed
        // above serve only a band along a horizontal axis.
        const QPointF topLeft = horizontal ? QPointF(x[i], across)
                                           : QPointF(across, i == 0 ? at[i] + 1 : at[i] - sizes[i].height() - 1);
        drawLabel(painter, topLeft, texts[i], edgePen_.color());
    }
}

}  // namespace jov::platform::ui
