// The shock events chart on a real widget: its points equal the chart data,
// overlapping events merge into a yellow absorber with its count, a click on
// the absorber asks for the first event, the red selection cursor, and the
// notice of a file without shock channels.
#include "viewer/app/uMainChartsEvents.h"

#include <QSignalSpy>

#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/ViewerWindowTest.h"

namespace jov::viewer::app::test {
namespace {

constexpr double kDay0 = 46000.0;
constexpr double kHour = 1.0 / 24;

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
    void Show(bool noShockChannels = false) {
        chart->ShowLoadedCharts(data, noShockChannels);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        chart->Chart1()->replot();
    }
    QPoint PixelOf(int index) const {
        const auto* series = chart->Series1();
        return chart->Chart1()->toPixel(series->xAt(index), series->yAt(index)).toPoint();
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
    chart->PositionSelection(data.Shocks.x[3], data.Shocks.y[3]);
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

}  // namespace
}  // namespace jov::viewer::app::test
