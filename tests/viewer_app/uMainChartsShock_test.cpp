// The selected shock event's charts on real widgets: what they hold equals
// the event, colours follow the settings, the spectrum switch and lists, and
// what lands on screen (curves, bars, the cursor circles and the info line);
// the button bar's menus, their switch captions and the colour galleries.
#include "viewer/app/uMainChartsShock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <cmath>

#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/ViewerWindowTest.h"
#include "platform/inifile.h"
#include "viewer/app/uColorGallery.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uTablesPanel.h"
#include "viewer/app/uMainColors.h"

namespace jov::viewer::app::test {
namespace {

// Two events: a 40-sample damped oscillation and a single sample.
datafile::TEventList TwoEvents() {
    datafile::TEventList events;
    // StartTime is a day number while the sample times are milliseconds. NewEvent opens the event
    // that the following AddValues calls fill, so it has to come before them.
    events.StartTime = 46000.5;
    events.NewEvent();
    for (int i = 0; i < 40; ++i) {
        const double t = i * 1.0;
        const auto decay = static_cast<float>(std::exp(-i / 15.0));
        // For i = 0 the sample is (0, -5, 2); for i = 1 the decay is about 0.936 and x about 3.59.
        // The axes follow different curves, so two series that were mixed up could not compare
        // equal.
        events.AddValues(1000.0 + t, 8.0F * decay * static_cast<float>(std::sin(i * 0.5)),
                         -5.0F * decay * static_cast<float>(std::cos(i * 0.3)), 2.0F * decay);
    }
    events.NewEvent();
    events.AddValues(5000.0, 1.0F, 2.0F, 2.0F);
    return events;
}

// Holds one main window and a separate shock chart area built on it. The area takes its actions
// and colours from that window, so tests drive it through window->ChartAction, window->Settings()
// and the colorChanged signal, while the window's own area under window->Charts() is a different
// object.
class ShockChartsTest : public ViewerWindowTest {
protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        window = NewWindow();
        charts = std::make_unique<TShockEventCharts>(*window, nullptr);
        charts->resize(1000, 520);
        // Without a valid mission the spectrum uses the fallback interval, on which the expected
        // line spacing of 7.8125 Hz rests: 1000 / 128 for samples 1 ms apart.
        mission.bValid = false;
    }
    void TearDown() override {
        charts.reset();
        window.reset();
    }
    // Hands the event list over, selects event 0 and waits until the area is on screen, because
    // visibility checks and clicks need a shown window. A test that replaces events must do so
    // before this call. A timeout ends just this helper, as a fatal assertion returns from the
    // function it stands in.
    void ShowFirstEvent() {
        charts->ShowLoadedCharts(TChartData{}, events, mission);
        charts->ShowShockEvent(0);
        charts->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(charts.get()));
    }

    static QStringList MenuTexts(const QMenu& menu) {
        QStringList texts;
        for (const QAction* action : menu.actions()) texts << action->text();
        return texts;
    }
    QAction* Action(const char* name) const { return window->ChartAction(name); }
    // The colour menu's item with `caption`.
    QAction* ColorItem(const QString& caption) const {
        for (QAction* action : charts->ColorsMenu()->actions())
            if (action->text() == caption) return action;
        return nullptr;
    }

    datafile::TEventList events = TwoEvents();
    datafile::TMissionData mission;
    std::unique_ptr<TJovMainForm> window;
    std::unique_ptr<TShockEventCharts> charts;
};

// Compares in two steps: the widgets against View(), which holds the computed points, and then one
// value of a widget against the event itself. Axis numbers 0 to 3 stand for X, Y, Z and total,
// here and in the tests below.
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
    // The curve holds doubles and the event floats, so the value is narrowed back before the
    // comparison with the stored sample, about 3.59.
    EXPECT_FLOAT_EQ(static_cast<float>(charts->Curve(0)->yAt(1)), events.GetItem(0).GetItem(1).xvalue);
    // 40 samples: N = 128, lines 3..64, 7.8125 Hz apart at the fallback interval.
    ASSERT_EQ(charts->Bars(0)->pointCount(), 62);
    EXPECT_DOUBLE_EQ(charts->Bars(0)->xAt(0), 3 * 7.8125);
    EXPECT_DOUBLE_EQ(charts->Bars(3)->xAt(61), 64 * 7.8125);
    EXPECT_DOUBLE_EQ(charts->Bars(1)->yAt(5), charts->View().Lines()[5].y);
}

TEST_F(ShockChartsTest, IndexOutsideTheListLeavesBothChartsEmpty) {
    ShowFirstEvent();
    // 2 is the first index past the two events, -1 lies before the list and 99 far behind it. The
    // charts were filled first, so the zero counts prove a clearing.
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
    // A TColor keeps red in its lowest byte and blue in the third: 0x0080FF is red 255, green 128,
    // blue 0. The field is written before the signal is sent, so whoever reacts to the signal
    // finds the new value in the settings.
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

// Thousands of samples across the plot: the curves drop their pointers
// (which would merge into a band) and take them back when zoomed in.
TEST_F(ShockChartsTest, DenseCurvesDrawPointersOnlyWhenZoomedIn) {
    datafile::TEventList dense;
    dense.StartTime = 46000.5;
    dense.NewEvent();
    for (int i = 0; i < 3000; ++i) {
        const auto value = static_cast<float>(std::sin(i * 0.1));
        dense.AddValues(1000.0 + i, value, -value, value / 2);
    }
    events = std::move(dense);
    ShowFirstEvent();
    // The immediate replot brings the drawing up to date with the current range and pixel size
    // before pointerVisible is read; shown() stays true, as only the pointers are dropped.
    charts->Chart2()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(charts->Curve(0)->shown());
    EXPECT_FALSE(charts->Curve(0)->pointerVisible());
    const QRect plot = charts->Chart2()->plotRect();
    // Zooming to a strip 40 pixels wide spreads its samples over the whole plot. On a plot of 900
    // pixels, say, the strip holds about 133 of the 3000 samples, which then lie nearly 7 pixels
    // apart.
    charts->Chart2()->zoomToRect(QRect(plot.left(), plot.top(), 40, plot.height()));
    charts->Chart2()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(charts->Curve(0)->pointerVisible());
    // The points switch outranks the density rule: the pointers go even where there is room for
    // them, and without another replot.
    window->ChartAction("actShockShowPoints")->setChecked(false);
    EXPECT_FALSE(charts->Curve(0)->pointerVisible());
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
    // Both sides are read after the change, so the bars must have been refilled from the newly
    // computed lines.
    EXPECT_DOUBLE_EQ(charts->Bars(0)->yAt(0), charts->View().Lines()[0].x);
    // The row number in the list is also the enumerator's value: row 4 has to yield the window
    // with value 4. A change to either order must keep the two in step.
    charts->WindowCombo()->setCurrentIndex(4);
    EXPECT_EQ(charts->View().SpectrumWindow(), static_cast<TFastFourierWgtWin>(4));
}

TEST_F(ShockChartsTest, CurvesCursorCirclesAndInfoLineOnScreen) {
    ShowFirstEvent();
    platform::ui::Chart* chart = charts->Chart2();
    // Samples lie 1 ms apart from 0, so x = 10 is exactly curve point 10, where X is about -3.94,
    // Y 2.54 and Z 1.03: three circles at clearly different heights.
    charts->CurveCursor()->setX(10.0);
    chart->replot(QCustomPlot::rpImmediateRefresh);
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
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = chart->grab().toImage();
    jov::test::SaveScreenshot(*charts, "viewer_shock_event_spectrum");
    // The tallest bar among X, Y, Z at line 3 shows its series colour halfway up.
    const SpectrumLine& line = charts->View().Lines()[0];
    const std::array<double, 3> values{line.x, line.y, line.z};
    const auto top = static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    const QPointF at = chart->toPixel(line.hz, values[top] * 0.9);
    bool found = false;
    // Any of the three colours counts, since a second bar that reaches almost as high may be drawn
    // over the tallest.
    for (int axis = 0; axis < 3; ++axis)
        found = found || jov::test::HasColorNear(image, qRound(at.x()), qRound(at.y()), charts->Bars(axis)->color(), 2);
    EXPECT_TRUE(found);
}

TEST_F(ShockChartsTest, ButtonMenusHoldTheirItemsInOrder) {
    ShowFirstEvent();
    EXPECT_EQ(MenuTexts(*charts->ColorsMenu()), (QStringList{"Total Color", "X Color", "Y Color", "Z Color"}));
    const std::array<std::pair<QMenu*, std::vector<const char*>>, 2> menus{{
        {charts->ToolsMenu(), {"actShockShowNearest", "actShockShowPoints", "actShockToolsIndicator",
                               "actShockIndicatorMouseLock", "actShockGAxisLock"}},
        {charts->SeriesMenu(), {"actShockShowX", "actShockShowY", "actShockShowZ", "actShockShowTotal"}},
    }};
    // The items are compared as pointers: each menu has to hold the window's own actions, not
    // copies with the same caption. The size is asserted first because the loop indexes by it.
    for (const auto& [menu, names] : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(menu->actions()[static_cast<qsizetype>(i)], Action(names[i])) << names[i];
    }
    // Each button pops its menu up.
    const std::array<std::pair<QToolButton*, QMenu*>, 3> buttons{{
        {charts->AssignColorsButton(), charts->ColorsMenu()},
        {charts->ChartToolsButton(), charts->ToolsMenu()},
        {charts->SeriesVisibilityButton(), charts->SeriesMenu()},
    }};
    for (const auto& [button, menu] : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        // click() has to return with the menu still open, which rules out a menu that runs in its
        // own blocking loop. Hiding it afterwards clears the way for the next button.
        button->click();
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
    }
}

// The window gives "Copy Chart" the selected event's exports, opened below it.
TEST_F(ShockChartsTest, CopyChartOpensTheChartExports) {
    QToolButton* copy = window->Charts()->SelectedEventCharts()->CopyChartButton();
    ASSERT_NE(copy->menu(), nullptr);
    EXPECT_EQ(copy->menu()->objectName(), "radmnuSelectedShockCopyChart");
    EXPECT_EQ(copy->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(MenuTexts(*copy->menu()),
              (QStringList{"Copy to Clipboard", "Save Chart as Image", "Export to CSV", "Export to XLSX"}));
}

// Each caption says what a click does: the first while the switch is on.
TEST_F(ShockChartsTest, SwitchCaptionsFlipWithTheirActions) {
    // on is the caption expected while the action is checked, off while it is not. For
    // actShockIndicatorMouseLock checked reads "Lock Indicator", so there checked means unlocked,
    // the reverse of actShockGAxisLock, where checked reads "Unlock Acc. Axis".
    const struct {
        const char* action;
        bool initially;
        const char* on;
        const char* off;
    } rows[] = {
        {"actShockShowX", true, "Hide X", "Show X"},
        {"actShockShowY", true, "Hide Y", "Show Y"},
        {"actShockShowZ", true, "Hide Z", "Show Z"},
        {"actShockShowTotal", false, "Hide Total", "Show Total"},
        {"actShockShowPoints", true, "Hide Points", "Show Points"},
        {"actShockShowNearest", false, "Hide Nearest", "Show Nearest"},
        {"actShockToolsIndicator", true, "Hide Indicator", "Show Indicator"},
        {"actShockIndicatorMouseLock", true, "Lock Indicator", "Unlock Indicator"},
        {"actShockGAxisLock", true, "Unlock Acc. Axis", "Lock Acc. Axis"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        QAction* action = Action(row.action);
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(action->isChecked(), row.initially);
        EXPECT_EQ(action->text(), row.initially ? row.on : row.off);
        // Two triggers lead through the other state and back. actShockShowTotal, for instance,
        // starts unchecked with "Show Total", goes to "Hide Total" and returns, which leaves each
        // action as it was found.
        action->trigger();
        EXPECT_EQ(action->text(), row.initially ? row.off : row.on);
        action->trigger();
        EXPECT_EQ(action->text(), row.initially ? row.on : row.off);
    }
}

TEST_F(ShockChartsTest, NearestAndPointsOnlyWhileTheCurvesAreInFront) {
    ShowFirstEvent();
    QAction* nearest = Action("actShockShowNearest");
    QAction* points = Action("actShockShowPoints");
    const auto openTools = [this] {
        charts->ChartToolsButton()->click();
        EXPECT_TRUE(charts->ToolsMenu()->isVisible());
        if (charts->SpectrumSwitch()->isChecked())
            jov::test::SaveScreenshot(*charts->ToolsMenu(), "viewer_shock_event_tools_menu_spectrum");
        charts->ToolsMenu()->hide();
    };
    // The order true, false, true passes through both changes, so the two actions have to be
    // enabled again as well as disabled.
    for (const bool spectrum : {true, false, true}) {
        SCOPED_TRACE(spectrum);
        charts->SpectrumSwitch()->setChecked(spectrum);
        openTools();
        EXPECT_EQ(nearest->isEnabled(), !spectrum);
        EXPECT_EQ(points->isEnabled(), !spectrum);
        for (const char* other : {"actShockToolsIndicator", "actShockIndicatorMouseLock", "actShockGAxisLock"})
            EXPECT_TRUE(Action(other)->isEnabled()) << other;
    }
}

TEST_F(ShockChartsTest, NearestMarkersFollowTheirActionAndSeriesColours) {
    ShowFirstEvent();
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_FALSE(charts->NearestTool(axis)->active());
        EXPECT_EQ(charts->NearestTool(axis)->pen().color(), charts->Curve(axis)->color());
    }
    Action("actShockShowNearest")->trigger();
    for (int axis = 0; axis < 4; ++axis) EXPECT_TRUE(charts->NearestTool(axis)->active());
    window->Settings().AccZColor = platform::clTeal;
    emit window->colorChanged("Acc. Z Series");
    EXPECT_EQ(charts->NearestTool(2)->pen().color(), ToQColor(platform::clTeal));
}

// A click on a point of the one curve shown moves ChartTool3 onto it; the
// tool is never drawn.
TEST_F(ShockChartsTest, AClickOnACurvePointMovesChartTool3There) {
    ShowFirstEvent();
    platform::ui::Chart* chart2 = charts->Chart2();
    platform::ui::ScopeCursor* tool3 = charts->ChartTool3();
    const std::array<const char*, 4> shows{"actShockShowX", "actShockShowY", "actShockShowZ", "actShockShowTotal"};
    for (int axis = 0; axis < 4; ++axis) {
        // Leaves exactly one curve shown, so the point nearest to the click can belong to no other
        // series.
        for (int other = 0; other < 4; ++other) Action(shows[static_cast<std::size_t>(other)])->setChecked(other == axis);
        chart2->replot();
        platform::ui::LineSeries* curve = charts->Curve(axis);
        for (const int index : {7, 12, 25}) {
            SCOPED_TRACE(std::string(shows[static_cast<std::size_t>(axis)]) + " " + std::to_string(index));
            // toPoint rounds to whole pixels, so the click may miss the sample by half a pixel in
            // each direction. The exact comparison below therefore passes only if the tool jumps
            // to the sample rather than staying at the mouse.
            const QPoint at = chart2->toPixel(curve->xAt(index), curve->yAt(index)).toPoint();
            ASSERT_TRUE(chart2->plotRect().adjusted(16, 16, -16, -16).contains(at));
            QTest::mouseClick(chart2, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_DOUBLE_EQ(tool3->x(), curve->xAt(index));
            EXPECT_DOUBLE_EQ(tool3->y(), curve->yAt(index));
        }
    }
    EXPECT_FALSE(tool3->active());
}

TEST_F(ShockChartsTest, SeriesVisibilityButtonIsOffWhileASelectionIsRestored) {
    ShowFirstEvent();
    window->State().SetRestoreSelection(true);
    // Each change of the flag is followed by an immediate replot, so the checks see the button and
    // the curve after a drawing that knew the new state.
    charts->Chart2()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(charts->SeriesVisibilityButton()->isEnabled());
    EXPECT_FALSE(charts->Curve(0)->visible());  // no event is shown until one is chosen
    window->State().SetRestoreSelection(false);  // as the next selection does
    charts->Chart2()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(charts->SeriesVisibilityButton()->isEnabled());
    EXPECT_TRUE(charts->Curve(0)->visible());
}

// Colour item -> its gallery at the right, showing the current colour; a
// swatch -> the series and its spectrum bars take it, the settings keep
// it, the gallery hides.
TEST_F(ShockChartsTest, ColourGalleryRecoloursTheSeriesAndKeepsTheChoice) {
    ShowFirstEvent();
    // Ties a menu caption to its axis number and its settings field; the pointer to member lets
    // one loop read the right field for each row. The menu starts with Total, which is axis 3, so
    // the row order is not the axis order.
    const struct {
        const char* item;
        int axis;
        platform::TColor TViewerSettings::*field;
    } rows[] = {
        {"Total Color", 3, &TViewerSettings::AccTotalColor},
        {"X Color", 0, &TViewerSettings::AccXColor},
        {"Y Color", 1, &TViewerSettings::AccYColor},
        {"Z Color", 2, &TViewerSettings::AccZColor},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        charts->AssignColorsButton()->click();
        ColorItem(row.item)->trigger();
        // Triggering the action from code does not close the popup, so it is hidden by hand, as a
        // real choice would do.
        charts->ColorsMenu()->hide();
        TColorGallery* gallery = charts->ColorGallery(row.axis);
        ASSERT_TRUE(gallery->isVisible());
        EXPECT_EQ(gallery->x(), charts->width() - 186);
        EXPECT_TRUE(gallery->SwatchButton(window->Settings().*row.field)->isChecked());
        for (int other = 0; other < 4; ++other) {
            if (other == row.axis) continue;
            EXPECT_FALSE(charts->ColorGallery(other)->isVisible()) << other;
        }
        gallery->SwatchButton(platform::clFuchsia)->click();
        EXPECT_FALSE(gallery->isVisible());
        EXPECT_EQ(window->Settings().*row.field, platform::clFuchsia);
        EXPECT_EQ(charts->Curve(row.axis)->color(), ToQColor(platform::clFuchsia));
        EXPECT_EQ(charts->Bars(row.axis)->color(), ToQColor(platform::clFuchsia));
    }
}

TEST_F(ShockChartsTest, AssignColorsHidesAnOpenGallery) {
    ShowFirstEvent();
    charts->AssignColorsButton()->click();
    ColorItem("X Color")->trigger();
    charts->ColorsMenu()->hide();
    ASSERT_TRUE(charts->ColorGallery(0)->isVisible());
    // The second click does two things: it opens the menu again and puts the gallery away without
    // a choice, so X keeps its clBlue.
    charts->AssignColorsButton()->click();
    EXPECT_FALSE(charts->ColorGallery(0)->isVisible());
    charts->ColorsMenu()->hide();
    EXPECT_EQ(charts->Curve(0)->color(), ToQColor(platform::clBlue));  // nothing chosen
}

TEST_F(ShockChartsTest, ShownGalleryStaysAtTheRightEdgeWhenTheAreaResizes) {
    ShowFirstEvent();
    charts->AssignColorsButton()->click();
    ColorItem("Y Color")->trigger();
    charts->ColorsMenu()->hide();
    charts->resize(700, 520);
    // The left edge moves from 1000 - 186 = 814 to 514. The check follows resize directly, with no
    // events processed in between, so the gallery has to move while the resize event is handled,
    // which Qt delivers at once to a visible widget.
    EXPECT_EQ(charts->ColorGallery(1)->x(), 700 - 186);
    EXPECT_TRUE(charts->rect().contains(charts->ColorGallery(1)->geometry()));
}

// The window's own area: a colour chosen there goes to settings.ini at
// close and colours the next window's series.
TEST_F(ShockChartsTest, ChosenColourOutlivesTheWindow) {
    // The fixture's area was built on the window that this test destroys, so it has to go first.
    charts.reset();
    TShockEventCharts* own = window->Charts()->SelectedEventCharts();
    own->AssignColorsButton()->click();
    for (QAction* action : own->ColorsMenu()->actions())
        if (action->text() == "Y Color") action->trigger();
    own->ColorsMenu()->hide();
    own->ColorGallery(1)->SwatchButton(platform::clOlive)->click();
    // Closing is what stores the settings, so the file is read only after it. From the reset on,
    // own points into a destroyed window, which is why the later checks fetch the area anew.
    window->close();
    window.reset();
    platform::TIniFile written(SettingsFolder() + "settings.ini");
    EXPECT_EQ(written.ReadString("Colors", "Acc. Y Series", ""), "clOlive");
    EXPECT_EQ(written.ReadString("Colors", "Acc. X Series", ""), "clBlue");

    window = NewWindow();
    EXPECT_EQ(window->Charts()->SelectedEventCharts()->Curve(1)->color(), ToQColor(platform::clOlive));
    EXPECT_EQ(window->Charts()->SelectedEventCharts()->Bars(1)->color(), ToQColor(platform::clOlive));
}

// The button bar with a non-default colour and an open gallery: nothing
// cut off or overlapping.
TEST_F(ShockChartsTest, ButtonBarAndGalleryOnScreen) {
    Action("actShockShowTotal")->trigger();
    ShowFirstEvent();
    window->Settings().AccYColor = platform::clFuchsia;
    emit window->colorChanged("Acc. Y Series");
    charts->AssignColorsButton()->click();
    ColorItem("Z Color")->trigger();
    charts->ColorsMenu()->hide();
    charts->CurveCursor()->setX(12.0);
    charts->Chart2()->replot(QCustomPlot::rpImmediateRefresh);
    jov::test::SaveScreenshot(*charts, "viewer_shock_event_colors");
    const QImage image = charts->grab().toImage();
    // The Y curve in fuchsia somewhere on the plot.
    const ShockCurvePoint& point = charts->View().Curves()[5];
    // The grab covers the whole area, so the chart position is first mapped from Chart2 into the
    // area. Sample 5 lies 7 ms left of the cursor at 12, so the colour found is the curve's and
    // not a cursor circle's.
    const QPointF at = charts->Chart2()->mapTo(charts.get(), charts->Chart2()->toPixel(point.ms, point.y).toPoint());
    EXPECT_TRUE(jov::test::HasColorNear(image, qRound(at.x()), qRound(at.y()), ToQColor(platform::clFuchsia), 3));
    // The gallery lies inside the area, below the buttons.
    const QRect gallery = charts->ColorGallery(2)->geometry();
    EXPECT_TRUE(charts->rect().contains(gallery));
    EXPECT_GT(gallery.top(), charts->AssignColorsButton()->mapTo(charts.get(), QPoint(0, 0)).y());
}

// The spectrum's lists must not widen the area: the Shock view keeps
// fitting a narrow window with the spectrum on.
TEST_F(ShockChartsTest, SpectrumListsKeepTheAreaNarrow) {
    ShowFirstEvent();
    // The minimum is taken with the spectrum off and must still hold with it on; the area is then
    // shrunk to exactly that width as the tightest case.
    const int curvesMinimum = charts->minimumSizeHint().width();
    charts->SpectrumSwitch()->setChecked(true);
    EXPECT_LE(charts->minimumSizeHint().width(), curvesMinimum);
    charts->resize(curvesMinimum, 400);
    // The element type is spelled out because the combo boxes and the tool button are different
    // classes, from which a bare braced list would not deduce a common type.
    for (QWidget* control : std::initializer_list<QWidget*>{charts->SpecTypeCombo(), charts->WindowCombo(),
                                                            charts->CopyChartButton()}) {
        const QRect inArea(control->mapTo(charts.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(charts->rect().contains(inArea)) << control->objectName().toStdString();
    }
    jov::test::SaveScreenshot(*charts, "viewer_shock_event_spectrum_narrow");
}

}  // namespace
}  // namespace jov::viewer::app::test
