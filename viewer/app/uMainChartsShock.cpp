/*
 * Shows the selected shock event as acceleration curves over time and as a spectrum, one of the
 * two in front, beside a table of the front chart's values. State changes of the window arrive in
 * OnStateChanged: a new file empties the view, a new selection goes through ShowShockEvent, where
 * view_ works out the points, and both end in FillCharts, which hands them to the series and the
 * table. The spectrum check box alone decides which chart is in front, and ShownChart reads it for
 * zooming, cursor moves and the table. Visibility and colours come from the window's settings, so
 * the setting must be written before the code here applies it. Each drawing first brings series
 * and cursor labels up to date and afterwards paints the info line from view_, so the data must be
 * complete before a replot.
 */
#include "viewer/app/uMainChartsShock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "datafile/uTChartTools.h"
#include "viewer/app/ChartPainting.h"
#include "viewer/app/uColorGallery.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uToolButton.h"
#include "viewer/app/uShockValueGrid.h"

namespace jov::viewer::app {

using platform::ui::Chart;

namespace {

// The position in this list is the axis index, 0 to 3, that curves_, bars_, nearest_, galleries_
// and kSeriesColors share. Reordering one of them alone would pair a series with another's name,
// colour or data.
constexpr std::array<const char*, 4> kAxisNames{"X", "Y", "Z", "Total"};
// Where the info line's text starts, measured from the chart's top left corner.
constexpr int kInfoLeft = 56;
constexpr int kInfoTop = 18;
// Room for one info line between title and plot.
constexpr int kInfoTopMargin = 24;
// Width of a shown series' column; a hidden one gets 0 in ApplyGridColumnWidths.
constexpr int kGridColumnWidth = 80;

// A series' colour: where the settings keep it, its key in "Colors" and its
// gallery, by axis (X, Y, Z, Total).
struct SeriesColorSpec {
    // A pointer to member, so one entry serves both to read the colour and to write it back, as
    // settings.*field.
    platform::TColor TViewerSettings::*field;
    const char* key;
    const char* gallery;
};
// Looked up by axis index, so the entries must stay in X, Y, Z, Total order whatever order the
// colour menu uses.
constexpr std::array<SeriesColorSpec, 4> kSeriesColors{{
    {&TViewerSettings::AccXColor, "Acc. X Series", "clrgalShockX"},
    {&TViewerSettings::AccYColor, "Acc. Y Series", "clrgalShockY"},
    {&TViewerSettings::AccZColor, "Acc. Z Series", "clrgalShockZ"},
    {&TViewerSettings::AccTotalColor, "Acc. Total Series", "clrgalShockTotal"},
}};
// The colour menu's items, top to bottom, with the axis each one colours.
constexpr std::array<std::pair<const char*, int>, 4> kColorMenuItems{{
    {"Total Color", 3},
    {"X Color", 0},
    {"Y Color", 1},
    {"Z Color", 2},
}};
// The menus' switches in menu order.
constexpr std::array<ToolSwitch, 4> kSeriesSwitches{{
    {"actShockShowX", "Hide X", "Show X"},
    {"actShockShowY", "Hide Y", "Show Y"},
    {"actShockShowZ", "Hide Z", "Show Z"},
    {"actShockShowTotal", "Hide Total", "Show Total"},
}};
// The first two act on the curves alone; UpdateChartToolsItems names them again to disable them
// while the spectrum is in front.
constexpr std::array<ToolSwitch, 5> kToolSwitches{{
    {"actShockShowNearest", "Hide Nearest", "Show Nearest"},
    {"actShockShowPoints", "Hide Points", "Show Points"},
    {"actShockToolsIndicator", "Hide Indicator", "Show Indicator"},
    {"actShockIndicatorMouseLock", "Lock Indicator", "Unlock Indicator"},
    {"actShockGAxisLock", "Unlock Acc. Axis", "Lock Acc. Axis"},
}};
// A shown gallery's left edge lies this far left of the area's right edge.
constexpr int kGalleryRightOffset = 186;

}  // namespace

// Builds the widgets in an order that later steps rely on: charts, series and cursors first, then
// the controls, then the table binding, colours and visibility, which use them all. Signals that
// read state are connected here as well, so a member used in a handler must exist before the first
// drawing.
TShockEventCharts::TShockEventCharts(TJovMainForm& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("ShockEventCharts");
    events_ = &noEvents_;
    mission_ = &noMission_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlSelectedShockTools");
    toolBar_ = bar;
    layout->addWidget(bar);
    tableSplitter_ = new QSplitter(Qt::Horizontal, this);
    tableSplitter_->setObjectName("ShockTableSplitter");
    stack_ = new QStackedWidget(tableSplitter_);
    tableSplitter_->addWidget(stack_);
    tableSplitter_->addWidget(NewValueGrid());
    // Extra width goes to the charts; the table keeps its own width when the window grows.
    tableSplitter_->setStretchFactor(0, 1);
    tableSplitter_->setStretchFactor(1, 0);
    // The glyph buttons stand in a column at the right edge, under the
    // events chart's: the button bar keeps the width it had.
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(tableSplitter_, 1);
    body->addWidget(NewGlyphColumn());
    layout->addLayout(body, 1);

    chart2_ = NewChart("Chart2", "Selected Shock Event", "time / msec", "Acc. (g)");
    // The left title is a starting value for the first spectrum type; FillCharts replaces it once
    // an event is shown.
    chartSpec_ = NewChart("chartSpecAnalysis", "Selected Shock Event (Spectral Analysis)", "Frequency (HZ)",
                          ToQString(SpecTypeTexts[0]));
    // One pass per axis gives the curve, the bars and the nearest marker the same index, which the
    // loops over 0 to 3 further down depend on.
    for (std::size_t axis = 0; axis < 4; ++axis) {
        curves_[axis] = chart2_->addLineSeries(kAxisNames[axis]);
        curves_[axis]->setPointerSize(6);
        bars_[axis] = chartSpec_->addBarSeries(kAxisNames[axis]);
        nearest_[axis] = chart2_->addNearestMarker(curves_[axis]);
    }
    chartTool3_ = chart2_->addScopeCursor();
    chartTool3_->setObjectName("ChartTool3");
    // Stays off at the start; CurvePointClicked gives it its position.
    chartTool3_->setActive(false);
    connect(chart2_, &Chart::seriesClicked, this, &TShockEventCharts::CurvePointClicked);
    curveCursor_ = chart2_->addValueCursor();
    specCursor_ = chartSpec_->addValueCursor();
    // A move of either cursor restarts the one shared stopwatch, so the label's visibility is
    // counted from the latest move in whichever chart it happened.
    for (platform::ui::ValueCursor* cursor : {curveCursor_, specCursor_}) {
        connect(cursor, &platform::ui::ValueCursor::moved, this, [this] {
            cursorStopwatch_.Restart();
            UpdateShockCursorAnnotation();
        });
    }
    // The label's visibility depends on elapsed time, which changes without any signal, so it is
    // worked out again at each drawing.
    for (Chart* chart : {chart2_, chartSpec_})
        connect(chart, &Chart::beforeDraw, this, [this](QCPPainter*) { UpdateShockCursorAnnotation(); });
    // Zooming or resizing changes how dense the points lie without touching a setting, so the
    // series' look is decided anew before the chart draws.
    for (Chart* chart : {chart2_, chartSpec_})
        connect(chart, &Chart::beforeDraw, this, [this](QCPPainter*) { ApplySeriesShown(); });
    // No signal for RestoreSelection is used here; the button follows it whenever the curves are
    // drawn.
    connect(chart2_, &Chart::beforeDraw, this,
            [this](QCPPainter*) { seriesButton_->setEnabled(!window_.State().Selection().RestoreSelection); });
    alarmMin_ = chart2_->addColourLine(chart2_->yAxis);
    alarmMax_ = chart2_->addColourLine(chart2_->yAxis);
    // Both limits stay hidden until ShowLoadedCharts passes on the alarm values of a loaded file.
    for (platform::ui::ColourLine* line : {alarmMin_, alarmMax_}) {
        line->setPen(QPen(Qt::red, 1, Qt::DashLine));
        line->setActive(false);
    }
    // Painted after the chart, so the text, the cursor circles and the repainted bars lie on top
    // of the series.
    connect(chart2_, &Chart::afterDraw, this, [this](QCPPainter* painter) { DrawInfoLine(chart2_, painter, false); });
    connect(chartSpec_, &Chart::afterDraw, this,
            [this](QCPPainter* painter) { DrawInfoLine(chartSpec_, painter, true); });
    stack_->addWidget(chart2_);
    stack_->addWidget(chartSpec_);

    // Must come before BindChartGrid2, which reads the check box created here to find the chart in
    // front.
    SetUpControls(bar);
    SetUpColorGalleries();
    BindChartGrid2();
    ConnectActions();
    ApplyColors();
    ApplyVisibility();
    // Also the way back for a colour picked in a gallery here: ColorGalleryChange only stores it
    // and emits this signal.
    connect(&window_, &TJovMainForm::colorChanged, this, [this] { ApplyColors(); });
    // Subscribed last, so a state change finds all charts and controls in place.
    subscription_ = window_.State().Subscribe([this](TStateChanges changes) { OnStateChanged(changes); });
}

// A set of changes can hold several at once, so they are handled from the widest to the narrowest.
// File does not return: with File and Selection together the view is first emptied, then filled
// with the selected event of the new file.
void TShockEventCharts::OnStateChanged(TStateChanges changes) {
    if (changes.Has(TStateChange::File)) {
        const TLoadPipeline& pipeline = window_.Load()->Pipeline();
        ShowLoadedCharts(pipeline.Chart(), pipeline.Events(), pipeline.Mission());
    }
    if (changes.Has(TStateChange::Selection)) {
        ShowShockEvent(window_.State().SelectedEvent());
        // The selection has already redrawn both charts, which covers the filter and format
        // changes below.
        return;
    }
    // None of these needs new points. The info line takes its formats from the settings while it
    // is painted, and series visibility is checked before drawing, so one redraw is enough however
    // many of the three changed.
    for (const TStateChange change : {TStateChange::Filter, TStateChange::DateFormat, TStateChange::NumberFormat}) {
        if (changes.Has(change)) {
            chart2_->replot();
            chartSpec_->replot();
            return;
        }
    }
}

QWidget* TShockEventCharts::NewValueGrid() {
    valueGrid_ = new TShockValueGrid(this);
    chartGrid2_ = new QTableView(this);
    chartGrid2_->setObjectName("ChartGrid2");
    chartGrid2_->setModel(valueGrid_);
    chartGrid2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chartGrid2_->setSelectionBehavior(QAbstractItemView::SelectRows);
    chartGrid2_->setSelectionMode(QAbstractItemView::SingleSelection);
    chartGrid2_->verticalHeader()->setVisible(false);
    chartGrid2_->horizontalHeader()->setDefaultSectionSize(kGridColumnWidth);
    // Permits the zero width that ApplyGridColumnWidths gives to the columns of hidden series.
    chartGrid2_->horizontalHeader()->setMinimumSectionSize(0);
    chartGrid2_->setWordWrap(false);
    // Row height follows the font, with 4 pixels to spare, so a larger font is not cut off.
    chartGrid2_->verticalHeader()->setDefaultSectionSize(chartGrid2_->fontMetrics().height() + 4);
    // Only the visibility is set here; the width waits for the first resize, when the splitter has
    // a size to divide.
    chartGrid2_->setVisible(window_.Settings().ShockTableVisible);
    connect(chartGrid2_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ChartGrid2CellClick(index.row()); });
    return chartGrid2_;
}

// Reads the check box and not the stack, so it already answers for the new chart while
// SpectrumSwitchClick is still running. It may not be called before SetUpControls has made the
// box.
Chart* TShockEventCharts::ShownChart() const { return swtSpecAnalysis_->isChecked() ? chartSpec_ : chart2_; }

// Run after each fill and each change of the front chart, so the table shows that chart's points
// under the matching heading. The widths are set again afterwards to keep hidden series out of
// view.
void TShockEventCharts::BindChartGrid2() {
    const bool spectrum = swtSpecAnalysis_->isChecked();
    valueGrid_->setChart(ShownChart(), spectrum ? "Frequency" : "Time / msec");
    ApplyGridColumnWidths();
}

void TShockEventCharts::ApplyGridColumnWidths() {
    const TViewerSettings& settings = window_.Settings();
    const std::array<std::pair<int, bool>, 4> columns{{{TShockValueGrid::XColumn, settings.ShockXVisible},
                                                       {TShockValueGrid::YColumn, settings.ShockYVisible},
                                                       {TShockValueGrid::ZColumn, settings.ShockZVisible},
                                                       {TShockValueGrid::TotalColumn, settings.ShockTotalVisible}}};
    // Hidden series keep their column at width 0, so the column numbers stay fixed and
    // FitValueGridWidth can add up all widths without asking which are shown.
    for (const auto& [column, shown] : columns) chartGrid2_->setColumnWidth(column, shown ? kGridColumnWidth : 0);
    // Has no switch in the settings and is kept closed.
    chartGrid2_->setColumnWidth(TShockValueGrid::RightAxisColumn, 0);
}

// Fits the width each time the table is opened, which replaces a splitter position set by hand
// before it was closed.
void TShockEventCharts::ShowValueGrid(bool shown) {
    chartGrid2_->setVisible(shown);
    if (shown) FitValueGridWidth();
}

// The table opens as wide as its shown columns, up to half the area, so
// every value of a row is in view beside the chart.
void TShockEventCharts::FitValueGridWidth() {
    const int area = tableSplitter_->width() - tableSplitter_->handleWidth();
    // Before the first layout there is no width to divide. Returning without setting
    // valueGridFitted_ lets resizeEvent try again.
    if (area <= 0) return;
    int columns = 0;
    for (int column = 0; column < valueGrid_->columnCount(); ++column) columns += chartGrid2_->columnWidth(column);
    // Adds the frame on both sides and room for a vertical scroll bar, which would otherwise take
    // its width from the columns.
    const int table = columns + 2 * chartGrid2_->frameWidth() +
                      chartGrid2_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, chartGrid2_);
    // With an area of 600 and a table that needs 420, the table gets min(420, 300) = 300 and the
    // charts 300; with an area of 1000 it gets its 420 and the charts 580.
    const int width = std::min(table, area / 2);
    tableSplitter_->setSizes({area - width, width});
    // From here on resizeEvent leaves the splitter alone, so a position chosen by hand survives a
    // resize of the window.
    valueGridFitted_ = true;
}

void TShockEventCharts::SetClock(platform::Clock& clock) {
    // The stopwatch is replaced, not just restarted, so time measured on the former clock is
    // dropped and the label is judged at once by the new one.
    cursorStopwatch_ = platform::Stopwatch(clock);
    UpdateShockCursorAnnotation();
}

void TShockEventCharts::UpdateShockCursorAnnotation() {
    const bool visible = CursorLabelVisible(cursorStopwatch_.ElapsedMs());
    // An inactive cursor is left untouched; its label is decided by the next update after it has
    // been switched on.
    for (platform::ui::ValueCursor* cursor : {curveCursor_, specCursor_})
        if (cursor->active()) cursor->setAnnotationVisible(visible);
}

// Moves the cursor of the front chart to the clicked row's time or frequency. The replot then
// repaints the info line, which looks up the values at the new position, so nothing is passed to
// it here.
void TShockEventCharts::ChartGrid2CellClick(int row) {
    if (window_.State().IsLoading()) return;
    const std::optional<double> x = valueGrid_->xAt(row);
    // A row without an x value leaves the cursor where it is.
    if (!x) return;
    platform::ui::ValueCursor* cursor = swtSpecAnalysis_->isChecked() ? specCursor_ : curveCursor_;
    cursor->setX(*x);
    ShownChart()->replot();
}

void TShockEventCharts::Repaint() { ShownChart()->replot(); }

void TShockEventCharts::UnZoomStep() { ShownChart()->undoZoom(); }

void TShockEventCharts::ZoomReset() { ZoomResetChart(*ShownChart()); }

void TShockEventCharts::CurvePointClicked(platform::ui::ChartSeries* series, int index) {
    // Clicks on any series other than the four curves are ignored.
    if (std::find(curves_.begin(), curves_.end(), series) == curves_.end()) return;
    // The index is checked against the series' present points before they are read, so an out of
    // range one has no effect.
    if (index < 0 || index >= series->pointCount()) return;
    chartTool3_->setPosition(series->xAt(index), series->yAt(index));
}

Chart* TShockEventCharts::NewChart(const QString& name, const QString& title, const QString& bottomTitle,
                                   const QString& leftTitle) {
    auto* chart = new Chart(this);
    chart->setObjectName(name);
    // Pushes the plot area down a row, which frees row 0 for the title.
    chart->plotLayout()->insertRow(0);
    auto* titleElement = new QCPTextElement(chart, title, QFont(font().family(), 10));
    titleElement->setObjectName("title");
    chart->plotLayout()->addElement(0, 0, titleElement);
    // Room for the info line between title and plot.
    chart->axisRect()->setMinimumMargins(QMargins(0, kInfoTopMargin, 0, 0));
    chart->setAxisTitle(chart->xAxis, bottomTitle);
    chart->setAxisTitle(chart->yAxis, leftTitle);
    // Keeps the pointers and bar tops at the extremes inside the plot.
    chart->setAxisOffsets(chart->yAxis, 6, 6);
    // Sets the lock as the settings have it at the start; later changes come through the
    // actShockGAxisLock action.
    LockAccelerationAxis(*chart, window_.Settings().ShockAxisZoomLock);
    chart->setZoomHistoryEnabled(true);
    return chart;
}

// The switch and the buttons take the top row; the spectrum's lists a row
// of their own below it, so the bar still fits a narrow window while they
// are shown. Hidden, the lower row takes no room.
void TShockEventCharts::SetUpControls(QWidget* bar) {
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* spectrumRow = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(spectrumRow);
    swtSpecAnalysis_ = new QCheckBox("Spec. Analysis", bar);
    swtSpecAnalysis_->setObjectName("swtSpecAnalysis");
    lblSpecType_ = new QLabel("Spectrum Type", bar);
    cmbSpecType_ = new QComboBox(bar);
    cmbSpecType_->setObjectName("cmbSpecType");
    // The entries keep the order of SpecTypeTexts because ShowShockEvent passes the bare index on
    // as the option; the same holds for the windows below.
    for (std::string_view text : SpecTypeTexts) cmbSpecType_->addItem(ToQString(text));
    lblWghWindow_ = new QLabel("Weighting Win.", bar);
    cmbWghWindow_ = new QComboBox(bar);
    cmbWghWindow_->setObjectName("cmbWghWindow");
    for (std::string_view text : WindowTexts) cmbWghWindow_->addItem(ToQString(text));
    lblSpecType_->setBuddy(cmbSpecType_);
    lblWghWindow_->setBuddy(cmbWghWindow_);
    row->addWidget(swtSpecAnalysis_);
    spectrumRow->addWidget(lblSpecType_);
    spectrumRow->addWidget(cmbSpecType_);
    spectrumRow->addWidget(lblWghWindow_);
    spectrumRow->addWidget(cmbWghWindow_);
    spectrumRow->addStretch(1);
    row->addStretch(1);
    SetUpMenuButtons(bar, row);
    copyChartButton_ = NewToolButton(bar, "Copy Chart", QStyle::SP_DialogSaveButton);
    copyChartButton_->setObjectName("cxButtonSelectedShockCopyChart");
    row->addWidget(copyChartButton_);
    // Matches the unchecked switch; SpectrumSwitchClick shows the same four widgets when it is
    // turned on.
    for (QWidget* control : std::initializer_list<QWidget*>{lblSpecType_, cmbSpecType_, lblWghWindow_, cmbWghWindow_})
        control->setVisible(false);
    connect(swtSpecAnalysis_, &QCheckBox::toggled, this, &TShockEventCharts::SpectrumSwitchClick);
    // Works out the same event again with the new choice. ShowShockEvent reads both lists itself,
    // so the index sent with the signal is not needed.
    const auto reselect = [this] { ShowShockEvent(view_.SelectedEvent()); };
    // Connected after the lists are filled: the first item added moves the current index from -1
    // to 0, which would otherwise start a recalculation during set-up.
    connect(cmbSpecType_, &QComboBox::currentIndexChanged, this, reselect);
    connect(cmbWghWindow_, &QComboBox::currentIndexChanged, this, reselect);
}

void TShockEventCharts::SetUpMenuButtons(QWidget* bar, QHBoxLayout* row) {
    // The menus come first, since each button below is tied to its menu when it is made.
    colorsMenu_ = NewColorsMenu();
    toolsMenu_ = NewActionsMenu("radmnuShockTools", kToolSwitches);
    seriesMenu_ = NewActionsMenu("radmnuShockSeries", kSeriesSwitches);
    assignColorsButton_ = NewMenuButton(bar, "btnToolsShockChartColors", "Assign Colors", colorsMenu_);
    chartToolsButton_ = NewMenuButton(bar, "btnToolsShockChartTools", "Chart Tools", toolsMenu_);
    seriesButton_ = NewMenuButton(bar, "btnToolsShockChartSeries", "Series Visibility", seriesMenu_);
    for (QToolButton* button : {assignColorsButton_, chartToolsButton_, seriesButton_}) row->addWidget(button);
    // A gallery left open is closed before another colour can be picked from the menu.
    connect(colorsMenu_, &QMenu::aboutToShow, this, &TShockEventCharts::HideColorGalleries);
    // The items are enabled or disabled as the menu opens, so they fit the chart in front at that
    // moment.
    connect(toolsMenu_, &QMenu::aboutToShow, this, &TShockEventCharts::UpdateChartToolsItems);
}

// The event steps, the zoom steps and the two panel switches, as the glyph
// buttons beside the grids and the events chart are made.
QWidget* TShockEventCharts::NewGlyphColumn() {
    auto* tools = new QWidget(this);
    tools->setObjectName("pnlSelectedShockStepTools");
    std::vector<QToolButton*> buttons;
    // Also collects the button in `buttons`, so the order of the calls below is the order handed
    // to PlaceTwoPerRow.
    const auto add = [&](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        QToolButton* button = NewToolButton(tools, hint, icon);
        button->setObjectName(name);
        button->setAccessibleName(hint);
        buttons.push_back(button);
        return button;
    };
    connect(add("btnToolsShockPrevEvent", "Prev. Event", QStyle::SP_MediaSkipBackward), &QToolButton::clicked, this,
            &TShockEventCharts::prevEventClicked);
    connect(add("btnToolsShockNextEvent", "Next Event", QStyle::SP_MediaSkipForward), &QToolButton::clicked, this,
            &TShockEventCharts::nextEventClicked);
    connect(add("cxButtonShockZoomBack", "UnZoom Step", QStyle::SP_ArrowBack), &QToolButton::clicked, this,
            &TShockEventCharts::UnZoomStep);
    connect(add("cxButtonShockZoomReset", "Zoom Reset", QStyle::SP_BrowserReload), &QToolButton::clicked, this,
            &TShockEventCharts::ZoomReset);
    // A panel switch shows its action's state and flips it.
    const std::array<std::tuple<const char*, const char*, QStyle::StandardPixmap>, 2> switches{{
        {"btnToolsShockShowTable", "Show Shock Table", QStyle::SP_FileDialogListView},
        {"btnToolsShockShowEvents", "Show Events Chart", QStyle::SP_FileDialogInfoView},
    }};
    // Paired with `switches` by position: entry i here is the action behind button i there.
    const std::array<const char*, 2> actions{"actShockShowTable", "actShockShowEvents"};
    for (std::size_t i = 0; i < switches.size(); ++i) {
        const auto& [name, hint, icon] = switches[i];
        QToolButton* button = add(name, hint, icon);
        QAction* action = window_.ChartAction(actions[i]);
        // Without its action the button still takes its place in the column, but is neither
        // checkable nor connected.
        if (!action) continue;
        button->setCheckable(true);
        button->setChecked(action->isChecked());
        // The action holds the state and the button mirrors it. A click triggers the action, whose
        // toggled signal sets the button; setChecked does not emit clicked, so the two cannot
        // chase each other.
        connect(action, &QAction::toggled, button, &QToolButton::setChecked);
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
    }
    PlaceTwoPerRow(tools, buttons);
    return tools;
}

// A text button that pops `menu` up below itself (without blocking, so
// the menus also open under test).
QToolButton* TShockEventCharts::NewMenuButton(QWidget* bar, const char* name, const QString& caption, QMenu* menu) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The position is worked out at each click, so the menu opens under the button even after the
    // window has moved. QMenu::popup returns at once, unlike exec.
    connect(button, &QToolButton::clicked, menu,
            [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return button;
}

QMenu* TShockEventCharts::NewActionsMenu(const char* name, std::span<const ToolSwitch> switches) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    for (const ToolSwitch& toolSwitch : switches)
        if (QAction* action = window_.ChartAction(toolSwitch.action)) menu->addAction(action);
    return menu;
}

QMenu* TShockEventCharts::NewColorsMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("radmnuShockColors");
    for (const auto& [caption, axis] : kColorMenuItems)
        connect(menu->addAction(caption), &QAction::triggered, this, [this, axis] { ShowColorGallery(axis); });
    return menu;
}

void TShockEventCharts::SetUpColorGalleries() {
    for (std::size_t axis = 0; axis < galleries_.size(); ++axis) {
        // A child of this widget but in no layout, so it floats above the charts and has to be
        // placed by PlaceColorGallery.
        auto* gallery = new TColorGallery(this);
        gallery->setObjectName(kSeriesColors[axis].gallery);
        const int seriesAxis = static_cast<int>(axis);
        connect(gallery, &TColorGallery::colorChosen, this,
                [this, seriesAxis](platform::TColor color) { ColorGalleryChange(seriesAxis, color); });
        galleries_[axis] = gallery;
    }
}

// Expects an axis from 0 to 3. The current colour and the place are set before the gallery
// appears, so it opens with the series' present colour marked.
void TShockEventCharts::ShowColorGallery(int axis) {
    TColorGallery* gallery = ColorGallery(axis);
    gallery->SetColor(window_.Settings().*kSeriesColors[static_cast<std::size_t>(axis)].field);
    PlaceColorGallery(gallery);
    gallery->raise();
    gallery->show();
}

// Over the top right of the charts, just below the button bar.
void TShockEventCharts::PlaceColorGallery(TColorGallery* gallery) {
    // In a widget 1000 wide the gallery starts at x = 814. QRect::bottom() is the last row inside
    // the bar, so a bar of height 32 at the top gives 31, and the added 1 puts the gallery at y =
    // 32.
    gallery->move(width() - kGalleryRightOffset, toolBar_->geometry().bottom() + 1);
}

// A shown gallery keeps its place at the right edge.
void TShockEventCharts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Gives the table its opening width on the first resize that has room. isHidden asks whether
    // the table itself was switched off, so this also works while the window around it is not on
    // screen yet.
    if (!valueGridFitted_ && !chartGrid2_->isHidden()) FitValueGridWidth();
    for (TColorGallery* gallery : galleries_)
        if (gallery->isVisible()) PlaceColorGallery(gallery);
}

void TShockEventCharts::HideColorGalleries() {
    for (TColorGallery* gallery : galleries_) gallery->hide();
}

// The settings keep the colour as the options do theirs; the change signal
// recolours every chart that shows the series.
void TShockEventCharts::ColorGalleryChange(int axis, platform::TColor color) {
    const SeriesColorSpec& series = kSeriesColors[static_cast<std::size_t>(axis)];
    // The gallery closes even when the same colour was picked again.
    ColorGallery(axis)->hide();
    // An unchanged colour ends here, which saves the redraw of each chart listening to the signal.
    if (window_.Settings().*series.field == color) return;
    window_.Settings().*series.field = color;
    // Sent after the setting is stored, because the receivers, ApplyColors among them, read the
    // colour from the settings.
    emit window_.colorChanged(series.key);
}

// Nearest markers and points belong to the curves: with the spectrum in
// front their switches are off limits.
void TShockEventCharts::UpdateChartToolsItems() {
    const bool curvesShown = !swtSpecAnalysis_->isChecked();
    for (const char* name : {"actShockShowNearest", "actShockShowPoints"})
        if (QAction* action = window_.ChartAction(name)) action->setEnabled(curvesShown);
}

void TShockEventCharts::ConnectActions() {
    // Skips a name without an action, and accepts handlers with or without the new state as their
    // argument.
    const auto onToggle = [this](const char* name, auto handler) {
        if (QAction* action = window_.ChartAction(name)) connect(action, &QAction::toggled, this, handler);
    };
    using Switches = std::span<const ToolSwitch>;
    for (const Switches switches : {Switches(kSeriesSwitches), Switches(kToolSwitches)})
        for (const ToolSwitch& toolSwitch : switches)
            if (QAction* action = window_.ChartAction(toolSwitch.action)) FollowSwitchCaption(action, toolSwitch);
    // ApplyVisibility looks at the settings and not at the action, so the setting has to be
    // written before this handler runs; otherwise the charts would show the former state.
    for (const char* name : {"actShockShowX", "actShockShowY", "actShockShowZ", "actShockShowTotal",
                             "actShockShowPoints", "actShockShowNearest", "actShockToolsIndicator"})
        onToggle(name, [this] { ApplyVisibility(); });
    onToggle("actShockShowTable", [this](bool on) { ShowValueGrid(on); });
    // Applies the new state directly to both cursors, so the lock holds when the front chart
    // changes. ApplyVisibility later sets it again from ShockIndicatorLock, so the two must agree.
    onToggle("actShockIndicatorMouseLock", [this](bool on) {
        curveCursor_->setFollowMouse(on);
        specCursor_->setFollowMouse(on);
    });
    // Both charts take the lock, including the one behind, so switching to the spectrum needs no
    // further step.
    onToggle("actShockGAxisLock", [this](bool locked) {
        LockAccelerationAxis(*chart2_, locked);
        LockAccelerationAxis(*chartSpec_, locked);
    });
    // Found by object name among the window's children. Filtering changes the points themselves,
    // so the event is worked out again and not just redrawn.
    if (QAction* hp = window_.findChild<QAction*>("swtHPFilter"))
        connect(hp, &QAction::toggled, this, [this] {
            // An index past the end of the present list is not shown again.
            if (view_.SelectedEvent() < events_->Count()) ShowShockEvent(view_.SelectedEvent());
        });
}

void TShockEventCharts::ShowLoadedCharts(const TChartData& chartData, const datafile::TEventList& events,
                                         const datafile::TMissionData& mission) {
    // Only the addresses are kept, so the caller's events and mission must stay alive until the
    // next load replaces them.
    events_ = &events;
    mission_ = &mission;
    const auto place = [](platform::ui::ColourLine* line, const TAlarmLine& alarm) {
        line->setActive(alarm.Active);
        line->setValue(alarm.Value);
    };
    place(alarmMin_, chartData.SelectedEventAlarmMin);
    place(alarmMax_, chartData.SelectedEventAlarmMax);
    // Drops the event of the former file, whose index would point into the new list. The charts
    // stay empty until a selection calls ShowShockEvent.
    view_ = ShockEventView();
    // Another file's frequencies: a zoom kept from the last one could show
    // none of them.
    if (chartSpec_->isZoomed()) ZoomResetChart(*chartSpec_);
    FillCharts();
}

void TShockEventCharts::ShowShockEvent(int index) {
    const TViewerSettings& settings = window_.Settings();
    // All options are read at this moment, so a caller changes a list or a setting first and then
    // calls this with the same index.
    view_.Show(*events_, index, *mission_,
               ShockEventOptions{cmbSpecType_->currentIndex(), cmbWghWindow_->currentIndex(), settings.HPFiltering});
    FillCharts();
}

void TShockEventCharts::FillCharts() {
    // Part of the cursor cache's key: new data under an unmoved cursor and an unchanged zoom would
    // otherwise look like the same question.
    ++dataGeneration_;
    curveIndex_.Drop();
    specIndex_.Drop();
    const auto curves = view_.Curves();
    // The key lists keep the order and length of view_.Curves() and view_.Lines(), because
    // CursorIndex searches the keys and DrawInfoLine uses the result as an index into those.
    curveKeys_.clear();
    for (const ShockCurvePoint& point : curves) curveKeys_.push_back(point.ms);
    lineKeys_.clear();
    for (const SpectrumLine& line : view_.Lines()) lineKeys_.push_back(line.hz);
    std::array<QVector<QCPGraphData>, 4> curvePoints;
    for (auto& points : curvePoints) points.reserve(static_cast<qsizetype>(curves.size()));
    for (const ShockCurvePoint& point : curves) {
        // One point feeds all four curves: ms 2.5 with x 1, y 0 and z -3 adds (2.5, 1), (2.5, 0)
        // and (2.5, -3) to the first three, and its total at 2.5 to the last.
        curvePoints[0].append({point.ms, point.x});
        curvePoints[1].append({point.ms, point.y});
        curvePoints[2].append({point.ms, point.z});
        curvePoints[3].append({point.ms, point.total});
    }
    const auto lines = view_.Lines();
    QVector<double> hz;
    std::array<QVector<double>, 4> lineValues;
    for (const SpectrumLine& line : lines) {
        hz.append(line.hz);
        lineValues[0].append(line.x);
        lineValues[1].append(line.y);
        lineValues[2].append(line.z);
        lineValues[3].append(line.total);
    }
    for (std::size_t axis = 0; axis < 4; ++axis) {
        curves_[axis]->setPoints(curvePoints[axis]);
        // The bars share one list of frequencies, so bar number d stands for view_.Lines()[d] on
        // each axis; barRect relies on that when the info line is drawn.
        bars_[axis]->setPoints(hz, lineValues[axis]);
    }
    // Without an event, or while the high-pass result is shown, the spectrum keeps the title it
    // had.
    if (view_.HasEvent() && !view_.HighPassShown())
        chartSpec_->setAxisTitle(chartSpec_->yAxis, ToQString(view_.SpectrumAxisTitle()));
    // The curves of a new event start unzoomed, without the steps of the one
    // before. The spectrum keeps its zoom and history, so the windows and
    // types can be compared at one peak and event after event.
    if (chart2_->isZoomed()) ZoomResetChart(*chart2_);
    // Hands both axes back to automatic ranges, so the new event's extent is fitted and not that
    // of the event before.
    chart2_->setAxisAutomatic(chart2_->xAxis);
    chart2_->setAxisAutomatic(chart2_->yAxis);
    // Drawing paints the info line, which reads view_, the key lists and the series, so the
    // replots come after all of them are filled.
    chart2_->replot();
    chartSpec_->replot();
    // Comes last, so the table is bound to a chart that already holds the new points.
    BindChartGrid2();
}

// The info line, the cursor circles and the repainted bars take their colours from curves_, so
// they follow without being set here.
void TShockEventCharts::ApplyColors() {
    const TViewerSettings& settings = window_.Settings();
    for (std::size_t axis = 0; axis < 4; ++axis) {
        const QColor colour = ToQColor(settings.*kSeriesColors[axis].field);
        curves_[axis]->setColor(colour);
        bars_[axis]->setColor(colour);
        nearest_[axis]->setPen(QPen(colour));
    }
    chart2_->replot();
    chartSpec_->replot();
}

// Switching the filter on without the selected event among the filtered
// ones, or a filter that keeps no event, leaves no event to show.
bool TShockEventCharts::Visible(int axis) const {
    const TViewerSettings& settings = window_.Settings();
    // A hidden selection overrides the four switches: no series shows, and the info line
    // disappears with them.
    if (window_.State().SelectionHidden()) return false;
    const std::array<bool, 4> shown{settings.ShockXVisible, settings.ShockYVisible, settings.ShockZVisible,
                                    settings.ShockTotalVisible};
    return shown[static_cast<std::size_t>(axis)];
}

// Also run before every drawing: the density of the points in view decides
// whether they get pointers.
void TShockEventCharts::ApplySeriesShown() {
    // Runs inside the drawing as well, so it may only set properties of the series and must not
    // ask for a replot.
    const TViewerSettings& settings = window_.Settings();
    const QCPRange visible = chart2_->xAxis->range();
    for (int axis = 0; axis < 4; ++axis) {
        const bool shown = Visible(axis);
        platform::ui::LineSeries* curve = curves_[static_cast<std::size_t>(axis)];
        // Judged over the time range in view and the plot's width in pixels, so zooming in can
        // bring the pointers back and zooming out can remove them.
        const bool dense = DenseInView(*curve->data(), visible, chart2_->plotRect().width());
        curve->setShown(shown);
        // The points switch alone is not enough: the curve must be shown and its points must lie
        // far enough apart.
        curve->setPointerVisible(shown && settings.ShockPointsVisible && !dense);
        // Smoothing is dropped for dense curves and returns once the view holds fewer points.
        curve->setAntialiased(!dense);
        bars_[static_cast<std::size_t>(axis)]->setShown(shown);
    }
}

// Applies all visibility settings together, so the actions for series, points, nearest markers and
// indicator can share one handler. Calling it again with unchanged settings just redraws.
void TShockEventCharts::ApplyVisibility() {
    const TViewerSettings& settings = window_.Settings();
    ApplySeriesShown();
    for (platform::ui::NearestMarker* marker : nearest_) marker->setActive(settings.ShockNearestVisible);
    curveCursor_->setActive(settings.ShockIndicatorVisible);
    specCursor_->setActive(settings.ShockIndicatorVisible);
    curveCursor_->setFollowMouse(settings.ShockIndicatorLock);
    specCursor_->setFollowMouse(settings.ShockIndicatorLock);
    ApplyGridColumnWidths();
    chart2_->replot();
    chartSpec_->replot();
}

// Needs no calculation, because FillCharts fills both charts whichever is in front. The box
// already has its new state here, so BindChartGrid2 and UpdateChartToolsItems pick the right
// chart.
void TShockEventCharts::SpectrumSwitchClick() {
    const bool on = swtSpecAnalysis_->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{lblSpecType_, cmbSpecType_, lblWghWindow_, cmbWghWindow_})
        control->setVisible(on);
    stack_->setCurrentWidget(on ? static_cast<QWidget*>(chartSpec_) : chart2_);
    BindChartGrid2();
    UpdateChartToolsItems();
}

// The displayed point at or left of the cursor; left of every displayed
// point, the first of them (so the info line keeps its values there).
int TShockEventCharts::CursorIndex(bool spectrum) {
    Chart* chart = spectrum ? chartSpec_ : chart2_;
    platform::ui::ValueCursor* cursor = spectrum ? specCursor_ : curveCursor_;
    const std::vector<double>& keys = spectrum ? lineKeys_ : curveKeys_;
    const QCPRange visible = chart->xAxis->range();
    // Holds all that the search below depends on: the cursor, the range in view and, through the
    // generation, the key list. A further input would have to join the key, or an index found
    // earlier could be returned for a different case.
    const CursorIndexCache::Key key{cursor->x(), visible.lower, visible.upper, dataGeneration_};
    CursorIndexCache& cache = spectrum ? specIndex_ : curveIndex_;
    return cache.IndexFor(key, static_cast<int>(keys.size()), [&] {
        // Limits the search to the keys inside the visible range, so the cursor does not report a
        // point that is scrolled out of view.
        const DisplayedIndexes shown = DisplayedIndexesOf(keys, visible);
        return spectrum ? datafile::FindBarCursorIndex(keys, shown.first, shown.last, cursor->x())
                        : datafile::FindLineCursorIndex(keys, shown.first, shown.last, cursor->x());
    });
}

void TShockEventCharts::DrawInfoLine(Chart* chart, QCPPainter* painter, bool spectrum) {
    // Cleared before the checks, so a drawing without an info line does not leave the text of the
    // one before.
    lastInfoLine_.clear();
    const bool anyVisible = Visible(0) || Visible(1) || Visible(2) || Visible(3);
    // These checks come before the event is read: without an event the index could not be used on
    // events_, and during loading the data may be about to change.
    if (!anyVisible || !view_.HasEvent() || view_.Curves().empty() || window_.State().IsLoading()) return;
    const TViewerSettings& settings = window_.Settings();
    if (!settings.ShockIndicatorVisible) return;
    // A negative result means there is no point at the cursor; the event's header is then drawn
    // alone, without values, circles or bars.
    const int d = CursorIndex(spectrum);
    const ReadoutFormats formats = ReadoutFormatsOf(settings);
    const datafile::TEvent& event = events_->GetItem(view_.SelectedEvent());
    const auto dbc = static_cast<float>(datafile::GetEventDuration(event, *mission_));
    const auto intensity = static_cast<float>(datafile::GetEventIntensity(event));
    std::vector<ReadoutRun> runs =
        ShockInfoHeader(view_.SelectedEvent(), view_.StartDateTime(), dbc, intensity, formats);
    ShockSeriesValues values;
    double cursorX = 0;
    if (d >= 0) {
        if (spectrum) {
            // The index from CursorIndex applies here directly, since lineKeys_ was filled from
            // these lines in the same order.
            const SpectrumLine& line = view_.Lines()[static_cast<std::size_t>(d)];
            values.values = {line.x, line.y, line.z, line.total};
            cursorX = line.hz;
        } else {
            const ShockCurvePoint& point = view_.Curves()[static_cast<std::size_t>(d)];
            values.values = {point.x, point.y, point.z, point.total};
            cursorX = point.ms;
        }
    }
    for (std::size_t axis = 0; axis < 4; ++axis) {
        values.visible[axis] = Visible(static_cast<int>(axis));
        // The curves' colours are used for the spectrum too; ApplyColors gives bars and curves the
        // same one.
        values.colours[axis] = FromQColor(curves_[axis]->color());
    }
    // The painter belongs to the chart's drawing, so font, pen, brush and clipping changed from
    // here on are undone by restore at the end.
    painter->save();
    painter->setFont(TahomaFont(chart->font()));
    const QRect bounds = chart->rect();
    if (d >= 0) {
        const std::vector<ReadoutRun> cursorRuns = ShockInfoCursor(spectrum, cursorX, values, formats);
        // Header and cursor values become one list of runs, so they flow and break as a single
        // line of text.
        runs.insert(runs.end(), cursorRuns.begin(), cursorRuns.end());
    }
    // For a chart at (0, 0) the text starts at (56, 18) and may run to 4 pixels before the right
    // edge; the returned number of lines decides how much room the plot gives up.
    const int lines = DrawRuns(painter, QPoint(bounds.left() + kInfoLeft, bounds.top() + kInfoTop), runs, bounds.right() - 4);
    lastInfoLine_ = runs;
    // A narrow chart breaks its info line; the plot moves down to keep the
    // lines readable and comes back up when they fit on one again.
    KeepTextLinesFree(*chart, kInfoTopMargin, lines, QFontMetrics(painter->font()).lineSpacing());
    // Marks the cursor's point on each shown curve with a filled circle of radius 6, placed by the
    // data point's own time and not by the cursor's, so it sits on the curve.
    if (d >= 0 && !spectrum) {
        painter->setPen(Qt::NoPen);
        for (std::size_t axis = 0; axis < 4; ++axis) {
            if (!values.visible[axis]) continue;
            painter->setBrush(curves_[axis]->color());
            painter->drawEllipse(chart->toPixel(cursorX, values.values[axis]), 6, 6);
        }
    }
    if (d >= 0 && spectrum) {
        // A bar wider than a zoomed view would run over the axes: clipped to
        // the plot as the bars themselves are.
        painter->setClipRect(chart->plotRect());
        // Fills the bars at the cursor in their full series colour. Where bars overlap, a later
        // one covers an earlier one, so the order is worked out from the values and the shown
        // axes.
        for (const int axis : CursorBarRepaintOrder(values.values, values.visible)) {
            const QRectF rect = bars_[static_cast<std::size_t>(axis)]->barRect(d);
            painter->fillRect(rect, curves_[static_cast<std::size_t>(axis)]->color());
        }
    }
    painter->restore();
}

}  // namespace jov::viewer::app
