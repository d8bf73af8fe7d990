// Tools drawn over a chart: cursors, the nearest-point marker, colour lines
// and colour bands. Cursors, markers and front bands sit on the chart's
// buffered overlay layer, so moving them repaints that layer only.
#pragma once

#include <QColor>
#include <QPen>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "platform/chartgeometry.h"
#include "platform/ui/TextBoxes.h"

namespace jov::platform::ui {

class Chart;
class ChartSeries;

// A text a tool wrote at its last drawing and the box it took (pixels).
struct ChartLabel {
    QString text;
    QRectF box;
};

// Common part: a layerable that is active (drawn) or not.
class ChartTool : public QCPLayerable {
    Q_OBJECT
public:
    void setActive(bool active);
    bool active() const { return visible(); }
    Chart* chart() const { return chart_; }
    // The texts of the last drawing, and the part of the chart they must lie
    // in to be read whole (what the tool's drawing is clipped to).
    const QList<ChartLabel>& labels() const { return labels_; }
    QRect labelRoom() const { return clipRect(); }

protected:
    ChartTool(Chart* chart, const QString& layer);
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    // Repaints the layer this tool is on (only that layer when buffered).
    void repaintLayer();
    // Writes `text` in a framed box at `topLeft` and keeps it among labels().
    void drawLabel(QCPPainter* painter, QPointF topLeft, const QString& text, const QColor& color);

    Chart* chart_;
    QList<ChartLabel> labels_;
};

// A vertical line at an x value of the chart's bottom axis, following the
// mouse or locked, with the x shown in a box laid over the bottom axis's
// tick labels.
class ValueCursor : public ChartTool {
    Q_OBJECT
public:
    explicit ValueCursor(Chart* chart);

    void setX(double x);
    double x() const { return x_; }
    void setFollowMouse(bool follow) { followMouse_ = follow; }
    bool followMouse() const { return followMouse_; }
    void setPen(const QPen& pen) { pen_ = pen; }
    QPen pen() const { return pen_; }
    void setAnnotationVisible(bool visible) { annotationVisible_ = visible; }
    bool annotationVisible() const { return annotationVisible_; }
    // The x pixel the line is drawn at.
    double pixel() const;
    // Where the date box was last drawn (empty when it was not).
    QRectF annotationRect() const { return annotationRect_; }

signals:
    void moved(double x);

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    double x_ = 0;
    QPen pen_{Qt::black, 1, Qt::DotLine};
    bool followMouse_ = true;
    bool annotationVisible_ = true;
    QRectF annotationRect_;
    TextBoxes labelBoxes_;
};

// A marker at one (x, y) of a series' axes: a diamond of `size` pixels.
class ScopeCursor : public ChartTool {
    Q_OBJECT
public:
    explicit ScopeCursor(Chart* chart);

    void setAxes(QCPAxis* keyAxis, QCPAxis* valueAxis);
    void setPosition(double x, double y);
    double x() const { return x_; }
    double y() const { return y_; }
    void setPen(const QPen& pen) { pen_ = pen; }
    void setSize(int pixels) { size_ = pixels; }

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    QPointer<QCPAxis> keyAxis_;
    QPointer<QCPAxis> valueAxis_;
    double x_ = 0;
    double y_ = 0;
    QPen pen_{Qt::red, 1};
    int size_ = 9;
};

// The point of a series nearest to the mouse (by pixel distance), marked by
// a circle and joined to the mouse by a line.
class NearestMarker : public ChartTool {
    Q_OBJECT
public:
    NearestMarker(Chart* chart, ChartSeries* series);

    void setPen(const QPen& pen) { pen_ = pen; }
    QPen pen() const { return pen_; }
    // Looks the point up for a mouse position (pixels); -1 when the series
    // is not active or has no point.
    void track(const QPointF& mouse);
    int index() const { return index_; }

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    ChartSeries* series_;
    QPen pen_{Qt::black, 1};
    QPointF mouse_;
    int index_ = -1;
};

// A line across the plot at a value of an axis (horizontal for a vertical
// axis), with the value written at its right end. The axis can change.
class ColourLine : public ChartTool {
    Q_OBJECT
public:
    ColourLine(Chart* chart, QCPAxis* axis);

    void setAxis(QCPAxis* axis);
    QCPAxis* axis() const { return axis_; }
    void setValue(double value);
    double value() const { return value_; }
    void setPen(const QPen& pen) { pen_ = pen; }
    QPen pen() const { return pen_; }
    void setAnnotationVisible(bool visible) { annotationVisible_ = visible; }
    void setAnnotationColor(const QColor& color) { annotationColor_ = color; }
    QColor annotationColor() const { return annotationColor_; }
    // What the value text of a line across the horizontal axis should hide
    // as little of as it can: the boxes (pixels) of what is drawn in the
    // columns [left, right), asked at each drawing. Without it the text
    // takes the top of the plot beside the line.
    using AvoidRects = std::function<std::vector<PixelRect>(double left, double right)>;
    void setAnnotationAvoid(AvoidRects avoid) { avoid_ = std::move(avoid); }
    // The pixel of the line along the axis (y for a vertical axis).
    double pixel() const;

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    bool valueTextInView(const QRect& plot, double at) const;
    // The value text of a line across a vertical axis that is drawn; none
    // for a line that draws no text.
    std::optional<HorizontalLineText> horizontalText(QCPPainter* painter, const QRect& plot) const;
    void drawValueText(QCPPainter* painter, const QRect& plot, double at);

    QPointer<QCPAxis> axis_;
    double value_ = 0;
    QPen pen_{Qt::red, 2, Qt::DotLine};
    QColor annotationColor_ = Qt::red;
    bool annotationVisible_ = true;
    AvoidRects avoid_;
};

// A band [start, end] along an axis, filled with a colour (transparency and
// hatch), in front of the series or behind them. A draggable band moves with
// the mouse, a resizable one by its edges; each step emits dragging or
// resizing, whose handlers may set new edges (they win), and releasing an
// edge emits resized.
class ColourBand : public ChartTool {
    Q_OBJECT
public:
    enum class Hit { None, Body, StartEdge, EndEdge };

    ColourBand(Chart* chart, QCPAxis* axis, bool inFront);

    QCPAxis* axis() const { return axis_; }
    void setSpan(double start, double end);
    double start() const { return span_.start; }
    double end() const { return span_.end; }
    BandSpan span() const { return span_; }

    void setColor(const QColor& color) { color_ = color; }
    QColor color() const { return color_; }
    void setTransparency(int percent);
    int transparency() const { return transparency_; }
    void setHatch(Qt::BrushStyle style) { hatch_ = style; }
    void setInFront(bool inFront);
    bool inFront() const { return inFront_; }
    // Edge lines (Qt::NoPen for none) and their value texts.
    void setEdgePen(const QPen& pen) { edgePen_ = pen; }
    void setEdgeAnnotations(bool visible) { edgeAnnotations_ = visible; }
    // The texts along the band's far side (the bottom of a band across a
    // horizontal axis, the right of one across a vertical axis) rather than
    // the near one, clear of another band's texts at the same edges.
    void setEdgeAnnotationsFar(bool far) { edgeAnnotationsFar_ = far; }
    void setDraggable(bool draggable) { draggable_ = draggable; }
    bool draggable() const { return draggable_; }
    void setResizable(bool resizable) { resizable_ = resizable; }
    bool resizable() const { return resizable_; }
    // Limits a drag or an edge resize keeps the band inside (none by default)
    // and the narrowest band an edge resize leaves.
    void setDragLimits(double low, double high);
    void setMinimumWidth(double width) { minimumWidth_ = width; }

    // What a mouse position (pixels) would grab.
    Hit hitTest(const QPointF& pos) const;
    // Pixel rectangle of the band within the plot.
    QRectF pixelRect() const;

    // Mouse handling, driven by the chart.
    void beginGrab(Hit hit, const QPointF& pos);
    void moveGrab(const QPointF& pos);
    void endGrab();

signals:
    void dragging(ColourBand* band);
    void resizing(ColourBand* band);
    void resized(ColourBand* band);

protected:
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    double coordAt(const QPointF& pos) const;
    double pixelOf(double value) const;

    QPointer<QCPAxis> axis_;
    BandSpan span_;
    QColor color_ = Qt::gray;
    int transparency_ = 50;
    Qt::BrushStyle hatch_ = Qt::NoBrush;
    QPen edgePen_{Qt::NoPen};
    bool edgeAnnotations_ = false;
    bool edgeAnnotationsFar_ = false;
    bool inFront_ = false;
    bool draggable_ = false;
    bool resizable_ = false;
    double low_;
    double high_;
    double minimumWidth_ = 0;
    Hit grab_ = Hit::None;
    double grabCoord_ = 0;
    BandSpan grabSpan_;
};

}  // namespace jov::platform::ui
