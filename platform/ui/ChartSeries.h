// The series kinds of the chart layer: lines, points styled one by one, and
// bars. Each is a QCustomPlot plottable plus the state every series shares:
// colour, transparency, shown, and parked (on no axis a user sees: not
// drawn, not scaled, not hit, not read out).
#pragma once

#include <QColor>
#include <QPointer>
#include <QVector>
#include <functional>
#include <vector>

#include <qcustomplot.h>

#include "platform/chartgeometry.h"
#include "platform/ui/CircleMarkers.h"
#include "platform/ui/TextBoxes.h"

namespace jov::platform::ui {

class Chart;

class ChartSeries {
public:
    virtual ~ChartSeries() = default;

    virtual QCPAbstractPlottable* plottable() = 0;
    virtual const QCPAbstractPlottable* plottable() const = 0;
    virtual int pointCount() const = 0;
    virtual double xAt(int index) const = 0;
    virtual double yAt(int index) const = 0;

    Chart* chart() const { return chart_; }

    // Parked: kept out of drawing, scaling, hit tests and read-outs until
    // unparked, whatever `shown` says.
    void setParked(bool parked);
    bool parked() const { return parked_; }
    void setShown(bool shown);
    bool shown() const { return shown_; }
    // Drawn, scaled, hit and read out.
    bool active() const { return shown_ && !parked_; }

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // 0 = opaque ... 100 = invisible (the pens and brushes get that alpha).
    void setTransparency(int percent);
    int transparency() const { return transparency_; }
    // The colour with the transparency applied.
    QColor drawColor() const;

protected:
    explicit ChartSeries(Chart* chart);
    // Pens and brushes follow colour and transparency.
    virtual void applyColor() = 0;
    // Tells the chart its automatic ranges need a new look.
    void changed();

private:
    void applyVisibility();

    Chart* chart_;
    QColor color_ = Qt::blue;
    int transparency_ = 0;
    bool parked_ = false;
    bool shown_ = true;
};

// A line with optional circle pointers over key-sorted data. Adaptive
// sampling keeps a million points fast. Data may be shared with another
// series (a navigator line drawing the same samples as the main chart).
class LineSeries : public QCPGraph, public ChartSeries {
    Q_OBJECT
public:
    LineSeries(Chart* chart, QCPAxis* keyAxis, QCPAxis* valueAxis);

    QCPAbstractPlottable* plottable() override { return this; }
    const QCPAbstractPlottable* plottable() const override { return this; }
    int pointCount() const override { return data()->size(); }
    double xAt(int index) const override { return data()->at(index)->key; }
    double yAt(int index) const override { return data()->at(index)->value; }

    // Replaces the points in one go; x must be ascending (the viewer's
    // series all are), so no sorting happens. Series sharing this data see
    // the new points too.
    void setPoints(const QVector<QCPGraphData>& points);
    void setPoints(const QVector<double>& x, const QVector<double>& y);
    void clearPoints();
    // Draws the points of `source` (and whatever it holds later).
    void shareDataOf(LineSeries& source);

    void setLineVisible(bool visible);
    bool lineVisible() const { return lineVisible_; }
    void setPointerVisible(bool visible);
    bool pointerVisible() const { return pointerVisible_; }
    // Diameter of the circle pointers in pixels.
    void setPointerSize(double pixels);
    void setLineWidth(double pixels);

protected:
    void applyColor() override;
    // Thin aliased lines are filled by the pixel columns they cross, a band
    // of rows at a time (see LineColumns.h).
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
    // Circle pointers are copied from cached pictures.
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;

private:
    void dataChanged();

    mutable CircleMarkers markers_;
    QList<QPointer<LineSeries>> sharers_;
    bool lineVisible_ = true;
    bool pointerVisible_ = false;
    double pointerSize_ = 6;
    double lineWidth_ = 1;
};

// How one point of a PointSeries is drawn. halfWidth/halfHeight are the
// pointer's half sizes in pixels.
struct PointStyle {
    bool visible = true;
    QColor color;
    double halfWidth = 4;
    double halfHeight = 4;
};

// Points with per-point colour, size, visibility and mark text. A style
// callback may change the style of each point while the series is drawn
// (and when it is hit), a mark callback its mark text.
class PointSeries : public QCPAbstractPlottable, public ChartSeries {
    Q_OBJECT
public:
    using StyleCallback = std::function<void(int index, PointStyle& style)>;
    using MarkCallback = std::function<void(int index, QString& text)>;

    PointSeries(Chart* chart, QCPAxis* keyAxis, QCPAxis* valueAxis);

    QCPAbstractPlottable* plottable() override { return this; }
    const QCPAbstractPlottable* plottable() const override { return this; }
    int pointCount() const override { return data_->size(); }
    double xAt(int index) const override { return data_->at(index)->key; }
    double yAt(int index) const override { return data_->at(index)->value; }

    // Points in the given order; x must be ascending so that index i stays
    // point i. labels may be empty or one per point.
    void setPoints(const QVector<double>& x, const QVector<double>& y, const QVector<QString>& labels = {});
    void clearPoints();
    void shareDataOf(PointSeries& source);
    QSharedPointer<QCPGraphDataContainer> data() const { return data_; }

    QString label(int index) const;
    void setLabel(int index, const QString& text);

    // The default pointer half sizes.
    void setPointerSize(double halfWidth, double halfHeight);
    double pointerHalfWidth() const { return halfWidth_; }
    double pointerHalfHeight() const { return halfHeight_; }
    // A colour of one point (an invalid colour returns it to the series').
    void setPointColor(int index, const QColor& color);
    void resetPointColors();
    QColor pointColor(int index) const;

    void setStyleCallback(StyleCallback callback) { styleCallback_ = std::move(callback); }
    void setMarkCallback(MarkCallback callback) { markCallback_ = std::move(callback); }
    void setMarksVisible(bool visible);
    bool marksVisible() const { return marksVisible_; }

    // The style of one point as drawn now (defaults, point colour, callback).
    PointStyle styleAt(int index) const;
    // The mark text of one point (label, then the mark callback).
    QString markAt(int index) const;
    // The pointer boxes (pixels) of the points drawn in the view whose
    // pointers reach into the columns [left, right).
    std::vector<PixelRect> drawnPointers(double left, double right) const;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void applyColor() override;
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void drawMark(QCPPainter* painter, const QPointF& at, const PointStyle& style, const QString& text) const;

    QSharedPointer<QCPGraphDataContainer> data_;
    QSharedPointer<QVector<QString>> labels_;
    CircleMarkers markers_;
    mutable TextBoxes markBoxes_;
    QVector<QColor> pointColors_;
    StyleCallback styleCallback_;
    MarkCallback markCallback_;
    double halfWidth_ = 4;
    double halfHeight_ = 4;
    bool marksVisible_ = false;
};

// Bars as wide as the spacing of their keys (100 %), never grouped: bars of
// several series at one key overlap, the later one in front.
class BarSeries : public QCPBars, public ChartSeries {
    Q_OBJECT
public:
    BarSeries(Chart* chart, QCPAxis* keyAxis, QCPAxis* valueAxis);

    QCPAbstractPlottable* plottable() override { return this; }
    const QCPAbstractPlottable* plottable() const override { return this; }
    int pointCount() const override { return data()->size(); }
    double xAt(int index) const override { return data()->at(index)->key; }
    double yAt(int index) const override { return data()->at(index)->value; }

    // x ascending.
    void setPoints(const QVector<double>& x, const QVector<double>& y);
    void clearPoints();
    // The pixel rectangle of bar `index` (empty for an index out of range).
    QRectF barRect(int index) const;

protected:
    void applyColor() override;
};

}  // namespace jov::platform::ui
