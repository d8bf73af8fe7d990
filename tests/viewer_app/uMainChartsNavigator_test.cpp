// The overview navigator in the real main window over a file loaded through
// the real pipeline: band drags and edge drags by mouse events re-filter the
// shock grid and set the events chart's range, the events chart's badge and
// the hatched band following the chart in front, the sync question of both
// charts and the view they hand over exactly, the steps of the sensors
// panel, the display switches, the legend highlight, the shock strip in the
// filter mode, the twin colours of the sensors chart's series, and a look at
// the navigator.
#include "viewer/app/uMainChartsNavigator.h"

#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/NavigatorWindowTest.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

TEST_F(NavigatorTest, TheFirstBandIsTheLoadedOneAndTheChartsShowIt) {
    EXPECT_EQ(navigator->parentWidget()->windowTitle(), "Overview");
    EXPECT_EQ(Band(), window->Load()->Pipeline().Choices().Band);
    ExpectChartsShow(Band());
    EXPECT_TRUE(navigator->NavigatorBandLeft()->active());
    EXPECT_DOUBLE_EQ(navigator->NavigatorBandLeft()->end(), Band().start);
    EXPECT_DOUBLE_EQ(navigator->NavigatorBandRight()->start(), Band().end);
    EXPECT_EQ(navigator->SeriesNavShocks()->pointCount(), 5);
    EXPECT_EQ(navigator->SensorSeriesAt(1)->pointCount(), 601);
    EXPECT_TRUE(chart->legendEntryVisible(navigator->SensorSeriesAt(1)));
    EXPECT_FALSE(chart->legendEntryVisible(navigator->SensorSeriesAt(6)));
}

TEST_F(NavigatorTest, DraggingTheBandByMouseRefiltersTheGridAndMovesTheEventsChart) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    ASSERT_EQ(Band(), (BandSpan{DataStart(), DataStart() + kHour}));
    EXPECT_EQ(ShockRows(), 1);  // the shock at 10 min
    ExpectChartsShow(Band());
    int bandChanges = 0;
    const auto watch = window->State().Subscribe([&](TStateChanges changes) {
        if (changes.Has(TStateChange::Band)) ++bandChanges;
    });

    const double from = Pixel(DataStart() + 0.5 * kHour);
    const double to = Pixel(DataStart() + 2.0 * kHour);  // to [1.5 h, 2.5 h]
    Drag(chart, {from, MidY()}, {to, MidY()});
    EXPECT_GE(bandChanges, 1);
    EXPECT_NEAR(Band().end - Band().start, kHour, 1e-9);
    EXPECT_NEAR(Band().start, DataStart() + 1.5 * kHour, 0.05 * kHour);
    EXPECT_EQ(ShockRows(), 1);  // the shock at 2 h now
    EXPECT_EQ(window->State().EventIds().WindowEventIDs, std::vector<int>{1});
    ExpectChartsShow(Band());
    EXPECT_FALSE(navigator->Model().SavedSpanValid());
}

TEST_F(NavigatorTest, DraggingAnEdgeOverTheOtherLeavesSixtySeconds) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    const BandSpan before = Band();
    Drag(chart, {Pixel(before.end), MidY()}, {Pixel(before.start) - 40, MidY()});
    EXPECT_NEAR(Band().end - Band().start, 60 * kSecond, 1e-9);
    EXPECT_GE(Band().start, DataStart());
    ExpectChartsShow(Band());
}

TEST_F(NavigatorTest, StepsIntervalsAndWholePrevious) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    Trigger("actNavFwd");
    ExpectBand({DataStart() + kHour, DataStart() + 2 * kHour});
    ExpectChartsShow(Band());
    Trigger("actNavRwd");
    Trigger("actNavRwd");  // at the data start: the width stays
    ExpectBand({DataStart(), DataStart() + kHour});

    const BandSpan previous = Band();
    Trigger("actNavMaxReturn");
    EXPECT_EQ(Band(), navigator->AxisRange());
    Trigger("actNavMaxReturn");
    EXPECT_EQ(Band(), previous);
    Trigger("actNavMaxReturn");
    Drag(chart, {Pixel(DataStart() + 5 * kHour), MidY()}, {Pixel(DataStart() + 4 * kHour), MidY()});
    EXPECT_FALSE(navigator->Model().SavedSpanValid());
}

// The sensors chart's step buttons step the band while the chart shows it.
TEST_F(NavigatorTest, SensorsChartStepButtonsStepTheBand) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    window->actSetViewOverviewExecute();
    auto* forward = window->SensorsChart()->findChild<QToolButton*>("btnToolsNavigatorFwdSensors");
    ASSERT_NE(forward, nullptr);
    forward->click();
    ExpectBand({DataStart() + kHour, DataStart() + 2 * kHour});
    ExpectChartsShow(Band());
}

TEST_F(NavigatorTest, BadgeAfterStepForwardAndZoomReset) {
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_EQ(events->Synced(), std::optional<bool>(true));
    EXPECT_FALSE(navigator->NavigatorBandUnSyncedView()->active());

    events->findChild<QToolButton*>("btnToolsNavigatorFwdEvents")->click();
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(events->Synced(), std::optional<bool>(false));
    EXPECT_TRUE(navigator->NavigatorBandUnSyncedView()->active());
    EXPECT_EQ(navigator->NavigatorBandUnSyncedView()->span(), events->ViewRange());
    EXPECT_EQ(window->State().Band(), Band());  // the band stays

    Trigger("actNavFwd");  // any band operation synchronises again
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(events->Synced(), std::optional<bool>(true));
    EXPECT_FALSE(navigator->NavigatorBandUnSyncedView()->active());

    const QRect plot = events->Chart1()->plotRect();
    events->Chart1()->zoomToRect(QRect(plot.left() + 50, plot.top(), 100, plot.height()));
    events->Chart1()->repaint();
    EXPECT_EQ(events->Synced(), std::optional<bool>(false));
    events->findChild<QToolButton*>("cxButtonEventsZoomReset")->click();
    events->Chart1()->repaint();
    EXPECT_EQ(events->Synced(), std::optional<bool>(true));
    EXPECT_EQ(events->ViewRange(), Band());
}

TEST_F(NavigatorTest, SyncWithNavigatorAsksAndOnlyOkMovesTheBand) {
    window->Settings().SyncConfirmations = true;
    const BandSpan before = Band();
    events->StepView(true);
    const BandSpan shifted = events->ViewRange();

    dialogs->answer = platform::MessageButton::Cancel;
    events->findChild<QToolButton*>("btnToolsShockSyncWNav")->click();
    ASSERT_EQ(dialogs->messages.size(), 1U);
    EXPECT_EQ(dialogs->messages[0].text, TMainChartsNavigator::SyncQuestion);
    EXPECT_TRUE(dialogs->messages[0].buttons.contains(platform::MessageButton::Ok));
    EXPECT_TRUE(dialogs->messages[0].buttons.contains(platform::MessageButton::Cancel));
    EXPECT_EQ(Band(), before);

    // The shifted view becomes the window exactly.
    dialogs->answer = platform::MessageButton::Ok;
    events->findChild<QToolButton*>("btnToolsShockSyncWNav")->click();
    EXPECT_EQ(dialogs->messages.size(), 2U);
    EXPECT_EQ(Band(), shifted);
    ExpectChartsShow(Band());

    window->Settings().SyncConfirmations = false;
    events->StepView(false);
    events->findChild<QToolButton*>("btnToolsShockSyncWNav")->click();
    EXPECT_EQ(dialogs->messages.size(), 2U);
    ExpectChartsShow(Band());
}

// The sensors panel's button asks the same question; Cancel keeps the band
// and the whole/previous memory, OK makes the sensors chart's zoomed view
// the band exactly (no pixels taken off, unlike the events chart) and
// forgets the previous window.
TEST_F(NavigatorTest, SensorsSyncWithNavigatorAsksAndOnlyOkMovesTheBand) {
    window->Settings().SyncConfirmations = true;
    Trigger("actNavSetIntHour");
    Trigger("actNavMaxReturn");  // the whole range, the hour remembered
    ASSERT_TRUE(navigator->Model().SavedSpanValid());
    const BandSpan before = Band();
    window->actSetViewOverviewExecute();
    TSensorsChart* sensors = window->SensorsChart();
    platform::ui::Chart* plot = sensors->ChartAllSensors();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QRect plotRect = plot->plotRect();
    plot->zoomToRect(QRect(plotRect.left() + 200, plotRect.top() + 20, 300, 100));
    const QCPRange zoomedRange = plot->axisLimits(plot->xAxis);
    const BandSpan zoomed{zoomedRange.lower, zoomedRange.upper};
    ASSERT_GT(zoomed.start, before.start);
    ASSERT_LT(zoomed.end, before.end);
    auto* button = sensors->findChild<QToolButton*>("btnToolsSensorsChartSyncWNav");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Sync with Navigator");

    dialogs->answer = platform::MessageButton::Cancel;
    button->click();
    ASSERT_EQ(dialogs->messages.size(), 1U);
    EXPECT_EQ(dialogs->messages[0].text, TMainChartsNavigator::SyncQuestion);
    EXPECT_TRUE(dialogs->messages[0].buttons.contains(platform::MessageButton::Cancel));
    EXPECT_EQ(Band(), before);
    EXPECT_TRUE(navigator->Model().SavedSpanValid());

    dialogs->answer = platform::MessageButton::Ok;
    button->click();
    EXPECT_EQ(dialogs->messages.size(), 2U);
    EXPECT_EQ(Band(), zoomed);
    EXPECT_FALSE(navigator->Model().SavedSpanValid());
    ExpectChartsShow(Band());
    EXPECT_FALSE(plot->isZoomed());  // the chart shows the new band, unzoomed

    // Without confirmations it syncs at once.
    window->Settings().SyncConfirmations = false;
    sensors->ShiftView(false);
    const BandSpan shifted = sensors->SyncView();
    button->click();
    EXPECT_EQ(dialogs->messages.size(), 2U);
    EXPECT_EQ(Band(), shifted);

    // "Sync View" in the Overview takes the same view and asks nothing.
    window->Settings().SyncConfirmations = true;
    sensors->ShiftView(true);
    const BandSpan ahead = sensors->SyncView();
    Trigger("ActNavSyncView");
    EXPECT_EQ(dialogs->messages.size(), 2U);
    EXPECT_EQ(Band(), ahead);
}

// A view shorter than a minute becomes the window as it is, from either
// chart: the shock table lists no event the chart did not show, and the
// sensors chart's narrow zoom stays what the charts show.
TEST_F(NavigatorTest, SyncTakesAViewShorterThanAMinuteExactly) {
    window->Settings().SyncConfirmations = false;
    Trigger("actNavSetIntAll");
    const double shock = window->Load()->Pipeline().Chart().Shocks.x[1];
    platform::ui::Chart* eventsPlot = events->Chart1();
    // 30 s that end 10 s before the shock at 2 h.
    const BandSpan beforeShock{shock - 40 * kSecond, shock - 10 * kSecond};
    eventsPlot->zoomToRange(eventsPlot->xAxis, beforeShock.start, beforeShock.end);
    events->findChild<QToolButton*>("btnToolsShockSyncWNav")->click();
    EXPECT_EQ(Band(), beforeShock);
    EXPECT_EQ(ShockRows(), 0);
    EXPECT_TRUE(window->State().EventIds().WindowEventIDs.empty());
    ExpectChartsShow(Band());
    eventsPlot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(events->Synced(), std::optional<bool>(true));

    window->actSetViewOverviewExecute();
    platform::ui::Chart* sensorsPlot = window->SensorsChart()->ChartAllSensors();
    const BandSpan overShock{shock - 5 * kSecond, shock + 15 * kSecond};
    sensorsPlot->zoomToRange(sensorsPlot->xAxis, overShock.start, overShock.end);
    window->SensorsChart()->findChild<QToolButton*>("btnToolsSensorsChartSyncWNav")->click();
    EXPECT_EQ(Band(), overShock);
    EXPECT_EQ(ShockRows(), 1);
    EXPECT_EQ(window->State().EventIds().WindowEventIDs, std::vector<int>{1});
    ExpectChartsShow(Band());
    EXPECT_FALSE(navigator->NavigatorBandUnSyncedView()->active());
}

// The hatched band shows the view of the chart in front: a view switch hands
// it to the other view's chart at once (before that chart is drawn again),
// the chart's drawings keep it up to date, and a band operation takes it away.
TEST_F(NavigatorTest, TheHatchFollowsTheChartOfTheActiveView) {
    const platform::ui::ColourBand* hatch = navigator->NavigatorBandUnSyncedView();
    platform::ui::Chart* sensorsPlot = window->SensorsChart()->ChartAllSensors();
    const auto expectHatch = [hatch](std::optional<BandSpan> view) {
        EXPECT_EQ(hatch->active(), view.has_value());
        if (view) {
            EXPECT_EQ(hatch->span(), *view);
        }
    };
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    Trigger("actNavFwd");
    const BandSpan band = Band();
    events->findChild<QToolButton*>("btnToolsNavigatorFwdEvents")->click();
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    const BandSpan stepped = events->ViewRange();
    ASSERT_NE(stepped, band);
    expectHatch(stepped);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    jov::test::SaveScreenshot(*navigator, "viewer_navigator_hatch_shock_view");

    window->actSetViewOverviewExecute();  // the sensors chart shows the band
    expectHatch(std::nullopt);
    sensorsPlot->replot(QCustomPlot::rpImmediateRefresh);
    expectHatch(std::nullopt);
    const BandSpan zoomed{band.start + 0.25 * kHour, band.start + 0.5 * kHour};
    sensorsPlot->zoomToRange(sensorsPlot->xAxis, zoomed.start, zoomed.end);
    sensorsPlot->replot(QCustomPlot::rpImmediateRefresh);
    expectHatch(zoomed);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    jov::test::SaveScreenshot(*navigator, "viewer_navigator_hatch_overview");

    window->actSetViewShockExecute();  // the events chart still shows its step
    expectHatch(stepped);
    events->findChild<QToolButton*>("cxButtonEventsZoomReset")->click();
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    expectHatch(std::nullopt);
    window->actSetViewOverviewExecute();
    expectHatch(zoomed);
    Trigger("actNavRwd");
    expectHatch(std::nullopt);
    sensorsPlot->replot(QCustomPlot::rpImmediateRefresh);
    expectHatch(std::nullopt);
}

// "Sync View" takes the events chart in the Shock view, asks nothing and
// keeps the whole/previous memory.
TEST_F(NavigatorTest, SyncViewTakesTheActiveViewsChartWithoutAQuestion) {
    window->Settings().SyncConfirmations = true;
    Trigger("actNavMaxReturn");
    ASSERT_TRUE(navigator->Model().SavedSpanValid());
    Trigger("actNavSetIntHour");
    events->StepView(true);
    const BandSpan shifted = events->ViewRange();
    Trigger("ActNavSyncView");
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(Band(), shifted);
    EXPECT_TRUE(navigator->Model().SavedSpanValid());
    ExpectChartsShow(Band());
}

// Selecting an event outside the window from the grid moves the band as a
// drag would; the event stays selected.
TEST_F(NavigatorTest, SelectingAnEventOutsideTheWindowMovesTheBand) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    const double eventTime = window->Load()->Pipeline().Chart().Shocks.x[3];
    ASSERT_GT(eventTime, Band().end);
    window->State().SelectEvent(3);
    window->Tables()->Actions().MoveViewToSelectedShockEvent(3);
    EXPECT_LE(Band().start, eventTime);
    EXPECT_GE(Band().end, eventTime);
    EXPECT_NEAR(Band().end - Band().start, kHour, 1e-9);
    ExpectChartsShow(Band());
    EXPECT_EQ(window->State().SelectedEvent(), 3);
    EXPECT_EQ(window->State().EventIds().WindowEventIDs, std::vector<int>{3});
}

// The sensors panel's step buttons.
TEST_F(NavigatorTest, SensorsPanelStepsShiftAnUnsyncedChartElseTheBand) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    const BandSpan band = Band();
    TSensorsChart* sensors = window->SensorsChart();
    platform::ui::Chart* plot = sensors->ChartAllSensors();
    const auto click = [sensors](const char* name) { sensors->findChild<QToolButton*>(name)->click(); };
    // The steps act only in the Overview view.
    click("btnToolsNavigatorRwdSensors");
    ExpectBand(band);
    window->actSetViewOverviewExecute();

    const BandSpan other{band.start + kHour, band.end + kHour};
    plot->setAxisRange(plot->xAxis, other.start, other.end);
    plot->replot();
    click("btnToolsNavigatorFwdSensors");
    plot->replot();
    const QCPRange shifted = plot->axisLimits(plot->xAxis);
    EXPECT_DOUBLE_EQ(shifted.lower, other.end);
    EXPECT_DOUBLE_EQ(shifted.upper, other.end + kHour);
    EXPECT_EQ(Band(), band);

    Trigger("actNavSetIntHour");  // the chart shows the band again
    click("btnToolsNavigatorFwdSensors");
    ExpectBand({band.end, band.end + kHour});
    click("btnToolsNavigatorRwdSensors");
    ExpectBand(band);
}

// Both "Select Interval" buttons open the navigator's one interval menu.
TEST_F(NavigatorTest, SelectIntervalOfTheNavigatorAndTheSensorsPanelOpenTheIntervals) {
    QMenu* menu = navigator->IntervalMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "radmnuNavigatorInterval");
    QStringList captions;
    for (const QAction* action : menu->actions()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Minute", "Hour", "Day", "Week", "Month", "Year", "All"}));
    window->actSetViewOverviewExecute();
    for (QWidget* panel : std::initializer_list<QWidget*>{navigator, window->SensorsChart()}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        Trigger("actNavSetIntAll");
        const auto buttons = panel->findChildren<QToolButton*>();
        const auto found = std::find_if(buttons.begin(), buttons.end(), [](const QToolButton* button) {
            return button->toolTip() == "Select Interval";
        });
        ASSERT_NE(found, buttons.end());
        QToolButton* button = *found;
        if (panel != navigator) {
            EXPECT_EQ(button->accessibleName(), "Select Interval");
        }
        button->click();
        EXPECT_TRUE(menu->isVisible());
        menu->actions()[1]->trigger();  // "Hour"
        menu->hide();
        ExpectBand({DataStart(), DataStart() + kHour});
    }
}

TEST_F(NavigatorTest, DisplaySwitchesSetOnlyTheirOwnPart) {
    QAction* shocks = navigator->Action("actNavShocks");
    QAction* sensors = navigator->Action("actNavSensors");
    ASSERT_TRUE(shocks->isChecked());
    ASSERT_TRUE(sensors->isChecked());
    EXPECT_TRUE(chart->legend->visible());
    // The strip's dashed base line on the left axis, while the strip shows.
    platform::ui::ColourLine* tool19 = navigator->ChartTool19();
    EXPECT_TRUE(tool19->active());
    EXPECT_EQ(tool19->axis(), chart->yAxis);
    EXPECT_EQ(tool19->pen().style(), Qt::DashLine);

    shocks->trigger();  // sensors only
    EXPECT_FALSE(chart->legend->visible());
    EXPECT_EQ(navigator->SeriesNavShocks()->transparency(), 100);
    EXPECT_FALSE(navigator->ChartNavShockBand()->active());
    EXPECT_FALSE(tool19->active());
    sensors->trigger();  // nothing shown
    EXPECT_FALSE(tool19->active());
    EXPECT_FALSE(navigator->SensorSeriesAt(1)->shown());
    EXPECT_FALSE(chart->xAxis->tickLabels());
    EXPECT_EQ(chart->axisRect()->minimumMargins().bottom(), 0);
    shocks->trigger();
    EXPECT_TRUE(tool19->active());  // shocks only
    sensors->trigger();
    EXPECT_TRUE(tool19->active());
    EXPECT_TRUE(chart->legend->visible());
    EXPECT_TRUE(chart->xAxis->tickLabels());
    EXPECT_EQ(chart->axisRect()->minimumMargins().left(), 65);
    EXPECT_TRUE(navigator->SensorSeriesAt(1)->shown());
}

TEST_F(NavigatorTest, LegendClickEmphasisesTheClickedSensorOnce) {
    platform::ui::LineSeries* temp = navigator->SensorSeriesAt(1);
    const QColor colour = temp->color();
    navigator->ChartNavigatorClickLegend(1);
    EXPECT_EQ(navigator->LastLegendIndex(), 1);
    EXPECT_GT(temp->pen().widthF(), 1.0);
    EXPECT_EQ(temp->color(), colour);
    navigator->ChartNavigatorClickLegend(0);  // the shock entry emphasises nothing
    EXPECT_EQ(navigator->LastLegendIndex(), 0);
    EXPECT_DOUBLE_EQ(temp->pen().widthF(), 1.0);
}

// A colour option changed while its sensor is shown on the sensors chart
// recolours the navigator's twin of exactly that series; a parked sensor's
// twin keeps its colour until the next load.
TEST_F(NavigatorTest, TwinOfAShownSensorTakesItsNewColour) {
    window->actSetViewOverviewExecute();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, TSensorItem::Temp);
    const auto choose = [this](const char* comboName, platform::TColor colour) {
        auto* combo = window->findChild<QComboBox*>(comboName);
        ASSERT_NE(combo, nullptr);
        const int index = combo->findData(colour);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
    };
    platform::ui::LineSeries* temp = navigator->SensorSeriesAt(1);
    platform::ui::LineSeries* tempP = navigator->SensorSeriesAt(2);
    platform::ui::LineSeries* battery = navigator->SensorSeriesAt(7);
    const QColor tempPBefore = tempP->color();
    const QColor batteryBefore = battery->color();

    choose("ccmbSensorsTemp", platform::clFuchsia);
    const QColor fuchsia = ToQColor(platform::clFuchsia);
    EXPECT_EQ(temp->color(), fuchsia);
    EXPECT_EQ(window->SensorsChart()->Series(TSensorItem::Temp)->color(), fuchsia);
    EXPECT_EQ(tempP->color(), tempPBefore);  // "Temp. P." is not shown

    choose("ccmbSensorsBattery", platform::clLime);
    EXPECT_EQ(battery->color(), batteryBefore);  // parked: not even the twin

    // The drawn navigator shows the temperature curve in its new colour.
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = chart->grab().toImage();
    const QRect plot = chart->plotRect();
    bool curveFound = false;
    for (int x = plot.left() + 5; x < plot.right() && !curveFound; x += 3)
        curveFound = jov::test::HasColorNear(image, x, plot.center().y(), fuchsia, plot.height() / 2, 40);
    EXPECT_TRUE(curveFound);
}

// A minute at the mission's start: the start's date turns inside the band
// and the end's moves aside, both readable.
TEST_F(NavigatorTest, NarrowBandAtTheStartKeepsItsDatesApart) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntMin");
    chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(jov::test::SaveScreenshot(*navigator, "viewer_navigator_narrow_band").isEmpty());
    const QRect plot = chart->plotRect();
    EXPECT_NEAR(chart->valueToPixel(chart->xAxis, Band().start), plot.left(), 1);
}

TEST_F(NavigatorTest, TheNavigatorShowsShadingBandAndCurve) {
    Trigger("actNavSetIntAll");
    Trigger("actNavSetIntHour");
    Trigger("actNavFwd");
    Trigger("actNavFwd");
    QWidget* dock = navigator->parentWidget();
    dock->resize(1100, 220);
    QTest::qWait(0);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = chart->grab().toImage();
    jov::test::SaveScreenshot(*navigator, "viewer_navigator");
    const QRect plot = chart->plotRect();
    const int y = plot.top() + plot.height() / 2 - 10;
    const QColor shaded = image.pixelColor(static_cast<int>(Pixel(DataStart() + 0.5 * kHour)), plot.top() + 3);
    const QColor inside = image.pixelColor(static_cast<int>(Pixel(Band().start + 0.5 * kHour)), plot.top() + 3);
    EXPECT_LT(shaded.lightness() + 15, inside.lightness()) << "shading before the band";
    bool curveFound = false;
    const QColor curve = navigator->SensorSeriesAt(1)->color();
    for (int x = plot.left() + 5; x < plot.right() && !curveFound; x += 3)
        curveFound = jov::test::HasColorNear(image, x, y, curve, plot.height() / 2, 40);
    EXPECT_TRUE(curveFound) << "temperature curve";
}

TEST_F(NavigatorTest, FilterModeDrawsOnlyTheFilteredShocks) {
    Trigger("actNavSetIntAll");
    QAction* filter = window->Tables()->FilterActiveAction();
    filter->trigger();
    ASSERT_TRUE(filter->isChecked());
    TWindowEventIds ids = window->State().EventIds();
    ids.FilterEventIDs = {1, 3};
    window->State().SetEventIds(ids);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = chart->grab().toImage();
    jov::test::SaveScreenshot(*navigator, "viewer_navigator_filter_mode");
    platform::ui::PointSeries* shocks = navigator->SeriesNavShocks();
    ASSERT_EQ(shocks->pointCount(), 5);
    const auto drawnAt = [&](int index) {
        const QPoint at = chart->toPixel(shocks->xAt(index), shocks->yAt(index)).toPoint();
        return jov::test::HasColorNear(image, at.x(), at.y(), shocks->color(), 1, 30);
    };
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(drawnAt(index), index == 1 || index == 3);
    }
    filter->trigger();
    ASSERT_FALSE(filter->isChecked());
    EXPECT_TRUE(shocks->styleAt(0).visible);
}

}  // namespace
}  // namespace jov::viewer::app::test
