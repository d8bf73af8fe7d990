/*
 * Builds the overview chart in the dock: a low strip of shock points, the sensor curves that have
 * a twin here, and a window band the user drags, resizes or steps. A file shown by the state fills
 * the series, sets the data range and places the first band. After that the buttons, the mouse and
 * the sync commands change model_, which holds the window, and Commit draws it and hands it to the
 * state, from which the events chart takes its range. In the other direction the charts report the
 * view they have drawn, and hatch_ decides whether a hatched band marks it. dataRange_ and the
 * axis range must be set before the model is asked for anything, because Extent() reads both.
 */
#include "viewer/app/uMainChartsNavigator.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "platform/ui/DockLayout.h"
#include "viewer/app/ChartPainting.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uToolButton.h"

namespace jov::viewer::app {

using platform::BandSpan;
using platform::ui::Chart;

namespace {

// The sensors with a navigator twin.
bool HasTwin(const SensorInfo& info) { return info.navigatorPosition > 0; }

constexpr int kTopMargin = 5;
constexpr int kRightMargin = 6;
// These two hold only until the first ApplyDisplayLayout, which takes both margins from the layout
// it is given. FitLegend may widen the left one further.
constexpr int kDesignLeftMargin = 85;
constexpr int kDesignBottomMargin = 20;
constexpr QPoint kLegendTopLeft(2, 2);
constexpr int kLegendGap = 4;  // between the legend and the plot
constexpr int kShockHalfSize = 2;
constexpr double kEmphasisedWidth = 3;
const QColor kShockColour(130, 155, 254);
const QColor kUnsyncedColour(0, 51, 204);

}  // namespace

// The order matters: the tool column creates the actions and ApplyColors needs the series made by
// SetUpChart. The subscription comes last, so that a state change finds the chart, the bands and
// the actions in place.
TMainChartsNavigator::TMainChartsNavigator(TJovMainForm& window, TMainLoad& load)
    : QWidget(&window), window_(window), load_(load) {
    setObjectName("pnlNavigator");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    chart_ = new Chart(this);
    chart_->setObjectName("ChartNavigator");
    chart_->setMinimumHeight(90);
    layout->addWidget(chart_, 1);
    SetUpChart();
    SetUpBands();
    layout->addWidget(NewToolColumn());
    ApplyColors();
    // The dock's placeholder gives way to the navigator.
    if (QWidget* placeholder = window.dxDockPanelNavigator->widget()) placeholder->deleteLater();
    window.dxDockPanelNavigator->setWidget(this);
    window.dxDockPanelNavigator->setWindowTitle("Overview");
    subscription_ = window.State().Subscribe([this](TStateChanges changes) { OnStateChanged(changes); });
}

// A new file is filled in before the selection is drawn, since ShowSelection reads the position of
// the selected event from the new points. A band change is not handled here, so the band that
// Commit publishes does not come back into the model.
void TMainChartsNavigator::OnStateChanged(TStateChanges changes) {
    if (changes.Has(TStateChange::File)) FileShown();
    if (changes.Has(TStateChange::DateFormat))
        chart_->setDateTimeAxis(chart_->xAxis, window_.State().ChartDateTimeFormat(), true);
    // One ShowSelection serves however many of these changes arrive together, hence the return
    // after the first match. The date format is in the list because ShowSelection also replots,
    // which brings the new axis labels to the screen.
    for (const TStateChange change : {TStateChange::File, TStateChange::Selection, TStateChange::Filter,
                                      TStateChange::Marker, TStateChange::DateFormat}) {
        if (changes.Has(change)) {
            ShowSelection();
            return;
        }
    }
}

void TMainChartsNavigator::SetUpChart() {
    // The axis stays on the whole data range; the mouse moves the band instead of the chart.
    chart_->setZoomEnabled(false);
    chart_->setPanning(Chart::Panning::None);
    leftMargin_ = kDesignLeftMargin;
    bottomMargin_ = kDesignBottomMargin;
    chart_->axisRect()->setMinimumMargins(QMargins(leftMargin_, kTopMargin, kRightMargin, bottomMargin_));
    chart_->setDateTimeAxis(chart_->xAxis, window_.State().ChartDateTimeFormat(), true);
    chart_->xAxis->setTickLabelFont(QFont("Tahoma", 7));
    chart_->xAxis->grid()->setVisible(false);
    // The shocks take the part from 0 to 0.15 of the height and the sensor axes below take 0.2 to
    // 1.0, so the 0.05 between them keeps points and curves apart. ApplyDisplayLayout changes
    // these spans when a display switch asks for it.
    chart_->setAxisSpan(chart_->yAxis, 0, 0.15);
    chart_->setAxisMinimum(chart_->yAxis, 0);
    // The strongest shock's point stays whole below the strip's top.
    chart_->setAxisOffsets(chart_->yAxis, 0, kShockHalfSize + 1);
    // The loop variable is a reference to the array element, so the new axis is stored in
    // customAxes_ itself; the sensors' navigatorAxis indexes that array further down.
    for (QCPAxis*& axis : customAxes_) {
        axis = chart_->addVerticalAxis(QCPAxis::atLeft);
        chart_->setAxisSpan(axis, 0.2, 1.0);
    }
    shocks_ = chart_->addPointSeries("Shock");
    shocks_->setColor(kShockColour);
    shocks_->setPointerSize(kShockHalfSize, kShockHalfSize);
    shocks_->setStyleCallback([this](int index, platform::ui::PointStyle& style) { ShockPointStyle(index, style); });
    // Only sensors with a twin get a series in their slot. Code that walks the whole of sensors_
    // must therefore test for null, while code that goes through SensorTable() must ask HasTwin
    // first.
    for (const SensorInfo& info : SensorTable()) {
        if (!HasTwin(info)) continue;
        auto* series = chart_->addLineSeries(ToQString(info.navigatorLegend),
                                             customAxes_[static_cast<std::size_t>(info.navigatorAxis)]);
        series->setObjectName(QString("SeriesNav%1").arg(info.navigatorPosition));
        sensors_[SensorSlot(info.item)] = series;
        // An entry appears only once FillSeries has found points for the sensor.
        chart_->setLegendEntryVisible(series, false);
    }
    chart_->setLegendPosition(kLegendTopLeft);
    // Small enough for the left margin it sits in.
    chart_->legend->setFont(QFont("Tahoma", 6));
    chart_->legend->setIconSize(12, 7);
    chart_->legend->setIconTextPadding(3);
    chart_->legend->setRowSpacing(0);
    chart_->legend->setMargins(QMargins(3, 2, 3, 2));
    chart_->legend->setBrush(QColor(255, 255, 255, 220));
    chart_->installEventFilter(this);
    // Turns the clicked series back into its navigator position. A series that is neither the
    // shocks nor a twin gives -1, and the test for a null series keeps it from matching an empty
    // slot.
    connect(chart_, &Chart::legendEntryClicked, this, [this](platform::ui::ChartSeries* series) {
        int position = series == shocks_ ? kNavShockPosition : -1;
        for (const SensorInfo& info : SensorTable())
            if (series && HasTwin(info) && sensors_[SensorSlot(info.item)] == series) position = info.navigatorPosition;
        ChartNavigatorClickLegend(position);
    });
}

void TMainChartsNavigator::SetUpBands() {
    shockBand_ = chart_->addColourBand(chart_->yAxis, false);
    shockBand_->setColor(QColor(192, 192, 192));
    shockBand_->setTransparency(0);
    shockBand_->setSpan(0, 999);
    // The strip's base line, between the shocks and the sensor curves.
    chartTool19_ = chart_->addColourLine(chart_->yAxis);
    chartTool19_->setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    chartTool19_->setAnnotationVisible(false);
    chartTool19_->setValue(0);
    chartTool19_->setActive(false);
    bandUnsynced_ = chart_->addColourBand(chart_->xAxis, false);
    bandUnsynced_->setColor(kUnsyncedColour);
    bandUnsynced_->setTransparency(35);
    bandUnsynced_->setHatch(Qt::FDiagPattern);
    bandUnsynced_->setEdgePen(QPen(kUnsyncedColour, 1, Qt::DotLine));
    bandUnsynced_->setEdgeAnnotations(true);
    // A chart zoomed inside the window puts these edges next to the band's,
    // whose texts run along the top.
    bandUnsynced_->setEdgeAnnotationsFar(true);
    bandUnsynced_->setActive(false);
    // The list holds the addresses of the members, so the assignment in the loop sets bandLeft_
    // and bandRight_. They shade the time on both sides of the window, and ShowShading gives them
    // their spans.
    for (platform::ui::ColourBand** shade : {&bandLeft_, &bandRight_}) {
        *shade = chart_->addColourBand(chart_->xAxis, true);
        (*shade)->setColor(Qt::black);
        (*shade)->setTransparency(88);
    }
    band_ = chart_->addColourBand(chart_->xAxis, true);
    band_->setObjectName("NavigatorBand");
    band_->setColor(Qt::white);
    // The fill is fully transparent, so the window shows through its edges and the shading beside
    // it, and the curves inside keep their colours.
    band_->setTransparency(100);
    band_->setEdgePen(QPen(Qt::black, 1));
    band_->setEdgeAnnotations(true);
    band_->setDraggable(true);
    band_->setResizable(true);
    // A drag commits at each move, so the other charts follow it live. A resize only redraws the
    // shading while the edge moves and commits once, on release.
    connect(band_, &platform::ui::ColourBand::dragging, this, &TMainChartsNavigator::BandDragging);
    connect(band_, &platform::ui::ColourBand::resizing, this, &TMainChartsNavigator::BandResizing);
    connect(band_, &platform::ui::ColourBand::resized, this, &TMainChartsNavigator::BandResized);
    lineNav_ = chart_->addColourLine(chart_->xAxis);
    lineNav_->setPen(QPen(Qt::red, 1, Qt::DashLine));
    lineNav_->setAnnotationVisible(false);
    lineNav_->setActive(false);
    cursorShockNav_ = chart_->addScopeCursor();
    cursorShockNav_->setPen(QPen(Qt::red, 1));
    cursorShockNav_->setSize(9);
    cursorShockNav_->setActive(false);
    // Before a file is shown there is no range to place them in. FileShown activates the window
    // and its shading; the shock strip's band follows the display layout.
    for (platform::ui::ColourBand* band : {band_, bandLeft_, bandRight_, shockBand_}) band->setActive(false);
}

// The action becomes a child of this widget, which owns it, and its object name is the key by
// which Action() finds it. Renaming an action therefore breaks the lookups that use the old name.
QAction* TMainChartsNavigator::NewNavAction(const char* name, const QString& caption, bool checkable) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

// Gives null for a name that no action carries.
QAction* TMainChartsNavigator::Action(const QString& name) const { return findChild<QAction*>(name); }

QWidget* TMainChartsNavigator::NewToolColumn() {
    auto* tools = new QWidget(this);
    tools->setObjectName("pnlNavigatorTools");
    // Two rows of buttons keep the dock low.
    auto* grid = new QGridLayout(tools);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    int placed = 0;
    const auto button = [&](const char* name, QAction* action, QStyle::StandardPixmap icon, const QString& hint) {
        QToolButton* b = NewToolButton(tools, hint, icon);
        b->setObjectName(name);
        // setDefaultAction makes the button take its icon, text and tooltip from the action. So
        // the action gets the button's icon first, and the hint is set again afterwards, where the
        // caption would otherwise stand as the tooltip.
        if (action) {
            action->setIcon(b->icon());
            b->setDefaultAction(action);
            b->setToolTip(hint);
        }
        // Fills column by column: button 0 goes to row 0, button 1 below it to row 1, button 2 to
        // row 0 of the next column. The seventh button, number 6, lands in row 0 of column 3.
        grid->addWidget(b, placed % 2, placed / 2);
        ++placed;
        return b;
    };
    QAction* fwd = NewNavAction("actNavFwd", "Step Fwd");
    QAction* rwd = NewNavAction("actNavRwd", "Step Bwd");
    connect(fwd, &QAction::triggered, this, &TMainChartsNavigator::actNavFwdExecute);
    connect(rwd, &QAction::triggered, this, &TMainChartsNavigator::actNavRwdExecute);
    radmnuNavigatorInterval_ = new QMenu(this);
    radmnuNavigatorInterval_->setObjectName("radmnuNavigatorInterval");
    const std::array<std::pair<const char*, NavInterval>, 7> intervals{{{"Min", NavInterval::Minute},
                                                                        {"Hour", NavInterval::Hour},
                                                                        {"Day", NavInterval::Day},
                                                                        {"Week", NavInterval::Week},
                                                                        {"Month", NavInterval::Month},
                                                                        {"Year", NavInterval::Year},
                                                                        {"All", NavInterval::All}}};
    // Runs parallel to the intervals above, so both lists must keep the same order and length. The
    // first entry makes the action actNavSetIntMin with the caption "Minute".
    const std::array<const char*, 7> captions{"Minute", "Hour", "Day", "Week", "Month", "Year", "All"};
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const QByteArray name = QByteArray("actNavSetInt") + intervals[i].first;
        QAction* action = NewNavAction(name.constData(), captions[i]);
        const NavInterval interval = intervals[i].second;
        connect(action, &QAction::triggered, this, [this, interval] { SetInterval(interval); });
        radmnuNavigatorInterval_->addAction(action);
    }
    QAction* whole = NewNavAction("actNavMaxReturn", "Whole/Previous");
    connect(whole, &QAction::triggered, this, &TMainChartsNavigator::btnToolsNavigatorMaxReturnClick);
    QAction* syncView = NewNavAction("ActNavSyncView", "Sync View");
    connect(syncView, &QAction::triggered, this, &TMainChartsNavigator::ActNavSyncViewExecute);
    actNavShocks_ = NewNavAction("actNavShocks", "Hide Shocks", true);
    actNavSensors_ = NewNavAction("actNavSensors", "Hide Sensors", true);
    // setChecked does not emit triggered, so setting a switch from code leaves the layout alone
    // and the caller has to run ApplyDisplayLayout itself, as FileShown does. On a click the check
    // state has already flipped when triggered arrives, so the handler reads the new one.
    actNavShocks_->setChecked(true);
    actNavSensors_->setChecked(true);
    connect(actNavShocks_, &QAction::triggered, this, [this] { ApplyDisplayLayout(NavDisplaySwitch::Shocks); });
    connect(actNavSensors_, &QAction::triggered, this, [this] { ApplyDisplayLayout(NavDisplaySwitch::Sensors); });

    button("btnToolsNavigatorRwd", rwd, QStyle::SP_MediaSeekBackward, "Step Back");
    button("btnToolsNavigatorFwd", fwd, QStyle::SP_MediaSeekForward, "Step Forwad");
    // Without an action the button has no default to trigger, so its click is connected to the
    // menu directly.
    QToolButton* interval =
        button("btnToolsNavigatorInterval", nullptr, QStyle::SP_FileDialogDetailedView, "Select Interval");
    connect(interval, &QToolButton::clicked, this, &TMainChartsNavigator::PopUpIntervalMenu);
    button("btnToolsNavigatorMaxReturn", whole, QStyle::SP_TitleBarMaxButton, "Select Whole/Previous Timespan");
    button("btnToolsNavigatorSyncView", syncView, QStyle::SP_BrowserReload, "Sync View");
    button("btnNavShocks", actNavShocks_, QStyle::SP_DialogYesButton, "Shock Display");
    button("btnNavSensors", actNavSensors_, QStyle::SP_DialogNoButton, "Sensors Display");
    // The empty row below the two button rows takes the spare height and keeps the buttons at the
    // top.
    grid->setRowStretch(2, 1);
    return tools;
}

void TMainChartsNavigator::PopUpIntervalMenu() {
    // As a slot of the button's click, sender() is that button and the menu opens at its lower
    // left corner. Called directly there is no sender, and the menu opens at the mouse.
    auto* button = qobject_cast<QWidget*>(sender());
    radmnuNavigatorInterval_->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

// --- loading -----------------------------------------------------------------

void TMainChartsNavigator::FileShown() {
    TLoadPipeline& pipeline = load_.Pipeline();
    const TLoadCompleteChoices& choices = pipeline.Choices();
    // The series come first, as the layout and the legend depend on what they hold. The data range
    // and the axis follow before the band is placed, because Extent() passes both to the model.
    FillSeries(pipeline.Chart(), choices);
    dataRange_ = choices.Extent;
    chart_->setAxisRange(chart_->xAxis, dataRange_.start, dataRange_.end);
    // No sensor has the position -1, so ApplyColors draws all curves at normal width and an
    // emphasis from the former file is gone.
    lastLegendIndex_ = -1;
    ApplyColors();
    actNavSensors_->setChecked(choices.NavigatorSensorsShown);
    ApplyDisplayLayout(NavDisplaySwitch::Sensors);
    actNavShocks_->setChecked(choices.NavigatorShocksShown);
    ApplyDisplayLayout(NavDisplaySwitch::Shocks);
    for (platform::ui::ColourBand* band : {band_, bandLeft_, bandRight_}) band->setActive(true);
    // A fresh model forgets the former file's window before the first band of this one is placed;
    // Commit then draws it and tells the state.
    model_ = NavigatorBand();
    model_.Place(choices.Band, Extent());
    Commit();
}

void TMainChartsNavigator::FillSeries(const TChartData& chartData, const TLoadCompleteChoices& choices) {
    // SetInterval does nothing while this is false.
    hasEvents_ = !chartData.Shocks.x.empty();
    shocks_->setPoints(QVector<double>(chartData.Shocks.x.begin(), chartData.Shocks.x.end()),
                       QVector<double>(chartData.Shocks.y.begin(), chartData.Shocks.y.end()));
    chart_->setLegendEntryVisible(shocks_, choices.NavigatorShocksShown);
    for (const SensorInfo& info : SensorTable()) {
        if (!HasTwin(info)) continue;
        platform::ui::LineSeries* series = sensors_[SensorSlot(info.item)];
        const TSeriesPoints& points = chartData.Navigator[SensorSlot(info.item)];
        // Sensors without data in this file are given their empty points too, which removes the
        // curve of the file before. Their legend entry disappears with it.
        series->setPoints(GraphPoints(points));
        chart_->setLegendEntryVisible(series, !points.x.empty());
    }
    FitLegend();
}

void TMainChartsNavigator::ApplyColors() {
    const TViewerSettings& settings = window_.Settings();
    for (const SensorInfo& info : SensorTable()) {
        if (!HasTwin(info)) continue;
        platform::ui::LineSeries* series = sensors_[SensorSlot(info.item)];
        series->setColor(ToQColor(ColourOptionValue(info.colourOption, settings)));
        series->setLineWidth(info.navigatorPosition == lastLegendIndex_ ? kEmphasisedWidth : 1);
    }
}

void TMainChartsNavigator::ShowSelection() {
    const TViewerState& state = window_.State();
    const int index = state.SelectedEvent();
    // The selected index can lie beyond the points the chart holds, so it is checked before xAt
    // and yAt are asked for it. The marker line needs only a shown selection, the cursor also
    // needs the shocks switched on.
    const bool shown = state.SelectionShown() && index < shocks_->pointCount();
    lineNav_->setValue(state.MarkerTime());
    lineNav_->setActive(shown);
    cursorShockNav_->setActive(shown && actNavShocks_->isChecked());
    if (shown) cursorShockNav_->setPosition(shocks_->xAt(index), shocks_->yAt(index));
    chart_->replot();
}

// In the filter mode only the filtered events are drawn.
void TMainChartsNavigator::ShockPointStyle(int index, platform::ui::PointStyle& style) {
    const TViewerState& state = window_.State();
    if (state.Selection().FilterActive && !state.FilterHolds(index)) style.visible = false;
}

// --- display switches and legend ----------------------------------------------

void TMainChartsNavigator::ApplyDisplayLayout(NavDisplaySwitch pressed) {
    // The layout depends on the switch pressed as well as on both check states. Its optional parts
    // are applied only when they are set; otherwise the chart keeps what it had.
    const NavigatorLayout layout =
        NavigatorDisplayLayout(pressed, actNavSensors_->isChecked(), actNavShocks_->isChecked());
    // The layout gives spans in percent and the chart takes fractions, so 15 becomes 0.15.
    if (layout.leftAxisSpan)
        chart_->setAxisSpan(chart_->yAxis, layout.leftAxisSpan->start / 100, layout.leftAxisSpan->end / 100);
    if (layout.customAxesSpan)
        for (QCPAxis* axis : customAxes_)
            chart_->setAxisSpan(axis, layout.customAxesSpan->start / 100, layout.customAxesSpan->end / 100);
    chart_->legend->setVisible(layout.legendVisible);
    leftMargin_ = layout.leftMargin;
    bottomMargin_ = layout.bottomMargin;
    // Runs after the legend's visibility and both margins are set, since it computes the plot's
    // margins from all three.
    FitLegend();
    chart_->xAxis->setTickLabels(layout.bottomLabels);
    chart_->xAxis->setTicks(layout.bottomLabels);
    // The points are made transparent rather than taken out, so the series keeps its data and the
    // selection cursor can still be positioned from it.
    shocks_->setTransparency(layout.shockPointsOpaque ? 0 : 100);
    if (layout.shockBandOpaque) shockBand_->setTransparency(*layout.shockBandOpaque ? 0 : 100);
    if (layout.sensorSeriesActive)
        for (platform::ui::LineSeries* series : sensors_)
            if (series) series->setShown(*layout.sensorSeriesActive);
    if (layout.shockToolsActive) {
        shockBand_->setActive(*layout.shockToolsActive);
        chartTool19_->setActive(*layout.shockToolsActive);
        // The same rule as in ShowSelection: the cursor needs a marked selection as well as the
        // shocks.
        cursorShockNav_->setActive(*layout.shockToolsActive && lineNav_->active());
    }
    chart_->replot();
}

// The legend lists its entries down the chart's left margin, above the time
// labels, and wraps into a further column where the chart is too low for
// them all; the plot then starts right of the legend, so no entry is cut
// and none covers the curves.
void TMainChartsNavigator::FitLegend() {
    QCPLegend* legend = chart_->legend;
    int rows = legend->itemCount();
    if (rows > 0) {
        const QMargins margins = legend->margins();
        const int entry = legend->item(0)->minimumOuterSizeHint().height() + legend->rowSpacing();
        // The row spacing is added once because n entries have only n - 1 gaps. At a chart height
        // of 90, with the legend's top at 2, margins of 2 and 2, a bottom margin of 20 and no
        // spacing, 64 px remain; entries 12 px high then give 5 rows, and a sixth entry starts a
        // second column. The result is at least one row however low the chart is, and an entry
        // height of 0 cannot divide.
        const int room = chart_->height() - kLegendTopLeft.y() - margins.top() - margins.bottom() - bottomMargin_ +
                         legend->rowSpacing();
        rows = std::clamp(room / std::max(entry, 1), 1, rows);
    }
    // setWrap alone leaves the present entries where they are. The rearranging setFillOrder after
    // it places them anew with the new row count, so the order of the two calls counts. A wrap of
    // 0, for an empty legend, means no wrapping.
    legend->setWrap(rows);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
    int left = leftMargin_;
    // A legend 100 px wide needs 2 + 100 + 4 = 106 px, which wins over a margin of 85; a narrow
    // one leaves the layout's margin as it is. The width is read after the entries are rearranged,
    // since a further column widens it.
    if (legend->visible() && legend->itemCount() > 0)
        left = std::max(left, kLegendTopLeft.x() + legend->minimumOuterSizeHint().width() + kLegendGap);
    chart_->axisRect()->setMinimumMargins(QMargins(left, kTopMargin, kRightMargin, bottomMargin_));
}

bool TMainChartsNavigator::eventFilter(QObject* watched, QEvent* event) {
    // The number of legend rows depends on the chart's height. The event is passed on, so the
    // chart still resizes itself.
    if (watched == chart_ && event->type() == QEvent::Resize) FitLegend();
    return QWidget::eventFilter(watched, event);
}

void TMainChartsNavigator::ChartNavigatorClickLegend(int position) {
    // Besides the new emphasis the result says whether anything changed, and without a change the
    // chart is not repainted.
    const LegendHighlight highlight = HighlightLegend(position, lastLegendIndex_);
    if (!highlight.changed) return;
    lastLegendIndex_ = highlight.lastLegendIndex;
    ApplyColors();
    chart_->replot();
}

// Returns null when no twin has this position, which callers must check.
platform::ui::LineSeries* TMainChartsNavigator::SensorSeriesAt(int position) const {
    for (const SensorInfo& info : SensorTable())
        if (HasTwin(info) && info.navigatorPosition == position) return sensors_[SensorSlot(info.item)];
    return nullptr;
}

// Only the twin of a sensor the sensors chart shows follows a colour option
// at once; the others take the options at the next load or legend click.
void TMainChartsNavigator::SetSensorSeriesColour(int position, const QColor& colour) {
    platform::ui::LineSeries* series = SensorSeriesAt(position);
    if (!series) return;
    series->setColor(colour);
    chart_->replot();
}

// --- the band ------------------------------------------------------------------

NavigatorExtent TMainChartsNavigator::Extent() {
    // Collected anew for each call to the model, as the limits can change with the chart. The
    // values are matched by position, so their order must stay that of NavigatorExtent's fields.
    const QCPRange axis = chart_->axisLimits(chart_->xAxis);
    const QCPRange visible = chart_->visibleLimits(chart_->xAxis);
    return {dataRange_.start, dataRange_.end, axis.lower, axis.upper, visible.lower, visible.upper};
}

BandSpan TMainChartsNavigator::AxisRange() const { return dataRange_; }

void TMainChartsNavigator::ShowShading() {
    const BandSpan band = model_.Band();
    band_->setSpan(band.start, band.end);
    const BandShading shading = model_.Shading(Extent());
    bandLeft_->setSpan(shading.left.start, shading.left.end);
    bandRight_->setSpan(shading.right.start, shading.right.end);
}

// The common end of the actions that settle a window. The hatch is updated before the replot so
// that one repaint shows both, and the state is told last: charts that react to the new band find
// the navigator and model_ already on it.
void TMainChartsNavigator::Commit() {
    ShowShading();
    if (hatch_.BandMoved()) ApplyHatch();
    chart_->replot();
    window_.State().SetBand(model_.Band());
}

void TMainChartsNavigator::BandDragging() {
    // The model has the last word on the span under the mouse, and Commit writes its band back to
    // the chart, so the two cannot drift apart.
    model_.Apply(band_->span(), Extent(), BandSender::Band);
    Commit();
}

// While an edge moves only the width rule runs; the charts follow on release.
void TMainChartsNavigator::BandResizing() {
    model_.Resize(band_->span(), Extent());
    ShowShading();
}

void TMainChartsNavigator::BandResized() {
    model_.Adopt(band_->span(), Extent(), BandSender::Band);
    Commit();
}

void TMainChartsNavigator::DragBandTo(BandSpan band) {
    model_.Apply(band, Extent(), BandSender::Band);
    Commit();
}

void TMainChartsNavigator::actNavFwdExecute() {
    model_.StepForward(Extent());
    Commit();
}

void TMainChartsNavigator::actNavRwdExecute() {
    model_.StepBack(Extent());
    Commit();
}

void TMainChartsNavigator::SetInterval(NavInterval interval) {
    // Without events the window stays as it is and nothing is committed.
    if (!hasEvents_) return;
    model_.SetInterval(interval, hasEvents_, Extent());
    Commit();
}

void TMainChartsNavigator::btnToolsNavigatorMaxReturnClick() {
    model_.ToggleWholePrevious(Extent());
    Commit();
}

void TMainChartsNavigator::SyncWithNavigatorClick(BandSpan view) {
    // With confirmations on, any answer but Ok leaves the window unchanged; with them off the view
    // is taken over at once.
    if (window_.Settings().SyncConfirmations) {
        const platform::MessageAnswer answer =
            window_.Dialogs()
                .messageBox({.caption = kBoxCaption,
                             .text = SyncQuestion,
                             .icon = platform::MessageIcon::Question,
                             .buttons = platform::MessageButton::Ok | platform::MessageButton::Cancel,
                             .defaultButton = platform::MessageButton::Ok})
                .get();
        if (answer != platform::MessageButton::Ok) return;
    }
    model_.SyncFrom(view, true, Extent());
    Commit();
}

std::optional<BandSpan> TMainChartsNavigator::FrontChartView() {
    if (window_.ActiveView() == TActiveView::Shock) {
        // The view is asked from the chart itself rather than kept here, so it is current even if
        // the chart has not reported a drawing yet. Without the charts, without a sensorsView_
        // function or in another view the result is empty, and the callers leave the band alone or
        // pass the absence on to the hatch.
        if (TMainCharts* charts = window_.Charts()) return charts->EventsChart()->ViewRange();
    } else if (window_.ActiveView() == TActiveView::Overview && sensorsView_) {
        return sensorsView_();
    }
    return std::nullopt;
}

void TMainChartsNavigator::ActNavSyncViewExecute() {
    const std::optional<BandSpan> view = FrontChartView();
    if (!view) return;
    model_.SyncFrom(*view, false, Extent());
    Commit();
}

void TMainChartsNavigator::ChartViewDrawn(TActiveView chartView, BandSpan view) {
    // A chart reports at each of its drawings, so the navigator repaints only when hatch_ says
    // that its look has to change.
    if (hatch_.ChartDrawn(chartView, window_.ActiveView(), view, model_.Band())) ShowHatch();
}

// The charts draw their badges only over a shown file and not while one
// loads; so does the hatch.
void TMainChartsNavigator::ActiveViewChanged() {
    const TViewerState& state = window_.State();
    const bool shown = state.FileShown() && !state.IsLoading();
    if (hatch_.ViewSwitched(shown ? FrontChartView() : std::nullopt, model_.Band())) ShowHatch();
}

void TMainChartsNavigator::ApplyHatch() {
    // Does not repaint: Commit replots directly afterwards, and ShowHatch queues a replot. The
    // span is set only for an active hatch; an inactive one keeps its last span unseen.
    const UnsyncedViewHatch::Look& look = hatch_.Current();
    bandUnsynced_->setActive(look.active);
    if (look.active) bandUnsynced_->setSpan(look.span.start, look.span.end);
}

// Queued: the chart that tells its view is drawing.
void TMainChartsNavigator::ShowHatch() {
    ApplyHatch();
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace jov::viewer::app
