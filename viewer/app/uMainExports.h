// The main window's exports: the menus of the charts' "Copy Chart" buttons
// and of the tables' "Export Table" buttons, the save and folder dialogs,
// and the window around a file being written. What is written comes from
// the Qt-free export commands; this class only asks, calls and restores.
//
// While a folder or workbook export runs the window is disabled, its dock
// panels are closed and the loading panel shows the export's progress,
// painted from the progress callback at most 25 times a second (no events
// are pumped: the export runs on the GUI thread). Afterwards the window
// returns to the view that was active before, also after a failure, which
// is then shown in an error box with the failure's message.
//
// Every dialog starts in LastFileDir and replaces an existing file without
// asking; no export changes LastFileDir.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "viewer/ExportCommands.h"
#include "viewer/uTableActions.h"

class QAction;
class QMenu;
class QToolButton;

namespace jov::platform::ui {
class Chart;
}


namespace jov::viewer::app {

class TJovMainForm;
class TMainCharts;
class TMainLoad;
class TTablesPanel;

class TMainExports final : public QObject {
    Q_OBJECT
public:
    // Becomes a child of `form` and wires the buttons of the charts and grids
    // to its menus.
    TMainExports(TJovMainForm& form, TMainLoad& load, TTablesPanel& tables, TMainCharts& charts);
    ~TMainExports() override;

    // The sensors chart (ChartAllSensors) attaches itself; until then its
    // commands do nothing. Its "Copy Chart" button opens SensorsCopyChartMenu.
    void SetSensorsChart(platform::ui::Chart* chart);

    QMenu* EventsCopyChartMenu() const { return radmnuEventsCopyChart; }
    QMenu* SelectedShockCopyChartMenu() const { return radmnuSelectedShockCopyChart; }
    QMenu* SensorsCopyChartMenu() const { return radmnuSensorsCopyChart; }
    QMenu* TablesExportMenu(TTableGrid grid) const;
    QMenu* FilteredShocksGridMenu() const { return popmnuFilteredShocksGrid; }
    // The "Export Table" action of a grid ("Export to CSV").
    QAction* ExportTableAction(TTableGrid grid) const;

    // Events chart.
    void barbtnEventsCopyChartToClipboardClick();
    void barbtnEventsSaveChartasJPGClick();
    void barbtnEventsCSVAllShocksClick();
    void barbtnEventsCSVVisibleShocksClick();
    void barbtnEventsCSVCalibrationClick();
    void barbtnEventsCSVCalibrationVisibleClick();
    void barbtnEventsXLSXAllShocksClick();
    void barbtnEventsXLSXVisibileShocksClick();
    // Selected shock event chart.
    void barbtnShockCopyChartToClipboardClick();
    void barbtnShockSaveChartAsImageClick();
    void actExportShockToCSVExecute();
    void barbtnShockSaveChartAsXLSXClick();
    // Sensors chart.
    void barbtnSensorsSaveAsJPGClick();
    void barbtnSensorsCopyChartToClipboardClick();
    void barbtnSensorsExportToXLSXClick();
    // Tables.
    void barbtnTablesExportCSVClick();
    void barbtnTablesExportXLSXClick();
    void barbtnTablesExportCSVSensorsClick();
    void barbtnTablesExportXLSXSensorsClick();
    void barbtnTablesExportCSVBatteryClick();
    void barbtnTablesExportXLSXBatteryClick();

signals:
    // The window is in its writing state and `fileName` (a file or a
    // folder) is about to be written: the grids of a table export are hidden,
    // the loading panel of a folder or workbook export shows.
    void writingStarted(const QString& fileName);

private:
    class BusyWindow;
    class GridsHidden;

    void SetUpMenus();
    void SetUpTableActions();
    void KeepLoadingPanelReadable();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, void (TMainExports::*handler)());
    QMenu* NewMenu(const char* name, const QString& title, QWidget* parent);

    // The dialogs; "" when cancelled.
    std::string AskSaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt,
                            const std::string& defaultName);
    std::string AskFolder();

    // The window while `Target` (a file or folder) is written: the grids
    // disabled and hidden, and with a BusyText the busy window with the
    // loading panel showing that text first. True when the writer succeeded;
    // a failure shows its message in an error box.
    struct TWriteState {
        std::string Target;
        std::string BusyText;
        std::vector<TTableGrid> HiddenGrids;
    };
    bool Run(const TWriteState& state, const std::function<void()>& write);
    void ShowProgress(const TExportProgress& progress);
    void ExcelSheetCreated();

    // Pictures of a chart.
    void SaveChartImage(platform::ui::Chart* chart, const std::string& defaultName);
    platform::ui::Chart* ShownSelectedShockChart() const;
    bool SpectrumShown() const;

    // The export commands.
    TExportContext Context();
    static TWriteState WriteStateOf(TExportCommand command, const std::string& target);
    static bool IsWorkbook(TExportCommand command);
    void RunCommand(TExportCommand command);

    TJovMainForm& form_;
    TMainLoad& load_;
    TTablesPanel& tables_;
    TMainCharts& charts_;
    QPointer<platform::ui::Chart> sensorsChart_;
    int progressMaximum_ = -1;

    QMenu* radmnuEventsCopyChart = nullptr;
    QMenu* radmnuSelectedShockCopyChart = nullptr;
    QMenu* radmnuSensorsCopyChart = nullptr;
    QMenu* radmnuTablesExportShock = nullptr;
    QMenu* radmnuTablesExportSensors = nullptr;
    QMenu* radmnuTablesExportBattery = nullptr;
    QMenu* popmnuFilteredShocksGrid = nullptr;
    QAction* actExportShockToCSV = nullptr;
    QAction* actExportShockGridToCSV = nullptr;
    QAction* actExportFilteredShockGridToCSV = nullptr;
    QAction* actExportSensorsGridToCSV = nullptr;
    QAction* actExportBatteryGridToCSV = nullptr;
};

}  // namespace jov::viewer::app
