/*
 * Exercises the chart widget with its series, zoom, bands, cursors, legend and table, using
 * synthetic mouse input, range getters and the pixels of grabbed pictures. The fixture shows a
 * chart holding the red line y = x from 0 to 100, so the expected position of a value is known.
 * Tests turn axis values into pixels for their input, which needs ranges and layout to be current.
 * A plain replot() brings the geometry up to date at once but draws at the next paint; tests that
 * count drawings therefore often force the pending one out first with rpImmediateRefresh, and
 * tests that look at pixels call grab(), which paints.
 */
#include "platform/ui/Chart.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "platform/ui/ChartGrid.h"
#include "platform/ui/LineColumns.h"
#include "tests/gui/GuiTestSupport.h"

namespace jov::platform::ui {
namespace {

using jov::test::HasColorNear;

// Pixels a drag may be off after rounding to whole pixels, in axis units of a
// 0..100 axis over some 700 pixels.
constexpr double kPixelSlack = 0.5;

// Tests change the chart freely, since each gets a new fixture object. Members beginning with
// lower case, such as xAxis and legend, come from QCustomPlot, on which the chart is built.
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(800, 500);
        line = chart.addLineSeries(QStringLiteral("Line"));
        QVector<double> x, y;
        // Both ends are included, which gives 101 points; the table and the shared data tests
        // expect that count. Whole values from 0 to 100 make the automatic ranges exactly 0..100
        // on both axes.
        for (int i = 0; i <= 100; ++i) {
            x << i;
            y << i;
        }
        line->setPoints(x, y);
        line->setColor(Qt::red);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        // Brings ranges and layout up to date, so that the first pixel() of a test converts with
        // the final geometry.
        chart.replot();
    }

    // The result holds for the ranges at the time of the call. In drag(pixel(..), pixel(..)) both
    // ends are converted before the press, so a zoom cannot shift the second one. Rounding costs
    // up to half a pixel, about 0.07 units on 100 units over 700 pixels, well within kPixelSlack.
    QPoint pixel(double x, double y, QCPAxis* axis = nullptr) const { return chart.toPixel(x, y, axis).toPoint(); }

    // Moves twice, to the middle and to the end, so that the chart sees movement while the button
    // is down. A band may therefore report dragging or resizing more than once, which is why those
    // tests ask for at least one signal.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&chart, button, Qt::NoModifier, from);
        QTest::mouseMove(&chart, (from + to) / 2);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, button, Qt::NoModifier, to);
    }

    Chart chart;
    // Owned by the chart it was added to, as plottables are in QCustomPlot, so it is not deleted
    // here.
    LineSeries* line = nullptr;
};

TEST_F(ChartTest, AutomaticAxesFollowTheActiveSeries) {
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 100);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 100);
    auto* other = chart.addLineSeries(QStringLiteral("Other"));
    // The x values 0 and 10 lie inside the range of the first line, so only the y axis has to
    // grow, from 0..100 to -50..500.
    other->setPoints({0, 10}, {-50, 500});
    chart.replot();
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, -50);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 500);

    // Parked: out of the scaling, the data range and the table.
    other->setParked(true);
    chart.replot();
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 100);
    ASSERT_TRUE(chart.dataRange(chart.yAxis));
    EXPECT_DOUBLE_EQ(chart.dataRange(chart.yAxis)->upper, 100);

    // A fixed minimum stays while the maximum follows the data.
    chart.setAxisMinimum(chart.yAxis, -10);
    chart.replot();
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, -10);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 100);
    // Both ends are fixed now, so the data no longer matters. Going back to automatic further down
    // must drop both of them: the lower end returns to 0 and not to the earlier minimum of -10.
    chart.setAxisRange(chart.yAxis, 5, 6);
    chart.replot();
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 6);
    chart.setAxisAutomatic(chart.yAxis);
    chart.replot();
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 0);
}

// The first offset belongs to the minimum, the second to the maximum. Pixel rows count downwards,
// so 0 lies 10 pixels above the bottom of the plot and 100 lies 20 pixels below its top.
TEST_F(ChartTest, PixelOffsetsKeepTheEndsInside) {
    chart.setAxisOffsets(chart.yAxis, 10, 20);
    chart.replot();
    const QRect plot = chart.plotRect();
    EXPECT_NEAR(chart.valueToPixel(chart.yAxis, 0), plot.bottom() - 10, 1.5);
    EXPECT_NEAR(chart.valueToPixel(chart.yAxis, 100), plot.top() + 20, 1.5);
}

// A fixed range reads back exactly although offsets widen the drawn range;
// automatic ends read the data, a zoom its own range.
TEST_F(ChartTest, AxisLimitsAreTheRangeAsSetWithoutOffsets) {
    chart.setAxisOffsets(chart.xAxis, 10, 10);
    chart.setAxisRange(chart.xAxis, 12.345678901, 67.890123456);
    chart.replot();
    // The drawn range is wider than the one set, yet axisLimits must return the set numbers bit
    // for bit. Calculating them back from the widened range could lose the last digits, which
    // EXPECT_EQ on doubles would catch.
    EXPECT_LT(chart.xAxis->range().lower, 12.345678901);
    const QCPRange fixed = chart.axisLimits(chart.xAxis);
    EXPECT_EQ(fixed.lower, 12.345678901);
    EXPECT_EQ(fixed.upper, 67.890123456);
    chart.setAxisAutomatic(chart.xAxis);
    EXPECT_EQ(chart.axisLimits(chart.xAxis).lower, 0);
    EXPECT_EQ(chart.axisLimits(chart.xAxis).upper, 100);
    const QRect plot = chart.plotRect();
    // A zoom is the third source of limits: it is neither fixed nor automatic, and the limits must
    // then equal the range that the axis itself holds.
    chart.zoomToRect(QRect(plot.left() + 100, plot.top() + 10, 200, 200));
    EXPECT_EQ(chart.axisLimits(chart.xAxis).lower, chart.xAxis->range().lower);
}

TEST_F(ChartTest, VisibleLimitsAreTheValuesAtTheEdgePixels) {
    // Of each axis, the end at the left or top edge of the plot is compared exactly and the
    // opposite one with EXPECT_DOUBLE_EQ, which allows a few units in the last place. Rows count
    // downwards, so on the y axis the exact end is the upper one.
    chart.setAxisRange(chart.xAxis, 12.5, 87.25);
    chart.setAxisRange(chart.yAxis, -3, 9);
    chart.replot();
    // Without offsets the whole axis range is visible, to the last bit.
    EXPECT_EQ(chart.visibleLimits(chart.xAxis).lower, 12.5);
    EXPECT_DOUBLE_EQ(chart.visibleLimits(chart.xAxis).upper, 87.25);
    EXPECT_DOUBLE_EQ(chart.visibleLimits(chart.yAxis).lower, -3);
    EXPECT_EQ(chart.visibleLimits(chart.yAxis).upper, 9);
    // Offsets widen the visible limits beyond the axis range.
    chart.setAxisOffsets(chart.xAxis, 10, 10);
    chart.replot();
    EXPECT_LT(chart.visibleLimits(chart.xAxis).lower, 12.5);
    EXPECT_GT(chart.visibleLimits(chart.xAxis).upper, 87.25);
}

TEST_F(ChartTest, RectangleZoomEmitsItsPixelRectangleOnce) {
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    // Dragging right and down spans x 20..60 and y 40..80, which must become the new ranges. The
    // signal carries the same rectangle in widget pixels.
    const QPoint from = pixel(20, 80), to = pixel(60, 40);
    drag(from, to);
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toRect(), QRect(from, to).normalized());
    EXPECT_NEAR(chart.xAxis->range().lower, 20, kPixelSlack);
    EXPECT_NEAR(chart.xAxis->range().upper, 60, kPixelSlack);
    EXPECT_NEAR(chart.yAxis->range().lower, 40, kPixelSlack);
    EXPECT_NEAR(chart.yAxis->range().upper, 80, kPixelSlack);
    EXPECT_TRUE(chart.isZoomed());
    // A zoomed axis stops following the data until the zoom is undone or reset.
    EXPECT_FALSE(chart.axisAutomatic(chart.xAxis));
}

// Ten pixels each way are too few for a zoom, and such a drag is no click either: the one click
// counted comes from the plain mouseClick.
TEST_F(ChartTest, SmallDragOrClickDoesNotZoom) {
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy clicked(&chart, &Chart::clicked);
    drag(pixel(20, 80), pixel(20, 80) + QPoint(10, 10));
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, pixel(50, 50));
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(chart.isZoomed());
}

// Two nested zooms, then one undo, must land on the first zoom and not on the full range. After
// another nested zoom, the reset drops both steps at once and makes the axis automatic again. One
// undo and one reset give two zoomUndone signals.
TEST_F(ChartTest, UndoStepsBackAndResetGoesToTheStart) {
    QSignalSpy undone(&chart, &Chart::zoomUndone);
    drag(pixel(20, 80), pixel(60, 40));
    const QCPRange first = chart.xAxis->range();
    drag(pixel(30, 70), pixel(50, 50));
    EXPECT_LT(chart.xAxis->range().size(), first.size());

    chart.undoZoom();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, first.lower);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, first.upper);
    drag(pixel(30, 70), pixel(50, 50));
    chart.resetZoom();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 100);
    EXPECT_TRUE(chart.axisAutomatic(chart.xAxis));
    EXPECT_EQ(undone.count(), 2);

    // Without history one undo goes all the way back.
    chart.setZoomHistoryEnabled(false);
    // Same two nested drags as before, but without a history the single undo skips the first zoom
    // and ends at 0..100.
    drag(pixel(20, 80), pixel(60, 40));
    drag(pixel(30, 70), pixel(50, 50));
    chart.undoZoom();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 100);
    EXPECT_FALSE(chart.isZoomed());
}

// A range set as a zoom step sits in the history between mouse zooms.
TEST_F(ChartTest, ZoomToRangeIsOneStepOfTheHistory) {
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    drag(pixel(20, 80), pixel(60, 40));
    const QCPRange dragged = chart.xAxis->range();
    const QCPRange draggedY = chart.yAxis->range();
    // Set by a call, this step emits no zoomed signal, so the count stays at the one from the
    // drag. It changes x alone; y keeps what the drag chose.
    chart.zoomToRange(chart.xAxis, 70, 90);
    EXPECT_EQ(zoomed.count(), 1);  // the drag's only
    EXPECT_EQ(chart.xAxis->range(), QCPRange(70, 90));
    EXPECT_EQ(chart.yAxis->range(), draggedY);
    // These values lie inside the view of that moment, x 70..90 and y 40..80. The history now
    // reads full range, dragged, 70..90, this drag, and the two undos walk back through it in that
    // order.
    drag(pixel(75, 70), pixel(85, 50));
    chart.undoZoom();
    EXPECT_EQ(chart.xAxis->range(), QCPRange(70, 90));
    chart.undoZoom();
    EXPECT_EQ(chart.xAxis->range(), dragged);
    // Puts a new step on top of the dragged one, so the reset has two steps to clear.
    chart.zoomToRange(chart.xAxis, 10, 30);
    chart.resetZoom();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 100);
    EXPECT_FALSE(chart.isZoomed());
}

TEST_F(ChartTest, DragToTheLeftUndoesTheZoom) {
    QSignalSpy undone(&chart, &Chart::zoomUndone);
    drag(pixel(20, 80), pixel(60, 40));
    // In the zoomed view these are the bottom right and top left corners. A release to the left of
    // the press means undo, whatever size the rectangle has here.
    drag(pixel(60, 40), pixel(20, 80));
    EXPECT_EQ(undone.count(), 1);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 100);
}

TEST_F(ChartTest, HorizontalLockZoomsTheBottomAxisOnly) {
    chart.setHorizontalOnly(true);
    // Only 5 of 100 units high. The y range must come out exactly 0..100, hence the strict
    // comparison for y and the pixel slack for x.
    drag(pixel(20, 80), pixel(60, 75));  // flat rectangles are fine when only x zooms
    EXPECT_NEAR(chart.xAxis->range().lower, 20, kPixelSlack);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 100);
}

TEST_F(ChartTest, ZoomHandlerMayFixAnAxisAgain) {
    chart.yAxis2->setVisible(true);
    chart.setAxisRange(chart.yAxis2, 0, 20);
    // The zoom takes the right axis along as well. The signal is emitted with the zoomed ranges in
    // place, so the range the handler sets is the one that stays; a zoom applied after the signal
    // would overwrite it.
    QObject::connect(&chart, &Chart::zoomed, &chart, [this] { chart.setAxisRange(chart.yAxis2, 0, 20); });
    drag(pixel(20, 80), pixel(60, 40));
    EXPECT_DOUBLE_EQ(chart.yAxis2->range().lower, 0);
    EXPECT_DOUBLE_EQ(chart.yAxis2->range().upper, 20);
}

TEST_F(ChartTest, WheelDoesNothing) {
    const QCPRange before = chart.xAxis->range();
    // An angle delta of 120 is one notch of an ordinary wheel. The event is sent directly to the
    // chart, and the replot afterwards would bring out a change that had been put off.
    QWheelEvent wheel(QPointF(pixel(50, 50)), chart.mapToGlobal(QPointF(pixel(50, 50))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
    chart.replot();
    EXPECT_EQ(chart.xAxis->range(), before);
}

TEST_F(ChartTest, RightDragPansWhereAllowed) {
    chart.setPanning(Chart::Panning::Horizontal);
    // Pulling the content 10 units to the left moves the lower end from 0 to 10. The pointer also
    // moves 10 units up, but with horizontal panning y has to stay exactly where it was. resetZoom
    // takes back a pan as it does a zoom.
    drag(pixel(60, 50), pixel(50, 60), Qt::RightButton);
    EXPECT_NEAR(chart.xAxis->range().lower, 10, kPixelSlack);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 0);
    chart.resetZoom();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0);
}

TEST_F(ChartTest, ResizesInARowDrawOnceWhenTheLayoutSettles) {
    QSignalSpy drawings(&chart, &QCustomPlot::beforeReplot);
    // Three sizes in a row without an event loop turn in between, as a splitter or layout causes
    // them. Drawing at each would be wasted work, so none may happen yet.
    for (int width : {700, 650, 600}) chart.resize(width, 400);
    EXPECT_EQ(drawings.count(), 0);
    // The geometry follows at once: pixels convert for the new size.
    EXPECT_LT(chart.plotRect().right(), 600);
    EXPECT_NEAR(chart.toPixel(100, 0).x(), chart.plotRect().right(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_EQ(chart.viewport(), chart.rect());
    // An explicit drawing in between leaves nothing for later.
    chart.resize(640, 420);
    // Resize and replot together may cost one drawing, which takes the total from one to two. A
    // third would mean that the deferred drawing of the resize was left pending.
    chart.replot();
    QCoreApplication::processEvents();
    EXPECT_EQ(drawings.count(), 2);
}

TEST_F(ChartTest, APaintRightAfterAResizeShowsTheNewSize) {
    line->setLineWidth(3);
    chart.resize(500, 300);
    // No event loop turn: the paint itself draws the plot at the new size.
    const QImage image = chart.grab().toImage();
    ASSERT_EQ(image.size(), QSize(500, 300));
    // QRect::right() is left plus width minus 1, so a width of 500 ends at pixel 499. It shows
    // that the layout took on the new size.
    EXPECT_EQ(chart.axisRect()->outerRect().right(), 499);
    const QPoint at = pixel(50, 50);
    EXPECT_TRUE(HasColorNear(image, at.x(), at.y(), Qt::red, 1));
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // Installs itself as an event filter. Qt drops the filter when the counter is destroyed, so
    // the counter may go before the widget does.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // Counts without consuming: the base class returns false, and the paint still reaches the
    // widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(ChartTest, ReplotsAskedForBeforeAPaintDrawOnceAtThatPaint) {
    // Gets the drawing left over from the setup done, so that the counts below start from a chart
    // with nothing pending.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();
    QSignalSpy drawings(&chart, &QCustomPlot::afterReplot);
    const PaintCounter counter(&chart);
    line->setColor(Qt::blue);
    line->setLineWidth(3);
    // Fifteen requests in total, mixing ranges, full replots and overlay replots. The last range
    // set is 0..54, and the conversion must already use it although nothing has been drawn.
    for (int i = 0; i < 5; ++i) {
        chart.setAxisRange(chart.xAxis, 0, 50 + i);
        chart.replot();
        chart.replotOverlay();
    }
    EXPECT_EQ(drawings.count(), 0);
    // The geometry follows at once.
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 54);
    EXPECT_NEAR(chart.toPixel(54, 0).x(), chart.plotRect().left() + chart.plotRect().width(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_EQ(counter.paints, 1);
    // That paint showed the whole drawing: it asks for no paint of its own.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    // With nothing pending, the grab reuses the finished drawing, so the count of drawings at the
    // end is still 1.
    const QImage image = chart.grab().toImage();
    const QPoint at = pixel(25, 25);
    EXPECT_TRUE(HasColorNear(image, at.x(), at.y(), Qt::blue, 1));
    EXPECT_EQ(drawings.count(), 1);
}

TEST_F(ChartTest, AHiddenChartDrawsWhenItIsShownAndNotBefore) {
    chart.hide();
    QSignalSpy drawings(&chart, &QCustomPlot::afterReplot);
    line->setColor(Qt::blue);
    line->setLineWidth(3);
    // Asks in three different ways, the queued replot of QCustomPlot included, and none of them
    // may draw while the chart is hidden. They are remembered, though, and showing the chart
    // settles all of them with one drawing.
    chart.replot();
    chart.replotOverlay();
    chart.replot(QCustomPlot::rpQueuedReplot);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawings.count(), 0);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QCoreApplication::processEvents();
    EXPECT_EQ(drawings.count(), 1);
    const QImage image = chart.grab().toImage();
    const QPoint at = pixel(50, 50);
    EXPECT_TRUE(HasColorNear(image, at.x(), at.y(), Qt::blue, 1));
    // Asked for explicitly, a hidden chart draws at once (for an export).
    chart.hide();
    // Immediate refresh skips the deferral and draws even without a visible widget, so the count
    // rises to 2.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(drawings.count(), 2);
}

TEST_F(ChartTest, AGrabRightAfterAReplotShowsTheFinishedPicture) {
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QSignalSpy drawings(&chart, &QCustomPlot::afterReplot);
    // The hook signal is counted next to the drawings: a grab that drew twice, or called the hooks
    // twice for one drawing, would show here.
    QSignalSpy after(&chart, &Chart::afterDraw);
    line->setColor(Qt::blue);
    line->setLineWidth(3);
    chart.replot();
    // No event loop turn: the grab's paint draws first.
    const QImage image = chart.grab().toImage();
    const QPoint at = pixel(50, 50);
    EXPECT_TRUE(HasColorNear(image, at.x(), at.y(), Qt::blue, 1));
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_EQ(after.count(), 1);
}

TEST_F(ChartTest, AReplotAskedForWhileDrawingWaitsForTheNextPaint) {
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QSignalSpy drawings(&chart, &QCustomPlot::afterReplot);
    // A hook that finds it needs another drawing once (a layout that must
    // change for what it drew): the current drawing keeps its geometry.
    int asked = 0;
    QObject::connect(&chart, &Chart::afterDraw, &chart, [&](QCPPainter*) {
        // Asks during the first drawing only. Without the counter each drawing would request the
        // next one and the chart would never come to rest.
        if (asked++ == 0) chart.replot();
    });
    chart.replot();
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawings.count() == 2; }, 1000));
    // Three more event loop turns make a surplus third drawing visible, if the request made while
    // drawing had been queued twice.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(drawings.count(), 2);
}

// The rows of each pixel column of the plot painted in exactly `colour`.
std::vector<std::vector<int>> PaintedRows(const QImage& image, const QRect& plot, QColor colour) {
    // Indexed by image column, so two results can be compared column by column; columns outside
    // the plot stay empty. Rows come out ascending. The exact colour match works because the lines
    // are drawn without antialiasing and have no blended edge pixels.
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(image.width()));
    for (int x = plot.left(); x <= plot.right(); ++x) {
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            if (image.pixelColor(x, y) == colour) rows[static_cast<std::size_t>(x)].push_back(y);
        }
    }
    return rows;
}

// Whether every painted pixel of `a` has one of `b` at most a pixel away.
bool WithinAPixel(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b, std::string& where) {
    // Checks one direction only: extra pixels in b go unnoticed, so callers run it both ways. On
    // failure `where` names the first pixel without a partner.
    for (std::size_t x = 0; x < a.size(); ++x) {
        for (int y : a[x]) {
            bool near = false;
            // Looks at the column itself and its two neighbours, clamped to the picture. A pixel
            // in column 5, row 10 is matched by any pixel in columns 4 to 6 and rows 9 to 11.
            for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, b.size() - 1) && !near; ++nx) {
                for (int other : b[nx]) near = near || std::abs(other - y) <= 1;
            }
            if (!near) {
                where = "column " + std::to_string(x) + " row " + std::to_string(y);
                return false;
            }
        }
    }
    return true;
}

// Lines a thin aliased series draws: noise dense enough to fill whole
// columns, a noisy sine, a sparse zigzag, a slow ramp, steps.
struct LineShape {
    const char* name;
    // Gives y for a point index. The noise shapes return something new on each call, so a value
    // needed twice has to be kept and not asked for again.
    std::function<double(int)> value;
    int count;
};

std::vector<LineShape> LineShapes(std::mt19937& random) {
    // Holds the generator by reference, and the shapes hold copies of this lambda. The generator
    // must therefore outlive the returned vector, and using one shape changes the numbers that the
    // next one gets.
    auto noise = [&random] { return std::normal_distribution<double>(0, 1)(random); };
    return {
        {"dense noise", [=](int) { return noise(); }, 40000},
        {"noisy sine", [=](int i) { return std::sin(i / 3000.0) * 5 + noise() * 0.2; }, 40000},
        {"sparse zigzag", [](int i) { return (i % 2) * 3.0 + i * 0.01; }, 300},
        {"slow ramp", [](int i) { return i * 0.001; }, 5000},
        {"steps", [](int i) { return static_cast<double>((i / 700) % 3); }, 5000},
    };
}

// The series and a reference graph get the same points, both drawn thin
// (1 px), aliased and red.
void SetSamePoints(LineSeries* line, QCPGraph* reference, const LineShape& shape) {
    // Asks the shape once per point and passes the same vectors to both graphs, so random shapes
    // are identical in both as well.
    QVector<double> x, y;
    for (int i = 0; i < shape.count; ++i) {
        x << i;
        y << shape.value(i);
    }
    line->setPoints(x, y);
    // The true tells QCustomPlot that the keys are sorted already; they are, as x counts upwards.
    reference->setData(x, y, true);
    // Thin and aliased are the two properties that the tests of column filling depend on. The cast
    // gives both list entries the same pointer type.
    for (QCPGraph* graph : {static_cast<QCPGraph*>(line), reference}) {
        graph->setAntialiased(false);
        graph->setPen(QPen(Qt::red, 1));
    }
}

TEST_F(ChartTest, ThinAliasedLinesCoverThePixelsTheStrokedLineCovers) {
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The plain QCustomPlot graph strokes its polyline: the reference.
    auto* reference = new QCPGraph(chart.xAxis, chart.yAxis);
    for (const LineShape& shape : LineShapes(random)) {
        SCOPED_TRACE(shape.name);
        SetSamePoints(line, reference, shape);
        // The whole line, and a zoom so deep that its neighbours lie far outside.
        for (const bool zoomed : {false, true}) {
            SCOPED_TRACE(zoomed ? "zoomed" : "whole");
            if (zoomed) {
                // Integer division picks the middle point: with 300 points the view is
                // 150.3..153.6, which holds points 151 to 153 while the line enters and leaves
                // through points outside the plot.
                chart.setAxisRange(chart.xAxis, shape.count / 2 + 0.3, shape.count / 2 + 3.6);
            } else {
                chart.setAxisAutomatic(chart.xAxis);
            }
            // Both graphs share axes and colour, so one is hidden while the other is grabbed;
            // otherwise the picture could not tell whose pixels they are.
            reference->setVisible(false);
            chart.replot();
            const auto filled = PaintedRows(chart.grab().toImage(), chart.plotRect(), Qt::red);
            line->setVisible(false);
            reference->setVisible(true);
            chart.replot();
            const auto stroked = PaintedRows(chart.grab().toImage(), chart.plotRect(), Qt::red);
            line->setVisible(true);
            std::string where;
            // Two rasterisers may differ by a pixel at the edge of a line, so one pixel is
            // tolerated. Checking both directions catches missing pixels as well as surplus ones.
            EXPECT_TRUE(WithinAPixel(filled, stroked, where)) << "filled, not stroked: " << where;
            EXPECT_TRUE(WithinAPixel(stroked, filled, where)) << "stroked, not filled: " << where;
        }
    }
}

// Where two pictures of one size differ first (empty when they are equal).
std::string FirstDifference(const QImage& a, const QImage& b) {
    // Scans row by row from the top, so the place it names is the leftmost difference in the
    // topmost row that differs. Sizes are compared first because the loops use the size of a for
    // both pictures.
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) return "column " + std::to_string(x) + " row " + std::to_string(y);
        }
    }
    return {};
}

// Thin lines as they were filled before they were painted in bands of rows:
// one rectangle per pixel column.
class ColumnByColumnGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    // Replaces only the step in which QCPGraph would stroke the line; data, scaling and clipping
    // stay those of the base class.
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        applyDefaultAntialiasingHint(painter);
        for (const ColumnRows& rows : LineColumnRows(lines, clipRect())) {
            // Both rows are inclusive, hence the plus 1: rows 10 to 14 make a rectangle 5 pixels
            // high. A column touched in a single row still gets a height of 1.
            painter->fillRect(QRect(rows.column, rows.topRow(), 1, rows.bottomRow() - rows.topRow() + 1),
                              painter->pen().color());
        }
    }
};

TEST_F(ChartTest, ThinLinesFilledABandOfRowsAtATimePaintTheSamePixelsAsColumnByColumn) {
    std::mt19937 random(11);
    auto* reference = new ColumnByColumnGraph(chart.xAxis, chart.yAxis);
    reference->setAdaptiveSampling(true);
    std::vector<LineShape> shapes = LineShapes(random);
    // Every 97th point jumps to 40 while the others stay between 0 and 0.04. This puts tall,
    // narrow columns next to nearly flat ones, where grouping rows into bands has the least in
    // common to work with.
    shapes.push_back({"spikes", [](int i) { return i % 97 == 0 ? 40.0 : (i % 5) * 0.01; }, 20000});
    for (const LineShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        SetSamePoints(line, reference, shape);
        // The whole line; a value range that cuts its peaks off at the top
        // and bottom of the plot; a zoom between two points.
        for (const int view : {0, 1, 2}) {
            SCOPED_TRACE(view);
            // Views 1 and 2 fix a range that would otherwise stay on for the next view or shape,
            // so both axes start out automatic each time.
            chart.setAxisAutomatic(chart.xAxis);
            chart.setAxisAutomatic(chart.yAxis);
            if (view == 1) chart.setAxisRange(chart.yAxis, -0.5, 0.5);
            if (view == 2) chart.setAxisRange(chart.xAxis, shape.count / 2 + 0.3, shape.count / 2 + 3.6);
            reference->setVisible(false);
            chart.replot();
            const QImage bands = chart.grab().toImage();
            line->setVisible(false);
            reference->setVisible(true);
            chart.replot();
            const QImage columns = chart.grab().toImage();
            line->setVisible(true);
            // Unlike the comparison with the stroked line, no tolerance is given: both ways fill
            // the same columns, so the pictures must be equal to the last pixel.
            EXPECT_EQ(FirstDifference(bands, columns), "");
        }
    }
}

TEST_F(ChartTest, BandDragMovesItAndTheHandlerHasTheLastWord) {
    ColourBand* band = chart.addColourBand(chart.xAxis, true);
    band->setSpan(40, 60);
    band->setDraggable(true);
    band->setResizable(true);
    chart.replot();
    QSignalSpy dragging(band, &ColourBand::dragging);
    // The press is in the middle of the band, away from its edges, so the band moves instead of
    // being resized. Moving by 20 units turns 40..60 into 60..80 and keeps its width.
    drag(pixel(50, 50), pixel(70, 50));
    EXPECT_GE(dragging.count(), 1);
    EXPECT_NEAR(band->start(), 60, kPixelSlack);
    EXPECT_NEAR(band->end(), 80, kPixelSlack);
    EXPECT_FALSE(chart.isZoomed());  // a band drag is no zoom

    // A handler that keeps the band out of the last tenth.
    QObject::connect(band, &ColourBand::dragging, band, [](ColourBand* b) {
        if (b->end() > 90) b->setSpan(70, 90);
    });
    // The pointer goes 25 units to the right, which would put the band at 85..105. The handler
    // sees an end above 90 and sets 70..90. The exact comparison proves that the chart does not
    // write its own position over it afterwards.
    drag(pixel(70, 50), pixel(95, 50));
    EXPECT_DOUBLE_EQ(band->start(), 70);
    EXPECT_DOUBLE_EQ(band->end(), 90);
}

TEST_F(ChartTest, BandEdgeResizeEmitsResizingThenResized) {
    ColourBand* band = chart.addColourBand(chart.xAxis, true);
    band->setSpan(40, 60);
    band->setResizable(true);
    chart.replot();
    QSignalSpy resizing(band, &ColourBand::resizing);
    QSignalSpy resized(band, &ColourBand::resized);
    // The press has to hit the edge itself, so its column comes straight from the value 60, and
    // the row is taken from the middle of the plot.
    drag(QPoint(static_cast<int>(chart.valueToPixel(chart.xAxis, 60)), pixel(0, 50).y()), pixel(80, 50));
    EXPECT_GE(resizing.count(), 1);
    // However many resizing signals the moves cause, the closing one comes once per drag. The edge
    // that was not grabbed keeps its value exactly.
    EXPECT_EQ(resized.count(), 1);
    EXPECT_DOUBLE_EQ(band->start(), 40);
    EXPECT_NEAR(band->end(), 80, kPixelSlack);
    // Dragging the end over the start stops at the start.
    drag(QPoint(static_cast<int>(chart.valueToPixel(chart.xAxis, band->end())), pixel(0, 50).y()), pixel(10, 50));
    // The pointer went to 10, but the end stops at 40 and the band is left without width; the two
    // edges do not swap roles.
    EXPECT_DOUBLE_EQ(band->end(), 40);
}

TEST_F(ChartTest, AxisClickNamesTheAxisIncludingStackedOnes) {
    QCPAxis* outer = chart.addVerticalAxis(QCPAxis::atLeft);
    outer->setLabel(QStringLiteral("Outer"));
    chart.replot();
    // The outer axis lies past the inner one's labels.
    EXPECT_LT(chart.axisLinePixel(outer), chart.axisLinePixel(chart.yAxis) - 20);
    QSignalSpy clicked(&chart, &Chart::axisClicked);
    const int y = pixel(0, 50).y();
    // Eight pixels left of an axis line is the area of its tick labels. As the outer line was just
    // found more than 20 pixels further left, neither click can be taken for the other axis.
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(chart.axisLinePixel(chart.yAxis) - 8, y));
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(chart.axisLinePixel(outer) - 8, y));
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).value<QCPAxis*>(), chart.yAxis);
    EXPECT_EQ(clicked.at(1).at(0).value<QCPAxis*>(), outer);
}

TEST_F(ChartTest, LegendAtAFreePositionWithHiddenEntriesAndClicks) {
    auto* second = chart.addLineSeries(QStringLiteral("Second"));
    auto* third = chart.addLineSeries(QStringLiteral("Third"));
    second->setPoints({0, 100}, {50, 50});
    chart.setLegendPosition(QPoint(100, 20));
    chart.setLegendEntryVisible(second, false);
    chart.replot();
    // Of the three series, the hidden one has no entry. The third has no points and is listed all
    // the same.
    EXPECT_EQ(chart.legend->itemCount(), 2);
    EXPECT_EQ(chart.legend->outerRect().topLeft(), QPoint(100, 20));

    QSignalSpy clicked(&chart, &Chart::legendEntryClicked);
    // With the second entry hidden, position 1 belongs to the third series. The click must report
    // the series, not a position counted over all of them.
    const QRect secondEntry = chart.legend->item(1)->outerRect();
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, secondEntry.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<ChartSeries*>(), third);

    // Shown again, the entry returns to its place between the others.
    chart.setLegendEntryVisible(second, true);
    chart.replot();
    ASSERT_EQ(chart.legend->itemCount(), 3);
    // Positions follow the order in which the series were added, so the entry comes back at 1 and
    // is not put at the end.
    EXPECT_EQ(static_cast<QCPPlottableLegendItem*>(chart.legend->item(1))->plottable(), second);
}

TEST_F(ChartTest, ClickOnAPointNamesItsIndexUnlessHiddenOrParked) {
    PointSeries* points = chart.addPointSeries(QStringLiteral("Points"));
    points->setPoints({10, 30, 70}, {20, 60, 40});
    points->setPointerSize(5, 5);
    // Index 2 is made invisible through its style while its data stays, so a click at (70, 40)
    // meets a point that exists but is not drawn.
    points->setStyleCallback([](int index, PointStyle& style) { style.visible = index != 2; });
    chart.replot();
    QSignalSpy clicked(&chart, &Chart::seriesClicked);
    // Two pixels right and one down of the centre is still on the pointer, so a hit does not need
    // the exact pixel. The second argument of the signal is the point's index, here 1.
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, pixel(30, 60) + QPoint(2, 1));
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, pixel(70, 40));  // hidden pointer
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<ChartSeries*>(), points);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 1);
    points->setParked(true);
    chart.replot();
    // The same place that was hit before now reports nothing, since the parked series takes no
    // clicks; the count stays at 1.
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, pixel(30, 60));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ChartTest, ValueCursorFollowsTheMouseUnlessLockedAndRepaintsOnlyTheOverlay) {
    ValueCursor* cursor = chart.addValueCursor();
    // A drawing still pending from the setup would emit beforeDraw later on and spoil the zero
    // expected below.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QSignalSpy moved(cursor, &ValueCursor::moved);
    QSignalSpy before(&chart, &Chart::beforeDraw);
    QSignalSpy after(&chart, &Chart::afterDraw);
    QTest::mouseMove(&chart, pixel(25, 50));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_NEAR(cursor->x(), 25, kPixelSlack);
    QCoreApplication::processEvents();
    EXPECT_EQ(before.count(), 0);  // the series' layers were not redrawn
    // The overlay repaint still runs the afterDraw hooks, so what they paint stays on the picture
    // when only the cursor moves.
    EXPECT_GE(after.count(), 1);

    // A locked cursor neither moves nor emits; it keeps the value close to 25 from the last move
    // that it followed.
    cursor->setFollowMouse(false);
    QTest::mouseMove(&chart, pixel(75, 50));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_NEAR(cursor->x(), 25, kPixelSlack);
}

TEST_F(ChartTest, NearestMarkerFindsThePointClosestOnScreen) {
    auto* sparse = chart.addLineSeries(QStringLiteral("Sparse"));
    sparse->setPoints({0, 50, 100}, {0, 100, 0});
    NearestMarker* marker = chart.addNearestMarker(sparse);
    marker->setActive(true);
    chart.replot();
    // The pointer is near the peak at (50, 100), 5 units away in x and 10 in y, which is index 1.
    // From (90, 10) the end point (100, 0) is nearest, index 2.
    QTest::mouseMove(&chart, pixel(45, 90));
    EXPECT_EQ(marker->index(), 1);
    QTest::mouseMove(&chart, pixel(90, 10));
    EXPECT_EQ(marker->index(), 2);
    sparse->setParked(true);
    // The marker decides again when the mouse moves. The place is the one that gave index 1
    // before; with the series parked the answer is -1, no point.
    QTest::mouseMove(&chart, pixel(45, 90));
    EXPECT_EQ(marker->index(), -1);
}

TEST_F(ChartTest, PartialSpanAxisDrawsItsValuesInItsShare) {
    QCPAxis* strip = chart.addVerticalAxis(QCPAxis::atLeft);
    auto* shocks = chart.addPointSeries(QStringLiteral("Shocks"), strip);
    shocks->setPoints({10, 20}, {0, 50});
    // The span is a share of the plot height counted from the top, so the automatic range 0..50 is
    // squeezed into the upper 15 percent. With a plot 400 pixels high, 50 lies at the top and 0
    // lies 60 pixels below it.
    chart.setAxisSpan(strip, 0, 0.15);
    chart.replot();
    const QRect plot = chart.plotRect();
    EXPECT_NEAR(chart.valueToPixel(strip, 50), plot.top(), 1.5);
    EXPECT_NEAR(chart.valueToPixel(strip, 0), plot.top() + 0.15 * plot.height(), 1.5);
    // The axis only serves as a scale for its strip and is not drawn itself.
    EXPECT_FALSE(strip->visible());
}

TEST_F(ChartTest, DateTimeAxisLabelsDaysThroughThePlatformFormatter) {
    const TDateTime start = EncodeDateTime(2024, 3, 1, 0, 0, 0);
    // A TDateTime counts in days, so this is one day from midnight to midnight, and start + 0.5
    // below is noon.
    line->setPoints({start, start + 1}, {0, 1});
    DateTimeTicker* ticker = chart.setDateTimeAxis(chart.xAxis, "yy-mm-dd hh:nn:ss", true);
    chart.replot();
    const QVector<QString> labels = chart.xAxis->tickVectorLabels();
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels.front(), QStringLiteral("24-03-01\n00:00:00"));
    EXPECT_TRUE(ticker->twoLines());
    EXPECT_EQ(chart.axisText(chart.xAxis, start + 0.5), QStringLiteral("24-03-01 12:00:00"));
    // An axis without date format gives the plain number.
    EXPECT_EQ(chart.axisText(chart.yAxis, 0.25), QStringLiteral("0.25"));
    // A blank inside quotes does not split the lines; one line without twoLines.
    ticker->setFormat("'day 'dd hh:nn", true);
    // The blank after "day" is quoted text and is kept; the line breaks at the blank between day
    // and time.
    EXPECT_EQ(ticker->label(start), QStringLiteral("day 01\n00:00"));
    ticker->setFormat("'day 'dd hh:nn", false);
    EXPECT_EQ(ticker->label(start), QStringLiteral("day 01 00:00"));
}

// However narrow the range, neighbouring ticks read differently: labels to
// the second get no sub-second step, and wide ranges still get several ticks.
TEST_F(ChartTest, DateTimeAxisNeverRepeatsALabel) {
    const TDateTime start = EncodeDateTime(2024, 3, 1, 10, 20, 30);
    chart.setDateTimeAxis(chart.xAxis, "yy-mm-dd hh:nn:ss", true);
    const struct {
        const char* name;
        double days;
        int minTicks;
    } rows[] = {
        {"1 s", 1.0 / 86400, 1}, {"5 s", 5.0 / 86400, 5}, {"1 min", 1.0 / 1440, 3},
        {"1 h", 1.0 / 24, 3},    {"10 days", 10, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Widths are in days, so 1.0 / 86400 is one second. With labels down to the second, a 1 s
        // range has room for few distinct texts and one tick is enough, while 5 s must give at
        // least five.
        chart.setAxisRange(chart.xAxis, start, start + row.days);
        chart.replot();
        const QVector<QString> labels = chart.xAxis->tickVectorLabels();
        EXPECT_GE(labels.size(), row.minTicks);
        // Compares neighbours, which is enough here: the time rises from tick to tick, so a
        // repeated text would stand next to its twin.
        for (qsizetype i = 1; i < labels.size(); ++i) EXPECT_NE(labels[i - 1], labels[i]) << labels[i].toStdString();
    }
}

TEST_F(ChartTest, SharedDataFollowsItsSource) {
    Chart navigator;
    navigator.resize(400, 200);
    LineSeries* twin = navigator.addLineSeries(QStringLiteral("Twin"));
    twin->shareDataOf(*line);
    navigator.replot();
    EXPECT_EQ(twin->pointCount(), 101);
    // Only the source gets new points. The twin must show 2 instead of 101 without being linked
    // again, and its own chart scales up to 1000 at its next replot.
    line->setPoints({0, 1}, {0, 1000});
    navigator.replot();
    EXPECT_EQ(twin->pointCount(), 2);
    EXPECT_DOUBLE_EQ(navigator.yAxis->range().upper, 1000);
}

TEST_F(ChartTest, GrabShowsTheSeriesColourAtADataPoint) {
    line->setLineWidth(3);
    chart.replot();
    const QImage image = chart.grab().toImage();
    const QPoint at = pixel(50, 50);
    EXPECT_TRUE(HasColorNear(image, at.x(), at.y(), Qt::red, 1));
    // The line rises to the right, so a spot 30 pixels right and 60 below the data point is clear
    // of it even with the search radius of 3.
    EXPECT_FALSE(HasColorNear(image, at.x() + 30, at.y() + 60, Qt::red, 3));
    // Transparency is a percentage: at 100 no trace of the colour may remain, which the wider
    // colour tolerance of 60 checks more strictly.
    line->setTransparency(100);
    chart.replot();
    EXPECT_FALSE(HasColorNear(chart.grab().toImage(), at.x(), at.y(), Qt::red, 2, 60));
}

TEST_F(ChartTest, HatchFillsTheBandOnly) {
    line->setParked(true);
    chart.setAxisRange(chart.xAxis, 0, 100);
    ColourBand* band = chart.addColourBand(chart.xAxis, false);
    band->setSpan(30, 50);
    band->setColor(QColor(0, 51, 204));
    band->setTransparency(0);
    band->setHatch(Qt::FDiagPattern);
    chart.replot();
    const QImage image = chart.grab().toImage();
    const QColor hatch(0, 51, 204);
    const QRect plot = chart.plotRect();
    // Counts hatch-coloured pixels in the columns between two x values, leaving 5 rows free at the
    // top and bottom to keep clear of the plot's frame. The ranges used below also stay 2 units
    // away from the band's edges at 30 and 50, so rounding cannot move a column to the wrong side.
    auto countHatch = [&](double fromX, double toX) {
        int count = 0;
        for (int x = static_cast<int>(chart.valueToPixel(chart.xAxis, fromX)); x < chart.valueToPixel(chart.xAxis, toX); ++x) {
            for (int y = plot.top() + 5; y < plot.bottom() - 5; ++y) count += jov::test::ColorNear(image.pixelColor(x, y), hatch, 30);
        }
        return count;
    };
    const int inside = countHatch(32, 48);
    // The lower limit proves that a hatch is there, and the upper one, 80 percent of the area,
    // that it is no solid fill.
    EXPECT_GT(inside, 500);
    EXPECT_EQ(countHatch(5, 28), 0);
    EXPECT_EQ(countHatch(52, 95), 0);
    // A hatch leaves gaps: not every pixel is painted.
    const double insideArea = (chart.valueToPixel(chart.xAxis, 48) - chart.valueToPixel(chart.xAxis, 32)) * (plot.height() - 10);
    EXPECT_LT(inside, insideArea * 0.8);
}

TEST_F(ChartTest, AfterDrawHookPaintsWithValueToPixel) {
    QRect seenPlot;
    QObject::connect(&chart, &Chart::afterDraw, &chart, [&](QCPPainter* painter) {
        seenPlot = chart.plotRect();
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::green);
        // Radius 6 around (30, 70), which is off the line y = x. The pixel 4 to the right must
        // therefore be green, while the spot 12 right and 12 up, some 17 pixels away, must not.
        painter->drawEllipse(chart.toPixel(30, 70), 6, 6);
    });
    chart.replot();
    const QImage image = chart.grab().toImage();
    const QPoint centre = pixel(30, 70);
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(centre), Qt::green));
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(centre + QPoint(4, 0)), Qt::green));
    EXPECT_FALSE(HasColorNear(image, centre.x() + 12, centre.y() - 12, Qt::green, 2));
    // The plot rectangle seen inside the hook has to match the one afterwards; otherwise what a
    // hook paints would be offset from the drawing.
    EXPECT_EQ(seenPlot, chart.plotRect());
}

TEST_F(ChartTest, ImageIsTheWidgetOnWhite) {
    line->setLineWidth(3);
    const QImage image = chart.toImage();
    image.save(jov::test::ScreenshotFolder() + "/chart-toimage.png");
    EXPECT_EQ(image.size(), chart.size());
    // Pixel (2, 2) lies in the margin outside the plot, so this checks the background of the whole
    // widget, not that of the plot.
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(2, 2), Qt::white));
    EXPECT_TRUE(HasColorNear(image, pixel(50, 50).x(), pixel(50, 50).y(), Qt::red, 1));
}

// What the drawing's hooks decide (here: whether the line is shown) is in
// an image taken before the drawing reached the screen.
TEST_F(ChartTest, AnImageRightAfterAReplotShowsWhatTheDrawingsHooksDecided) {
    line->setLineWidth(3);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    bool lineWanted = true;
    QObject::connect(&chart, &QCustomPlot::beforeReplot, &chart, [&] { line->setShown(lineWanted); });
    // Changed only after the last finished drawing, so the line disappears only if taking the
    // image runs the hook of the pending drawing first. The image is then searched pixel by pixel,
    // since any bit of red would mean that the old picture was used.
    lineWanted = false;
    chart.replot();
    const QImage image = chart.toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) red = jov::test::ColorNear(image.pixelColor(x, y), Qt::red, 40);
    EXPECT_FALSE(red);
}

TEST_F(ChartTest, BarsAreAsWideAsTheirSpacingAndOverlap) {
    line->setParked(true);
    BarSeries* large = chart.addBarSeries(QStringLiteral("Large"));
    BarSeries* small = chart.addBarSeries(QStringLiteral("Small"));
    large->setPoints({10, 20, 30}, {5, 8, 3});
    small->setPoints({10, 20, 30}, {2, 4, 1});
    large->setColor(Qt::blue);
    small->setColor(Qt::green);
    chart.setAxisRange(chart.xAxis, 0, 40);
    chart.setAxisRange(chart.yAxis, 0, 10);
    chart.replot();
    // The points are 10 apart, so a bar is 10 units wide and the one at 20 covers 15 to 25,
    // touching its neighbours. An index past the last bar, such as 3, gives a null rectangle.
    EXPECT_DOUBLE_EQ(large->width(), 10);
    const QRectF a = large->barRect(1), b = small->barRect(1);
    EXPECT_NEAR(a.width(), chart.valueToPixel(chart.xAxis, 25) - chart.valueToPixel(chart.xAxis, 15), 1.0);
    EXPECT_NEAR(a.left(), b.left(), 0.5);  // same place: no side-by-side grouping
    EXPECT_TRUE(large->barRect(3).isNull());
    // The later series is drawn in front where both are.
    const QImage image = chart.grab().toImage();
    // At x = 20 the small bar is 4 high and the large one 8. Height 1 is covered by both and shows
    // the later, green one; height 6 is reached only by the blue one.
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(pixel(20, 1)), Qt::green, 16));
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(pixel(20, 6)), Qt::blue, 16));
}

TEST_F(ChartTest, ColourLineMovesBetweenAxes) {
    QCPAxis* right = chart.addVerticalAxis(QCPAxis::atRight);
    chart.setAxisRange(right, 0, 1000);
    ColourLine* alarm = chart.addColourLine(chart.yAxis);
    alarm->setValue(50);
    chart.replot();
    EXPECT_NEAR(alarm->pixel(), pixel(0, 50).y(), 1.0);
    // The value stays 50 and is read on the new scale of 0..1000. There it sits at 5 percent of
    // the height instead of half way up, which is more than 100 pixels lower.
    alarm->setAxis(right);
    chart.replot();
    EXPECT_NEAR(alarm->pixel(), chart.valueToPixel(right, 50), 1.0);
    EXPECT_GT(alarm->pixel(), pixel(0, 50).y() + 100);
}

TEST_F(ChartTest, PointStylesAndMarksComeFromTheCallbacks) {
    line->setParked(true);
    PointSeries* points = chart.addPointSeries(QStringLiteral("Points"));
    points->setPoints({20, 50, 80}, {50, 50, 50}, {"a", "b", "c"});
    points->setColor(QColor(130, 155, 254));
    points->setPointColor(1, Qt::yellow);
    // Runs after the colours set on the series and point, so it changes only what it touches:
    // point 1 keeps its yellow and grows to a half width of 10, which is why the pixel 7 to the
    // right of its centre is yellow.
    points->setStyleCallback([](int index, PointStyle& style) {
        if (index == 1) style.halfWidth = style.halfHeight = 10;
        style.visible = index != 2;
    });
    // The text arrives holding the point's own label. Leaving it alone keeps "a" for point 0,
    // while point 1 gets "2" instead of "b".
    points->setMarkCallback([](int index, QString& text) {
        if (index == 1) text = QStringLiteral("2");
    });
    chart.setAxisRange(chart.xAxis, 0, 100);
    chart.setAxisRange(chart.yAxis, 0, 100);
    chart.replot();
    EXPECT_EQ(points->markAt(0), QStringLiteral("a"));
    EXPECT_EQ(points->markAt(1), QStringLiteral("2"));
    EXPECT_EQ(points->styleAt(1).color, QColor(Qt::yellow));
    const QImage image = chart.grab().toImage();
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(pixel(20, 50)), QColor(130, 155, 254), 16));
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(pixel(50, 50) + QPoint(7, 0)), Qt::yellow, 16));
    EXPECT_FALSE(HasColorNear(image, pixel(80, 50).x(), pixel(80, 50).y(), QColor(130, 155, 254), 3, 40));
    points->resetPointColors();
    // Dropping the colours of single points brings back the series colour.
    EXPECT_EQ(points->styleAt(1).color, QColor(130, 155, 254));
}

// The mark of a point at the top of the plot would be cut off above it.
TEST_F(ChartTest, AMarkAtTheTopOfThePlotGoesBesideItsPoint) {
    line->setParked(true);
    PointSeries* points = chart.addPointSeries(QStringLiteral("Points"));
    points->setPoints({50}, {100}, {"12"});
    points->setMarksVisible(true);
    chart.setAxisRange(chart.xAxis, 0, 100);
    chart.setAxisRange(chart.yAxis, 0, 100);
    chart.replot();
    const QImage image = chart.grab().toImage();
    const QPoint at = pixel(50, 100);
    // Looks for the pale background of the mark 14 pixels right of the point and 2 below it,
    // inside the plot. A mark placed above the point would leave this spot empty.
    EXPECT_TRUE(HasColorNear(image, at.x() + 14, at.y() + 2, QColor(255, 255, 225), 4, 4));
}

// Edge texts stay inside the plot: the end's goes left of its edge at the
// right border, the start's right of its edge at the left border; they run
// along the plot's top, or its bottom when set to the far side.
TEST_F(ChartTest, BandEdgeTextsStayInsideThePlot) {
    line->setParked(true);
    ColourBand* band = chart.addColourBand(chart.xAxis, true);
    band->setEdgePen(QPen(Qt::blue));
    band->setEdgeAnnotations(true);
    // Makes the fill invisible, so that blue found near an edge comes from the edge or its text.
    band->setTransparency(100);
    chart.setAxisRange(chart.xAxis, 0, 100);
    // Half a unit from each border is only some 3 to 4 pixels, far too little for a text between
    // edge and border.
    band->setSpan(0.5, 99.5);
    const QRect plot = chart.plotRect();
    for (const bool far : {false, true}) {
        SCOPED_TRACE(far ? "far side" : "near side");
        band->setEdgeAnnotationsFar(far);
        chart.replot();
        const QImage image = chart.grab().toImage();
        const int y = far ? plot.bottom() - 8 : plot.top() + 6;
        const int other = far ? plot.top() + 6 : plot.bottom() - 8;
        // Twenty pixels inward with a search radius of 6 cannot reach the edge line itself, so a
        // hit must be the text. The last check looks in the opposite row, where no text may be.
        EXPECT_TRUE(HasColorNear(image, pixel(99.5, 0).x() - 20, y, Qt::blue, 6, 60)) << "end text";
        EXPECT_TRUE(HasColorNear(image, pixel(0.5, 0).x() + 20, y, Qt::blue, 6, 60)) << "start text";
        EXPECT_FALSE(HasColorNear(image, pixel(0.5, 0).x() + 20, other, Qt::blue, 4, 60)) << "other side";
    }
}

TEST_F(ChartTest, HiddenFixedAxisKeepsItsSeriesOutOfSight) {
    QCPAxis* parking = chart.addVerticalAxis(QCPAxis::atLeft);
    parking->setVisible(false);
    // The line's values of 0 to 100 are far outside this range, so the series stays in the chart
    // but no part of it falls into the plot. As the range is fixed, moving the series to this axis
    // must not rescale it.
    chart.setAxisRange(parking, 99999998, 99999999);
    line->setLineWidth(3);
    chart.setSeriesAxis(line, parking);
    chart.replot();
    EXPECT_DOUBLE_EQ(parking->range().lower, 99999998);
    const QImage image = chart.grab().toImage();
    EXPECT_FALSE(HasColorNear(image, pixel(50, 50).x(), pixel(50, 50).y(), Qt::red, 3, 60));
}

TEST_F(ChartTest, CopyPutsTheImageOnTheClipboard) {
    chart.copyToClipboard();
    // Read back through the system clipboard, so this covers the whole way and not just the making
    // of the image.
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), chart.size());
}

TEST_F(ChartTest, GridListsEverySeriesByPointNumber) {
    auto* other = chart.addLineSeries(QStringLiteral("Other"));
    other->setPoints({0, 1}, {7.5, 8.25});
    ChartGrid grid;
    grid.setChart(&chart);
    // Column 0 holds the point number and each series adds one column. The number of rows follows
    // the longest series, here 101.
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.rowCount(), 101);
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Line"));
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Other"));
    EXPECT_EQ(grid.data(grid.index(1, 2)).toString(), QStringLiteral("8.25"));
    // The second series has two points, so row 2 of its column is empty, which the model reports
    // as an invalid value and not as zero. Point numbers start at 0, so row 3 reads "3".
    EXPECT_FALSE(grid.data(grid.index(2, 2)).isValid());
    EXPECT_EQ(grid.data(grid.index(3, 0)).toString(), QStringLiteral("3"));
    other->setParked(true);
    // The column goes blank as soon as the series is parked; the model is not told or rebuilt.
    EXPECT_FALSE(grid.data(grid.index(1, 2)).isValid());
}

}  // namespace
}  // namespace jov::platform::ui

namespace jov::platform::ui {
namespace {

// A chart with every kind of series and tool, saved for a person to look at.
TEST(ChartScreenshot, SensorsLikeChartWithEveryOverlay) {
    Chart chart;
    chart.resize(1000, 520);
    const TDateTime start = EncodeDateTime(2024, 5, 6, 8, 0, 0);
    chart.setDateTimeAxis(chart.xAxis, "yy-mm-dd hh:nn:ss", true);
    chart.setAxisTitle(chart.yAxis, QStringLiteral("Temperature (°C)"), Qt::red);
    chart.setAxisColor(chart.yAxis, Qt::red);
    QCPAxis* outer = chart.addVerticalAxis(QCPAxis::atLeft);
    chart.setAxisTitle(outer, QStringLiteral("Humidity (rel. %)"), Qt::blue);
    chart.setAxisColor(outer, Qt::blue);
    QCPAxis* right = chart.addVerticalAxis(QCPAxis::atRight);
    chart.setAxisTitle(right, QStringLiteral("Pressure (mbar)"), Qt::darkGreen);
    chart.setAxisColor(right, Qt::darkGreen);
    QCPAxis* strip = chart.addVerticalAxis(QCPAxis::atLeft);
    // Gives the upper tenth of the plot to the shock points, clear of the value scale on the left.
    chart.setAxisSpan(strip, 0, 0.1);

    QVector<double> x, temperature, humidity, pressure;
    for (int i = 0; i <= 400; ++i) {
        // One point per quarter of an hour, 96 a day; the 401 points cover a little more than four
        // days.
        x << start + i / 96.0;
        temperature << 20 + 5 * std::sin(i / 20.0);
        humidity << 50 + 20 * std::cos(i / 33.0);
        pressure << 1000 + 8 * std::sin(i / 50.0);
    }
    LineSeries* t = chart.addLineSeries(QStringLiteral("Temp."));
    t->setPoints(x, temperature);
    t->setColor(Qt::red);
    t->setPointerVisible(true);
    t->setPointerSize(4);
    LineSeries* h = chart.addLineSeries(QStringLiteral("RH"), outer);
    h->setPoints(x, humidity);
    h->setColor(Qt::blue);
    LineSeries* p = chart.addLineSeries(QStringLiteral("Press."), right);
    p->setPoints(x, pressure);
    p->setColor(Qt::darkGreen);
    LineSeries* parked = chart.addLineSeries(QStringLiteral("Parked"));
    // Values of plus and minus 1000 on the temperature axis would flatten the other curve, were
    // the series not parked. The last check of the test, an upper end below 100, depends on that.
    parked->setPoints({start, start + 1}, {-1000, 1000});
    parked->setParked(true);

    PointSeries* shocks = chart.addPointSeries(QStringLiteral("Shocks"), strip);
    shocks->setPoints({start + 0.5, start + 0.52, start + 2.5}, {4, 4, 9}, {"1 - 2", "3 - 4", "5 - 6"});
    shocks->setColor(QColor(130, 155, 254));
    shocks->setMarksVisible(true);
    // Makes point 0 larger and yellow and hides point 1, which lies almost on top of it, just 0.02
    // days later. Point 2 keeps the look of the series.
    shocks->setStyleCallback([](int index, PointStyle& style) {
        if (index == 0) {
            style.color = QColor(255, 255, 0);
            style.halfWidth = style.halfHeight = 8;
        }
        style.visible = index != 1;
    });
    shocks->setMarkCallback([](int index, QString& text) { text = index == 0 ? QStringLiteral("2") : QString(); });

    ColourLine* alarm = chart.addColourLine(chart.yAxis);
    alarm->setValue(24);
    ColourBand* unsynced = chart.addColourBand(chart.xAxis, false);
    unsynced->setSpan(start + 1, start + 2);
    unsynced->setColor(QColor(0, 51, 204));
    unsynced->setTransparency(35);
    unsynced->setHatch(Qt::FDiagPattern);
    unsynced->setEdgePen(QPen(QColor(0, 51, 204), 1, Qt::DotLine));
    unsynced->setEdgeAnnotations(true);
    ColourBand* window = chart.addColourBand(chart.xAxis, true);
    window->setSpan(start + 3, start + 3.5);
    window->setColor(Qt::black);
    window->setTransparency(88);
    ValueCursor* cursor = chart.addValueCursor();
    cursor->setX(start + 2.75);
    ScopeCursor* scope = chart.addScopeCursor(strip);
    // Set on the strip's axis to the third shock point, (start + 2.5, 9), so cursor and point must
    // coincide in the picture.
    scope->setPosition(start + 2.5, 9);
    chart.setLegendEntryVisible(parked, false);
    // The first replot settles the layout with all axes and titles. Only then does plotRect() give
    // the corner that the legend is placed against; the second replot below draws it there.
    chart.replot();
    chart.setLegendPosition(chart.plotRect().topLeft() + QPoint(8, 60));
    QObject::connect(&chart, &Chart::afterDraw, &chart, [&](QCPPainter* painter) {
        painter->setPen(Qt::black);
        painter->drawText(chart.plotRect().topLeft() + QPoint(220, 40), QStringLiteral("Date/Time: 24-05-07 14:00:00"));
    });
    chart.replot();
    const QString path = jov::test::SaveScreenshot(chart, QStringLiteral("chart-sensors"));
    EXPECT_FALSE(path.isEmpty());
    // The parked series draws nothing and leaves the scale alone.
    EXPECT_LT(chart.yAxis->range().upper, 100);
}

}  // namespace
}  // namespace jov::platform::ui
