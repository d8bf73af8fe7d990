#include "viewer/app/uMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QLayout>
#include <QVBoxLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QUrl>
#include <filesystem>
#include <iostream>

#include "common/uFileFolder.h"
#include "common/ucWinTools.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uOtherSensors.h"
#include "platform/folders.h"
#include "platform/ui/Backstage.h"
#include "platform/ui/DockLayout.h"
#include "platform/ui/FileNames.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainExports.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsShock.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/Ribbon.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uTablesPanel.h"
#include "viewer/ClosingSave.h"
#include "viewer/uLoadPipeline.h"

namespace jov::viewer::app {

namespace {

constexpr const char* kNoUserLayout = "Sorry but no user layout has been saved yet!";

bool FileExists(const std::string& fileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error);
}

QVector<platform::ui::BackstageItem> GalleryItems(const TRecentGallery& gallery, const QIcon& image) {
    QVector<platform::ui::BackstageItem> items;
    for (const TRecentItem& item : gallery.Items()) {
        // The hint is the item's identity: it comes back as the same bytes.
        items.push_back({QString::fromStdString(item.Caption), platform::ui::PathToQt(item.Hint),
                         QString::fromStdString(item.Description), image, item.Pinned});
    }
    return items;
}

platform::ui::RibbonItemVisibility RibbonVisibility(TItemShown shown) {
    switch (shown) {
        case TItemShown::Never: return platform::ui::RibbonItemVisibility::Never;
        case TItemShown::OnlyWhileCustomizing: return platform::ui::RibbonItemVisibility::OnlyWhileCustomizing;
        case TItemShown::Always: break;
    }
    return platform::ui::RibbonItemVisibility::Always;
}

}  // namespace

TJovMainForm::TJovMainForm(const QStringList& arguments, std::unique_ptr<platform::DialogService> dialogs,
                           QWidget* parent)
    : TJovMainForm(arguments, std::unique_ptr<TReadAhead>(), std::move(dialogs), parent) {}

TJovMainForm::TJovMainForm(const QStringList& arguments, std::unique_ptr<TReadAhead> readAhead,
                           std::unique_ptr<platform::DialogService> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)), arguments_(arguments) {
    // The file named on the command line is read while the window is built;
    // the open at the first show takes the read over (a read of another
    // file, or with other options, is dropped then).
    if (!readAhead) {
        const std::string file = CommandLineFile();
        if (!file.empty()) readAhead = std::make_unique<TReadAhead>(file);
    }
    if (!dialogs_) dialogs_ = std::make_unique<platform::ui::QtDialogService>(this);
    SetUpParts();
    FormCreate();
    SetReservedFieldNames(std::vector<std::string>(FixedFieldNames().begin(), FixedFieldNames().end()));
    load_ = new TMainLoad(*this);
    load_->Pipeline().SetReadAhead(std::move(readAhead));
    // The views subscribe to the state as they are made; a change reaches
    // them in this order: the charts take a shown file before the navigator
    // places its band, and that before the tables filter by it.
    sensorsChart_ = new TSensorsChart(*this, OverviewPanel());
    OverviewPanel()->layout()->addWidget(sensorsChart_);
    charts_ = new TMainCharts(*this, ShockPanel());
    navigator_ = new TMainChartsNavigator(*this, *load_);
    tables_ = new TTablesPanel(*this, *load_);
    exports_ = new TMainExports(*this, *load_, *tables_, *charts_);
    exports_->SetSensorsChart(sensorsChart_->ChartAllSensors());
    sensorsChart_->SetCopyChartMenu(exports_->SensorsCopyChartMenu());
    ConnectViews();
}

// What the views ask of each other beyond the state: clicks that select or
// place the marker lines, the charts' own views for the navigator, and the
// views' hooks.
void TJovMainForm::ConnectViews() {
    connect(sensorsChart_, &TSensorsChart::timeClicked, this, &TJovMainForm::PositionCharClickLines);
    TShockEventsChart* events = charts_->EventsChart();
    connect(events, &TShockEventsChart::eventClicked, this, [this](int index) { state_.SelectEvent(index); });
    tables_->SetNavigatorBand(navigator_);
    connect(events, &TShockEventsChart::viewDrawn, navigator_, [this](double start, double end) {
        navigator_->ChartViewDrawn(TActiveView::Shock, {start, end});
    });
    connect(events, &TShockEventsChart::syncWithNavigatorClicked, navigator_,
            [this, events] { navigator_->SyncWithNavigatorClick(events->ViewRange()); });
    // The selected event's steps by ID are the tables' rule.
    TShockEventCharts* selected = charts_->SelectedEventCharts();
    connect(selected, &TShockEventCharts::prevEventClicked, tables_, [this] { tables_->Actions().EventIdPrev(); });
    connect(selected, &TShockEventCharts::nextEventClicked, tables_, [this] { tables_->Actions().EventIdNext(); });
    ConnectSensorsChartToNavigator();
    // A chart that becomes visible replots before its view counts as active,
    // without the readout, badge or prompt of that view: each view repaints
    // its chart once it is active, and the navigator's hatched band follows
    // that chart at once. The first Shock view after a load selects the
    // strongest event.
    SetViewHooks({.FirstShockView = [this] { tables_->SelectStrongestEvent(); },
                  .RepaintOverview =
                      [this] {
                          navigator_->ActiveViewChanged();
                          sensorsChart_->Repaint();
                      },
                  .RepaintShock =
                      [this] {
                          navigator_->ActiveViewChanged();
                          charts_->EventsChart()->Repaint();
                      }});
}

// The sensors chart steps the band and reports its own view for "Sync View"
// and, on every drawing, for the hatched band.
void TJovMainForm::ConnectSensorsChartToNavigator() {
    connect(charts_, &TMainCharts::overviewRepaintDue, sensorsChart_, &TSensorsChart::Repaint);
    connect(sensorsChart_, &TSensorsChart::bandStepRequested, navigator_, [this](bool forward) {
        if (forward) {
            navigator_->actNavFwdExecute();
        } else {
            navigator_->actNavRwdExecute();
        }
    });
    connect(sensorsChart_, &TSensorsChart::viewDrawn, navigator_, [this](double start, double end) {
        navigator_->ChartViewDrawn(TActiveView::Overview, {start, end});
    });
    connect(sensorsChart_, &TSensorsChart::syncWithNavigatorClicked, this,
            &TJovMainForm::btnToolsSensorsChartSyncWNavClick);
    sensorsChart_->SetIntervalMenu(navigator_->IntervalMenu());
    navigator_->SetSensorsViewSource(
        [this]() -> std::optional<platform::BandSpan> { return sensorsChart_->SyncView(); });
    connect(sensorsChart_, &TSensorsChart::navigatorTwinColourChanged, navigator_,
            &TMainChartsNavigator::SetSensorSeriesColour);
}

// The sensors panel's "Sync with Navigator": the sensors chart's view
// becomes the band (after the question, when the confirmations are on).
void TJovMainForm::btnToolsSensorsChartSyncWNavClick() {
    navigator_->SyncWithNavigatorClick(sensorsChart_->SyncView());
}

// The reader stops while the views and the state are still there: the
// state tells them the load ended, and nothing is told afterwards.
TJovMainForm::~TJovMainForm() {
    if (load_) load_->Pipeline().StopReading();
}

void TJovMainForm::AssignSensorToAxis(const QString& controlName, int itemValue) {
    static const std::array<std::pair<const char*, TSensorAxis>, 4> kControls{{
        {"imgcmbSensorsLeftAxis", TSensorAxis::LeftInner},
        {"imgcmbSensorsLeftAxisOuter", TSensorAxis::LeftOuter},
        {"imgcmbSensorsRightAxis", TSensorAxis::RightInner},
        {"imgcmbSensorsRightAxisOuter", TSensorAxis::RightOuter},
    }};
    if (itemValue < 0 || itemValue >= kSensorItemCount) return;
    for (const auto& [name, axis] : kControls) {
        if (controlName == QLatin1String(name)) AssignSensorToAxis(axis, static_cast<TSensorItem>(itemValue));
    }
}

// The sensor moves, then the value cursor goes to the sensor table's current
// reading and, with a battery, to the battery table's, and the chart shows
// the result.
void TJovMainForm::AssignSensorToAxis(TSensorAxis axis, TSensorItem item) {
    sensorsChart_->AssignSensorToAxis(axis, item);
    tables_->SyncSensorsCursorWithGrid();
    platform::MemTable& battery = load_->Pipeline().Tables().cldsSensorsGridBattery;
    if (state_.Has(TSensorItem::Battery) && !state_.IsLoading() && battery.Active() && !battery.IsEmpty())
        sensorsChart_->SetValueCursor(battery.AsDateTime(battery.FieldByName(fields::DateTime)), false);
    if (ActiveView() == TActiveView::Overview && !state_.IsLoading()) sensorsChart_->Repaint();
}

void TJovMainForm::PositionCharClickLines(double dateTime) { state_.PositionMarker(dateTime); }

void TJovMainForm::FormCreate() {
    setWindowTitle(QString::fromStdString(WindowCaption(common::GetFileVersionText(platform::ProgramPath()))));
    datafile::LastFileDir = ReadLastFileDir();
    setWindowState(windowState() | Qt::WindowMaximized);
    centralStack_->setCurrentWidget(WellcomePanel);
    HideRibbonContexts();
    SetDockPanels({});
    for (const char* group : {"btngrpNavigator", "btngrpView", "btngrpLayout"}) ribbon_->setGroupVisible(group, false);

    settingsFolder_ = common::GetSettingsFolder();
    if (!settingsFolder_.empty()) {
        const std::string settingsFile = settingsFolder_ + SettingsFileName;
        if (FileExists(settingsFile)) {
            settings_.LoadFromFile(settingsFile);
            ShowSettingsInOptions();
            ApplyStoredChartSwitches();
        }
        swtHPFilter->setChecked(false);
        settings_.HPFiltering = false;
        backstage_->setCurrentLocation("bvgcLocationsRecentFiles");
        RestoreLayoutsAtStart();
        recent_.RestoreFromFile(settingsFolder_ + RecentDocumentsFileName);
    }
    cmbSettingsDateTimeFormatPropertiesChange();
    recent_.SetCurrentFolder(datafile::LastFileDir);
    ShowRecentGalleries();
}

// A stored chart switch that differs from the action's state flips the
// action once, as the user's click would.
void TJovMainForm::ApplyStoredChartSwitches() {
    for (const TSettingSpec& keySpec : SettingsTable()) {
        if (!IsChartAction(keySpec)) continue;
        const bool stored = settings_.*std::get<bool TViewerSettings::*>(keySpec.field);
        QAction* action = chartActions_.value(QString::fromUtf8(keySpec.control.data(),
                                                                static_cast<qsizetype>(keySpec.control.size())));
        if (action->isChecked() != stored) action->trigger();
    }
}

void TJovMainForm::RestoreLayoutsAtStart() {
    const std::string defaultLayout = settingsFolder_ + platform::ui::kDefaultLayoutFile;
    if (!FileExists(defaultLayout)) platform::ui::SaveDockLayout(*this, defaultLayout);
    const std::string userLayout = settingsFolder_ + platform::ui::kUserLayoutFile;
    if (FileExists(userLayout)) {
        platform::ui::LoadDockLayout(*this, userLayout);
        SetDockPanels(PanelsOfView(ActiveView(), state_.NoShockChannels()));
    }
}

void TJovMainForm::ShowRecentGalleries() {
    const QIcon document = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    backstage_->setItems("bvgcRecentDocuments", GalleryItems(recent_.Documents(), document));
    backstage_->setItems("bvgcRecentPaths", GalleryItems(recent_.Folders(), folder));
    backstage_->setItems("bvgcCurrentFolder", GalleryItems(recent_.CurrentFolder(), folder));
}

void TJovMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TJovMainForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (stopHook_) stopHook_();
    if (settingsFolder_.empty()) return;
    const std::string unsaved = SaveStoresAtClose(settings_, recent_, settingsFolder_, {storeClock_});
    if (!unsaved.empty()) {
        dialogs_->messageBox({.caption = kBoxCaption, .text = unsaved, .icon = platform::MessageIcon::Error}).wait();
    }
}

TActiveView TJovMainForm::ActiveView() const {
    if (actSetViewShock->isChecked()) return TActiveView::Shock;
    if (actSetViewOverview->isChecked()) return TActiveView::Overview;
    return TActiveView::None;
}

void TJovMainForm::HideRibbonContexts() {
    ribbon_->setContextualTabGroupVisible("Overview Tools", false);
    ribbon_->setContextualTabGroupVisible("Shock Tools", false);
}

void TJovMainForm::ResetViewActions() {
    actSetViewOverview->setChecked(false);
    actSetViewShock->setChecked(false);
    ribbon_->setGroupVisible("btngrpShock", false);
    actSetViewOverview->setEnabled(state_.SensorsViewAvailable());
    HideRibbonContexts();
}

void TJovMainForm::actSetViewOverviewExecute() {
    ribbon_->beginUpdate();
    ResetViewActions();
    ribbon_->setGroupVisible("btngrpNavigator", true);
    ribbon_->setGroupVisible("btngrpLayout", true);
    // The page first: the other view's charts are never shown on the way.
    MainPanel->setCurrentWidget(MainOverviewPanel);
    centralStack_->setCurrentWidget(MainPanel);
    actSetViewOverview->setChecked(true);
    ShowPanelsOfView(TActiveView::Overview);
    ribbon_->endUpdate();
    if (viewHooks_.RepaintOverview) viewHooks_.RepaintOverview();
}

void TJovMainForm::actSetViewShockExecute() {
    ribbon_->beginUpdate();
    ResetViewActions();
    MainPanel->setCurrentWidget(MainShockPanel);
    centralStack_->setCurrentWidget(MainPanel);
    actSetViewShock->setChecked(true);
    ribbon_->setContextualTabGroupVisible("Shock Tools", true);
    for (const char* group : {"btngrpNavigator", "btngrpLayout", "btngrpShock"}) ribbon_->setGroupVisible(group, true);
    ShowPanelsOfView(TActiveView::Shock);
    if (state_.TakeFirstShockView() && viewHooks_.FirstShockView) viewHooks_.FirstShockView();
    ribbon_->endUpdate();
    if (viewHooks_.RepaintShock) viewHooks_.RepaintShock();
}

// The view's panels and the ribbon's switches for them, as the view rules say.
void TJovMainForm::ShowPanelsOfView(TActiveView view) {
    const TPanelSwitches switches = PanelSwitchesOfView(view, state_.NoShockChannels());
    for (const char* item : {"dxBarSensorsShowHide", "dxBarBatteryShowHide"}) {
        ribbon_->setItemVisibility(item, RibbonVisibility(switches.SensorPanels));
    }
    actNavShocksEnable->setEnabled(switches.ShocksEnabled);
    SetDockPanels(PanelsOfView(view, state_.NoShockChannels()));
}

// The dock panels are shown and closed by the views and the ribbon's panel
// switches only: the window's own menu of every panel would open a sensor
// panel in the Shock view, or the shocks panel of a file without shocks.
QMenu* TJovMainForm::createPopupMenu() { return nullptr; }

void TJovMainForm::SetDockPanels(const TDockPanelsShown& shown) {
    const std::pair<platform::ui::DockPanel*, bool> panels[] = {
        {dxDockPanelNavigator, shown.Navigator},
        {dxDockPanelMissionDetails, shown.MissionDetails},
        {dxDockPanelSensorGridTemp, shown.SensorGridTemp},
        {dxDockPanelSensorGridBattery, shown.SensorGridBattery},
    };
    for (const auto& [panel, visible] : panels) {
        if (visible) {
            panel->show();
        } else {
            panel->close();
        }
        // Before the window is first shown Qt sends the panel no show or
        // hide event, so its toggle would keep the old state.
        panel->toggleViewAction()->setChecked(visible);
    }
}

void TJovMainForm::LoadLayoutAndSetPanels(const char* layoutFile, bool messageWhenMissing) {
    if (settingsFolder_.empty()) return;
    const std::string fileName = settingsFolder_ + layoutFile;
    if (!FileExists(fileName)) {
        if (messageWhenMissing) {
            dialogs_->messageBox({.caption = kBoxCaption, .text = kNoUserLayout}).wait();
        }
        return;
    }
    platform::ui::LoadDockLayout(*this, fileName);
    SetDockPanels(PanelsOfView(ActiveView(), state_.NoShockChannels()));
}

void TJovMainForm::dxBarLoadDefaultLayoutClick() { LoadLayoutAndSetPanels(platform::ui::kDefaultLayoutFile, false); }

void TJovMainForm::dxBarLoadUserLayoutClick() { LoadLayoutAndSetPanels(platform::ui::kUserLayoutFile, true); }

void TJovMainForm::dxBarSaveUserLayoutClick() {
    if (settingsFolder_.empty()) return;
    const std::string fileName = settingsFolder_ + platform::ui::kUserLayoutFile;
    if (!platform::ui::SaveDockLayout(*this, fileName)) std::cerr << "Could not write " << fileName << '\n';
}

bool TJovMainForm::OpenDataFile(const std::string& file) {
    if (file.empty() || state_.IsLoading()) return false;
    recent_.AddToRecentLists(file);
    ShowRecentGalleries();
    if (openSteps_.AfterRecentLists) openSteps_.AfterRecentLists(file);
    return true;
}

void TJovMainForm::OpenFromEntry(const std::string& file) {
    if (state_.IsLoading()) return;
    if (openSteps_.PrepareLoading) openSteps_.PrepareLoading();
    OpenDataFile(file);
}

// The file named on the command line opens when the window is first shown.
void TJovMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    WellcomePanelResize();
    if (shownOnce_) return;
    shownOnce_ = true;
    const std::string file = CommandLineFile();
    if (!file.empty()) OpenFromEntry(file);
}

std::string TJovMainForm::CommandLineFile() const {
    std::vector<std::string> arguments;
    for (const QString& argument : arguments_) arguments.push_back(platform::ui::PathFromQt(argument));
    std::error_code error;
    return CommandLineDataFile(arguments, std::filesystem::current_path(error).string());
}

void TJovMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    WellcomePanelResize();
    ReportPanelResize();
}

void TJovMainForm::WellcomePanelResize() {
    const TPanelMargins margins = WelcomeImageMargins(WellcomePanel->width(), WellcomePanel->height());
    Image1->parentWidget()->layout()->setContentsMargins(margins.Left, margins.Top, margins.Right, margins.Bottom);
}

void TJovMainForm::ReportPanelResize() {
    const QWidget* parent = pnlLoading->parentWidget();
    const TPanelPosition position =
        LoadingPanelPosition(parent->width(), parent->height(), pnlLoading->width(), pnlLoading->height());
    pnlLoading->move(position.Left, position.Top);
}

// Help addresses open in the desktop's browser, never through a shell; a
// failure is ignored.
void TJovMainForm::OpenHelpLink(const QString& address) {
    if (!IsWebAddress(address.toStdString())) return;
    QDesktopServices::openUrl(QUrl(address));
}

}  // namespace jov::viewer::app
