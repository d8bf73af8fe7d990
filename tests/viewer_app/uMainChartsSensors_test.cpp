// The sensors chart in the real main window, filled by a file loaded through
// the real pipeline and reader thread: the series hold the file's samples,
// assignments move series, titles, colours and alarm lines between axes,
// the zoom locks decide which value axes follow a zoom rectangle, the cursor
// label goes after a minute of the injected clock, and the drawing shows
// the prompt, the curves and the readout circles where they belong.
#include "viewer/app/uMainChartsSensors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include "datafile/uGlobalSharedVariables.h"
#include "platform/clock.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

using enum TSensorItem;

constexpr std::int64_t kTicksPerSecond = 1024 * 1000;
constexpr int kSamples = 21;

// Temperature 20 + s, humidity 40 + s, pressure 1000 + s every second from
// 0 to 20 s, the battery at 0 and 20 s; an upper temperature alarm at 30 and
// both pressure alarms (1015 above, 1005 below); three shocks.
fixtures::LoggerFileSpec SensorsFile() {
    fixtures::LoggerFileSpec fileSpec = fixtures::ThreeShockFile();
    auto& humidity = fileSpec.channels.emplace_back(fixtures::MakeChannel(12));
    auto& pressure = fileSpec.channels.emplace_back(fixtures::MakeChannel(13));
    for (int i = 0; i < kSamples; ++i) {
        humidity.Add(kTicksPerSecond * i, 40.0f + static_cast<float>(i));
        pressure.Add(kTicksPerSecond * i, 1000.0f + static_cast<float>(i));
    }
    (*fileSpec.alarms)[3] = {true, 3, 1015.0f, 1005.0f};
    return fileSpec;
}

class SensorsChartTest : public MainLoadTest {
protected:
    void Open(const fixtures::LoggerFileSpec& fileSpec = SensorsFile()) {
        const std::string path = WriteFile("data/sensors.j420", fileSpec);
        window = NewScriptedWindow({QString::fromStdString(path)});
        ShowAtSize(*window, QSize(1600, 900));
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
        window->actSetViewOverviewExecute();
        chart = window->SensorsChart();
        chart->SetClock(clock);
        plot = chart->ChartAllSensors();
        plot->replot(QCustomPlot::rpImmediateRefresh);
    }
    QCPAxis* Axis(TSensorAxis axis) const { return chart->Axis(axis); }
    platform::BandSpan BottomAxis() const { return {plot->xAxis->range().lower, plot->xAxis->range().upper}; }
    QAction* Action(const char* name) const { return window->ChartAction(name); }
    // The time of the file's first sample plus `seconds`.
    double At(double seconds) const {
        return window->Load()->Pipeline().Chart().Sensors[SensorSlot(Temp)].x.front() + seconds / 86400.0;
    }
    // Straight to the chart: the offscreen screen may be smaller than the
    // window, and the platform drops moves beyond it.
    void MoveMouse(QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), plot->mapToGlobal(QPointF(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    // The navigator's "All": the whole file is the window.
    void WindowOnWholeFile() { window->Navigator()->Action("actNavSetIntAll")->trigger(); }
    void ShowWholeFile() {
        const platform::BandSpan extent = window->Load()->Pipeline().Choices().Extent;
        chart->ShowBand(extent.start, extent.end);
    }

    platform::FakeClock clock;
    std::unique_ptr<TJovMainForm> window;
    TSensorsChart* chart = nullptr;
    platform::ui::Chart* plot = nullptr;
};

TEST_F(SensorsChartTest, SeriesHoldTheFileAndStartParkedBehindThePrompt) {
    Open();
    const TLoadPipeline& pipeline = window->Load()->Pipeline();
    const struct {
        TSensorItem item;
        double first;
    } rows[] = {{Temp, 20}, {RH, 40}, {Pressure, 1000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.item));
        const platform::ui::LineSeries* series = chart->Series(row.item);
        const TSeriesPoints& source = pipeline.Chart().Sensors[SensorSlot(row.item)];
        ASSERT_EQ(series->pointCount(), kSamples);
        for (int i = 0; i < kSamples; ++i) {
            EXPECT_EQ(series->xAt(i), source.x[static_cast<std::size_t>(i)]);
            EXPECT_FLOAT_EQ(series->yAt(i), row.first + i);
        }
        EXPECT_TRUE(series->parked());
        EXPECT_EQ(series->valueAxis(), chart->ParkingAxis());
    }
    EXPECT_EQ(chart->Series(Battery)->pointCount(), 2);
    EXPECT_EQ(chart->Series(A1)->pointCount(), 0);
    EXPECT_TRUE(chart->Assignment().AllParked());
    EXPECT_FALSE(chart->ValueCursor()->active());
    EXPECT_EQ(BottomAxis(), window->State().Band());  // the navigator's first band
    EXPECT_DOUBLE_EQ(chart->ParkingAxis()->range().lower, TSensorsChart::kParkingMin);
}

// A file with shocks opens in the Shock view, where the sensors chart is
// hidden: its series take their points when the Overview first shows it,
// from the file shown then (a second file replaces the first's points).
TEST_F(SensorsChartTest, AHiddenChartTakesThePointsOfTheShownFileWhenFirstShown) {
    const std::string first = WriteFile("data/first.j420", SensorsFile());
    fixtures::LoggerFileSpec secondSpec = SensorsFile();
    for (fixtures::FixtureChannel& channel : secondSpec.channels) {
        if (channel.source == 11) channel.samples.resize(5);  // the temperature
    }
    const std::string second = WriteFile("data/second.j420", secondSpec);
    window = NewScriptedWindow({QString::fromStdString(first)});
    ShowAtSize(*window, QSize(1600, 900));
    ASSERT_TRUE(WaitForLoad(*window));
    chart = window->SensorsChart();
    plot = chart->ChartAllSensors();
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    EXPECT_FALSE(plot->isVisible());
    EXPECT_EQ(chart->Series(Temp)->pointCount(), 0);  // waiting

    script->fileToOpen = second;
    window->findChild<QAction*>("actFileOpen")->trigger();
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    window->actSetViewOverviewExecute();
    ASSERT_TRUE(plot->isVisible());
    const TSeriesPoints& source = window->Load()->Pipeline().Chart().Sensors[SensorSlot(Temp)];
    ASSERT_EQ(source.x.size(), 5u);
    ASSERT_EQ(chart->Series(Temp)->pointCount(), 5);
    EXPECT_EQ(chart->Series(Temp)->xAt(4), source.x[4]);
    EXPECT_EQ(chart->Series(RH)->pointCount(), kSamples);
    // The axis a sensor goes to takes its range from the points.
    window->AssignSensorToAxis("imgcmbSensorsRightAxis", static_cast<int>(Temp));
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_LE(Axis(TSensorAxis::RightInner)->range().lower, 20.0);
    EXPECT_GE(Axis(TSensorAxis::RightInner)->range().upper, 24.0);
    plot->grab().save("/tmp/sensors-chart-first-shown.png");
}

TEST_F(SensorsChartTest, AssignmentMovesTitlesColoursAndAlarmLines) {
    Open();
    window->Settings().TemperatureColor = platform::clTeal;
    window->AssignSensorToAxis("imgcmbSensorsRightAxis", static_cast<int>(Battery));
    EXPECT_EQ(Axis(TSensorAxis::RightInner)->label(), "Battery (V)");
    window->AssignSensorToAxis("imgcmbSensorsRightAxis", static_cast<int>(Temp));

    const QColor teal = ToQColor(platform::clTeal);
    EXPECT_TRUE(chart->Series(Battery)->parked());
    EXPECT_EQ(chart->Series(Temp)->valueAxis(), Axis(TSensorAxis::RightInner));
    EXPECT_EQ(Axis(TSensorAxis::RightInner)->label(), QString::fromUtf8("Temperature (\xC2\xB0" "C)"));
    EXPECT_EQ(Axis(TSensorAxis::RightInner)->labelColor(), teal);
    EXPECT_EQ(Axis(TSensorAxis::RightInner)->basePen().color(), teal);
    EXPECT_EQ(chart->Series(Temp)->color(), teal);
    EXPECT_EQ(chart->NearestTool(Temp)->pen().color(), teal);
    platform::ui::ColourLine* upper = chart->AlarmLine(Temp, true);
    EXPECT_EQ(upper->axis(), Axis(TSensorAxis::RightInner));
    EXPECT_TRUE(upper->active());
    EXPECT_DOUBLE_EQ(upper->value(), 30.0);
    EXPECT_EQ(upper->pen().color(), teal);
    EXPECT_FALSE(chart->AlarmLine(Temp, false)->active());  // mode 1: the upper line only

    // The same sensor on another axis leaves the first one cleared in black.
    window->AssignSensorToAxis(TSensorAxis::RightOuter, Temp);
    EXPECT_EQ(chart->Assignment().ControlValue(TSensorAxis::RightInner), None);
    EXPECT_TRUE(Axis(TSensorAxis::RightInner)->label().isEmpty());
    EXPECT_EQ(Axis(TSensorAxis::RightInner)->basePen().color(), QColor(Qt::black));
    EXPECT_EQ(chart->Series(Temp)->valueAxis(), Axis(TSensorAxis::RightOuter));
    EXPECT_EQ(upper->axis(), Axis(TSensorAxis::RightOuter));

    // A menu button sets its axis; both pressure alarm lines follow.
    window->findChild<QAction*>("barbtnSensorsSetLeftAxisToPressure")->trigger();
    EXPECT_EQ(chart->Series(Pressure)->valueAxis(), Axis(TSensorAxis::LeftInner));
    EXPECT_EQ(Axis(TSensorAxis::LeftInner)->label(), "Pressure (mbar)");
    for (const bool isUpper : {true, false}) {
        platform::ui::ColourLine* line = chart->AlarmLine(Pressure, isUpper);
        EXPECT_EQ(line->axis(), Axis(TSensorAxis::LeftInner));
        EXPECT_TRUE(line->active());
        EXPECT_DOUBLE_EQ(line->value(), isUpper ? 1015.0 : 1005.0);
    }

    // Unknown controls and values change nothing.
    window->AssignSensorToAxis("imgcmbSomethingElse", static_cast<int>(RH));
    window->AssignSensorToAxis("imgcmbSensorsLeftAxisOuter", 12);
    EXPECT_TRUE(chart->Series(RH)->parked());
    EXPECT_EQ(chart->Assignment().ControlValue(TSensorAxis::LeftOuter), None);
}

// An axis set to "None", also by a load, shows no title and is drawn in
// black, whatever sensor or stored colour it had before.
TEST_F(SensorsChartTest, AnAxisWithoutASensorIsBlackAndUntitled) {
    const auto expectCleared = [this](TSensorAxis axis) {
        SCOPED_TRACE(static_cast<int>(axis));
        EXPECT_TRUE(Axis(axis)->label().isEmpty());
        for (const QPen& pen : {Axis(axis)->basePen(), Axis(axis)->tickPen(), Axis(axis)->subTickPen()})
            EXPECT_EQ(pen.color(), QColor(Qt::black));
    };
    Open();
    for (const TSensorAxis axis : kSensorAxes) expectCleared(axis);
    for (const TSensorAxis axis : kSensorAxes) {
        window->AssignSensorToAxis(axis, Pressure);
        EXPECT_EQ(Axis(axis)->basePen().color(), ToQColor(window->Settings().PressureColor));
        window->AssignSensorToAxis(axis, None);
        expectCleared(axis);
    }
    // The next file starts with every axis cleared again.
    window->AssignSensorToAxis(TSensorAxis::RightOuter, RH);
    window->OpenFromEntry(WriteFile("data/next.j420", SensorsFile()));
    ASSERT_TRUE(WaitForLoad(*window));
    for (const TSensorAxis axis : kSensorAxes) expectCleared(axis);
    window->actSetViewOverviewExecute();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    plot->replot();
    jov::test::SaveScreenshot(*chart, "viewer_sensors_unassigned_axes_black");
}

// Dotted, 2 px: dots two pixels long with gaps twice as long on screen.
TEST_F(SensorsChartTest, AlarmLinesAreDottedTwoPixelsWide) {
    Open();
    WindowOnWholeFile();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Pressure);
    plot->replot();
    const QImage image = plot->grab().toImage();
    for (const bool isUpper : {true, false}) {
        SCOPED_TRACE(isUpper ? "upper" : "lower");
        platform::ui::ColourLine* line = chart->AlarmLine(Pressure, isUpper);
        EXPECT_EQ(line->pen().widthF(), 2.0);
        EXPECT_EQ(line->pen().style(), Qt::DotLine);
        const int y = static_cast<int>(line->pixel());
        const QColor colour = ToQColor(window->Settings().PressureColor);
        // From 8 s to 12 s, where the curve (1008 to 1012) is clear of both
        // alarm lines.
        std::vector<int> runs;
        std::vector<int> gaps;
        int run = 0;
        int gap = 0;
        const auto pixelAt = [this](double seconds) { return static_cast<int>(plot->valueToPixel(plot->xAxis, At(seconds))); };
        for (int x = pixelAt(8); x < pixelAt(12); ++x) {
            const bool painted = jov::test::HasColorNear(image, x, y, colour, 0, 40) ||
                                 jov::test::HasColorNear(image, x, y + 1, colour, 0, 40);
            if (painted) {
                if (gap > 0) gaps.push_back(gap);
                gap = 0;
                ++run;
            } else {
                if (run > 0) runs.push_back(run);
                run = 0;
                ++gap;
            }
        }
        ASSERT_GT(runs.size(), 5u);
        for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_LE(runs[i], 3) << i;
        for (std::size_t i = 1; i + 1 < gaps.size(); ++i) EXPECT_GE(gaps[i], 3) << i;
    }
}

TEST_F(SensorsChartTest, ColourOptionRepaintsOnlyAShownSensor) {
    Open();
    QSignalSpy twins(chart, &TSensorsChart::navigatorTwinColourChanged);
    auto* combo = window->findChild<QComboBox*>("ccmbSensorsTemp");
    ASSERT_NE(combo, nullptr);
    const auto choose = [combo](platform::TColor colour) { combo->setCurrentIndex(combo->findData(colour)); };
    window->AssignSensorToAxis(TSensorAxis::LeftOuter, TempP);  // not in the file: nothing shown
    choose(platform::clMaroon);
    EXPECT_EQ(twins.count(), 0);

    window->AssignSensorToAxis(TSensorAxis::LeftOuter, Temp);
    choose(platform::clFuchsia);
    const QColor fuchsia = ToQColor(platform::clFuchsia);
    EXPECT_EQ(chart->Series(Temp)->color(), fuchsia);
    EXPECT_EQ(Axis(TSensorAxis::LeftOuter)->labelColor(), fuchsia);
    EXPECT_EQ(Axis(TSensorAxis::LeftOuter)->tickPen().color(), fuchsia);
    EXPECT_EQ(chart->AlarmLine(Temp, true)->annotationColor(), fuchsia);
    ASSERT_EQ(twins.count(), 1);
    EXPECT_EQ(twins[0][0].toInt(), 1);

    window->AssignSensorToAxis(TSensorAxis::LeftOuter, None);
    choose(platform::clLime);
    EXPECT_EQ(chart->Series(Temp)->color(), fuchsia);  // parked: takes it at the next assignment
}

// Each lock off in turn: the locked axes follow the rectangle's rows, an
// unlocked left inner axis turns automatic, another unlocked axis keeps its
// range; "Zoom Reset" returns to the band.
TEST_F(SensorsChartTest, ZoomFollowsTheLocks) {
    Open();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    window->AssignSensorToAxis(TSensorAxis::LeftOuter, RH);
    window->AssignSensorToAxis(TSensorAxis::RightInner, Pressure);
    window->AssignSensorToAxis(TSensorAxis::RightOuter, Battery);
    const char* locks[] = {"actSensorsAZoomLeftI", "actSensorsAZoomLeftII", "actSensorsAZoomRightI",
                           "actSensorsAZoomRightII"};
    const platform::BandSpan band = window->State().Band();
    for (std::size_t off = 0; off < 4; ++off) {
        SCOPED_TRACE(locks[off]);
        QAction* lock = Action(locks[off]);
        lock->trigger();
        EXPECT_EQ(lock->text(), "Unlock Zoom");
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QRect plotRect = plot->plotRect();
        const QRect rect(plotRect.left() + 100, plotRect.top() + 60, 200, 150);
        std::array<QCPRange, 4> before{};
        std::array<QCPRange, 4> rows{};
        for (const TSensorAxis axis : kSensorAxes) {
            const auto a = static_cast<std::size_t>(axis);
            before[a] = Axis(axis)->range();
            rows[a] = QCPRange(Axis(axis)->pixelToCoord(rect.bottom()), Axis(axis)->pixelToCoord(rect.top()));
        }
        const double left = plot->xAxis->pixelToCoord(rect.left());
        plot->zoomToRect(rect);
        EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, left);
        EXPECT_DOUBLE_EQ(chart->ChartAllSensors()->yAxis2->range().upper, 20);
        for (const TSensorAxis axis : kSensorAxes) {
            const auto a = static_cast<std::size_t>(axis);
            SCOPED_TRACE(a);
            const QCPRange after = Axis(axis)->range();
            if (a != off) {
                EXPECT_NEAR(after.lower, rows[a].lower, 1e-9 * std::abs(rows[a].lower) + 1e-12);
                EXPECT_NEAR(after.upper, rows[a].upper, 1e-9 * std::abs(rows[a].upper) + 1e-12);
            } else if (axis == TSensorAxis::LeftInner) {
                EXPECT_TRUE(plot->axisAutomatic(Axis(axis)));
            } else {
                EXPECT_EQ(after, before[a]);
            }
        }
        chart->ZoomReset();
        EXPECT_EQ(BottomAxis(), band);
        EXPECT_FALSE(plot->isZoomed());
        lock->trigger();
        EXPECT_EQ(lock->text(), "Lock Zoom");
    }
}

TEST_F(SensorsChartTest, UnZoomStepGoesBackOneZoomAndThenToTheBand) {
    Open();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    const platform::ui::ColourBand* hatch = window->Navigator()->NavigatorBandUnSyncedView();
    const platform::BandSpan band = window->State().Band();
    const QRect plotRect = plot->plotRect();
    plot->zoomToRect(QRect(plotRect.left() + 50, plotRect.top() + 20, 400, 200));
    const platform::BandSpan firstZoom = BottomAxis();
    plot->zoomToRect(QRect(plotRect.left() + 80, plotRect.top() + 30, 200, 100));
    EXPECT_NE(BottomAxis(), firstZoom);
    chart->UnZoomStep();
    EXPECT_EQ(BottomAxis(), firstZoom);
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(hatch->active());  // the chart no longer shows the band
    EXPECT_EQ(hatch->span(), firstZoom);
    chart->UnZoomStep();
    EXPECT_EQ(BottomAxis(), band);
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(hatch->active());

    // The step buttons shift an unsynchronised chart by its own width.
    chart->ShowBand(band.start, band.end);
    chart->ShiftView(true);
    const double width = band.end - band.start;
    EXPECT_DOUBLE_EQ(BottomAxis().start, band.end);
    EXPECT_DOUBLE_EQ(BottomAxis().end, band.end + width);
}

TEST_F(SensorsChartTest, CursorLabelGoesAfterAMinuteStill) {
    Open();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    chart->SetValueCursor(At(5), true);
    EXPECT_TRUE(chart->ValueCursor()->annotationVisible());
    clock.advance(std::chrono::seconds(60));
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(chart->ValueCursor()->annotationVisible());
    clock.advance(std::chrono::milliseconds(1));
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(chart->ValueCursor()->annotationVisible());
    chart->SetValueCursor(At(6), true);
    plot->repaint();
    EXPECT_TRUE(chart->ValueCursor()->annotationVisible());
}

// An assignment puts the value cursor on the sensor table's current reading
// (in a file without a battery nothing moves it on), in the Overview view
// only.
TEST_F(SensorsChartTest, AssignmentPutsTheCursorOnTheSensorRow) {
    fixtures::LoggerFileSpec fileSpec = SensorsFile();
    std::erase_if(fileSpec.channels, [](const fixtures::FixtureChannel& channel) { return channel.source == 10; });
    Open(fileSpec);
    ASSERT_FALSE(datafile::HasBattery);
    WindowOnWholeFile();  // the sensor grid's row 4 is the reading at 4 s
    window->Tables()->Actions().ClickRow(TTableGrid::Sensors, 4);
    platform::MemTable& sensors = window->Tables()->Actions().TableOf(TTableGrid::Sensors);
    const double rowTime = sensors.AsDateTime(sensors.FieldByName("Date/Time"));
    EXPECT_NEAR(rowTime, At(4), 0.001 / 86400);
    chart->SetValueCursor(At(15), false);
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    EXPECT_DOUBLE_EQ(chart->ValueCursor()->x(), rowTime);

    window->actSetViewShockExecute();
    chart->SetValueCursor(At(15), false);
    window->AssignSensorToAxis(TSensorAxis::RightInner, RH);
    EXPECT_DOUBLE_EQ(chart->ValueCursor()->x(), At(15));
}

TEST_F(SensorsChartTest, ToolSwitchesShowTheirStateInTheirCaptions) {
    Open();
    QAction* indicator = Action("actSensorsToolsIndicator");
    QAction* points = Action("actSensorsToolsPoints");
    EXPECT_EQ(indicator->text(), "Hide Indicator");
    EXPECT_EQ(Action("actSensorsToolsNearest")->text(), "Show Nearest");
    EXPECT_EQ(Action("actSensorIndicatorMouseLock")->text(), "Lock Indicator");
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    EXPECT_TRUE(chart->Series(Temp)->pointerVisible());
    EXPECT_FALSE(chart->Series(RH)->pointerVisible());  // parked: neither line nor points
    EXPECT_FALSE(chart->Series(RH)->lineVisible());
    points->trigger();
    EXPECT_EQ(points->text(), "Show Points");
    EXPECT_FALSE(chart->Series(Temp)->pointerVisible());
    EXPECT_TRUE(chart->ValueCursor()->active());
    indicator->trigger();
    EXPECT_EQ(indicator->text(), "Show Indicator");
    EXPECT_FALSE(chart->ValueCursor()->active());
}

TEST_F(SensorsChartTest, ReadoutAndClickLine) {
    Open();
    window->Settings().TemperatureDecimals = 1;  // "0.#"
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    window->AssignSensorToAxis(TSensorAxis::RightInner, Battery);
    ShowWholeFile();
    chart->SetValueCursor(At(7.5), true);
    plot->repaint();
    const std::vector<ReadoutRun>& runs = chart->LastReadout();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "Battery (V): 3.6 ");
    EXPECT_EQ(runs[2].text, "Temperature (\xC2\xB0" "C): 27 ");
    EXPECT_EQ(runs[2].colour, window->Settings().TemperatureColor);

    const QRect plotRect = plot->plotRect();
    const QPoint inside = plotRect.center();
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(chart->ChartLineOV()->active());
    EXPECT_DOUBLE_EQ(chart->ChartLineOV()->value(), plot->xAxis->pixelToCoord(inside.x()));

    // While a selection is being restored the marker line is not drawn.
    window->State().SetRestoreSelection(true);
    EXPECT_FALSE(chart->ChartLineOV()->active());
    window->State().SetRestoreSelection(false);
    EXPECT_TRUE(chart->ChartLineOV()->active());
}

// The axis lines take the mouse: a hand within a few pixels of each one, and
// a click on the left inner axis opens its assignment menu.
TEST_F(SensorsChartTest, AxesShowAHandAndOpenTheirMenu) {
    Open();
    const int y = plot->plotRect().center().y();
    for (const TSensorAxis axis : kSensorAxes) {
        SCOPED_TRACE(static_cast<int>(axis));
        const int line = plot->axisLinePixel(Axis(axis));
        const int inside = axis == TSensorAxis::RightInner ? line + 3 : line - 3;
        MoveMouse(QPoint(inside, y));
        EXPECT_EQ(plot->cursor().shape(), Qt::PointingHandCursor);
        MoveMouse(QPoint(plot->plotRect().center().x(), y));
        EXPECT_EQ(plot->cursor().shape(), Qt::ArrowCursor);
    }
    QMenu* menu = chart->AssignmentMenu(TSensorAxis::LeftInner);
    QStringList captions;
    for (QAction* action : menu->actions()) captions << action->text();
    EXPECT_EQ(captions, QStringList({"Humidity", "Temperature", "Pressure", "Light", "Battery", "Position", "None"}));
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(plot->axisLinePixel(plot->yAxis), y));
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

// A five-second window: the bottom axis labels each second once, and the
// cursor's date label stays readable where it covers the tick labels.
TEST_F(SensorsChartTest, FiveSecondsWithTheCursorLabelOverTheBottomAxis) {
    Open();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, Temp);
    chart->ShowBand(At(5), At(10));
    chart->SetValueCursor(At(7.1), true);  // the label half over the 7 s tick's
    const QVector<QString> labels = plot->xAxis->tickVectorLabels();
    EXPECT_GE(labels.size(), 5);
    for (qsizetype i = 1; i < labels.size(); ++i) EXPECT_NE(labels[i - 1], labels[i]);
    jov::test::SaveScreenshot(*chart, "viewer_sensors_five_seconds");

    // The box holds the cursor's date and time in the tick labels' lines,
    // written readably over them.
    const QRectF box = chart->ValueCursor()->annotationRect();
    ASSERT_FALSE(box.isEmpty());
    const QImage image = plot->grab().toImage();
    const auto inkIn = [&image](QRect area) {
        int ink = 0;
        area = area.intersected(image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += !jov::test::ColorNear(image.pixelColor(x, y), Qt::white, 80);
        return ink;
    };
    EXPECT_GT(inkIn(box.toAlignedRect().adjusted(3, 3, -3, -3)), 20);
    // As deep as the tick labels reach, measured on an uncovered one (9 s),
    // between the axis line and the chart's bottom edge.
    const int tickX = qRound(plot->xAxis->coordToPixel(At(9)));
    int lowestInk = -1;
    for (int y = plot->plotRect().bottom() + 2; y < plot->axisRect()->outerRect().bottom(); ++y)
        if (inkIn(QRect(tickX - 20, y, 40, 1)) > 0) lowestInk = y;
    ASSERT_GT(lowestInk, plot->plotRect().bottom() + 10);
    EXPECT_GE(box.bottom(), lowestInk);
    // The 7 s tick label the box half covers is blanked, not left peeking
    // out beside the box.
    const int coveredX = qRound(plot->xAxis->coordToPixel(At(7)));
    const int halfLabel = QFontMetrics(plot->xAxis->tickLabelFont()).horizontalAdvance("00-01-01") / 2;
    ASSERT_LT(coveredX - halfLabel, box.left());
    EXPECT_EQ(inkIn(QRect(QPoint(coveredX - halfLabel - 2, qRound(box.top()) + 2),
                          QPoint(qFloor(box.left()) - 2, qFloor(box.bottom()) - 2))),
              0);
    EXPECT_LE(box.top(), plot->plotRect().bottom() + 6);
}

// The tool row continues on further rows instead of asking the window for
// the width of all twelve buttons: in the smallest window every button
// stays in view and works.
TEST_F(SensorsChartTest, ToolRowFitsANarrowChart) {
    Open();
    EXPECT_LT(chart->minimumSizeHint().width(), 600);
    EXPECT_FALSE(chart->findChild<QToolButton*>("btnToolsSensorsChartColors")->isVisible());
    window->resize(TJovMainForm::kMinWidth, TJovMainForm::kMinHeight);
    QTest::qWait(0);
    ASSERT_LT(chart->width(), 600);
    const QWidget* bar = chart->findChild<QWidget*>("pnlSensorsChartTools");
    ASSERT_NE(bar, nullptr);
    for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->objectName() == "btnToolsSensorsChartColors") continue;
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << button->objectName().toStdString();
    }
    EXPECT_LT(bar->geometry().bottom(), plot->geometry().top());
    auto* sync = chart->findChild<QToolButton*>("btnToolsSensorsChartSyncWNav");
    ASSERT_NE(sync, nullptr);
    QSignalSpy clicked(chart, &TSensorsChart::syncWithNavigatorClicked);
    sync->click();
    EXPECT_EQ(clicked.count(), 1);
    jov::test::SaveScreenshot(*chart, "viewer_sensors_tool_rows_narrow");
    chart->resize(700, 450);
    jov::test::SaveScreenshot(*chart, "viewer_sensors_narrow");
    // The prompt wraps inside the plot rather than running past its edge.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = plot->grab().toImage();
    const QRect plotRect = plot->plotRect();
    int inkOutside = 0;
    // Right of the outermost axis line (the axes without a sensor are black).
    const int outside = plot->axisLinePixel(Axis(TSensorAxis::RightOuter)) + 2;
    ASSERT_LT(outside, image.width() - 40);
    for (int y = plotRect.top(); y <= plotRect.bottom(); ++y)
        for (int x = outside; x < image.width(); ++x)
            inkOutside += jov::test::ColorNear(image.pixelColor(x, y), Qt::black, 60);
    EXPECT_EQ(inkOutside, 0);
}

// The chart replots when it becomes visible, before the view counts as the
// Overview: the switch itself must draw the view's prompt.
TEST_F(SensorsChartTest, SwitchingToTheOverviewDrawsThePromptAtOnce) {
    const std::string path = WriteFile("data/sensors.j420", SensorsFile());
    window = NewScriptedWindow({QString::fromStdString(path)});
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);  // the file opens in the Shock view
    window->actSetViewOverviewExecute();
    plot = window->SensorsChart()->ChartAllSensors();
    const QImage image = plot->grab().toImage();
    const QRect plotRect = plot->plotRect();
    EXPECT_TRUE(jov::test::HasColorNear(image, plotRect.left(), plotRect.center().y(), Qt::blue, 1, 60));
}

// The picture a user sees: the prompt box over an empty chart, then a curve
// and the readout circle at the cursor in the sensor's colour.
TEST_F(SensorsChartTest, DrawsPromptCurveAndReadoutWhereTheyBelong) {
    Open();
    QImage image = plot->grab().toImage();
    jov::test::SaveScreenshot(*window, "viewer_sensors_prompt");
    const QRect plotRect = plot->plotRect();
    const TextOrigin origin = CentredNoticeOrigin(plotRect.left(), plotRect.top(), plotRect.width(),
                                                  plotRect.height(), 560, 50);
    EXPECT_TRUE(jov::test::HasColorNear(image, plotRect.left(), plotRect.center().y(), Qt::blue, 1, 60));
    bool textDrawn = false;
    for (int x = origin.x; x < origin.x + 200 && !textDrawn; ++x) {
        textDrawn = jov::test::HasColorNear(image, x, origin.y + 10, Qt::black, 4, 60);
    }
    EXPECT_TRUE(textDrawn);

    window->AssignSensorToAxis(TSensorAxis::LeftInner, Pressure);
    ShowWholeFile();
    chart->SetValueCursor(At(10), true);
    image = plot->grab().toImage();
    jov::test::SaveScreenshot(*window, "viewer_sensors_pressure");
    const QColor green = ToQColor(window->Settings().PressureColor);
    platform::ui::LineSeries* pressure = chart->Series(Pressure);
    const QPointF between = (plot->toPixel(pressure->xAt(3), pressure->yAt(3), Axis(TSensorAxis::LeftInner)) +
                             plot->toPixel(pressure->xAt(4), pressure->yAt(4), Axis(TSensorAxis::LeftInner))) / 2;
    EXPECT_TRUE(jov::test::HasColorNear(image, qRound(between.x()), qRound(between.y()), green, 2, 40));
    ASSERT_EQ(chart->LastReadoutPoints().size(), 1u);
    const QPointF circle = chart->LastReadoutPoints().front();
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(qRound(circle.x()) + 3, qRound(circle.y()) - 3), green, 40));
}

}  // namespace
}  // namespace jov::viewer::app::test
