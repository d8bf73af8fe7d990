// The Shock view's cursor labels on a fake clock (shown while their
// stopwatch has run at most a minute, back when the cursor moves; the
// one-second repaint timer makes it happen without input) and ChartGrid2,
// the table of the shown chart's values beside the selected event's chart.
#include <QCheckBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/NavigatorWindowTest.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uShockValueGrid.h"

namespace jov::viewer::app::test {
namespace {

using namespace std::chrono_literals;

// Time stands still here unless a test advances it, so a minute's wait costs nothing and the limit
// can be hit to the millisecond. The tests call the timer's handler themselves instead of waiting
// for it to fire.
class ShockCursorsTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        // Taken after the base SetUp, which has to provide the window first. The pointer is
        // borrowed from the window's charts.
        shock = window->Charts()->SelectedEventCharts();
        window->Charts()->SetClock(clock);
    }
    // One tick of the repaint timer after `elapsed` more fake time, and the
    // paints it asked for.
    void TickAfter(platform::Clock::Duration elapsed) {
        // The order matters: the handler must see the new time, and the paints it posts run only
        // once the events are processed.
        clock.advance(elapsed);
        window->Charts()->ChartRepaintTimerTimer();
        QCoreApplication::processEvents();
    }

    platform::FakeClock clock;
    TShockEventCharts* shock = nullptr;
};

// The other tests call the handler by hand, so only this one would notice a timer that was never
// started or has another interval.
TEST_F(ShockCursorsTest, RepaintTimerRunsEverySecondFromTheStart) {
    EXPECT_TRUE(window->Charts()->ChartRepaintTimer().isActive());
    EXPECT_EQ(window->Charts()->ChartRepaintTimer().interval(), 1000);
}

// The count stays 0 in the Shock view, becomes 1 in the overview and remains 1 for a tick during
// loading.
TEST_F(ShockCursorsTest, TheTimerAsksForTheSensorsChartInTheOverviewAndRestsWhileLoading) {
    QSignalSpy overview(window->Charts(), &TMainCharts::overviewRepaintDue);
    window->Charts()->ChartRepaintTimerTimer();
    EXPECT_EQ(overview.count(), 0);
    window->actSetViewOverviewExecute();
    window->Charts()->ChartRepaintTimerTimer();
    EXPECT_EQ(overview.count(), 1);
    datafile::IsLoading = true;
    window->Charts()->ChartRepaintTimerTimer();
    // The flag is global, so it is put back right after the call and cannot leak into later tests.
    datafile::IsLoading = false;
    EXPECT_EQ(overview.count(), 1);
}

// The limit is inclusive: at 60 s the label still shows, at 60.001 s it is gone. A move brings it
// back at once, without a tick. Still being there 30 s later, 90.001 s after the first move,
// proves that the move restarted the stopwatch.
TEST_F(ShockCursorsTest, EachCursorLabelGoesAfterAMinuteAndComesBackWhenItMoves) {
    struct CursorCase {
        const char* name;
        platform::ui::ValueCursor* cursor;
        bool spectrum;
    };
    const CursorCase cases[] = {{"events chart", events->ValueCursor(), false},
                                {"selected event", shock->CurveCursor(), false},
                                {"spectrum", shock->SpectrumCursor(), true}};
    for (const CursorCase& each : cases) {
        SCOPED_TRACE(each.name);
        // The switch puts the cursor's own chart on view before the cursor is moved.
        shock->SpectrumSwitch()->setChecked(each.spectrum);
        each.cursor->setX(each.cursor->x() + 1e-6);
        TickAfter(60s);
        EXPECT_TRUE(each.cursor->annotationVisible());
        TickAfter(1ms);
        EXPECT_FALSE(each.cursor->annotationVisible());
        each.cursor->setX(each.cursor->x() + 1e-6);
        EXPECT_TRUE(each.cursor->annotationVisible());
        TickAfter(30s);
        EXPECT_TRUE(each.cursor->annotationVisible());
    }
}

// At 62 s the curve's label could not show on its own time. It does because the spectrum cursor's
// move at 61 s restarted the minute for both.
TEST_F(ShockCursorsTest, EitherSelectedEventCursorRestartsTheOtherOnesMinute) {
    TickAfter(61s);
    EXPECT_FALSE(shock->CurveCursor()->annotationVisible());
    shock->SpectrumCursor()->setX(shock->SpectrumCursor()->x() + 1);
    TickAfter(1s);
    EXPECT_TRUE(shock->CurveCursor()->annotationVisible());
}

TEST_F(ShockCursorsTest, ChartGrid2FollowsTheShownChartAndTheShowActions) {
    QTableView* grid = shock->ChartGrid2();
    TShockValueGrid* model = shock->ValueGrid();
    EXPECT_FALSE(grid->isVisible());
    window->ChartAction("actShockShowTable")->trigger();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(grid->editTriggers() == QAbstractItemView::NoEditTriggers);
    ASSERT_EQ(model->chart(), shock->Chart2());
    ASSERT_EQ(model->rowCount(), shock->Curve(0)->pointCount());
    ASSERT_GT(model->rowCount(), 1);
    EXPECT_EQ(model->columnCount(), 7);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Time / msec");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "X");
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), "Total");
    // Row n holds point n, column 1 its x value, and the curves start at column 2, so column 4
    // reads Curve(2).
    EXPECT_DOUBLE_EQ(model->data(model->index(1, 1), Qt::EditRole).toDouble(), shock->Curve(0)->xAt(1));
    EXPECT_DOUBLE_EQ(model->data(model->index(1, 4), Qt::EditRole).toDouble(), shock->Curve(2)->yAt(1));

    struct WidthCase {
        int column;
        int width;
    };
    // A width of 0 means the column is hidden.
    for (const WidthCase& each : {WidthCase{2, 80}, WidthCase{3, 80}, WidthCase{4, 80}, WidthCase{5, 0}, WidthCase{6, 0}}) {
        SCOPED_TRACE(each.column);
        EXPECT_EQ(grid->columnWidth(each.column), each.width);
    }
    // Each trigger flips its column: X goes from 80 to 0, Total from 0 to 80.
    window->ChartAction("actShockShowX")->trigger();
    window->ChartAction("actShockShowTotal")->trigger();
    EXPECT_EQ(grid->columnWidth(2), 0);
    EXPECT_EQ(grid->columnWidth(5), 80);

    shock->SpectrumSwitch()->setChecked(true);
    EXPECT_EQ(model->chart(), shock->ChartSpecAnalysis());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Frequency");
    EXPECT_EQ(model->rowCount(), shock->Bars(0)->pointCount());
    // The choice of columns outlives the change of chart.
    EXPECT_EQ(grid->columnWidth(2), 0);
    EXPECT_EQ(grid->columnWidth(5), 80);
}

// The row alone picks the point; the two clicks use different columns.
TEST_F(ShockCursorsTest, ClickingAGridCellMovesTheShownChartsCursorThere) {
    window->ChartAction("actShockShowTable")->trigger();
    QTableView* grid = shock->ChartGrid2();
    // Pending layout must run first, or the cell's rectangle may be out of date and the click
    // miss.
    QTest::qWait(0);
    const QModelIndex cell = shock->ValueGrid()->index(1, 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    EXPECT_DOUBLE_EQ(shock->CurveCursor()->x(), shock->Curve(0)->xAt(1));

    shock->SpectrumSwitch()->setChecked(true);
    QTest::qWait(0);
    const QModelIndex line = shock->ValueGrid()->index(2, 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(line).center());
    EXPECT_DOUBLE_EQ(shock->SpectrumCursor()->x(), shock->Bars(0)->xAt(2));
    shock->SpectrumSwitch()->setChecked(false);

    jov::test::SaveScreenshot(*window, "viewer_shock_view_grid");
}

// Beside the table the info line breaks and the plot moves down for it.
TEST_F(ShockCursorsTest, TheInfoLineBreaksInANarrowChart) {
    constexpr int kOneLineMargin = 24;
    platform::ui::Chart* chart2 = shock->Chart2();
    window->ChartAction("actShockShowTable")->trigger();
    chart2->setFixedWidth(520);  // narrower than the info line, whatever the window's width
    // The new width has to reach the chart before the replot, which breaks the line to fit it. The
    // second wait lets queued work finish before the margin is read.
    QTest::qWait(0);
    chart2->replot(QCustomPlot::rpImmediateRefresh);
    QTest::qWait(0);
    EXPECT_GT(chart2->axisRect()->minimumMargins().top(), kOneLineMargin);
    jov::test::SaveScreenshot(*window, "viewer_shock_view_narrow");
}

}  // namespace
}  // namespace jov::viewer::app::test
