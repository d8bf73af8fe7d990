// The selected shock event's charts on real widgets: what they hold equals
// the event, colours follow the settings, the spectrum switch and lists, and
// what lands on screen (curves, bars, the cursor circles and the info line).
#include "viewer/app/uMainChartsShock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <cmath>

#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/ViewerWindowTest.h"
#include "viewer/app/uMainColors.h"

namespace jov::viewer::app::test {
namespace {

// Two events: a 40-sample damped oscillation and a single sample.
datafile::TEventList TwoEvents() {
    datafile::TEventList events;
    events.StartTime = 46000.5;
    events.NewEvent();
    for (int i = 0; i < 40; ++i) {
        const double t = i * 1.0;
        const auto decay = static_cast<float>(std::exp(-i / 15.0));
        events.AddValues(1000.0 + t, 8.0F * decay * static_cast<float>(std::sin(i * 0.5)),
                         -5.0F * decay * static_cast<float>(std::cos(i * 0.3)), 2.0F * decay);
    }
    events.NewEvent();
    events.AddValues(5000.0, 1.0F, 2.0F, 2.0F);
    return events;
}

class ShockChartsTest : public ViewerWindowTest {
protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        window = NewWindow();
        charts = std::make_unique<TShockEventCharts>(*window, nullptr);
        charts->resize(1000, 520);
        mission.bValid = false;
    }
    void TearDown() override {
        charts.reset();
        window.reset();
    }
    void ShowFirstEvent() {
        charts->ShowLoadedCharts(TChartData{}, events, mission);
        charts->ShowShockEvent(0);
        charts->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(charts.get()));
    }

    datafile::TEventList events = TwoEvents();
    datafile::TMissionData mission;
    std::unique_ptr<TJovMainForm> window;
    std::unique_ptr<TShockEventCharts> charts;
};

TEST_F(ShockChartsTest, CurvesAndBarsHoldTheSelectedEvent) {
    ShowFirstEvent();
    const auto curves = charts->View().Curves();
    ASSERT_EQ(curves.size(), 40U);
    for (int axis = 0; axis < 4; ++axis) {
        SCOPED_TRACE(axis);
        ASSERT_EQ(charts->Curve(axis)->pointCount(), 40);
        for (int i = 0; i < 40; ++i) {
            const ShockCurvePoint& point = curves[static_cast<std::size_t>(i)];
            const std::array<double, 4> values{point.x, point.y, point.z, point.total};
            EXPECT_DOUBLE_EQ(charts->Curve(axis)->xAt(i), point.ms);
            EXPECT_DOUBLE_EQ(charts->Curve(axis)->yAt(i), values[static_cast<std::size_t>(axis)]);
        }
    }
    EXPECT_DOUBLE_EQ(charts->Curve(0)->xAt(39), 39.0);
    EXPECT_FLOAT_EQ(static_cast<float>(charts->Curve(0)->yAt(1)), events.GetItem(0).GetItem(1).xvalue);
    // 40 samples: N = 128, lines 3..64, 7.8125 Hz apart at the fallback interval.
    ASSERT_EQ(charts->Bars(0)->pointCount(), 62);
    EXPECT_DOUBLE_EQ(charts->Bars(0)->xAt(0), 3 * 7.8125);
    EXPECT_DOUBLE_EQ(charts->Bars(3)->xAt(61), 64 * 7.8125);
    EXPECT_DOUBLE_EQ(charts->Bars(1)->yAt(5), charts->View().Lines()[5].y);
}

TEST_F(ShockChartsTest, IndexOutsideTheListLeavesBothChartsEmpty) {
    ShowFirstEvent();
    for (const int index : {2, -1, 99}) {
        SCOPED_TRACE(index);
        charts->ShowShockEvent(index);
        for (int axis = 0; axis < 4; ++axis) {
            EXPECT_EQ(charts->Curve(axis)->pointCount(), 0);
            EXPECT_EQ(charts->Bars(axis)->pointCount(), 0);
        }
    }
}

TEST_F(ShockChartsTest, ColoursFollowTheSettingsAndTheirChanges) {
    ShowFirstEvent();
    const TViewerSettings& settings = window->Settings();
    EXPECT_EQ(charts->Curve(0)->color(), ToQColor(settings.AccXColor));
    EXPECT_EQ(charts->Curve(3)->color(), ToQColor(settings.AccTotalColor));
    window->Settings().AccYColor = 0x0080FF;  // orange
    emit window->colorChanged("Acc. Y Series");
    EXPECT_EQ(charts->Curve(1)->color(), QColor(255, 128, 0));
    EXPECT_EQ(charts->Bars(1)->color(), QColor(255, 128, 0));
}

TEST_F(ShockChartsTest, VisibilityActionsShowAndHideSeries) {
    ShowFirstEvent();
    EXPECT_TRUE(charts->Curve(0)->shown());
    EXPECT_FALSE(charts->Curve(3)->shown());  // Total starts hidden
    window->ChartAction("actShockShowTotal")->setChecked(true);
    window->ChartAction("actShockShowX")->setChecked(false);
    EXPECT_TRUE(charts->Curve(3)->shown());
    EXPECT_FALSE(charts->Curve(0)->shown());
    EXPECT_FALSE(charts->Bars(0)->shown());
    window->ChartAction("actShockShowPoints")->setChecked(false);
    EXPECT_FALSE(charts->Curve(1)->pointerVisible());
}

TEST_F(ShockChartsTest, SpectrumSwitchAndListsRecomputeTheSpectrum) {
    ShowFirstEvent();
    EXPECT_FALSE(charts->SpecTypeCombo()->isVisible());
    charts->SpectrumSwitch()->setChecked(true);
    EXPECT_TRUE(charts->SpecTypeCombo()->isVisible());
    EXPECT_TRUE(charts->ChartSpecAnalysis()->isVisible());
    EXPECT_FALSE(charts->Chart2()->isVisible());
    charts->SpecTypeCombo()->setCurrentIndex(5);  // "Real Spec"
    EXPECT_EQ(charts->ChartSpecAnalysis()->yAxis->label(), "Real Spec");
    EXPECT_DOUBLE_EQ(charts->Bars(0)->yAt(0), charts->View().Lines()[0].x);
    charts->WindowCombo()->setCurrentIndex(4);
    EXPECT_EQ(charts->View().SpectrumWindow(), static_cast<TFastFourierWgtWin>(4));
}

TEST_F(ShockChartsTest, CurvesCursorCirclesAndInfoLineOnScreen) {
    ShowFirstEvent();
    platform::ui::Chart* chart = charts->Chart2();
    charts->CurveCursor()->setX(10.0);
    chart->replot();
    const QImage image = chart->grab().toImage();
    jov::test::SaveScreenshot(*charts, "viewer_shock_event_curves");
    const ShockCurvePoint& point = charts->View().Curves()[10];
    // The filled circles at the cursor point, in each shown series' colour.
    const std::array<double, 3> values{point.x, point.y, point.z};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const QPointF at = chart->toPixel(point.ms, values[static_cast<std::size_t>(axis)]);
        EXPECT_TRUE(jov::test::HasColorNear(image, qRound(at.x()), qRound(at.y()), charts->Curve(axis)->color(), 3));
    }
    // A curve point away from the cursor carries its series colour too.
    const ShockCurvePoint& far = charts->View().Curves()[30];
    const QPointF at = chart->toPixel(far.ms, far.z);
    EXPECT_TRUE(jov::test::HasColorNear(image, qRound(at.x()), qRound(at.y()), charts->Curve(2)->color(), 3));
    // The info line starts in black near the top left.
    bool black = false;
    for (int x = 56; x < 140 && !black; ++x)
        for (int y = 18; y < 34 && !black; ++y) black = jov::test::ColorNear(image.pixelColor(x, y), Qt::black, 60);
    EXPECT_TRUE(black);
}

TEST_F(ShockChartsTest, SpectrumBarsOnScreen) {
    ShowFirstEvent();
    charts->SpectrumSwitch()->setChecked(true);
    platform::ui::Chart* chart = charts->ChartSpecAnalysis();
    charts->SpectrumCursor()->setX(-1);  // no bar at the cursor
    chart->replot();
    const QImage image = chart->grab().toImage();
    jov::test::SaveScreenshot(*charts, "viewer_shock_event_spectrum");
    // The tallest bar among X, Y, Z at line 3 shows its series colour halfway up.
    const SpectrumLine& line = charts->View().Lines()[0];
    const std::array<double, 3> values{line.x, line.y, line.z};
    const auto top = static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    const QPointF at = chart->toPixel(line.hz, values[top] * 0.9);
    bool found = false;
    for (int axis = 0; axis < 3; ++axis)
        found = found || jov::test::HasColorNear(image, qRound(at.x()), qRound(at.y()), charts->Bars(axis)->color(), 2);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace jov::viewer::app::test
