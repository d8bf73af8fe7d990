/*
 * Draws the sensor series of a loaded file over one time axis, each series either shown on one of
 * four value axes or parked on a hidden one. State changes come in through the subscription and
 * set the file, the time band and the marker line, while assignment_ decides which sensor moves to
 * which axis and the chart carries out its steps. A file's points are held as a pointer until the
 * chart is visible, and redraws asked for while it is hidden or loading are remembered and made up
 * on showing. After each draw in the Overview view, the readout and sync badge, or a prompt when
 * no sensor is assigned, are painted on top and the drawn time range is reported.
 */
#include "viewer/app/uMainChartsSensors.h"

#include <QAction>
#include <QColorDialog>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <future>
#include <ranges>

#include "platform/ui/FlowLayout.h"
#include "viewer/ChartVisibility.h"
#include "viewer/NavigatorBand.h"
#include "viewer/SensorsZoom.h"
#include "viewer/app/ChartPainting.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uToolButton.h"
#include "viewer/app/uMainLoad.h"

namespace jov::viewer::app {

using platform::ui::Chart;
using platform::ui::ColourLine;

namespace {

// Where the readout row starts, from the top left of the chart's bounds,
// and the plot's top margin below one row of it.
constexpr QPoint kReadoutOrigin{99, 18};
constexpr int kReadoutTopMargin = 24;
// Radius of the readout's circles (12 px across).
constexpr double kReadoutCircleRadius = 6;
// The prompt's nominal size, which centres it in the plot.
constexpr int kPromptWidth = 560;
constexpr int kPromptHeight = 50;
constexpr int kPromptPointSize = 14;
constexpr int kBadgeIconSize = 14;
// The hidden right axis: fixed, carrying nothing a user sees.
constexpr double kRightAxisMax = 20;

// This table and the button, caption and menu tables below it are indexed by the numeric value of
// TSensorAxis, as are axes_ and axisMenus_. A new or reordered axis has to change all of them
// together.
constexpr std::array<const char*, 4> kAxisNameParts{"Left", "LeftOuter", "Right", "RightOuter"};
constexpr std::array<const char*, 4> kAxisButtonNames{"btnToolsSensorsChartLeftAxis", "btnToolsSensorsChartLeftOuterAxis",
                                                      "btnToolsSensorsChartRightAxis",
                                                      "btnToolsSensorsChartRightOuterAxis"};
constexpr std::array<const char*, 4> kAxisButtonCaptions{"Left Axis", "Left Outer Axis", "Right Axis",
                                                         "Right Outer Axis"};
constexpr std::array<const char*, 4> kAxisMenuNames{"radmnuSensorsSetLeftAxis", "radmnuSensorsSetLeftOuterAxis",
                                                    "radmnuSensorsSetRightAxis", "radmnuSensorsSetRightOuterAxis"};
// Read twice: SetUpChartActions connects these actions and SetUpToolBar puts them in the tools
// menu in this order. Both skip a name for which the window returns no action.
constexpr std::array<ToolSwitch, 4> kToolSwitches{{
    {"actSensorsToolsIndicator", "Hide Indicator", "Show Indicator"},
    {"actSensorsToolsPoints", "Hide Points", "Show Points"},
    {"actSensorsToolsNearest", "Hide Nearest", "Show Nearest"},
    {"actSensorIndicatorMouseLock", "Lock Indicator", "Unlock Indicator"},
}};
// The zoom locks in axis order, with the axis each one names in its menu.
constexpr std::array<const char*, 4> kZoomLockActions{"actSensorsAZoomLeftI", "actSensorsAZoomLeftII",
                                                      "actSensorsAZoomRightI", "actSensorsAZoomRightII"};

// The part of the names of a sensor's series and menu buttons.
QString NamePart(TSensorItem item) { return ToQString(SensorInfoOf(item).namePart); }

// The axis colour galleries' settings (applied at start-up), by axis.
constexpr std::array<platform::TColor TViewerSettings::*, 4> kGalleryColours{
    &TViewerSettings::SensorsLeftInnerColor, &TViewerSettings::SensorsLeftOuterColor,
    &TViewerSettings::SensorsRightInnerColor, &TViewerSettings::SensorsRightOuterColor};

// The same rule as FindLineCursorIndex, on a graph's own points: the last
// point inside [visible] at or left of x, the first inside when all lie right
// of it; -1 when none lies inside.
int LineCursorIndex(const QCPGraphDataContainer& data, const QCPRange& visible, double x) {
    // Relies on the points being sorted by key. With keys 10, 20, 30, 40 and a visible range of 15
    // to 35, first is 1 and last is 2: x = 27 gives index 1, x = 5 is raised to 1 and x = 99 is
    // lowered to 2.
    const auto points = std::ranges::subrange(data.constBegin(), data.constEnd());
    const auto keyOf = [](const QCPGraphData& point) { return point.key; };
    const auto firstInside = std::ranges::lower_bound(points, visible.lower, {}, keyOf);
    const int first = static_cast<int>(firstInside - data.constBegin());
    const int last = LastAtOrLeft(points, visible.upper, keyOf);
    // With the same keys and a visible range of 21 to 29, first is 2 and last is 1, so no point is
    // in view. Returning here also keeps std::clamp within its precondition that the lower bound
    // does not exceed the upper.
    if (first > last) return -1;
    return std::clamp(LastAtOrLeft(points, x, keyOf), first, last);
}

}  // namespace

// The order of the set-up calls matters: SetUpChart makes the parking axis that SetUpSeries
// attaches to, and ApplyToolStates touches the cursor, the series and the nearest markers. The
// state subscription comes after them because its handler uses the menus, lines and series without
// testing whether they exist yet.
TSensorsChart::TSensorsChart(TJovMainForm& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("SensorsChart");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The buttons continue on a second row where the chart is narrow: the
    // row never makes the window wider, and no button hides in a menu.
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlSensorsChartTools");
    layout->addWidget(bar);
    chart_ = new Chart(this);
    chart_->setObjectName("ChartAllSensors");
    layout->addWidget(chart_, 1);
    cursorMovedAt_ = clock_->steadyNow();

    SetUpChart();
    SetUpSeries();
    SetUpChartActions();
    SetUpToolBar(bar);
    ApplyToolStates();

    connect(chart_, &Chart::zoomed, this, &TSensorsChart::OnZoomed);
    connect(chart_, &Chart::zoomUndone, this, &TSensorsChart::OnZoomUndone);
    connect(chart_, &Chart::axisClicked, this, &TSensorsChart::OnAxisClicked);
    connect(chart_, &Chart::clicked, this, &TSensorsChart::OnClicked);
    connect(chart_, &QCustomPlot::beforeReplot, this, &TSensorsChart::BeforeReplot);
    connect(chart_, &Chart::afterDraw, this, &TSensorsChart::AfterDraw);
    // Each move restarts the time that CursorLabelShown measures, so the label's display period
    // counts from the last move.
    connect(cursor_, &platform::ui::ValueCursor::moved, this, [this] { cursorMovedAt_ = clock_->steadyNow(); });
    connect(&window_, &TJovMainForm::colorChanged, this, &TSensorsChart::OnColourOptionChanged);
    subscription_ = window_.State().Subscribe([this](TStateChanges changes) { OnStateChanged(changes); });
    chart_->installEventFilter(this);
}

// One notification can carry several changes, and they are handled in a fixed order: the waiting
// points are dropped first, then the buttons, the file or band, the date format and last the
// marker line.
void TSensorsChart::OnStateChanged(TStateChanges changes) {
    const TViewerState& state = window_.State();
    // A new load clears the chart data the waiting points would come from.
    if (changes.Has(TStateChange::Loading) && state.IsLoading()) pointsPending_ = nullptr;
    if (changes.Has(TStateChange::Loading) || changes.Has(TStateChange::File)) EnableAssignmentButtons();
    // A new file excludes the separate band branch, since ShowLoadedCharts ends by showing the
    // state's band itself.
    if (changes.Has(TStateChange::File)) {
        const TLoadPipeline& pipeline = window_.Load()->Pipeline();
        ShowLoadedCharts(pipeline.Chart(), pipeline.Choices());
    } else if (changes.Has(TStateChange::Band) && state.FileShown()) {
        ShowBand(state.Band().start, state.Band().end);
    }
    if (changes.Has(TStateChange::DateFormat))
        chart_->setDateTimeAxis(chart_->xAxis, state.ChartDateTimeFormat(), true);
    // These changes all lead to the same marker update, so the loop returns at the first match. A
    // notification with both File and Selection places the line and repaints once here, not twice.
    for (const TStateChange change : {TStateChange::File, TStateChange::Selection, TStateChange::Filter,
                                      TStateChange::Marker, TStateChange::DateFormat, TStateChange::NumberFormat}) {
        if (changes.Has(change)) {
            ShowMarkerLine();
            return;
        }
    }
}

void TSensorsChart::EnableAssignmentButtons() {
    const TViewerState& state = window_.State();
    for (std::size_t a = 0; a < axisMenus_.size(); ++a) {
        for (std::size_t i = 0; i < kSensorItemCount; ++i) {
            assignmentButtons_[a][i]->setEnabled(state.AssignmentButtonEnabled(static_cast<TSensorItem>(i)));
        }
        // The submenu is enabled as a whole when at least one of its sensors is present. Its
        // pointer is set in NewAssignmentMenu when the layout list reaches its None entry, so the
        // menus must be built before this runs.
        positionMenus_[a]->menuAction()->setEnabled(state.AnyPresent(kAssignmentPositionSensors));
    }
}

// The line's time is set even when the line is not to be shown. It is setActive that decides
// whether it appears.
void TSensorsChart::ShowMarkerLine() {
    const TViewerState& state = window_.State();
    lineOV_->setValue(state.MarkerTime());
    lineOV_->setActive(state.MarkerLinesShown());
    Repaint();
}

void TSensorsChart::SetUpChart() {
    // Inserting a row at the top moves the plot down one row and leaves cell 0, 0 free for the
    // title.
    chart_->plotLayout()->insertRow(0);
    auto* title = new QCPTextElement(chart_, "Sensors", QFont(font().family(), 10));
    title->setObjectName("title");
    chart_->plotLayout()->addElement(0, 0, title);
    // Room for the readout row above the plot and for the badge.
    chart_->axisRect()->setMinimumMargins(QMargins(75, kReadoutTopMargin, 100, 18));
    chart_->setDateTimeAxis(chart_->xAxis, window_.State().ChartDateTimeFormat(), true);
    chart_->yAxis2->setVisible(false);
    chart_->setAxisRange(chart_->yAxis2, 0, kRightAxisMax);
    // The left inner axis is the chart's own yAxis, which the platform's zoom already handles; the
    // other three are added axes that OnZoomed has to scale itself.
    axes_[static_cast<std::size_t>(TSensorAxis::LeftInner)] = chart_->yAxis;
    axes_[static_cast<std::size_t>(TSensorAxis::LeftOuter)] = chart_->addVerticalAxis(QCPAxis::atLeft);
    axes_[static_cast<std::size_t>(TSensorAxis::RightInner)] = chart_->addVerticalAxis(QCPAxis::atRight);
    axes_[static_cast<std::size_t>(TSensorAxis::RightOuter)] = chart_->addVerticalAxis(QCPAxis::atRight);
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        axes_[i]->setVisible(true);
        axes_[i]->setTickLabels(false);
        chart_->setAxisColor(axes_[i], ToQColor(window_.Settings().*kGalleryColours[i]));
        // Grid lines come from the left inner axis alone, so that four different scales do not lay
        // their grids over each other.
        axes_[i]->grid()->setVisible(i == 0);
    }
    // A series without a value axis still needs one to belong to. This hidden axis with its fixed
    // range takes it, so that the series does not affect the scale of an axis in use.
    parkingAxis_ = chart_->addVerticalAxis(QCPAxis::atRight);
    parkingAxis_->setVisible(false);
    chart_->setAxisRange(parkingAxis_, kParkingMin, kParkingMax);

    cursor_ = chart_->addValueCursor();
    cursor_->setPen(DottedPen(Qt::black, 2));
    lineOV_ = chart_->addColourLine(chart_->xAxis);
    lineOV_->setPen(QPen(Qt::red, 1, Qt::DashLine));
    lineOV_->setAnnotationVisible(false);
    lineOV_->setActive(false);
}

void TSensorsChart::SetUpSeries() {
    // Slot 0 stands for None and gets no series or marker, which is why the loops over series_ and
    // nearest_ start at 1.
    for (std::size_t i = 1; i < kSensorItemCount; ++i) {
        const auto item = static_cast<TSensorItem>(i);
        const SensorInfo& info = SensorInfoOf(item);
        platform::ui::LineSeries* series = chart_->addLineSeries(ToQString(info.itemText), parkingAxis_);
        series->setObjectName(QStringLiteral("SeriesOV%1").arg(NamePart(item)));
        series->setPointerSize(6);
        series->setColor(ToQColor(SensorColour(item, window_.Settings())));
        series->setParked(true);
        series_[i] = series;
        nearest_[i] = chart_->addNearestMarker(series);
        if (!info.hasAlarmLines) continue;
        // Element 0 is the upper alarm and element 1 the lower one; ShowLoadedCharts and
        // ShowOnAxis depend on that order. Sensors without alarm lines leave the loop above this
        // point, so their entries have to be tested for null.
        for (ColourLine*& line : alarmLines_[i]) {
            line = chart_->addColourLine(parkingAxis_);
            line->setPen(DottedPen(series->color(), 2));
            line->setAnnotationColor(series->color());
            line->setActive(false);
        }
    }
}

void TSensorsChart::SetUpChartActions() {
    for (const ToolSwitch& toolSwitch : kToolSwitches) {
        QAction* action = window_.ChartAction(toolSwitch.action);
        if (!action) continue;
        FollowSwitchCaption(action, toolSwitch);
        // The handler does not look at the action's own state: ApplyToolStates reads the settings,
        // so the setting must already hold the new value when this slot runs.
        connect(action, &QAction::toggled, this, [this] {
            ApplyToolStates();
            Repaint();
        });
    }
    for (const char* name : kZoomLockActions) {
        QAction* action = window_.ChartAction(name);
        if (!action) continue;
        const auto caption = [action](bool on) { action->setText(on ? "Lock Zoom" : "Unlock Zoom"); };
        // The signal toggled comes only on a change, so the caption is set once by hand to match
        // the action's starting state.
        caption(action->isChecked());
        connect(action, &QAction::toggled, this, caption);
    }
}

// Makes an action for each item first and keeps it in assignmentButtons_, then places the actions
// by the two layout lists. The menu is the parent of the actions and owns them. An item in neither
// list would have a button that EnableAssignmentButtons reaches but no menu shows.
QMenu* TSensorsChart::NewAssignmentMenu(TSensorAxis axis, QWidget* parent) {
    const auto a = static_cast<std::size_t>(axis);
    auto* menu = new QMenu(parent);
    menu->setObjectName(kAxisMenuNames[a]);
    std::array<QAction*, kSensorItemCount>& buttons = assignmentButtons_[a];
    for (std::size_t i = 0; i < kSensorItemCount; ++i) {
        const auto item = static_cast<TSensorItem>(i);
        auto* button = new QAction(ToQString(SensorInfoOf(item).menuCaption), menu);
        button->setObjectName(QStringLiteral("barbtnSensorsSet%1AxisTo%2").arg(kAxisNameParts[a], NamePart(item)));
        // The choice goes to the window instead of straight to this chart's AssignSensorToAxis, so
        // the window takes part in each assignment made from a menu.
        connect(button, &QAction::triggered, this, [this, axis, item] { window_.AssignSensorToAxis(axis, item); });
        buttons[i] = button;
    }
    for (const TSensorItem item : kAssignmentMenuTop) {
        // The None entry does double duty: it marks where the position submenu goes, and the code
        // then falls through to add the "None" action right after it.
        if (item == TSensorItem::None) {
            QMenu* position = menu->addMenu(ToQString(kAssignmentPositionMenu));
            position->setObjectName(QStringLiteral("%1Position").arg(kAxisMenuNames[a]));
            positionMenus_[a] = position;
            for (const TSensorItem sub : kAssignmentMenuPosition) position->addAction(buttons[Slot(sub)]);
        }
        menu->addAction(buttons[Slot(item)]);
    }
    return menu;
}

void TSensorsChart::SetUpToolBar(QWidget* bar) {
    // Flat buttons side by side, as a tool bar lays them out, which keeps the
    // row whole at a common window width.
    auto* flow = new platform::ui::FlowLayout(bar, 0);
    flow->setContentsMargins(2, 1, 2, 1);
    // The icon size is taken from the style, so these loose buttons match those of a real tool
    // bar.
    const int iconSize = bar->style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, bar);
    const auto button = [bar, flow, iconSize](const char* name, const QString& caption) {
        auto* tool = new QToolButton(bar);
        tool->setObjectName(name);
        tool->setText(caption);
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setAutoRaise(true);
        tool->setIconSize(QSize(iconSize, iconSize));
        flow->addWidget(tool);
        return tool;
    };
    for (const TSensorAxis axis : kSensorAxes) {
        const auto a = static_cast<std::size_t>(axis);
        axisMenus_[a] = NewAssignmentMenu(axis, this);
        QMenu* menu = axisMenus_[a];
        connect(button(kAxisButtonNames[a], kAxisButtonCaptions[a]), &QToolButton::clicked, menu,
                [menu] { menu->popup(QCursor::pos()); });
    }

    // The colour galleries apply an axis's assignment again after a change.
    auto* colours = new QMenu(this);
    colours->setObjectName("radmnuSensorsColors");
    for (const TSensorAxis axis : kSensorAxes) {
        QAction* change = colours->addAction("Change Color");
        connect(change, &QAction::triggered, this, [this, axis] {
            // A reference into the settings, so the assignment below writes the axis's stored
            // colour directly.
            platform::TColor& stored = window_.Settings().*kGalleryColours[static_cast<std::size_t>(axis)];
            const QColor chosen = QColorDialog::getColor(ToQColor(stored), this);
            // A cancelled dialog returns an invalid colour; the stored one then stays and nothing
            // is assigned again.
            if (!chosen.isValid()) return;
            stored = FromQColor(chosen);
            // Assigns the value the axis already holds, so the sensor stays where it is while the
            // assignment's steps run again with the new setting.
            window_.AssignSensorToAxis(axis, assignment_.ControlValue(axis));
        });
    }
    QToolButton* assignColours = button("btnToolsSensorsChartColors", "Assign Colors");
    connect(assignColours, &QToolButton::clicked, colours, [colours] { colours->popup(QCursor::pos()); });
    assignColours->setVisible(false);  // not offered in the tool row

    auto* tools = new QMenu(this);
    tools->setObjectName("radmnuSensorsTools");
    for (const ToolSwitch& toolSwitch : kToolSwitches) {
        if (QAction* action = window_.ChartAction(toolSwitch.action)) tools->addAction(action);
    }
    connect(button("btnToolsSensorsChartTools", "Chart Tools"), &QToolButton::clicked, tools,
            [tools] { tools->popup(QCursor::pos()); });
    // All four locks read "Lock Zoom": a section names each one's axis.
    auto* zooms = new QMenu(this);
    zooms->setObjectName("radmnuSensorsAxisZoom");
    for (std::size_t a = 0; a < kZoomLockActions.size(); ++a) {
        zooms->addSection(kAxisButtonCaptions[a]);
        if (QAction* action = window_.ChartAction(kZoomLockActions[a])) zooms->addAction(action);
    }
    connect(button("btnToolsSensorsChartAxisZoom", "Axis Zooms"), &QToolButton::clicked, zooms,
            [zooms] { zooms->popup(QCursor::pos()); });
    copyChartButton_ = button("btnToolsSensorsChartCopy", "Copy Chart");
    copyChartButton_->setEnabled(false);  // until the window gives it its menu
    // Zoom, steps and sync wear the events chart's glyphs, with their
    // captions as hints, so the row keeps them on a window of common width.
    const auto glyph = [&button, bar](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        QToolButton* tool = button(name, caption);
        tool->setIcon(bar->style()->standardIcon(icon));
        tool->setToolTip(caption);
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return tool;
    };
    connect(glyph("cxButtonResetZoomSensors", "Zoom Reset", QStyle::SP_BrowserReload), &QToolButton::clicked, this,
            &TSensorsChart::ZoomReset);
    connect(glyph("cxButtonUnZoomSensors", "UnZoom Step", QStyle::SP_ArrowBack), &QToolButton::clicked, this,
            &TSensorsChart::UnZoomStep);
    connect(glyph("btnToolsNavigatorRwdSensors", "Step Back", QStyle::SP_MediaSeekBackward), &QToolButton::clicked,
            this, [this] { StepClicked(false); });
    connect(glyph("btnToolsNavigatorFwdSensors", "Step Forward", QStyle::SP_MediaSeekForward), &QToolButton::clicked,
            this, [this] { StepClicked(true); });
    intervalButton_ = glyph("btnToolsNavigatorIntervalSensors", "Select Interval", QStyle::SP_FileDialogDetailedView);
    intervalButton_->setAccessibleName("Select Interval");
    intervalButton_->setEnabled(false);  // until the window gives it the navigator's menu
    connect(glyph("btnToolsSensorsChartSyncWNav", "Sync with Navigator", QStyle::SP_DialogApplyButton),
            &QToolButton::clicked, this, &TSensorsChart::syncWithNavigatorClicked);
}

// Old click connections are removed before a new one is made, otherwise binding a second menu
// would pop up both. A null menu leaves the button disabled and unconnected. The menu is the
// connection's context object, so the connection ends when the menu is destroyed.
void TSensorsChart::BindMenu(QToolButton* button, QMenu* menu) {
    button->setEnabled(menu != nullptr);
    disconnect(button, &QToolButton::clicked, nullptr, nullptr);
    if (menu) connect(button, &QToolButton::clicked, menu, [menu] { menu->popup(QCursor::pos()); });
}

void TSensorsChart::SetCopyChartMenu(QMenu* menu) { BindMenu(copyChartButton_, menu); }

void TSensorsChart::SetIntervalMenu(QMenu* menu) { BindMenu(intervalButton_, menu); }

// --- a loaded file --------------------------------------------------------------

// The points wait until the chart is first shown or drawn (a file opens in
// the Shock view, where this chart is hidden); everything else is set now.
void TSensorsChart::ShowLoadedCharts(const TChartData& chartData, const TLoadCompleteChoices& choices) {
    // Keeps a pointer, not a copy: the chart data must stay alive and in place until
    // FillPendingPoints has run or the start of the next load clears the pointer.
    pointsPending_ = &chartData;
    // The generation is part of the readout cache's key, so raising it keeps an index found in the
    // previous file from being used on the new one, even at the same cursor time and range.
    ++dataGeneration_;
    for (CursorIndexCache& cache : readoutCache_) cache.Drop();
    if (isVisible()) FillPendingPoints();
    for (std::size_t i = 1; i < kSensorItemCount; ++i) {
        // The pointer is still set only if the chart was hidden above. The old file's points are
        // then removed now, and the series stay empty until the new ones are filled in.
        if (pointsPending_) series_[i]->setPoints({});
        // The alarms are copied because ShowOnAxis needs them at each later assignment, when the
        // chart data is no longer at hand here.
        alarms_[i] = chartData.SensorAlarms[i];
        if (alarmLines_[i][0]) {
            alarmLines_[i][0]->setValue(alarms_[i].Upper.Value);
            alarmLines_[i][1]->setValue(alarms_[i].Lower.Value);
        }
    }
    // Every control goes to "None", which clears its axis: no title, drawn
    // in black (the controls hold no value before the first file).
    for (const TSensorAxis axis : kSensorAxes) {
        ClearAxis(axis);
        chart_->setAxisAutomatic(Axis(axis));
    }
    std::vector<TSensorItem> present;
    for (const int value : choices.AxisSelectorValues) {
        // Drops 0, which is None, and values outside the item range before the cast, so a selector
        // list of 0, 3 and kSensorItemCount leaves just item 3.
        if (value > 0 && value < kSensorItemCount) present.push_back(static_cast<TSensorItem>(value));
    }
    // The reset comes before ApplyToolStates, which asks assignment_ whether all sensors are
    // parked to decide if the cursor is active. Parking the series below brings the drawing in
    // line with it.
    assignment_.Reset(present);
    for (std::size_t i = 1; i < kSensorItemCount; ++i) Park(static_cast<TSensorItem>(i));
    ApplyToolStates();
    // The band as the state holds it for the new file.
    const platform::BandSpan band = Band();
    // The cursor starts at the band's left end, so it does not keep a time from the previous file.
    cursor_->setX(band.start);
    ShowBand(band.start, band.end);
}

void TSensorsChart::FillPendingPoints() {
    // Called on loading, on the chart's Show event and from Repaint, whichever comes first.
    // Clearing the pointer below makes the later calls return here at once.
    if (!pointsPending_) return;
    const TChartData& chartData = *pointsPending_;
    pointsPending_ = nullptr;
    // Raised again although ShowLoadedCharts did so already: an index looked up in between belongs
    // to the still empty series.
    ++dataGeneration_;
    for (CursorIndexCache& cache : readoutCache_) cache.Drop();
    // A full memory holds over a million samples: the series' points are
    // built on workers, one series each (the futures join them here).
    std::array<std::future<QVector<QCPGraphData>>, kSensorItemCount> points;
    for (std::size_t i = 1; i < kSensorItemCount; ++i) {
        const TSeriesPoints& source = chartData.Sensors[i];
        // The worker only reads its own source series through the reference, which stays valid
        // because this function waits for the results. The chart's series are changed on the
        // calling thread alone.
        points[i] = std::async(std::launch::async, [&source] { return GraphPoints(source); });
    }
    // Calling get waits for each worker in turn and rethrows an exception it raised. Slot 0 never
    // received a task, so its future must not be read.
    for (std::size_t i = 1; i < kSensorItemCount; ++i) series_[i]->setPoints(points[i].get());
    ApplySeriesLooks();
}

// --- assignment -----------------------------------------------------------------

void TSensorsChart::AssignSensorToAxis(TSensorAxis axis, TSensorItem item) {
    // The assignment rules return the steps and the chart applies them in the order given. The
    // tool states follow because the cursor depends on whether any sensor is still on an axis.
    // Repaint is not called here, so the caller has to see to it.
    for (const AxisAssignmentStep& step : assignment_.Assign(axis, item)) ApplyStep(step);
    ApplyToolStates();
}

void TSensorsChart::ApplyStep(const AxisAssignmentStep& step) {
    // Displaced sensors are parked before the new one is shown, so the axis is free of them when
    // it takes the new sensor's title, colour and scale. A step that is not applied still parks
    // its sensors and resets the axis range.
    for (const TSensorItem parked : step.parked) Park(parked);
    if (step.applied) {
        if (step.shown == TSensorItem::None) {
            ClearAxis(step.axis);
        } else {
            ShowOnAxis(step.shown, step.axis);
        }
    }
    // Comes last, when the step's series have already moved on or off the axis, so that the
    // automatic range suits what the axis now carries.
    chart_->setAxisAutomatic(Axis(step.axis));
}

// Moves the series, its alarm lines and its colour to the target axis together. Park undoes this
// for the series and the alarm lines; the axis's own title, colour and numbers are undone by
// ClearAxis.
void TSensorsChart::ShowOnAxis(TSensorItem item, TSensorAxis axis) {
    const TViewerSettings& settings = window_.Settings();
    const QColor colour = ToQColor(SensorColour(item, settings));
    QCPAxis* target = Axis(axis);
    platform::ui::LineSeries* series = Series(item);
    series->setColor(colour);
    chart_->setAxisTitle(target, ToQString(SensorAxisTitle(item, settings.ANames)), colour);
    nearest_[Slot(item)]->setPen(QPen(colour));
    const std::array<TAlarmLine, 2> alarms{alarms_[Slot(item)].Upper, alarms_[Slot(item)].Lower};
    for (std::size_t l = 0; l < 2; ++l) {
        ColourLine* line = alarmLines_[Slot(item)][l];
        if (!line) continue;
        // The pen is copied and only its colour changed, which keeps the dotted style and width
        // given in SetUpSeries.
        QPen pen = line->pen();
        pen.setColor(colour);
        line->setPen(pen);
        line->setAnnotationColor(colour);
        line->setAxis(target);
        // A line is shown only if the file has that alarm active, so one sensor can show its upper
        // line and not its lower one.
        line->setActive(alarms[l].Active);
    }
    chart_->setSeriesAxis(series, target);
    series->setParked(false);
    chart_->setAxisColor(target, colour);
    target->setTickLabels(true);
}

void TSensorsChart::Park(TSensorItem item) {
    platform::ui::LineSeries* series = Series(item);
    chart_->setSeriesAxis(series, parkingAxis_);
    series->setParked(true);
    // The alarm lines go with their series; left on the old axis, they would stay drawn against
    // the next sensor's scale.
    for (ColourLine* line : alarmLines_[Slot(item)]) {
        if (!line) continue;
        line->setAxis(parkingAxis_);
        line->setActive(false);
    }
}

// An axis without a sensor keeps its line (the user clicks it to assign
// one) but shows no numbers of its own.
void TSensorsChart::ClearAxis(TSensorAxis axis) {
    chart_->setAxisTitle(Axis(axis), QString(), Qt::black);
    chart_->setAxisColor(Axis(axis), Qt::black);
    Axis(axis)->setTickLabels(false);
}

void TSensorsChart::ApplySeriesLooks() {
    const bool points = window_.Settings().SensorsPointsVisible;
    const QCPRange visible = chart_->xAxis->range();
    for (std::size_t i = 1; i < kSensorItemCount; ++i) {
        const SeriesLook look = SensorSeriesLook(series_[i]->parked(), points);
        // Density depends on the visible time range and the plot's width, not just on the data, so
        // the result goes stale after a zoom, a step or a resize. A dense series loses its point
        // marks and its antialiasing, while its line still follows the look.
        const bool dense = DenseInView(*series_[i]->data(), visible, chart_->plotRect().width());
        series_[i]->setLineVisible(look.line);
        series_[i]->setPointerVisible(look.pointers && !dense);
        series_[i]->setAntialiased(!dense);
    }
}

void TSensorsChart::ApplyToolStates() {
    const TViewerSettings& settings = window_.Settings();
    ApplySeriesLooks();
    // The indicator needs both its setting and at least one sensor on an axis, since without a
    // sensor it would have no value to read.
    cursor_->setActive(settings.SensorsIndicatorVisible && !assignment_.AllParked());
    // True ties the cursor to the mouse; it does not fix the cursor in place.
    cursor_->setFollowMouse(settings.SensorsIndicatorLock);
    for (std::size_t i = 1; i < kSensorItemCount; ++i) nearest_[i]->setActive(settings.SensorsNearestVisible);
}

// Recolours in place, without a new assignment, so the axis range and zoom are left as they are. A
// key that is no colour option, or one that yields no change for the current assignment, ends the
// call without a repaint.
void TSensorsChart::OnColourOptionChanged(const QString& key) {
    const auto option = ColourOptionOfKey(key.toStdString());
    if (!option) return;
    const auto change = viewer::ColourOptionChanged(*option, assignment_);
    if (!change) return;
    const QColor colour = ToQColor(ColourOptionValue(*option, window_.Settings()));
    QCPAxis* axis = Axis(change->axis);
    Series(change->item)->setColor(colour);
    axis->setLabelColor(colour);
    chart_->setAxisColor(axis, colour);
    if (change->nearestTool) nearest_[Slot(change->item)]->setPen(QPen(colour));
    if (change->alarmLines) {
        // The pointers are used without a null test here, so the alarmLines flag may be true only
        // for sensors that had their lines made in SetUpSeries.
        for (ColourLine* line : alarmLines_[Slot(change->item)]) {
            QPen pen = line->pen();
            pen.setColor(colour);
            line->setPen(pen);
            line->setAnnotationColor(colour);
        }
    }
    emit navigatorTwinColourChanged(change->navigatorPosition, colour);
    Repaint();
}

// --- band, zoom and steps ------------------------------------------------------

platform::BandSpan TSensorsChart::Band() const {
    // Before a file is shown there is no band to follow, so the chart's own range stands in for
    // it. StepClicked and the sync badge then compare the view with itself.
    if (window_.State().FileShown()) return window_.State().Band();
    const QCPRange range = chart_->xAxis->range();
    return {range.lower, range.upper};
}

// The plot's edges are the axis's ends (the bottom axis keeps no pixel
// offsets), so the view is the axis range as the chart holds it, zoomed or
// shifted, to the last bit.
platform::BandSpan TSensorsChart::SyncView() {
    const QCPRange range = chart_->axisLimits(chart_->xAxis);
    return {range.lower, range.upper};
}

void TSensorsChart::ShowBand(double left, double right) {
    // Unzooming comes before the new range is set, so that left and right have the last word on
    // the time axis.
    if (chart_->isZoomed()) chart_->resetZoom();
    chart_->setAxisRange(chart_->xAxis, left, right);
    Repaint();
}

// Moves this chart alone and leaves the state's band untouched, so the view and the band differ
// afterwards until a new band or an unzoom brings them together.
void TSensorsChart::ShiftView(bool forward) {
    const QCPRange range = chart_->xAxis->range();
    const platform::BandSpan shifted = viewer::ShiftView({range.lower, range.upper}, forward);
    chart_->setAxisRange(chart_->xAxis, shifted.start, shifted.end);
    Repaint();
}

void TSensorsChart::StepClicked(bool forward) {
    if (window_.State().IsLoading() || !OverviewActive()) return;
    const QCPRange range = chart_->xAxis->range();
    // The view is compared with the band to choose what moves. Either this chart shifts by itself,
    // or the signal asks for the band to step, and the new band then comes back through
    // OnStateChanged and ShowBand.
    if (SensorsPanelStepFor({range.lower, range.upper}, Band()) == SensorsPanelStep::ShiftChart) {
        ShiftView(forward);
    } else {
        emit bandStepRequested(forward);
    }
}

void TSensorsChart::ZoomReset() { chart_->resetZoom(); }

void TSensorsChart::UnZoomStep() { chart_->undoZoom(); }

// The platform has zoomed the bottom axis and the left and right axes (the
// left inner one and the hidden one); the locks decide for the value axes.
void TSensorsChart::OnZoomed(const QRect& rect) {
    // The hidden axis was scaled along with the zoom, so its fixed range is put back.
    chart_->setAxisRange(chart_->yAxis2, 0, kRightAxisMax);
    const TViewerSettings& settings = window_.Settings();
    // The locks are passed in axis order, and the returned actions are indexed by TSensorAxis in
    // the same order.
    const std::array<AxisZoomAction, 4> actions =
        SensorsZoomActions({settings.SensorsLeftInnerZoomLock, settings.SensorsLeftOuterZoomLock,
                            settings.SensorsRightInnerZoomLock, settings.SensorsRightOuterZoomLock});
    // The left inner axis is missing here because the platform has already zoomed it; applying the
    // rectangle again would zoom it twice.
    for (const TSensorAxis axis : {TSensorAxis::LeftOuter, TSensorAxis::RightInner, TSensorAxis::RightOuter}) {
        if (actions[static_cast<std::size_t>(axis)] != AxisZoomAction::FollowRectangle) continue;
        QCPAxis* valueAxis = Axis(axis);
        // The axis still has its range from before the zoom, so the rectangle's rows convert to
        // the values the user saw. On an axis showing 0 to 100 over 200 rows, a rectangle from row
        // 50 to row 100 of the plot gives 75 at its top and 50 at its bottom, and RangeFromRows
        // makes the new range of the two.
        const platform::AxisSpanRange range =
            RangeFromRows(valueAxis->pixelToCoord(rect.top()), valueAxis->pixelToCoord(rect.bottom()));
        chart_->setAxisRange(valueAxis, range.lower, range.upper);
    }
    if (actions[static_cast<std::size_t>(TSensorAxis::LeftInner)] == AxisZoomAction::Automatic)
        chart_->setAxisAutomatic(Axis(TSensorAxis::LeftInner));
}

// Fully unzoomed, the chart shows the navigator's window again.
void TSensorsChart::OnZoomUndone() {
    // While a zoom step remains, the range that the undo restored is kept.
    if (chart_->isZoomed()) return;
    // The band is used and not the range from before the zoom, so a shift made with the step
    // buttons before zooming is dropped as well.
    const platform::BandSpan band = Band();
    chart_->setAxisRange(chart_->xAxis, band.start, band.end);
}

// --- mouse ----------------------------------------------------------------------

void TSensorsChart::OnAxisClicked(QCPAxis* axis, const QPoint& pos) {
    for (std::size_t a = 0; a < axes_.size(); ++a) {
        // A click on an axis that is not one of the four, such as the time axis, matches nothing
        // and opens no menu.
        if (axes_[a] == axis) axisMenus_[a]->popup(chart_->mapToGlobal(pos));
    }
}

void TSensorsChart::OnClicked(const QPoint& pos) {
    const QRect plot = chart_->plotRect();
    // The comparisons are strict, so the outermost pixels do not count as the plot. With a left
    // edge at 75 and a width of 400, QRect's right is 474 and clicks at 76 to 473 are taken.
    const bool inside = pos.x() > plot.left() && pos.x() < plot.right() && pos.y() > plot.top() && pos.y() < plot.bottom();
    if (inside) emit timeClicked(chart_->xAxis->pixelToCoord(pos.x()));
}

void TSensorsChart::OnMouseMove(const QPoint& pos) {
    std::array<int, 4> positions{};
    // The positions are read anew on each move because the axis lines shift when tick labels,
    // titles or margins change.
    for (std::size_t a = 0; a < axes_.size(); ++a) positions[a] = chart_->axisLinePixel(axes_[a]);
    chart_->setCursor(AxisUnderMouse(pos.x(), positions) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Only the overlay is redrawn, which spares drawing all the series again on every mouse move.
    if (OverviewActive()) chart_->replotOverlay();
}

bool TSensorsChart::eventFilter(QObject* watched, QEvent* event) {
    // Before the chart draws what it was asked to while hidden.
    if (watched == chart_ && event->type() == QEvent::Show) FillPendingPoints();
    // The move is observed and not consumed: the base class's result is returned, so the chart
    // still receives the event for its own handling.
    if (watched == chart_ && event->type() == QEvent::MouseMove)
        OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QWidget::eventFilter(watched, event);
}

// With repaint false the cursor moves but shows its new place only at the next redraw, which lets
// a caller combine it with other changes.
void TSensorsChart::SetValueCursor(double dateTime, bool repaint) {
    cursor_->setX(dateTime);
    if (repaint) Repaint();
}

// The clock is kept by address and must outlive its use here. The time of the last move is taken
// again because readings of two different clocks cannot be compared.
void TSensorsChart::SetClock(platform::Clock& clock) {
    clock_ = &clock;
    cursorMovedAt_ = clock.steadyNow();
}

bool TSensorsChart::CursorLabelShown() const {
    // The steady clock is not affected by changes of the system time. A cursor last moved at 10.0
    // s and asked about at 12.5 s gives 2500 ms.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->steadyNow() - cursorMovedAt_);
    return CursorLabelVisible(elapsed.count());
}

// --- painting -------------------------------------------------------------------

bool TSensorsChart::OverviewActive() const { return window_.ActiveView() == TActiveView::Overview; }

void TSensorsChart::Repaint() {
    // A hidden chart or a running load turns the request into a flag, so any number of calls made
    // meanwhile cost one replot later. Waiting points are filled in just before the replot, so it
    // does not draw empty series.
    if (isVisible() && !window_.State().IsLoading()) {
        repaintPending_ = false;
        FillPendingPoints();
        chart_->replot();
    } else {
        repaintPending_ = true;
    }
}

void TSensorsChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // If a load is still running, Repaint sets the flag again and the request is not lost.
    if (repaintPending_) Repaint();
}

// States the drawing reads, set before the layers are drawn.
void TSensorsChart::BeforeReplot() {
    // Done on each full replot because the density may have changed since the last one through a
    // new range or plot width.
    ApplySeriesLooks();
    cursor_->setAnnotationVisible(CursorLabelShown());
}

void TSensorsChart::AfterDraw(QCPPainter* painter) {
    // Cleared before any return, so a draw without a readout does not leave the values and circle
    // positions of an earlier one behind.
    lastReadout_.clear();
    lastReadoutPoints_.clear();
    if (!OverviewActive()) return;
    // An overlay-only repaint skips BeforeReplot: the label's minute is
    // checked here too, and a change is drawn by one more overlay repaint.
    if (cursor_->annotationVisible() != CursorLabelShown()) {
        cursor_->setAnnotationVisible(CursorLabelShown());
        // The repaint is queued for the event loop because this code runs inside a draw. The flag
        // was set just above, so the next pass finds both sides equal and the repaints do not go
        // on. With the chart as context, the call is dropped if the chart is destroyed first.
        QTimer::singleShot(0, chart_, &Chart::replotOverlay);
    }
    const QCPRange bottom = chart_->xAxis->range();
    const SyncBadge badge = SyncBadgeFor({bottom.lower, bottom.upper}, Band());
    if (assignment_.AllParked()) {
        DrawPrompt(painter);
    } else {
        if (window_.Settings().SensorsIndicatorVisible) DrawReadout(painter);
        DrawBadge(painter, badge);
    }
    // Sent with the prompt as well as with the readout, but not when another view is active,
    // because of the return above.
    emit viewDrawn(bottom.lower, bottom.upper);
}

void TSensorsChart::DrawPrompt(QCPPainter* painter) {
    const QRect plot = chart_->plotRect();
    painter->save();
    painter->setPen(QPen(Qt::blue, 1, Qt::DotLine));
    painter->setBrush(Qt::white);
    // The white fill covers the empty plot before the text is drawn on it.
    painter->drawRect(plot);
    QFont font = TahomaFont(chart_->font());
    font.setPointSize(kPromptPointSize);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const TextOrigin origin =
        CentredNoticeOrigin(plot.left(), plot.top(), plot.width(), plot.height(), kPromptWidth, kPromptHeight);
    DrawNoticeText(painter, plot, QPoint(origin.x, origin.y), PromptText);
    painter->restore();
}

int TSensorsChart::ReadoutIndex(TSensorItem item) {
    const platform::ui::LineSeries* series = Series(item);
    const QCPRange visible = chart_->xAxis->range();
    // The key holds all that the search depends on, so repaints with the same cursor, range and
    // data reuse the index. Code that replaces a series' points must raise dataGeneration_ as
    // well.
    const CursorIndexCache::Key key{cursor_->x(), visible.lower, visible.upper, dataGeneration_};
    return readoutCache_[Slot(item)].IndexFor(key, series->pointCount(), [&] {
        return LineCursorIndex(*series->data(), visible, cursor_->x());
    });
}

void TSensorsChart::DrawReadout(QCPPainter* painter) {
    const TViewerSettings& settings = window_.Settings();
    std::vector<SensorReadout> readouts;
    std::vector<QColor> circleColours;
    for (const TSensorItem item : kSensorReadoutOrder) {
        platform::ui::LineSeries* series = Series(item);
        // An empty series can occur while a file's points are still waiting, and it has no index
        // to read.
        if (series->parked() || series->pointCount() == 0) continue;
        const int index = ReadoutIndex(item);
        // No point of this series lies in the visible range, so it gets neither a value nor a
        // circle.
        if (index < 0) continue;
        const double value = series->yAt(index);
        // The readout's name is the axis title that ShowOnAxis set, so the text matches what
        // stands beside the axis.
        readouts.push_back({series->valueAxis()->label().toStdString(), value,
                            std::string(SensorReadoutMask(item, settings)), SensorColour(item, settings)});
        // Converted on the series' own value axis, as the four scales differ. The points and
        // circleColours grow together, and the drawing loop below pairs them by index.
        lastReadoutPoints_.push_back(chart_->toPixel(series->xAt(index), value, series->valueAxis()));
        circleColours.push_back(series->color());
    }
    lastReadout_ = SensorsReadout(cursor_->x(), readouts, ReadoutFormatsOf(settings));
    painter->save();
    painter->setFont(TahomaFont(chart_->font()));
    // A narrow chart breaks the readout; the plot moves down for its lines.
    const int lines = DrawRuns(painter, chart_->rect().topLeft() + kReadoutOrigin, lastReadout_, chart_->rect().right() - 4);
    KeepTextLinesFree(*chart_, kReadoutTopMargin, lines, QFontMetrics(painter->font()).lineSpacing());
    painter->setPen(Qt::NoPen);
    // The circles come after the text and have no outline, so where they meet the readout they lie
    // on top of it.
    for (std::size_t i = 0; i < lastReadoutPoints_.size(); ++i) {
        painter->setBrush(circleColours[i]);
        painter->drawEllipse(lastReadoutPoints_[i], kReadoutCircleRadius, kReadoutCircleRadius);
    }
    painter->restore();
}

void TSensorsChart::DrawBadge(QCPPainter* painter, const SyncBadge& badge) {
    painter->save();
    painter->setFont(TahomaFont(chart_->font()));
    const QFontMetrics metrics(painter->font());
    const QString text = ToQString(badge.text);
    // The text's width is measured with the font just set on the painter; measuring with another
    // font would place the badge wrongly against the chart's right edge.
    const BadgePlacement place = PlaceBadge(chart_->rect().right(), metrics.horizontalAdvance(text));
    const QIcon icon = style()->standardIcon(badge.synced ? QStyle::SP_DialogApplyButton : QStyle::SP_BrowserReload);
    icon.paint(painter, QRect(place.imageX, place.y, kBadgeIconSize, kBadgeIconSize));
    painter->setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to bring the top of the text level with
    // the icon: at y = 4 with an ascent of 11 the baseline is at 15.
    painter->drawText(QPoint(place.textX, place.y + metrics.ascent()), text);
    painter->restore();
}

}  // namespace jov::viewer::app
