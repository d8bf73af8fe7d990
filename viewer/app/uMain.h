// The viewer's main window: ribbon with backstage page, the welcome page,
// the main panel with the Overview and Shock views, four dock panels, the
// loading panel and the options page.
//
// The window owns the viewer's settings (TViewerSettings) as live state:
// every option control and chart action writes through to it at once, and
// the rest of the viewer reads options only from it. The settings are read
// once at creation and written once at close, in the settings folder; without
// one nothing is read or written and the layout buttons do nothing.
//
// The window also owns the shown file's shared state (TViewerState). The
// load pipeline, the tables and the charts change it; each view subscribes
// to it and follows what changed. The window connects the hooks below itself.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "viewer/SensorAxisAssignment.h"
#include "viewer/ViewRules.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"
#include "viewer/uRecentDocuments.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTextBrowser;

namespace jov::platform::ui {
class Backstage;
class DockPanel;
class MessageWindow;
class Ribbon;
}  // namespace jov::platform::ui

namespace jov::viewer {
class TReadAhead;
}

namespace jov::viewer::app {

// The caption of the viewer's message boxes.
inline constexpr const char* kBoxCaption = "JOV420 Joltscope";

class TMainExports;
class TMainLoad;
class TTablesPanel;
class TMainCharts;
class TSensorsChart;
class TMainChartsNavigator;

class TJovMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The smallest window in which every view is usable: a laptop's
    // screen of 1366 x 768 holds it with its task bar and title bar.
    static constexpr int kMinWidth = 1280;
    static constexpr int kMinHeight = 700;

    // `arguments`: the command line without the program and Qt's own
    // options, each made by platform::ui::PathToQt so that a file name keeps
    // its bytes. `dialogs`: the service that shows messages; by default the
    // window's own Qt dialogs.
    explicit TJovMainForm(const QStringList& arguments = {}, std::unique_ptr<platform::DialogService> dialogs = {},
                          QWidget* parent = nullptr);
    // The same, taking over `readAhead`, a read of the command-line file
    // begun before the window; without one the window begins its own.
    TJovMainForm(const QStringList& arguments, std::unique_ptr<TReadAhead> readAhead,
                 std::unique_ptr<platform::DialogService> dialogs = {}, QWidget* parent = nullptr);
    ~TJovMainForm() override;

    TViewerSettings& Settings() { return settings_; }
    const TViewerSettings& Settings() const { return settings_; }
    // The shown file's shared state; its variables are the global ones.
    TViewerState& State() { return state_; }
    const TViewerState& State() const { return state_; }
    TRecentDocuments& RecentDocuments() { return recent_; }
    // The settings folder with a trailing "/", "" when there is none.
    const std::string& SettingsFolder() const { return settingsFolder_; }
    platform::ui::MessageWindow* MessageWindow() const { return messageWindow_; }
    platform::ui::Ribbon* Ribbon() const { return ribbon_; }
    platform::ui::Backstage* Backstage() const { return backstage_; }
    platform::DialogService& Dialogs() { return *dialogs_; }
    TActiveView ActiveView() const;
    // None: the panels are shown and closed by the views and the ribbon's switches.
    QMenu* createPopupMenu() override;

    // The common open routine. False for an empty name, and while a file
    // loads: then nothing changes. Otherwise AddToRecentLists, then the
    // load step after it (see TOpenDataFileSteps).
    bool OpenDataFile(const std::string& file);
    // An open entry with its file name: the loading preparation, then
    // OpenDataFile; refused, changing nothing, while a file loads.
    void OpenFromEntry(const std::string& file);

    // What a load does besides the recent lists; empty until the load
    // pipeline attaches itself.
    struct TOpenDataFileSteps {
        std::function<void()> PrepareLoading;                       // the open entries' preparation
        std::function<void(const std::string&)> AfterRecentLists;  // starts the reader
    };
    void SetOpenDataFileSteps(TOpenDataFileSteps steps) { openSteps_ = std::move(steps); }

    // Run by the views: the Shock view's first activation after a load
    // (FirstShockView) and the repaint of each view's chart. The window sets
    // all three itself.
    struct TViewHooks {
        std::function<void()> FirstShockView;
        std::function<void()> RepaintOverview;
        std::function<void()> RepaintShock;
    };
    void SetViewHooks(TViewHooks hooks) { viewHooks_ = std::move(hooks); }
    // Run first when the window closes (stops and joins a running reader).
    void SetStopHook(std::function<void()> stop) { stopHook_ = std::move(stop); }
    // The clock the close's saves wait on for their locks: the system's,
    // unless a test sets one of its own (which must outlive the window).
    void SetStoreClock(platform::Clock& clock) { storeClock_ = &clock; }

    // Views.
    void actSetViewOverviewExecute();
    void actSetViewShockExecute();
    void ResetViewActions();
    void HideRibbonContexts();

    // Layout buttons.
    void dxBarLoadDefaultLayoutClick();
    void dxBarLoadUserLayoutClick();
    void dxBarSaveUserLayoutClick();

    // The field names of the tables the A names go into; an A name may not
    // repeat one of them. The window sets the tables' fixed names itself.
    void SetReservedFieldNames(std::vector<std::string> names) { reservedFieldNames_ = std::move(names); }

    // The panels of the two views the charts are built into.
    QWidget* OverviewPanel() const { return MainOverviewPanel; }
    QWidget* ShockPanel() const { return MainShockPanel; }

    // A chart action of the settings table by its control name ("actShockShowX"),
    // or the events chart's switch "actShockShowEvents", which keeps no key.
    QAction* ChartAction(const QString& name) const { return chartActions_.value(name); }

    // Opening files: the load pipeline and its window side (uMainLoad.cpp).
    TMainLoad* Load() const { return load_; }
    // The shock, sensor and battery grids (uTablesPanel.cpp).
    TTablesPanel* Tables() const { return tables_; }
    // The Shock view's charts: the shock events and the selected event.
    TMainCharts* Charts() const { return charts_; }
    // The exports of the charts and tables (uMainExports.cpp).
    TMainExports* Exports() const { return exports_; }

    // The Overview view's sensors chart (uMainChartsSensors.cpp).
    TSensorsChart* SensorsChart() const { return sensorsChart_; }

    // The change of an axis assignment control ("imgcmbSensorsLeftAxis",
    // "imgcmbSensorsLeftAxisOuter", "imgcmbSensorsRightAxis",
    // "imgcmbSensorsRightAxisOuter") to a sensor item value (0..11); any
    // other control or value changes nothing.
    void AssignSensorToAxis(const QString& controlName, int itemValue);
    void AssignSensorToAxis(TSensorAxis axis, TSensorItem item);
    // The three event marker lines (sensors chart, navigator, events chart)
    // to a time: each chart follows the state's marker time.
    void PositionCharClickLines(double dateTime);
    // The sensors panel's "Sync with Navigator".
    void btnToolsSensorsChartSyncWNavClick();
    // The overview navigator in the dock "Overview".
    TMainChartsNavigator* Navigator() const { return navigator_; }

signals:
    // A colour option changed: its key in the "Colors" section.
    void colorChanged(const QString& key);

protected:
    void showEvent(QShowEvent* event) override;
    // The data file the command line names (absolute), or "".
    std::string CommandLineFile() const;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TMainLoad;
    friend class TTablesPanel;
    friend class TMainExports;
    friend class TMainChartsNavigator;

    // Building the window (uMainParts.cpp).
    void SetUpParts();
    void SetUpRibbon();
    void SetUpBackstage();
    void SetUpCentral();
    void SetUpWelcomePanel(QWidget* panel);
    void SetUpLoadingPanel(QWidget* parent);
    void SetUpDockPanels();
    void SetUpChartActions();
    QAction* NewAction(const QString& name, const QString& caption, bool checkable = false);
    // The options page (uMainOptions.cpp).
    QWidget* CreateOptionsPage();
    void ShowSettingsInOptions();
    void cmbSettingsDateTimeFormatPropertiesChange();
    void SettingsDecimalsFormatChanged(const QString& controlName);
    void ANameEditingFinished(int index);

    // Creation and close (uMain.cpp).
    void FormCreate();
    void FormClose();
    void ApplyStoredChartSwitches();
    void ConnectViews();
    void ConnectSensorsChartToNavigator();
    void RestoreLayoutsAtStart();
    void ShowRecentGalleries();
    void SetDockPanels(const TDockPanelsShown& shown);
    void ShowPanelsOfView(TActiveView view);
    void ConnectDockPanel(platform::ui::DockPanel* panel, QAction* toggle);
    void LoadLayoutAndSetPanels(const char* layoutFile, bool messageWhenMissing);
    void OpenHelpLink(const QString& address);
    void WellcomePanelResize();
    void ReportPanelResize();

    TViewerSettings settings_;
    TViewerState state_{datafile::ViewerVariables};
    TRecentDocuments recent_;
    std::string settingsFolder_;
    std::unique_ptr<platform::DialogService> dialogs_;
    QStringList arguments_;
    bool shownOnce_ = false;
    bool closed_ = false;
    TOpenDataFileSteps openSteps_;
    TViewHooks viewHooks_;
    std::function<void()> stopHook_;
    platform::Clock* storeClock_ = &platform::SystemClock::instance();

    platform::ui::Ribbon* ribbon_ = nullptr;
    platform::ui::Backstage* backstage_ = nullptr;
    platform::ui::MessageWindow* messageWindow_ = nullptr;

    QStackedWidget* centralStack_ = nullptr;  // WellcomePanel, MainPanel
    QWidget* WellcomePanel = nullptr;
    QStackedWidget* MainPanel = nullptr;  // MainOverviewPanel, MainShockPanel
    QWidget* MainOverviewPanel = nullptr;
    QWidget* MainShockPanel = nullptr;
    QWidget* Image1 = nullptr;
    QTextBrowser* cxRichEdit1 = nullptr;
    QFrame* pnlLoading = nullptr;
    QLabel* PnlLoadingMsg = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;

    platform::ui::DockPanel* dxDockPanelNavigator = nullptr;
    platform::ui::DockPanel* dxDockPanelMissionDetails = nullptr;
    platform::ui::DockPanel* dxDockPanelSensorGridTemp = nullptr;
    platform::ui::DockPanel* dxDockPanelSensorGridBattery = nullptr;

    QAction* actFileOpen = nullptr;
    QAction* actSetViewOverview = nullptr;
    QAction* actSetViewShock = nullptr;
    QAction* actNavEnable = nullptr;
    QAction* actNavShocksEnable = nullptr;
    QAction* actNavSensorsEnable = nullptr;
    QAction* actNavBatteryEnable = nullptr;
    QAction* actLayoutDefault = nullptr;
    QAction* actLayoutLoad = nullptr;
    QAction* actLayoutSave = nullptr;
    QAction* swtHPFilter = nullptr;
    QHash<QString, QAction*> chartActions_;

    QCheckBox* chboxDialogConfirmationsSync = nullptr;
    QComboBox* cmbSettingsDateTimeFormat = nullptr;
    QComboBox* cmbSettingsDefFileFilter = nullptr;
    QHash<QString, QComboBox*> optionCombos_;  // decimals and colours, by control name
    QLineEdit* aNameEdits_[4] = {};
    std::vector<std::string> reservedFieldNames_;
    TMainLoad* load_ = nullptr;  // a child of the window
    TTablesPanel* tables_ = nullptr;  // a child of the window
    TMainCharts* charts_ = nullptr;   // a child of the Shock panel
    TMainExports* exports_ = nullptr;  // a child of the window
    TSensorsChart* sensorsChart_ = nullptr;  // a child of the Overview panel
    TMainChartsNavigator* navigator_ = nullptr;  // a child of the window
};

}  // namespace jov::viewer::app
