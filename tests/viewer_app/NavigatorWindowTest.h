// The fixture of the window tests over a loaded ten-hour file: the real
// main window, the real pipeline, scripted message-box answers, and mouse
// drags sent as events.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include "platform/ui/MemTableModel.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {

using platform::BandSpan;

// 64-bit because the products outgrow 32 bits: ten hours are 36000 * 1024000 = 36,864,000,000
// ticks.
inline constexpr std::int64_t kTicksPerSecond = 1024 * 1000;
// Chart and band times count in days, so an hour is 1/24; the file builder below counts in ticks
// instead.
inline constexpr double kSecond = 1.0 / 86400;
inline constexpr double kHour = 3600 * kSecond;

// Shocks at 10 min, 2 h, 4 h, 6 h and 8 h; a temperature reading every
// minute for 10 hours; the battery at the start and the end.
inline fixtures::LoggerFileSpec TenHourFile() {
    fixtures::LoggerFileSpec fileSpec;
    const std::array<std::int64_t, 5> starts{600, 7200, 14400, 21600, 28800};
    for (std::size_t e = 0; e < starts.size(); ++e) {
        // The peak grows with the event's index, from 3 for the first to 7 for the fifth, so the
        // events can be told apart by value.
        const auto peak = static_cast<float>(3 + e);
        fileSpec.AddShockEvent(starts[e] * kTicksPerSecond, 512, {{0, 0, peak}, {0, 0, peak}, {0, 0, 1}});
    }
    // Filled before the battery channel is added, since growing the list can move its elements and
    // leave this reference dangling.
    auto& temperature = fileSpec.channels.emplace_back(fixtures::MakeChannel(11));
    // Both ends count: 601 readings, the last at 36000 s, level with the last battery value. The
    // value is a sawtooth: 20 at each full hour, 25 at minute 30, about 29.8 at minute 59, then 20
    // again.
    for (int minute = 0; minute <= 600; ++minute)
        temperature.Add(60LL * minute * kTicksPerSecond, 20.0F + static_cast<float>(minute % 60) / 6.0F);
    auto& battery = fileSpec.channels.emplace_back(fixtures::MakeChannel(10));
    battery.Add(0, 3.6F).Add(36000LL * kTicksPerSecond, 3.5F);
    fileSpec.mission = fixtures::DefaultMission();
    return fileSpec;
}

// Delivered synchronously: the widget's handlers have run when this returns. The buttons are those
// held after the event, hence none for a release.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A left-button drag in steps, as a hand would make it.
inline void Drag(QWidget* widget, QPointF from, QPointF to) {
    SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // From x = 100 to 180 the moves land on 120, 140, 160 and 180, so the release comes where the
    // last move ended.
    for (int step = 1; step <= 4; ++step)
        SendMouse(widget, QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class NavigatorTest : public MainLoadTest {
protected:
    // The file must exist before the window, which gets its path as an argument. If an assertion
    // here fails, the pointers below stay null and the test body does not run.
    void SetUp() override {
        MainLoadTest::SetUp();
        const std::string path = WriteFile("data/ten_hours.j420", TenHourFile());
        window = NewWindow({QString::fromStdString(path)});
        ShowAtSize(*window, QSize(1600, 900));
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
        window->actSetViewShockExecute();
        navigator = window->Navigator();
        chart = navigator->ChartNavigator();
        events = window->Charts()->EventsChart();
        // Pending events run first, then both charts draw at once, so that pixel positions a test
        // asks for match the final layout.
        QTest::qWait(0);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    }
    // The pointers into the window dangle from here on.
    void TearDown() override { window.reset(); }

    BandSpan Band() const { return navigator->Model().Band(); }
    double Pixel(double time) const { return chart->valueToPixel(chart->xAxis, time); }
    double MidY() const { return chart->plotRect().center().y(); }
    double DataStart() const { return window->Load()->Pipeline().Choices().Extent.start; }
    int ShockRows() const { return window->Tables()->Model(TTableGrid::Shocks)->rowCount(); }
    void Trigger(const char* action) { navigator->Action(action)->trigger(); }
    // Equal to a microsecond (sums of days round in the last bits).
    void ExpectBand(BandSpan expected) const {
        EXPECT_NEAR(Band().start, expected.start, 1e-6 * kSecond);
        EXPECT_NEAR(Band().end, expected.end, 1e-6 * kSecond);
    }
    // Compares exactly, or within a few last bits for the sensors chart, so pass the band as read
    // from Band(), not one summed up by hand.
    void ExpectChartsShow(BandSpan band) {
        EXPECT_EQ(events->ViewRange(), band);
        EXPECT_EQ(window->State().Band(), band);
        platform::ui::Chart* sensorsChart = window->SensorsChart()->ChartAllSensors();
        const QCPRange sensors = sensorsChart->axisLimits(sensorsChart->xAxis);
        EXPECT_DOUBLE_EQ(sensors.lower, band.start);
        EXPECT_DOUBLE_EQ(sensors.upper, band.end);
    }

    std::unique_ptr<TJovMainForm> window;
    TMainChartsNavigator* navigator = nullptr;
    platform::ui::Chart* chart = nullptr;
    TShockEventsChart* events = nullptr;
};

}  // namespace jov::viewer::app::test
