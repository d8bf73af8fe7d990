// The selected event's controls in the real main window over a loaded file:
// the glyph buttons of its tool column (event steps by ID, the zoom steps of
// the chart in front, the value table and events chart switches), panning
// under the acceleration axis locks, and the info line left of the first
// displayed point.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

#include "platform/ui/MemTableModel.h"
#include "platform/ui/Ribbon.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/NavigatorWindowTest.h"
#include "viewer/app/uMainChartsShock.h"

namespace jov::viewer::app::test {
namespace {

using platform::ui::Chart;

// A right-button drag in steps (the charts pan with the right button).
void RightDrag(QWidget* widget, QPointF from, QPointF to) {
    const auto send = [widget](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::RightButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::RightButton);
    for (int step = 1; step <= 4; ++step) send(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::RightButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class SelectedEventControlsTest : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        shock = window->Charts()->SelectedEventCharts();
    }
    QToolButton* Button(const char* name) const {
        auto* button = shock->findChild<QToolButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // The spectrum in front or not, laid out and drawn.
    void ShowSpectrum(bool on) {
        shock->SpectrumSwitch()->setChecked(on);
        QTest::qWait(0);
        shock->ShownChart()->replot();
    }
    void ShowWholeFile() { Trigger("actNavSetIntAll"); }
    int CurrentShockRow() const {
        const platform::ui::MemTableModel* model = window->Tables()->Model(TTableGrid::Shocks);
        const int row = model->cursorRow();
        const int id = window->Tables()->Actions().TableOf(TTableGrid::Shocks).FindField("ID");
        return row < 0 ? -1 : model->data(model->index(row, id), platform::ui::MemTableModel::NumberRole).toInt();
    }

    TShockEventCharts* shock = nullptr;
};

TEST_F(SelectedEventControlsTest, EachGlyphButtonSitsInTheToolColumnWithItsHint) {
    const struct {
        const char* name;
        const char* hint;
    } rows[] = {{"btnToolsShockPrevEvent", "Prev. Event"},          {"btnToolsShockNextEvent", "Next Event"},
                {"cxButtonShockZoomBack", "UnZoom Step"},           {"cxButtonShockZoomReset", "Zoom Reset"},
                {"btnToolsShockShowTable", "Show Shock Table"},     {"btnToolsShockShowEvents", "Show Events Chart"}};
    QWidget* column = shock->findChild<QWidget*>("pnlSelectedShockStepTools");
    ASSERT_NE(column, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QToolButton* button = Button(row.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), column);
        EXPECT_EQ(button->toolTip(), row.hint);
        EXPECT_EQ(button->accessibleName(), row.hint);
        EXPECT_TRUE(button->isVisible());
    }
    // The button bar above keeps the width it had, and the column fits
    // beside the charts at the window's smallest width.
    EXPECT_LT(window->minimumSizeHint().width(), 800);
    jov::test::SaveScreenshot(*shock, "viewer_shock_event_tool_column");
}

// "UnZoom Step" goes back one zoom of the chart in front, "Zoom Reset" all
// of them; the chart behind keeps its view.
TEST_F(SelectedEventControlsTest, ZoomStepsActOnTheChartInFront) {
    for (const bool spectrum : {false, true}) {
        SCOPED_TRACE(spectrum ? "spectrum" : "curves");
        ShowSpectrum(spectrum);
        Chart* front = shock->ShownChart();
        Chart* behind = spectrum ? shock->Chart2() : shock->ChartSpecAnalysis();
        ASSERT_EQ(front, spectrum ? shock->ChartSpecAnalysis() : shock->Chart2());
        const QCPRange unzoomed = front->xAxis->range();
        const QRect plot = front->plotRect();
        front->zoomToRect(QRect(plot.left() + plot.width() / 4, plot.top() + 10, plot.width() / 2, plot.height() / 2));
        const QCPRange once = front->xAxis->range();
        front->zoomToRect(QRect(plot.left() + plot.width() / 4, plot.top() + 10, plot.width() / 2, plot.height() / 2));
        ASSERT_LT(front->xAxis->range().size(), once.size());

        Button("cxButtonShockZoomBack")->click();
        EXPECT_EQ(front->xAxis->range(), once);
        EXPECT_TRUE(front->isZoomed());
        EXPECT_FALSE(behind->isZoomed());

        front->zoomToRect(QRect(plot.left() + plot.width() / 4, plot.top() + 10, plot.width() / 2, plot.height() / 2));
        Button("cxButtonShockZoomReset")->click();
        EXPECT_EQ(front->xAxis->range(), unzoomed);
        EXPECT_FALSE(front->isZoomed());
        EXPECT_TRUE(front->zoomHistoryEnabled());
        // The history works step by step again.
        front->zoomToRect(QRect(plot.left() + plot.width() / 4, plot.top() + 10, plot.width() / 2, plot.height() / 2));
        front->zoomToRect(QRect(plot.left() + plot.width() / 4, plot.top() + 10, plot.width() / 2, plot.height() / 2));
        Button("cxButtonShockZoomBack")->click();
        EXPECT_EQ(front->xAxis->range(), once);
        Button("cxButtonShockZoomReset")->click();
    }
}

// The spectrum keeps its zoom and its steps through the window and type
// lists and from event to event (its value axis, not zoomed under the
// lock, follows the values); the curves start unzoomed with each event,
// and a new file unzooms the spectrum too.
TEST_F(SelectedEventControlsTest, TheSpectrumKeepsItsZoomTheCurvesStartUnzoomed) {
    ShowSpectrum(true);
    Chart* spectrum = shock->ChartSpecAnalysis();
    const QRect plot = spectrum->plotRect();
    const QRect half(plot.left() + plot.width() / 4, plot.top() + 10, plot.width() / 2, plot.height() / 2);
    spectrum->zoomToRect(half);
    const QCPRange once = spectrum->xAxis->range();
    spectrum->zoomToRect(half);
    const QCPRange twice = spectrum->xAxis->range();
    ASSERT_LT(twice.size(), once.size());
    Chart* curves = shock->Chart2();
    curves->zoomToRect(half);
    ASSERT_TRUE(curves->isZoomed());

    const auto expectValuesInView = [&] {
        const QCPRange values = spectrum->yAxis->range();
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < shock->Bars(axis)->pointCount(); ++i) {
                if (!twice.contains(shock->Bars(axis)->xAt(i))) continue;
                EXPECT_TRUE(values.contains(shock->Bars(axis)->yAt(i))) << axis << " " << i;
            }
        }
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"weighting window", [this] { shock->WindowCombo()->setCurrentIndex(4); }},
        {"spectrum type", [this] { shock->SpecTypeCombo()->setCurrentIndex(2); }},
        {"another event", [this] { window->Tables()->Actions().MoveViewToSelectedShockEvent(1); }},
    };
    for (const auto& row : changes) {
        SCOPED_TRACE(row.name);
        const int selected = window->State().SelectedEvent();
        row.change();
        EXPECT_EQ(spectrum->xAxis->range(), twice);
        EXPECT_TRUE(spectrum->isZoomed());
        expectValuesInView();
        EXPECT_FALSE(curves->isZoomed());
        EXPECT_EQ(window->State().SelectedEvent() != selected, row.name == std::string("another event"));
        curves->zoomToRect(half);
    }
    EXPECT_EQ(spectrum->yAxis->label(), "Phase Angle");
    jov::test::SaveScreenshot(*shock, "viewer_spectrum_zoom_kept");
    Button("cxButtonShockZoomBack")->click();
    EXPECT_EQ(spectrum->xAxis->range(), once);

    window->OpenFromEntry(QDir(home.path()).canonicalPath().toStdString() + "/data/ten_hours.j420");
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_FALSE(spectrum->isZoomed());
}

// Zoomed into one spectrum line, its bar is wider than the view: the
// cursor's repaint of that bar stays inside the plot, and the axis beside
// it looks as it does without the indicator.
TEST_F(SelectedEventControlsTest, TheBarAtTheSpectrumCursorStaysInsideThePlot) {
    ShowSpectrum(true);
    Chart* spectrum = shock->ChartSpecAnalysis();
    platform::ui::BarSeries* z = shock->Bars(2);
    const int line = 5;
    ASSERT_GT(z->yAt(line), 0);
    const QRect plot = spectrum->plotRect();
    // Twice into the middle of the bar: the smallest zoom is 16 pixels.
    for (int step = 0; step < 2; ++step) {
        const int barX = qRound(spectrum->toPixel(z->xAt(line), 0).x());
        spectrum->zoomToRect(QRect(barX - 8, plot.top() + 5, 16, plot.height() - 10));
    }
    spectrum->replot(QCustomPlot::rpImmediateRefresh);
    const QRectF bar = z->barRect(line);
    ASSERT_LT(bar.left(), plot.left());
    ASSERT_GT(bar.right(), plot.right());

    QAction* indicator = window->ChartAction("actShockToolsIndicator");
    ASSERT_TRUE(indicator->isChecked());
    shock->SpectrumCursor()->setX(z->xAt(line));
    const QImage withCursor = spectrum->grab().toImage();
    jov::test::SaveScreenshot(*shock, "viewer_spectrum_zoomed_cursor_bar");
    ASSERT_FALSE(shock->LastInfoLine().empty());
    indicator->trigger();
    const QImage without = spectrum->grab().toImage();
    indicator->trigger();
    int differing = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        for (int x = 0; x < withCursor.width(); ++x) {
            if (x >= plot.left() && x <= plot.right()) continue;
            differing += withCursor.pixel(x, y) != without.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    // Inside the plot the bar shows its colour.
    EXPECT_TRUE(jov::test::HasColorNear(withCursor, plot.left() + 3, plot.bottom() - 20, z->color(), 2));
}

// Locked, a right-button drag moves the time (or frequency) axis only;
// unlocked, the value axis too. Each chart follows its own lock.
TEST_F(SelectedEventControlsTest, TheAccelerationAxisLocksKeepPanningHorizontal) {
    ShowWholeFile();
    const struct {
        const char* name;
        const char* lock;
        bool spectrum;
        std::function<Chart*()> chart;
    } rows[] = {
        {"selected event", "actShockGAxisLock", false, [this] { return shock->Chart2(); }},
        {"spectrum", "actShockGAxisLock", true, [this] { return shock->ChartSpecAnalysis(); }},
        {"events chart", "actShockEventsGAxisLock", false, [this] { return events->Chart1(); }},
    };
    for (const auto& row : rows) {
        for (const bool locked : {true, false, true}) {
            SCOPED_TRACE(std::string(row.name) + (locked ? " locked" : " unlocked"));
            ShowSpectrum(row.spectrum);
            QAction* lock = window->ChartAction(row.lock);
            lock->setChecked(locked);
            Chart* chart = row.chart();
            chart->resetZoom();
            const QCPRange x = chart->xAxis->range();
            const QCPRange y = chart->yAxis->range();
            const QPoint from = chart->plotRect().center();
            RightDrag(chart, from, from + QPoint(-60, 40));
            const double pixelsX = (chart->xAxis->range().lower - x.lower) / x.size() * chart->plotRect().width();
            EXPECT_NEAR(pixelsX, 60, 2);
            if (locked) {
                EXPECT_EQ(chart->yAxis->range(), y);
            } else {
                const double pixelsY = (chart->yAxis->range().lower - y.lower) / y.size() * chart->plotRect().height();
                EXPECT_NEAR(pixelsY, 40, 2);
            }
            chart->resetZoom();
        }
    }
}

// The button and the ribbon's "Events" flip the same switch; a hidden
// events chart is left alone by the repaint timer.
TEST_F(SelectedEventControlsTest, ShowEventsChartHidesAndShowsTheEventsPanel) {
    QAction* showEvents = window->ChartAction("actShockShowEvents");
    ASSERT_NE(showEvents, nullptr);
    EXPECT_EQ(showEvents->text(), "Events");
    EXPECT_TRUE(showEvents->isChecked());
    QToolButton* ribbonButton = window->Ribbon()->item("barbtnShockShowEvents");
    ASSERT_NE(ribbonButton, nullptr);
    EXPECT_EQ(ribbonButton->defaultAction(), showEvents);
    QSignalSpy eventsDrawn(events->Chart1(), &QCustomPlot::beforeReplot);
    QToolButton* button = Button("btnToolsShockShowEvents");
    EXPECT_TRUE(button->isChecked());

    button->click();
    EXPECT_FALSE(showEvents->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(events->isVisible());
    const int drawnBefore = static_cast<int>(eventsDrawn.count());
    window->Charts()->ChartRepaintTimerTimer();
    EXPECT_EQ(eventsDrawn.count(), drawnBefore);
    QTest::qWait(0);
    // The selected event's charts take the room.
    EXPECT_GT(shock->height(), window->ShockPanel()->height() * 9 / 10);
    jov::test::SaveScreenshot(*window, "viewer_shock_view_without_events_chart");

    ribbonButton->click();
    EXPECT_TRUE(showEvents->isChecked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(events->isVisible());
    window->Charts()->ChartRepaintTimerTimer();
    QTest::qWait(0);  // a chart draws at the paint that follows
    EXPECT_GT(eventsDrawn.count(), drawnBefore);
}

TEST_F(SelectedEventControlsTest, ShowShockTableShowsAndHidesTheValueTable) {
    QToolButton* button = Button("btnToolsShockShowTable");
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(shock->ChartGrid2()->isVisible());
    button->click();
    EXPECT_TRUE(window->ChartAction("actShockShowTable")->isChecked());
    EXPECT_TRUE(shock->ChartGrid2()->isVisible());
    EXPECT_TRUE(window->Settings().ShockTableVisible);
    button->click();
    EXPECT_FALSE(shock->ChartGrid2()->isVisible());
    // The ribbon's "Table" and the button show one state.
    window->ChartAction("actShockShowTable")->trigger();
    EXPECT_TRUE(button->isChecked());
}

// Left of every displayed point the info line reads the first one, as it
// does at the first point itself.
TEST_F(SelectedEventControlsTest, TheInfoLineKeepsItsValuesLeftOfTheFirstPoint) {
    for (const bool spectrum : {false, true}) {
        SCOPED_TRACE(spectrum ? "spectrum" : "curves");
        ShowSpectrum(spectrum);
        Chart* chart = shock->ShownChart();
        platform::ui::ValueCursor* cursor = spectrum ? shock->SpectrumCursor() : shock->CurveCursor();
        const double first = spectrum ? shock->Bars(0)->xAt(0) : shock->Curve(0)->xAt(0);
        std::vector<ReadoutRun> atFirst;
        for (const double x : {first, first - 1, chart->xAxis->range().lower}) {
            cursor->setX(x);
            chart->replot();
            const std::vector<ReadoutRun>& line = shock->LastInfoLine();
            ASSERT_GE(line.size(), 5u);
            const std::string expected = spectrum ? "HZ: " : "Time: 0 msec ";
            EXPECT_EQ(line[4].text.substr(0, expected.size()), expected) << x;
            if (atFirst.empty()) {
                atFirst = line;
            } else {
                EXPECT_EQ(line, atFirst) << x;
            }
        }
        jov::test::SaveScreenshot(*chart, spectrum ? "viewer_spectrum_cursor_left" : "viewer_curves_cursor_left");
    }
}

// Filter off: the next or previous ID when the navigator's window holds it,
// else nothing. Filter on: the nearest ID the filtered list holds, wherever
// the window is.
TEST_F(SelectedEventControlsTest, PrevAndNextEventStepByIdInTheWindowOrTheFilteredList) {
    const auto next = [this] { Button("btnToolsShockNextEvent")->click(); };
    const auto prev = [this] { Button("btnToolsShockPrevEvent")->click(); };
    const auto selected = [this] { return window->State().SelectedEvent(); };
    ShowWholeFile();
    Trigger("actNavSetIntHour");  // the first hour: event 0 alone
    window->Tables()->Actions().MoveViewToSelectedShockEvent(0);
    ASSERT_EQ(window->State().EventIds().WindowEventIDs, std::vector<int>{0});
    next();
    EXPECT_EQ(selected(), 0);
    prev();
    EXPECT_EQ(selected(), 0);

    ShowWholeFile();
    next();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(CurrentShockRow(), 1);
    next();
    prev();
    EXPECT_EQ(selected(), 1);

    // The new window selects its first event; the filtered list holds them all.
    Trigger("actNavSetIntHour");
    ASSERT_EQ(selected(), 0);
    window->Tables()->FilterActiveAction()->trigger();
    ASSERT_TRUE(window->State().Selection().FilterActive);
    next();
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(window->State().EventIds().WindowEventIDs, std::vector<int>{0});
    window->Tables()->Actions().MoveViewToSelectedShockEvent(4);
    next();  // past the last event
    EXPECT_EQ(selected(), 4);
    prev();
    EXPECT_EQ(selected(), 3);
}

}  // namespace
}  // namespace jov::viewer::app::test
