// The Shock view's charts in the real main window: a click on an event of the
// events chart selects it in the window's state (an absorber selects the
// first event of its cluster), the selected event's charts then hold that
// event, and an index outside the list empties them and hides the selection.
// Opening a file draws each shown chart once per paint and no hidden chart.
#include "viewer/app/uMainCharts.h"

#include <QAction>
#include <QSignalSpy>

#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/NavigatorWindowTest.h"
#include "tests/viewer_app/ViewerWindowTest.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainChartsShock.h"

namespace jov::viewer::app::test {
namespace {

constexpr double kMsPerDay = 86400000.0;

// Events 1 and 2 start at the same millisecond with the same maximum.
void AddEvents(datafile::TEventList& events) {
    events.StartTime = 46000.0;
    const std::array<double, 4> starts{1000.0, 3600000.0, 3600000.0, 7200000.0};
    const std::array<float, 4> peaks{3.0F, 9.0F, 9.0F, 6.0F};
    const std::array<int, 4> lengths{10, 20, 30, 15};
    for (std::size_t e = 0; e < starts.size(); ++e) {
        events.NewEvent();
        for (int i = 0; i < lengths[e]; ++i)
            events.AddValues(starts[e] + i, i == 2 ? peaks[e] : 0.5F, 0.25F, -0.25F);
    }
}

TChartData ChartDataOf(const datafile::TEventList& events) {
    TChartData data;
    for (const datafile::TEvent& event : events.Items()) {
        data.Shocks.x.push_back(events.StartTime + event.GetStartTime() / kMsPerDay);
        data.Shocks.y.push_back(event.Max);
        data.ShockLabels.push_back("1 - 2");
    }
    return data;
}

TEST_F(ViewerWindowTest, ClickingAnAbsorberSelectsTheFirstEventOfItsCluster) {
    auto window = NewWindow();
    TMainCharts* charts = window->Charts();
    window->actSetViewShockExecute();
    datafile::TEventList events;
    AddEvents(events);
    const datafile::TMissionData mission;
    const TChartData data = ChartDataOf(events);
    // The window's state shows a file of these events (its views take the
    // pipeline's empty data), then the charts take them.
    TShownFile file;
    file.EventDateTimes = data.Shocks.x;
    file.NoShockChannels = false;
    window->State().ShowFile(file);
    TLoadCompleteChoices choices;
    choices.NoShockChannels = false;
    charts->ShowLoadedCharts(data, choices, events, mission);
    ShowAndWait(*window);
    platform::ui::Chart* chart1 = charts->EventsChart()->Chart1();
    chart1->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(charts->EventsChart()->Absorption().PointIsAbsorber[1]);
    EXPECT_FALSE(charts->EventsChart()->SelectedEventCursor()->active());

    const QPoint absorber = chart1->toPixel(data.Shocks.x[1], data.Shocks.y[1]).toPoint();
    QTest::mouseClick(chart1, Qt::LeftButton, Qt::NoModifier, absorber);
    const TShockEventCharts* shock = charts->SelectedEventCharts();
    EXPECT_EQ(shock->View().SelectedEvent(), 1);
    EXPECT_EQ(shock->Curve(0)->pointCount(), 20);
    EXPECT_TRUE(charts->EventsChart()->SelectedEventCursor()->active());
    EXPECT_DOUBLE_EQ(charts->EventsChart()->ChartLineShock()->value(), data.Shocks.x[1]);
    jov::test::SaveScreenshot(*window, "viewer_shock_view_selected");

    window->State().SelectEvent(4);
    EXPECT_EQ(shock->Curve(0)->pointCount(), 0);
    EXPECT_FALSE(charts->EventsChart()->SelectedEventCursor()->active());
}

// A chart's drawings and the paints it got.
class ChartDrawings : public QObject {
public:
    ChartDrawings(const char* name, platform::ui::Chart* chart)
        : name(name), chart(chart), drawings(chart, &QCustomPlot::afterReplot) {
        chart->installEventFilter(this);
    }
    const char* name;
    platform::ui::Chart* chart;
    QSignalSpy drawings;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void RunPendingEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(MainLoadTest, OpeningAFileDrawsEachShownChartOncePerPaintAndNoHiddenOne) {
    const std::string path = WriteFile("data/ten_hours.j420", TenHourFile());
    auto window = NewWindow({QString::fromStdString(path)});
    TMainCharts* charts = window->Charts();
    ChartDrawings navigator("navigator", window->Navigator()->ChartNavigator());
    ChartDrawings events("events chart", charts->EventsChart()->Chart1());
    ChartDrawings selected("selected event", charts->SelectedEventCharts()->Chart2());
    ChartDrawings spectrum("spectrum", charts->SelectedEventCharts()->ChartSpecAnalysis());
    ChartDrawings sensors("sensors chart", window->SensorsChart()->ChartAllSensors());
    ShowAtSize(*window, QSize(1600, 900));
    ASSERT_TRUE(WaitForLoad(*window));
    RunPendingEvents();
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    for (ChartDrawings* each : {&navigator, &events, &selected}) {
        SCOPED_TRACE(each->name);
        EXPECT_GE(each->drawings.count(), 1);
        EXPECT_LE(each->drawings.count(), each->paints);
    }
    for (ChartDrawings* each : {&spectrum, &sensors}) {
        SCOPED_TRACE(each->name);
        EXPECT_FALSE(each->chart->isVisible());
        EXPECT_EQ(each->drawings.count(), 0);
    }
    // Shown, the sensors chart draws before its first paint reaches the
    // screen: its prompt is there.
    window->actSetViewOverviewExecute();
    RunPendingEvents();
    EXPECT_GE(sensors.drawings.count(), 1);
    EXPECT_LE(sensors.drawings.count(), sensors.paints);
    platform::ui::Chart* plot = sensors.chart;
    const QImage image = plot->grab().toImage();
    EXPECT_TRUE(jov::test::HasColorNear(image, plot->plotRect().left(), plot->plotRect().center().y(), Qt::blue, 1, 60));
}

}  // namespace
}  // namespace jov::viewer::app::test
