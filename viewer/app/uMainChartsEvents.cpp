#include "viewer/app/uMainChartsEvents.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <array>
#include <limits>

#include "viewer/NavigatorBand.h"
#include "viewer/app/ChartPainting.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uToolButton.h"

namespace jov::viewer::app {

using platform::ui::Chart;

namespace {

// Half width and height of an event's pointer.
constexpr PointerSize kBasePointer{4, 4};
// Pixels kept free at both ends of the time axis while it shows the band.
constexpr int kTimeAxisOffset = 10;
constexpr int kBadgeImageSize = 12;
// Where the readout row starts, from the top left of the chart's bounds.
constexpr QPoint kReadoutOrigin{58, 18};
// Radius of the readout's circle (12 px across).
constexpr double kReadoutCircleRadius = 6;

constexpr std::array<ToolSwitch, 2> kToolSwitches{{
    {"actShockEventsToolsIndicator", "Hide Indicator", "Show Indicator"},
    {"actShockEventsGAxisLock", "Unlock Acc. Axis", "Lock Acc. Axis"},
}};

QFont Tahoma(const QFont& base, int pointSize) {
    QFont font = TahomaFont(base);
    font.setPointSize(pointSize);
    return font;
}

}  // namespace

TShockEventsChart::TShockEventsChart(TJovMainForm& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("ShockEventsChart");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    chart_ = new Chart(this);
    chart_->setObjectName("Chart1");
    layout->addWidget(chart_, 1);
    layout->addWidget(NewToolColumn());
    chart_->plotLayout()->insertRow(0);
    chart_->plotLayout()->addElement(0, 0, new QCPTextElement(chart_, "Shock Events", QFont(font().family(), 10)));
    chart_->axisRect()->setMinimumMargins(QMargins(24, 24, 0, 20));
    chart_->setDateTimeAxis(chart_->xAxis, window_.State().ChartDateTimeFormat(), true);
    // The first event sits at the axis minimum: 10 px keep its pointer whole
    // and clickable, as the maximum's 10 px do for the last one.
    chart_->setAxisOffsets(chart_->xAxis, kTimeAxisOffset, kTimeAxisOffset);
    chart_->setAxisTitle(chart_->yAxis, "Acc. (g)");
    chart_->setAxisMinimum(chart_->yAxis, 0);
    chart_->setAxisOffsets(chart_->yAxis, 0, 18);
    LockAccelerationAxis(*chart_, window_.Settings().EventsAxisZoomLock);
    chart_->setZoomHistoryEnabled(true);

    series_ = chart_->addPointSeries("Shocks");
    series_->setColor(SeriesColor());
    series_->setPointerSize(kBasePointer.horiz, kBasePointer.vert);
    SetUpPointCallbacks();

    selectedCursor_ = chart_->addScopeCursor();
    // 9 px from the point to each corner: a smaller diamond hides inside the
    // event's own pointer.
    selectedCursor_->setPen(QPen(Qt::red, 2));
    selectedCursor_->setSize(18);
    selectedCursor_->setActive(false);
    lineShock_ = chart_->addColourLine(chart_->xAxis);
    lineShock_->setPen(QPen(Qt::red, 1, Qt::DashLine));
    lineShock_->setActive(false);
    // The date beside the marker line keeps clear of the events around it.
    lineShock_->setAnnotationAvoid([this](double left, double right) { return series_->drawnPointers(left, right); });
    valueCursor_ = chart_->addValueCursor();
    valueCursor_->setPen(DottedPen(Qt::black, 2));
    valueCursor_->setActive(window_.Settings().EventsIndicatorVisible);
    connect(valueCursor_, &platform::ui::ValueCursor::moved, this, [this] {
        cursorStopwatch_.Restart();
        valueCursor_->setAnnotationVisible(true);
    });

    connect(chart_, &QCustomPlot::beforeReplot, this, &TShockEventsChart::BeforeReplot);
    connect(chart_, &Chart::beforeDraw, this, [this](QCPPainter*) {
        ComputePointAbsorption();
        UpdateCursorLabel();
    });
    connect(chart_, &Chart::afterDraw, this, [this](QCPPainter* painter) {
        DrawReadout(painter);
        DrawBadge(painter);
        DrawNotice(painter);
    });
    connect(chart_, &Chart::zoomed, this, [this] { chart_->setAxisRange(chart_->yAxis2, 0, 20); });
    connect(chart_, &Chart::seriesClicked, this, [this](platform::ui::ChartSeries* series, int index) {
        if (series == series_ && index >= 0) emit eventClicked(index);
    });
    subscription_ = window_.State().Subscribe([this](TStateChanges changes) { OnStateChanged(changes); });
    for (const ToolSwitch& toolSwitch : kToolSwitches) {
        if (QAction* action = window_.ChartAction(toolSwitch.action)) FollowSwitchCaption(action, toolSwitch);
    }
    if (QAction* lock = window_.ChartAction("actShockEventsGAxisLock"))
        connect(lock, &QAction::toggled, this, [this](bool locked) { LockAccelerationAxis(*chart_, locked); });
    // The next paint sets the cursor from the switch.
    if (QAction* indicator = window_.ChartAction("actShockEventsToolsIndicator"))
        connect(indicator, &QAction::toggled, this, &TShockEventsChart::Repaint);
    chart_->installEventFilter(this);
}

// Pointer and mark of each point while the series is drawn: the absorption
// pass's look, or in the filter mode the filter's.
void TShockEventsChart::SetUpPointCallbacks() {
    series_->setStyleCallback([this](int index, platform::ui::PointStyle& style) {
        const bool inFilter = index >= 0 && static_cast<std::size_t>(index) < inFilter_.size() &&
                              inFilter_[static_cast<std::size_t>(index)];
        switch (EventPointerStyleFor(absorption_.State(), index, filterMode_, inFilter)) {
            case PointerLook::Hidden: style.visible = false; break;
            case PointerLook::Doubled:
                style.halfWidth = 2 * kBasePointer.horiz;
                style.halfHeight = 2 * kBasePointer.vert;
                style.color = ToQColor(AbsorberColor);
                break;
            case PointerLook::Base:
            case PointerLook::Current: break;
        }
    });
    series_->setMarkCallback([this](int index, QString& text) {
        text = ToQString(EventMarkText(absorption_.State(), index));
    });
    series_->setMarksVisible(true);
}

// Two buttons a row: eight in one column would not fit the chart's height
// when the splitter gives the selected-event charts most of the view.
QWidget* TShockEventsChart::NewToolColumn() {
    auto* tools = new QWidget(this);
    tools->setObjectName("pnlShockEventsTools");
    std::vector<QToolButton*> buttons;
    const auto add = [&](const char* name, const QString& hint, QStyle::StandardPixmap icon, auto handler) {
        QToolButton* button = NewToolButton(tools, hint, icon);
        button->setObjectName(name);
        connect(button, &QToolButton::clicked, this, handler);
        buttons.push_back(button);
    };
    add("cxButtonEventsZoomReset", "Zoom Reset", QStyle::SP_BrowserReload, [this] { ZoomReset(); });
    add("cxButtonEventsZoomBack", "UnZoom Step", QStyle::SP_ArrowBack, [this] { UnZoomStep(); });
    add("btnToolsNavigatorRwdEvents", "Step Back", QStyle::SP_MediaSeekBackward, [this] { StepView(false); });
    add("btnToolsNavigatorFwdEvents", "Step Forward", QStyle::SP_MediaSeekForward, [this] { StepView(true); });
    add("btnToolsShockSyncWNav", "Sync with Navigator", QStyle::SP_DialogApplyButton,
        [this] { emit syncWithNavigatorClicked(); });
    copyChartButton_ = NewToolButton(tools, "Copy Chart", QStyle::SP_DialogSaveButton);
    copyChartButton_->setObjectName("cxButtonEventsCopyChart");
    buttons.push_back(copyChartButton_);
    buttons.push_back(NewToolsMenuButton(tools));
    PlaceTwoPerRow(tools, buttons);
    return tools;
}

// "Shock Events Tools" opens its menu below itself, as the export buttons do.
QToolButton* TShockEventsChart::NewToolsMenuButton(QWidget* tools) {
    toolsMenu_ = new QMenu(this);
    toolsMenu_->setObjectName("radmnuShockEventsTools");
    for (const ToolSwitch& toolSwitch : kToolSwitches) {
        if (QAction* action = window_.ChartAction(toolSwitch.action)) toolsMenu_->addAction(action);
    }
    toolsButton_ = NewToolButton(tools, "Shock Events Tools", QStyle::SP_FileDialogDetailedView);
    toolsButton_->setObjectName("btnToolsShockIndicator");
    toolsButton_->setMenu(toolsMenu_);
    toolsButton_->setPopupMode(QToolButton::InstantPopup);
    return toolsButton_;
}

void TShockEventsChart::SetClock(platform::Clock& clock) {
    cursorStopwatch_ = platform::Stopwatch(clock);
    valueCursor_->setAnnotationVisible(true);
}

void TShockEventsChart::OnStateChanged(TStateChanges changes) {
    const TViewerState& state = window_.State();
    if (changes.Has(TStateChange::ShockLabels)) ShowShockLabels();
    if (changes.Has(TStateChange::DateFormat))
        chart_->setDateTimeAxis(chart_->xAxis, state.ChartDateTimeFormat(), true);
    if (changes.Has(TStateChange::File)) {
        ShowLoadedCharts(window_.Load()->Pipeline().Chart(), state.NoShockChannels());
    } else if (changes.Has(TStateChange::Selection)) {
        ShowSelection(true);
    } else {
        for (const TStateChange change : {TStateChange::Filter, TStateChange::Marker, TStateChange::DateFormat,
                                          TStateChange::NumberFormat}) {
            if (changes.Has(change)) {
                ShowSelection(false);
                break;
            }
        }
    }
    if (changes.Has(TStateChange::Band) && state.FileShown()) ShowBand(state.Band().start, state.Band().end);
}

// The labels are the readout's DBC and intensity, in their current formats.
void TShockEventsChart::ShowShockLabels() {
    const TChartData& data = window_.Load()->Pipeline().Chart();
    const auto count = static_cast<std::size_t>(series_->pointCount());
    if (data.ShockDurations.size() != count || data.ShockIntensities.size() != count) return;
    for (std::size_t i = 0; i < count; ++i) {
        series_->setLabel(static_cast<int>(i),
                          ToQString(ShockLabel(data.ShockDurations[i], data.ShockIntensities[i], window_.Settings())));
    }
}

void TShockEventsChart::ShowBand(double start, double end) {
    band_ = platform::BandSpan{start, end};
    chart_->resetZoom();
    chart_->setAxisRange(chart_->xAxis, start, end);
    chart_->replot();
}

void TShockEventsChart::ZoomReset() { ZoomResetChart(*chart_); }

void TShockEventsChart::UnZoomStep() { chart_->undoZoom(); }

// The chart's own view moves; the navigator's window stays (the badge
// tells). A step is a zoom step: "UnZoom Step" takes it back, "Zoom Reset"
// returns to the band.
void TShockEventsChart::StepView(bool forward) {
    const platform::BandSpan view = ShiftView(ViewRange(), forward);
    chart_->zoomToRange(chart_->xAxis, view.start, view.end);
}

void TShockEventsChart::Repaint() { chart_->replot(); }

// The bottom axis's range to the last bit: the plot between the axis's
// pixel offsets (a zoom or a step shows its range edge to edge). "Sync with
// Navigator" makes it the window, however narrow, and the badge then reads
// "Synced".
platform::BandSpan TShockEventsChart::ViewRange() {
    const QCPRange limits = chart_->axisLimits(chart_->xAxis);
    return {limits.lower, limits.upper};
}

void TShockEventsChart::UpdateCursorLabel() {
    if (valueCursor_->active()) valueCursor_->setAnnotationVisible(CursorLabelVisible(cursorStopwatch_.ElapsedMs()));
}

// The badge is drawn in the Shock view once the navigator has a window;
// every drawing tells the navigator the view, for its hatched band.
void TShockEventsChart::DrawBadge(QCPPainter* painter) {
    if (!band_ || window_.State().IsLoading() || window_.ActiveView() != TActiveView::Shock) return;
    const platform::BandSpan view = ViewRange();
    const SyncBadge badge = SyncBadgeFor(view, *band_);
    synced_ = badge.synced;
    emit viewDrawn(view.start, view.end);
    painter->save();
    painter->setFont(Tahoma(font(), 8));
    const QString text = ToQString(badge.text);
    const QFontMetrics metrics(painter->font());
    const BadgePlacement place = PlaceBadge(chart_->rect().right() - 4, metrics.horizontalAdvance(text));
    painter->setPen(Qt::NoPen);
    painter->setBrush(badge.synced ? QColor(0, 160, 60) : QColor(220, 40, 40));
    painter->drawEllipse(QRect(place.imageX, place.y, kBadgeImageSize, kBadgeImageSize));
    painter->setPen(Qt::black);
    painter->drawText(QPoint(place.textX, place.y + metrics.ascent()), text);
    painter->restore();
}

void TShockEventsChart::ShowLoadedCharts(const TChartData& chartData, bool noShockChannels) {
    noShockChannels_ = noShockChannels;
    const QVector<double> x(chartData.Shocks.x.begin(), chartData.Shocks.x.end());
    const QVector<double> y(chartData.Shocks.y.begin(), chartData.Shocks.y.end());
    QVector<QString> labels;
    if (chartData.ShockLabels.size() == chartData.Shocks.x.size()) {
        labels.reserve(x.size());
        for (const std::string& label : chartData.ShockLabels) labels.append(QString::fromStdString(label));
    }
    series_->setPoints(x, y, labels);
    absorption_.Reset();
    chart_->setAxisAutomatic(chart_->xAxis);
    chart_->setAxisMinimum(chart_->yAxis, 0);
    ShowSelection(false);
}

// A new selection shows the marker line also under the mouse; otherwise
// the mouse keeps it away while it is inside the chart.
void TShockEventsChart::ShowSelection(bool newSelection) {
    const TViewerState& state = window_.State();
    series_->setMarksVisible(!state.Selection().FilterActive);
    const int index = state.SelectedEvent();
    const bool selected = state.SelectionShown() && index < series_->pointCount();
    if (selected) selectedCursor_->setPosition(series_->xAt(index), series_->yAt(index));
    selectedCursor_->setActive(selected);
    hasSelection_ = selected && state.MarkerLinesShown();
    lineShock_->setValue(state.MarkerTime());
    lineShock_->setActive(hasSelection_ && (newSelection || !mouseInside_));
    Repaint();
}

// The marker line gives way to the mouse inside the chart; outside it marks
// the selected event again unless the filter has hidden the selection. With
// no event selected there is nothing to mark.
bool TShockEventsChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chart_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        mouseInside_ = event->type() == QEvent::Enter;
        lineShock_->setActive(!mouseInside_ && hasSelection_);
        chart_->replotOverlay();
    }
    return QWidget::eventFilter(watched, event);
}

// States the drawing reads, set before the layers are drawn: the filter
// mode and its members, and the value cursor.
void TShockEventsChart::BeforeReplot() {
    filterMode_ = window_.State().Selection().FilterActive;
    UpdateFilterMembership();
    valueCursor_->setActive(window_.Settings().EventsIndicatorVisible && HasVisiblePoint());
}

void TShockEventsChart::UpdateFilterMembership() {
    inFilter_.assign(filterMode_ ? static_cast<std::size_t>(series_->pointCount()) : 0, false);
    if (!filterMode_) return;
    for (const int id : window_.State().EventIds().FilterEventIDs) {
        if (id >= 0 && static_cast<std::size_t>(id) < inFilter_.size()) inFilter_[static_cast<std::size_t>(id)] = true;
    }
}

bool TShockEventsChart::HasVisiblePoint() const {
    const QCPRange visible = chart_->xAxis->range();
    const QCPGraphDataContainer& data = *series_->data();
    return data.findBegin(visible.lower, false) != data.findEnd(visible.upper, false);
}

// The event with the latest time before the cursor among the events inside
// the navigator's window (the filtered ones in the filter mode).
std::optional<int> TShockEventsChart::ReadoutEvent() const {
    const TWindowEventIds& ids = window_.State().EventIds();
    const std::vector<int>& candidates = filterMode_ ? ids.FilterWindowEventIDs : ids.WindowEventIDs;
    const int count = series_->pointCount();
    // An ID the series does not hold has no time and is never chosen.
    const auto timeOf = [this, count](int id) {
        return id >= 0 && id < count ? series_->xAt(id) : std::numeric_limits<double>::quiet_NaN();
    };
    return EventLeftOfCursor(std::span<const int>(candidates), timeOf, valueCursor_->x());
}

void TShockEventsChart::DrawReadout(QCPPainter* painter) {
    lastReadout_.clear();
    lastReadoutPoint_.reset();
    if (!valueCursor_->active()) return;
    const std::optional<int> event = ReadoutEvent();
    if (!event) return;
    const double time = series_->xAt(*event);
    const double acceleration = series_->yAt(*event);
    lastReadout_ = EventsReadout(*event, time, acceleration, series_->label(*event).toStdString(),
                                 ReadoutFormatsOf(window_.Settings()));
    lastReadoutPoint_ = chart_->toPixel(time, acceleration);
    painter->save();
    painter->setFont(TahomaFont(chart_->font()));
    // A narrow chart continues the row below rather than cutting it off.
    DrawRuns(painter, chart_->rect().topLeft() + kReadoutOrigin, lastReadout_, chart_->rect().right() - 4);
    // An event left of a zoomed view keeps its circle off the axis labels.
    painter->setClipRect(chart_->plotRect());
    painter->setPen(Qt::NoPen);
    painter->setBrush(series_->styleAt(*event).color);
    painter->drawEllipse(*lastReadoutPoint_, kReadoutCircleRadius, kReadoutCircleRadius);
    painter->restore();
}

void TShockEventsChart::ComputePointAbsorption() {
    // The filter mode draws the filter; the last pass stays for afterwards.
    if (filterMode_) return;
    chart_->updateRanges();
    const int count = series_->pointCount();
    screenPoints_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QPointF at = chart_->toPixel(series_->xAt(i), series_->yAt(i));
        screenPoints_[static_cast<std::size_t>(i)] = {at.x(), at.y()};
    }
    const QRect plot = chart_->plotRect();
    absorption_.Update(screenPoints_,
                       platform::PixelRect{static_cast<double>(plot.left()), static_cast<double>(plot.top()),
                                           static_cast<double>(plot.right() + 1), static_cast<double>(plot.bottom() + 1)},
                       kBasePointer);
}

void TShockEventsChart::DrawNotice(QCPPainter* painter) {
    if (!noShockChannels_) return;
    const QRect plot = chart_->plotRect();
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::white);
    painter->drawRect(plot);
    painter->setFont(Tahoma(font(), 12));
    const TextOrigin origin = CentredNoticeOrigin(plot.left(), plot.top(), plot.width(), plot.height(), 450, 16);
    DrawNoticeText(painter, plot, QPoint(origin.x, origin.y), NoShocksText);
    painter->restore();
}

}  // namespace jov::viewer::app
