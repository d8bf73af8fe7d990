// The shock events chart on a real widget: its points equal the chart data,
// overlapping events merge into a yellow absorber with its count, a click on
// the absorber asks for the first event, the red selection cursor, the notice
// of a file without shock channels, the readout of the event left of the
// value cursor, the filter mode, the tools menu, the marker line giving way
// to the mouse, and the steps taken back by the zoom buttons.
#include "viewer/app/uMainChartsEvents.h"

#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include "platform/format.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/TextFit.h"
#include "tests/viewer_app/NavigatorWindowTest.h"
#include "tests/viewer_app/ViewerWindowTest.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

constexpr double kDay0 = 46000.0;

// Events 1 and 2 at the same time and value (one absorber "2"), the others
// apart from each other.
TChartData FiveEvents() {
    TChartData data;
    data.Shocks.x = {kDay0, kDay0 + 3 * kHour, kDay0 + 3 * kHour, kDay0 + 6 * kHour, kDay0 + 9 * kHour};
    data.Shocks.y = {4.0, 12.0, 12.0, 20.0, 8.0};
    data.ShockLabels = {"3 - 10", "4 - 11", "5 - 12", "6 - 13", "7 - 14"};
    return data;
}

class EventsChartTest : public ViewerWindowTest {
protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        window = NewWindow();
        chart = std::make_unique<TShockEventsChart>(*window, nullptr);
        chart->resize(900, 300);
    }
    void TearDown() override {
        chart.reset();
        window.reset();
    }
    // The five events as the shown file of the window's state (whose views
    // take the pipeline's empty data), then on this chart.
    void Show(bool noShockChannels = false) {
        TShownFile file;
        file.EventDateTimes = data.Shocks.x;
        file.NoShockChannels = noShockChannels;
        file.Band = {data.Shocks.x.front(), data.Shocks.x.back()};
        State().ShowFile(file);
        chart->ShowLoadedCharts(data, noShockChannels);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        chart->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    }
    QPoint PixelOf(int index) const {
        const auto* series = chart->Series1();
        return chart->Chart1()->toPixel(series->xAt(index), series->yAt(index)).toPoint();
    }
    TViewerState& State() const { return window->State(); }
    void SetWindowIds(std::vector<int> windowIds) {
        TWindowEventIds ids = State().EventIds();
        ids.WindowEventIDs = std::move(windowIds);
        State().SetEventIds(ids);
    }
    // The value cursor at x, the chart painted.
    void PaintWithCursorAt(double x) {
        chart->ValueCursor()->setX(x);
        chart->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    }
    // The first run's text ("Event ID: n "), empty when no readout was drawn.
    std::string ReadoutHead() const {
        return chart->LastReadout().empty() ? std::string() : chart->LastReadout().front().text;
    }
    // The filter mode switched, the chart painted.
    void SetFilterMode(bool on, std::vector<int> filterIds) {
        TWindowEventIds ids = State().EventIds();
        ids.FilterEventIDs = filterIds;
        ids.FilterWindowEventIDs = std::move(filterIds);
        State().SetEventIds(ids);
        State().SetFilterActive(on);
        chart->Chart1()->repaint();
    }

    TChartData data = FiveEvents();
    std::unique_ptr<TJovMainForm> window;
    std::unique_ptr<TShockEventsChart> chart;
};

TEST_F(EventsChartTest, PointsAndLabelsEqualTheChartData) {
    Show();
    auto* series = chart->Series1();
    ASSERT_EQ(series->pointCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(series->xAt(i), data.Shocks.x[static_cast<std::size_t>(i)]);
        EXPECT_DOUBLE_EQ(series->yAt(i), data.Shocks.y[static_cast<std::size_t>(i)]);
        EXPECT_EQ(series->label(i).toStdString(), data.ShockLabels[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(series->color(), QColor(130, 155, 254));
    EXPECT_EQ(chart->Chart1()->yAxis->label(), "Acc. (g)");
}

TEST_F(EventsChartTest, OverlappingEventsMergeIntoAYellowAbsorberWithItsCount) {
    Show();
    const AbsorptionState& state = chart->Absorption();
    ASSERT_EQ(state.PointVisible.size(), 5U);
    EXPECT_TRUE(state.PointIsAbsorber[1]);
    EXPECT_FALSE(state.PointVisible[2]);
    EXPECT_EQ(chart->Series1()->markAt(1), "2");
    EXPECT_EQ(chart->Series1()->markAt(3), "");
    const QImage image = chart->Chart1()->grab().toImage();
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_chart");
    EXPECT_TRUE(jov::test::HasColorNear(image, PixelOf(1).x(), PixelOf(1).y(), QColor(255, 255, 0), 2));
    for (const int index : {0, 3, 4}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(jov::test::HasColorNear(image, PixelOf(index).x(), PixelOf(index).y(), QColor(130, 155, 254), 2));
    }
}

TEST_F(EventsChartTest, ClickingTheAbsorberAsksForTheFirstEvent) {
    Show();
    QSignalSpy clicked(chart.get(), &TShockEventsChart::eventClicked);
    QTest::mouseClick(chart->Chart1(), Qt::LeftButton, Qt::NoModifier, PixelOf(1));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    // The first event, at the axis minimum, is clickable too.
    QTest::mouseClick(chart->Chart1(), Qt::LeftButton, Qt::NoModifier, PixelOf(0));
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 0);
}

TEST_F(EventsChartTest, SelectionCursorAndMarkerLineAreRed) {
    Show();
    State().SelectEvent(3);
    const QImage image = chart->Chart1()->grab().toImage();
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_selected");
    const QPoint at = PixelOf(3);
    // The dashed marker line runs through the plot below the point (drawn
    // smoothed across two pixel columns).
    const int lineY = (at.y() + chart->Chart1()->plotRect().bottom()) / 2;
    EXPECT_TRUE(jov::test::HasColorNear(image, at.x(), lineY, Qt::red, 4, 70));
    // The diamond's right corner 9 px right of the point.
    EXPECT_TRUE(jov::test::HasColorNear(image, at.x() + 9, at.y(), Qt::red, 1, 40));
}

TEST_F(EventsChartTest, NoShockChannelsCoversThePlotWithTheNotice) {
    Show(true);
    const QImage image = chart->Chart1()->grab().toImage();
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_no_channels");
    const QPoint at = PixelOf(3);
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(at), Qt::white));
    const QRect plot = chart->Chart1()->plotRect();
    bool text = false;
    for (int x = plot.center().x() - 200; x < plot.center().x() + 200 && !text; ++x)
        text = jov::test::ColorNear(image.pixelColor(x, plot.center().y()), Qt::black, 80);
    EXPECT_TRUE(text);
}

TEST_F(EventsChartTest, ReadoutShowsTheEventLeftOfTheCursor) {
    Show();
    SetWindowIds({0, 1, 2, 3, 4});
    PaintWithCursorAt(kDay0 + 7 * kHour);
    const std::vector<ReadoutRun>& runs = chart->LastReadout();
    ASSERT_EQ(runs.size(), 5U);
    EXPECT_EQ(runs[0].text, "Event ID: 3 ");
    EXPECT_EQ(runs[1].text.rfind("Time: ", 0), 0U);
    EXPECT_EQ(runs[2].text, "Acc: 20 g ");
    EXPECT_EQ(runs[3].text, "DBC: 6 msec ");
    EXPECT_EQ(runs[4].text, "Intensity: 13");
    ASSERT_TRUE(chart->LastReadoutPoint().has_value());
    EXPECT_EQ(chart->LastReadoutPoint()->toPoint(), PixelOf(3));
}

TEST_F(EventsChartTest, ReadoutPicksAmongTheListedEventsStrictlyBeforeTheCursor) {
    Show();
    const struct {
        const char* name;
        std::vector<int> windowIds;
        double cursorX;
        std::string head;
    } rows[] = {
        {"equal times: the first in the list", {0, 2, 1, 3, 4}, kDay0 + 4 * kHour, "Event ID: 2 "},
        {"equal times, other order", {0, 1, 2, 3, 4}, kDay0 + 4 * kHour, "Event ID: 1 "},
        {"an event at the cursor is not left of it", {0, 1, 2, 3, 4}, kDay0 + 6 * kHour, "Event ID: 1 "},
        {"only the window's events count", {0, 1}, kDay0 + 10 * kHour, "Event ID: 1 "},
        {"nothing left of the cursor", {0, 1, 2, 3, 4}, kDay0, ""},
        {"an empty window", {}, kDay0 + 10 * kHour, ""},
        {"IDs beyond the series are skipped", {0, 7, -1}, kDay0 + 10 * kHour, "Event ID: 0 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetWindowIds(row.windowIds);
        PaintWithCursorAt(row.cursorX);
        EXPECT_EQ(ReadoutHead(), row.head);
        EXPECT_EQ(chart->LastReadoutPoint().has_value(), !row.head.empty());
    }
}

TEST_F(EventsChartTest, ReadoutDrawsItsTextAndAFilledCircleInThePointColour) {
    Show();
    SetWindowIds({0, 1, 2, 3, 4});
    PaintWithCursorAt(kDay0 + 7 * kHour);
    QImage image = chart->Chart1()->grab().toImage();
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_readout");
    // The circle (6 px radius) reaches past the event's own pointer (4 px).
    const QPoint at = PixelOf(3);
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(at.x() + 5, at.y()), TShockEventsChart::SeriesColor(), 30));
    // Black text from x = 58, blue text further right, in the row at y = 18.
    const auto rowHas = [&](const QColor& colour, int fromX, int toX) {
        for (int x = fromX; x < toX; ++x)
            for (int y = 18; y < 34; ++y)
                if (jov::test::ColorNear(image.pixelColor(x, y), colour, 60)) return true;
        return false;
    };
    EXPECT_TRUE(rowHas(Qt::black, 58, 80));
    EXPECT_FALSE(rowHas(Qt::black, 0, 57));
    EXPECT_TRUE(rowHas(Qt::blue, 200, image.width()));

    // A narrow chart wraps the row: the intensity lands on a second line.
    chart->resize(420, 300);
    QTest::qWait(0);
    chart->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    const QImage narrow = chart->Chart1()->grab().toImage();
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_readout_narrow");
    bool secondLine = false;
    for (int x = 58; x < 160 && !secondLine; ++x)
        for (int y = 36; y < 52 && !secondLine; ++y) secondLine = jov::test::ColorNear(narrow.pixelColor(x, y), Qt::blue, 60);
    EXPECT_TRUE(secondLine);
    chart->resize(900, 300);
    QTest::qWait(0);
    chart->Chart1()->replot(QCustomPlot::rpImmediateRefresh);

    // Indicator off: no cursor, no readout, no circle.
    window->ChartAction("actShockEventsToolsIndicator")->setChecked(false);
    chart->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(chart->ValueCursor()->active());
    EXPECT_TRUE(chart->LastReadout().empty());
    image = chart->Chart1()->grab().toImage();
    EXPECT_FALSE(jov::test::ColorNear(image.pixelColor(at.x() + 5, at.y()), TShockEventsChart::SeriesColor(), 30));
}

TEST_F(EventsChartTest, NoVisibleEventDeactivatesTheValueCursor) {
    Show();
    SetWindowIds({0, 1, 2, 3, 4});
    chart->ShowBand(kDay0 + 20 * kHour, kDay0 + 21 * kHour);
    chart->Chart1()->repaint();
    EXPECT_FALSE(chart->ValueCursor()->active());
    PaintWithCursorAt(kDay0 + 20.5 * kHour);
    EXPECT_TRUE(chart->LastReadout().empty());
    chart->ShowBand(kDay0, kDay0 + 10 * kHour);
    chart->Chart1()->repaint();
    EXPECT_TRUE(chart->ValueCursor()->active());
}

TEST_F(EventsChartTest, FilterModeDrawsOnlyTheFilteredEventsAtBaseSizeWithoutCounts) {
    Show();
    const AbsorptionState before = chart->Absorption();
    ASSERT_TRUE(before.PointIsAbsorber[1]);
    SetFilterMode(true, {1, 3});
    chart->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    QImage image = chart->Chart1()->grab().toImage();
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_filter_mode");
    auto* series = chart->Series1();
    EXPECT_FALSE(series->marksVisible());
    for (const int hidden : {0, 2, 4}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(series->styleAt(hidden).visible);
    }
    // Event 2 lies under the filtered event 1.
    for (const int hidden : {0, 4}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(jov::test::HasColorNear(image, PixelOf(hidden).x(), PixelOf(hidden).y(),
                                             TShockEventsChart::SeriesColor(), 3, 30));
    }
    for (const int shown : {1, 3}) {
        SCOPED_TRACE(shown);
        const platform::ui::PointStyle style = series->styleAt(shown);
        EXPECT_TRUE(style.visible);
        EXPECT_EQ(style.halfWidth, series->pointerHalfWidth());
        EXPECT_EQ(style.color, TShockEventsChart::SeriesColor());
        EXPECT_TRUE(jov::test::HasColorNear(image, PixelOf(shown).x(), PixelOf(shown).y(), TShockEventsChart::SeriesColor(), 2, 30));
    }
    // Not yellow: the absorber is one filtered event now, 5 px right of it
    // lies outside its base pointer.
    EXPECT_FALSE(jov::test::HasColorNear(image, PixelOf(1).x(), PixelOf(1).y(), QColor(255, 255, 0), 3, 30));
    EXPECT_FALSE(jov::test::ColorNear(image.pixelColor(PixelOf(1).x() + 6, PixelOf(1).y()), TShockEventsChart::SeriesColor(), 30));
    // The absorption pass rests while the filter is on.
    chart->ShowBand(kDay0 + 2 * kHour, kDay0 + 4 * kHour);
    EXPECT_EQ(chart->Absorption().PointIsAbsorber, before.PointIsAbsorber);
    EXPECT_EQ(chart->Absorption().PointVisible, before.PointVisible);

    // The readout takes the filtered window's events.
    SetWindowIds({0, 1, 2, 3, 4});
    chart->ShowBand(kDay0, kDay0 + 10 * kHour);
    PaintWithCursorAt(kDay0 + 8 * kHour);
    EXPECT_EQ(ReadoutHead(), "Event ID: 3 ");
    jov::test::SaveScreenshot(*chart, "viewer_shock_events_filter_mode_readout");

    PaintWithCursorAt(kDay0 + 10 * kHour);
    EXPECT_EQ(ReadoutHead(), "Event ID: 3 ");

    SetFilterMode(false, {1, 3});
    PaintWithCursorAt(kDay0 + 10 * kHour);
    EXPECT_TRUE(series->marksVisible());
    EXPECT_EQ(series->markAt(1), "2");
    EXPECT_FALSE(series->styleAt(2).visible);
    EXPECT_EQ(ReadoutHead(), "Event ID: 4 ");
}

TEST_F(EventsChartTest, FilterModeWithoutFilteredEventsHidesTheMarkerLine) {
    Show();
    State().SelectEvent(3);
    SetFilterMode(true, {});
    EXPECT_FALSE(chart->ChartLineShock()->active());
    EXPECT_TRUE(chart->SelectedEventCursor()->active());
    // The switch's decision (it moved the selection) hides both markers.
    State().SetRestoreSelection(true);
    EXPECT_FALSE(chart->SelectedEventCursor()->active());
}

TEST_F(EventsChartTest, ToolsMenuHoldsBothSwitchesAndTheirCaptionsFlip) {
    Show();
    QToolButton* button = chart->ToolsButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), "btnToolsShockIndicator");
    EXPECT_EQ(button->toolTip(), "Shock Events Tools");
    ASSERT_EQ(button->menu(), chart->ToolsMenu());
    EXPECT_EQ(chart->ToolsMenu()->objectName(), "radmnuShockEventsTools");
    const QList<QAction*> actions = chart->ToolsMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    const struct {
        QAction* action;
        const char* on;
        const char* off;
    } rows[] = {{actions[0], "Hide Indicator", "Show Indicator"}, {actions[1], "Unlock Acc. Axis", "Lock Acc. Axis"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.on);
        EXPECT_TRUE(row.action->isChecked());
        EXPECT_EQ(row.action->text(), row.on);
        row.action->trigger();
        EXPECT_EQ(row.action->text(), row.off);
        row.action->trigger();
        EXPECT_EQ(row.action->text(), row.on);
    }
    EXPECT_EQ(actions[0], window->ChartAction("actShockEventsToolsIndicator"));
    actions[1]->trigger();
    EXPECT_FALSE(chart->Chart1()->horizontalOnly());
}

TEST_F(EventsChartTest, MarkerLineGivesWayToTheMouse) {
    Show();
    const struct {
        const char* name;
        bool selected;
        bool restoreSelection;
        bool activeAfterLeave;
    } rows[] = {
        {"a selected event", true, false, true},
        {"the filter hid the selection", true, true, false},
        {"no event selected", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        State().SelectEvent(row.selected ? 3 : 99);  // 99: no event of the file
        State().SetRestoreSelection(row.restoreSelection);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(chart->Chart1(), &enter);
        EXPECT_FALSE(chart->ChartLineShock()->active());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart->Chart1(), &leave);
        EXPECT_EQ(chart->ChartLineShock()->active(), row.activeAfterLeave);
    }
}

// Over a loaded file in the real window.
class EventsChartWindowTest : public NavigatorTest {};

TEST_F(EventsChartWindowTest, NoEventLeftOfTheCursorDrawsNoReadoutButTheBadge) {
    const std::vector<int>& windowIds = window->State().EventIds().WindowEventIDs;
    ASSERT_FALSE(windowIds.empty());
    const int first = windowIds.front();
    const double firstTime = events->Series1()->xAt(first);
    events->ValueCursor()->setX(firstTime);
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(events->LastReadout().empty());
    EXPECT_TRUE(events->Synced().has_value());
    events->ValueCursor()->setX(firstTime + kSecond);
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_FALSE(events->LastReadout().empty());
    EXPECT_EQ(events->LastReadout().front().text, "Event ID: " + platform::IntToStr(first) + " ");
    jov::test::SaveScreenshot(*events, "viewer_shock_events_readout_loaded");
}

// The chart's own steps are zoom steps: "UnZoom Step" takes the last one
// back, "Zoom Reset" returns to the band from steps and zooms alike, and
// the badge and the navigator's hatch follow without a band operation.
TEST_F(EventsChartWindowTest, UnZoomStepAndZoomResetTakeTheStepsBack) {
    const BandSpan band = window->State().Band();
    const double width = band.end - band.start;
    const auto click = [this](const char* name) {
        events->findChild<QToolButton*>(name)->click();
        events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    };
    const auto expectView = [this](BandSpan expected) {
        EXPECT_NEAR(events->ViewRange().start, expected.start, 1e-9);
        EXPECT_NEAR(events->ViewRange().end, expected.end, 1e-9);
    };
    const platform::ui::ColourBand* hatch = navigator->NavigatorBandUnSyncedView();
    click("btnToolsNavigatorFwdEvents");
    click("btnToolsNavigatorFwdEvents");
    expectView({band.end + width, band.end + 2 * width});
    click("cxButtonEventsZoomBack");
    expectView({band.end, band.end + width});
    EXPECT_EQ(events->Synced(), std::optional<bool>(false));
    EXPECT_TRUE(hatch->active());
    click("cxButtonEventsZoomBack");
    EXPECT_EQ(events->ViewRange(), band);
    EXPECT_EQ(events->Synced(), std::optional<bool>(true));
    EXPECT_FALSE(hatch->active());
    click("cxButtonEventsZoomBack");  // nothing left to take back
    EXPECT_EQ(events->ViewRange(), band);

    // A step after a zoom goes back to the zoom, a reset past both.
    click("btnToolsNavigatorRwdEvents");
    const QRect plot = events->Chart1()->plotRect();
    events->Chart1()->zoomToRect(QRect(plot.left() + 50, plot.top(), 100, plot.height()));
    const BandSpan zoomed = events->ViewRange();
    click("btnToolsNavigatorFwdEvents");
    click("cxButtonEventsZoomBack");
    EXPECT_EQ(events->ViewRange(), zoomed);
    click("btnToolsNavigatorFwdEvents");
    click("cxButtonEventsZoomReset");
    EXPECT_EQ(events->ViewRange(), band);
    EXPECT_EQ(events->Synced(), std::optional<bool>(true));
    EXPECT_FALSE(hatch->active());
    EXPECT_EQ(window->State().Band(), band);
}

// The marker line's date near the plot's right edge turns to the line's
// left and stays whole; it covers no event drawn beside the line (the
// selected one, the tallest, sits at the top, so the date goes below).
TEST_F(EventsChartWindowTest, TheMarkerDateStaysWholeInThePlotAndOffThePoints) {
    const int last = events->Series1()->pointCount() - 1;
    window->Tables()->Actions().MoveViewToSelectedShockEvent(last);
    ASSERT_EQ(window->State().SelectedEvent(), last);
    platform::ui::Chart* chart1 = events->Chart1();
    const QRect plot = chart1->plotRect();
    const double eventX = chart1->toPixel(events->Series1()->xAt(last), 0).x();
    chart1->zoomToRect(QRect(qRound(eventX) - 300, plot.top(), 301, plot.height()));
    chart1->replot(QCustomPlot::rpImmediateRefresh);
    platform::ui::ColourLine* marker = events->ChartLineShock();
    ASSERT_TRUE(marker->active());
    const double lineX = marker->pixel();
    jov::test::SaveScreenshot(*events, "viewer_shock_events_marker_right_edge");

    ASSERT_EQ(marker->labels().size(), 1);
    const platform::ui::ChartLabel& date = marker->labels().front();
    ASSERT_GT(lineX + date.box.width(), chart1->plotRect().right());  // no room right of the line
    EXPECT_EQ(date.text, chart1->axisText(chart1->xAxis, marker->value()));
    EXPECT_TRUE(QRectF(chart1->plotRect()).contains(date.box));
    EXPECT_LE(date.box.right(), lineX);
    const std::vector<platform::PixelRect> pointers =
        events->Series1()->drawnPointers(date.box.left() - 10, date.box.right() + 10);
    ASSERT_FALSE(pointers.empty());
    for (const platform::PixelRect& pointer : pointers) {
        const platform::PixelRect box{date.box.left(), date.box.top(), date.box.right(), date.box.bottom()};
        EXPECT_FALSE(platform::RectsOverlap(box, pointer));
    }
    for (const jov::test::CutText& cut : jov::test::FindCutTexts(*window))
        EXPECT_NE(cut.part.toStdString(), "chart label") << jov::test::Describe({cut});
}

TEST_F(EventsChartWindowTest, TheFilterSwitchTurnsTheCountMarksOffAndOn) {
    QAction* filter = window->Tables()->FilterActiveAction();
    filter->trigger();
    ASSERT_TRUE(filter->isChecked());
    EXPECT_FALSE(events->Series1()->marksVisible());
    filter->trigger();
    ASSERT_FALSE(filter->isChecked());
    EXPECT_TRUE(events->Series1()->marksVisible());
}

}  // namespace
}  // namespace jov::viewer::app::test
