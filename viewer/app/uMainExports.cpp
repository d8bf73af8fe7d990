/*
 * Builds the export menus, ties each item to a handler without arguments, and carries out what the
 * handler asks for. Picture handlers go to the chart or to SaveChartImage. The data handlers each
 * pass one TExportCommand to RunCommand, which asks for a target, lets WriteStateOf choose how the
 * window looks meanwhile, and has Run call the writer inside scope objects that put the window
 * back. Progress returns through the callback in Context() to ShowProgress, which shares
 * progressMaximum_ with Run. The menus must exist before the table actions are set up, because
 * those actions keep pointers to them.
 */
#include "viewer/app/uMainExports.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QSaveFile>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "common/ucFiles.h"
#include "datafile/uGlobalSharedVariables.h"
#include "platform/format.h"
#include "platform/ui/Chart.h"
#include "platform/ui/MemTableView.h"
#include "viewer/ExportCommands.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app {

namespace {

constexpr const char* kImageTitle = "Save the chart image";
constexpr const char* kImageFilter = "JPG|*.jpg";
constexpr const char* kCsvBusyText = "Creating CSV exports...";
constexpr const char* kXlsxBusyText = "Creating XLSX File...";
// On Qt's scale of 0 to 100, where a higher value means a larger file with fewer artefacts.
constexpr int kJpegQuality = 90;

// The text must be UTF-8, since fromStdString decodes it as such; this matters for file names with
// letters outside ASCII.
QString ToQt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ------------------------------------------------------------ window states

// The window while a folder or workbook is written: disabled, its dock
// panels closed, the welcome panel with the loading panel in front. The
// destructor brings back the view that was active before.
class TMainExports::BusyWindow {
public:
    // The active view is read in the initialiser list, before the body switches the central stack;
    // read any later, it might no longer be the view to return to.
    BusyWindow(TJovMainForm& form, const std::string& firstText) : form_(form), before_(form.ActiveView()) {
        form_.setEnabled(false);
        form_.SetDockPanels({});
        form_.centralStack_->setCurrentWidget(form_.WellcomePanel);
        // A range of 0 to 1 at position 0 draws an empty bar. A range of 0 to 0 would make Qt show
        // its moving busy indicator until the first progress report sets the real range.
        form_.cxProgressBar1->setRange(0, 1);
        form_.pnlLoading->show();
        form_.pnlLoading->raise();
        form_.Load()->ShowProgress(firstText, 0);
    }
    // Runs on normal exit and while an exception unwinds, so it is the one place that undoes the
    // constructor. ViewAfterExport also gets the no-shock-channels state, so the view chosen need
    // not equal before_; any answer other than Overview leads to the Shock view. The window is
    // enabled last, after the view has been switched.
    ~BusyWindow() {
        form_.pnlLoading->hide();
        if (ViewAfterExport(before_, form_.State().NoShockChannels()) == TActiveView::Overview) {
            form_.actSetViewOverviewExecute();
        } else {
            form_.actSetViewShockExecute();
        }
        form_.setEnabled(true);
    }
    // A copy would run the restoring destructor a second time, so copying is ruled out.
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    TJovMainForm& form_;
    TActiveView before_;
};

// Grids disabled and hidden while their table is written; enabled and shown
// again when the object goes, also after a failure.
class TMainExports::GridsHidden {
public:
    GridsHidden(TTablesPanel& tables, std::span<const TTableGrid> grids) {
        for (TTableGrid grid : grids) {
            QWidget* view = tables.View(grid);
            // isVisibleTo(parent) tells whether the grid itself is hidden, not whether it is on
            // screen now. A grid on a page that is not in front still counts as shown here;
            // isVisible() would record false, and the grid would stay hidden after the export. The
            // value has to be read before hide() below.
            views_.push_back({view, view->isVisibleTo(view->parentWidget())});
            view->setEnabled(false);
            view->hide();
        }
    }
    ~GridsHidden() {
        for (const auto& [view, shown] : views_) {
            // The QPointer turns null if the grid was destroyed during the write, and such an
            // entry is skipped.
            if (!view) continue;
            view->setEnabled(true);
            // Visibility goes back to the recorded value, so a grid that was already hidden stays
            // hidden, while enabling is unconditional.
            view->setVisible(shown);
        }
    }
    GridsHidden(const GridsHidden&) = delete;
    GridsHidden& operator=(const GridsHidden&) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> views_;
};

// ------------------------------------------------------------ construction

TMainExports::TMainExports(TJovMainForm& form, TMainLoad& load, TTablesPanel& tables, TMainCharts& charts)
    : QObject(&form), form_(form), load_(load), tables_(tables), charts_(charts) {
    // SetUpMenus has to come first: SetUpTableActions fetches the menus through TablesExportMenu
    // and captures the pointers, which would still be null the other way round.
    SetUpMenus();
    SetUpTableActions();
    KeepLoadingPanelReadable();
}

// The window is disabled while an export writes; the loading panel on it
// keeps the colours of an enabled panel so its text stays readable.
void TMainExports::KeepLoadingPanelReadable() {
    QPalette palette = form_.pnlLoading->palette();
    // Each role's Active colour is copied over its Disabled colour. The palette is a local copy,
    // so nothing changes until setPalette, and the colours are those in force when this object is
    // constructed.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Disabled, colorRole, palette.color(QPalette::Active, colorRole));
    }
    form_.pnlLoading->setPalette(palette);
}

// Nothing needs deleting here: menus and actions have Qt parents, and the other members are
// references, a plain number and a guarded pointer.
TMainExports::~TMainExports() = default;

// The parent owns the menu. The object name is the key by which findChild can locate it.
QMenu* TMainExports::NewMenu(const char* name, const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(name);
    return menu;
}

// The action belongs to the menu, so callers may ignore the result. The checked flag sent by
// triggered is dropped because the handler takes no argument, and the connection ends when this
// object is destroyed.
QAction* TMainExports::AddItem(QMenu* menu, const char* name, const QString& caption,
                               void (TMainExports::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void TMainExports::SetUpMenus() {
    radmnuEventsCopyChart = NewMenu("radmnuEventsCopyChart", "Copy Chart", &form_);
    AddItem(radmnuEventsCopyChart, "barbtnEventsCopyChartToClipboard", "Copy to Clipboard",
            &TMainExports::barbtnEventsCopyChartToClipboardClick);
    AddItem(radmnuEventsCopyChart, "barbtnEventsSaveChartasJPG", "Save as Image",
            &TMainExports::barbtnEventsSaveChartasJPGClick);
    // The submenu gets its parent explicitly because addMenu only inserts it and does not take
    // ownership.
    QMenu* csv = NewMenu("barsubEventsExportCSV", "Export CSV", radmnuEventsCopyChart);
    radmnuEventsCopyChart->addMenu(csv);
    AddItem(csv, "barbtnEventsCSVCalibrationVisible", "Peaks Visible CSV Export",
            &TMainExports::barbtnEventsCSVCalibrationVisibleClick);
    AddItem(csv, "barbtnEventsCSVCalibration", "Peaks CSV Export", &TMainExports::barbtnEventsCSVCalibrationClick);
    AddItem(csv, "barbtnEventsCSVAllShocks", "Export all to CSV", &TMainExports::barbtnEventsCSVAllShocksClick);
    AddItem(csv, "barbtnEventsCSVVisibleShocks", "Export visible to CSV",
            &TMainExports::barbtnEventsCSVVisibleShocksClick);
    QMenu* xlsx = NewMenu("barsubEventsExportXLSX", "Export XLSX", radmnuEventsCopyChart);
    radmnuEventsCopyChart->addMenu(xlsx);
    AddItem(xlsx, "barbtnEventsXLSXVisibileShocks", "Export visible to XLSX",
            &TMainExports::barbtnEventsXLSXVisibileShocksClick);
    AddItem(xlsx, "barbtnEventsXLSXAllShocks", "Export all to XLSX", &TMainExports::barbtnEventsXLSXAllShocksClick);

    radmnuSelectedShockCopyChart = NewMenu("radmnuSelectedShockCopyChart", "Copy Chart", &form_);
    AddItem(radmnuSelectedShockCopyChart, "barbtnShockCopyChartToClipboard", "Copy to Clipboard",
            &TMainExports::barbtnShockCopyChartToClipboardClick);
    AddItem(radmnuSelectedShockCopyChart, "barbtnShockSaveChartAsImage", "Save Chart as Image",
            &TMainExports::barbtnShockSaveChartAsImageClick);
    actExportShockToCSV = AddItem(radmnuSelectedShockCopyChart, "actExportShockToCSV", "Export to CSV",
                                  &TMainExports::actExportShockToCSVExecute);
    AddItem(radmnuSelectedShockCopyChart, "barbtnShockSaveChartAsXLSX", "Export to XLSX",
            &TMainExports::barbtnShockSaveChartAsXLSXClick);

    // The loop at the end binds no button to this menu; it is handed out through
    // SensorsCopyChartMenu. The two picture items do nothing while sensorsChart_ is null, whereas
    // the workbook item goes through RunCommand, which does not look at the chart.
    radmnuSensorsCopyChart = NewMenu("radmnuSensorsCopyChart", "Copy Chart", &form_);
    AddItem(radmnuSensorsCopyChart, "barbtnSensorsSaveAsJPG", "Save as Image",
            &TMainExports::barbtnSensorsSaveAsJPGClick);
    AddItem(radmnuSensorsCopyChart, "barbtnSensorsCopyChartToClipboard", "Copy to Clipboard",
            &TMainExports::barbtnSensorsCopyChartToClipboardClick);
    AddItem(radmnuSensorsCopyChart, "barbtnSensorsExportToXLSX", "Export To XLSX",
            &TMainExports::barbtnSensorsExportToXLSXClick);

    // One menu serves both the Shocks and the FilteredShocks grid. Its items pass on only the
    // command, so the handler does not learn which grid's button opened the menu.
    radmnuTablesExportShock = NewMenu("radmnuTablesExportShock", "Export Table", &form_);
    AddItem(radmnuTablesExportShock, "barbtnTablesExportCSV", "Export to CSV",
            &TMainExports::barbtnTablesExportCSVClick);
    AddItem(radmnuTablesExportShock, "barbtnTablesExportXLSX", "Export to XLSX",
            &TMainExports::barbtnTablesExportXLSXClick);
    radmnuTablesExportSensors = NewMenu("radmnuTablesExportSensors", "Export Table", &form_);
    AddItem(radmnuTablesExportSensors, "barbtnTablesExportCSVSensors", "Export to CSV",
            &TMainExports::barbtnTablesExportCSVSensorsClick);
    AddItem(radmnuTablesExportSensors, "barbtnTablesExportXLSXSensors", "Export to XLSX",
            &TMainExports::barbtnTablesExportXLSXSensorsClick);
    radmnuTablesExportBattery = NewMenu("radmnuTablesExportBattery", "Export Table", &form_);
    AddItem(radmnuTablesExportBattery, "barbtnTablesExportCSVBattery", "Export to CSV",
            &TMainExports::barbtnTablesExportCSVBatteryClick);
    AddItem(radmnuTablesExportBattery, "barbtnTablesExportXLSXBattery", "Export to XLSX",
            &TMainExports::barbtnTablesExportXLSXBatteryClick);

    // The charts' buttons open their menus below themselves (Space does too).
    for (const auto& [button, menu] : {std::pair{charts_.EventsChart()->CopyChartButton(), radmnuEventsCopyChart},
                                       std::pair{charts_.SelectedEventCharts()->CopyChartButton(),
                                                 radmnuSelectedShockCopyChart}}) {
        // setMenu does not take ownership; the menu stays a child of the form. InstantPopup opens
        // it on a plain press, with no separate arrow or delay.
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

// Each grid's "Export Table" button executes its action, which opens the
// table's menu at the mouse position.
void TMainExports::SetUpTableActions() {
    // Each row holds the address of the member that receives its action, so one loop can create,
    // wire and store all four.
    const struct {
        TTableGrid grid;
        const char* name;
        QAction** action;
    } rows[] = {
        {TTableGrid::Shocks, "actExportShockGridToCSV", &actExportShockGridToCSV},
        {TTableGrid::FilteredShocks, "actExportFilteredShockGridToCSV", &actExportFilteredShockGridToCSV},
        {TTableGrid::Sensors, "actExportSensorsGridToCSV", &actExportSensorsGridToCSV},
        {TTableGrid::Battery, "actExportBatteryGridToCSV", &actExportBatteryGridToCSV},
    };
    for (const auto& row : rows) {
        auto* action = new QAction("Export to CSV", &form_);
        action->setObjectName(row.name);
        QMenu* menu = TablesExportMenu(row.grid);
        // The menu pointer is captured by value, and the menu is also the context object, so the
        // connection disappears with it. popup() returns at once, unlike exec(), which would run a
        // nested event loop inside the click.
        connect(action, &QAction::triggered, menu, [menu] { menu->popup(QCursor::pos()); });
        // The button triggers the action instead of opening the menu directly, so the button and
        // other users of the action take the same path, and disabling the action stops them both.
        connect(tables_.ExportTableButton(row.grid), &QToolButton::clicked, action, &QAction::trigger);
        *row.action = action;
    }
    // This must follow the loop, which sets actExportFilteredShockGridToCSV. The context menu
    // holds that same action, so choosing it opens the shared shock export menu at the mouse
    // instead of writing a file straight away.
    popmnuFilteredShocksGrid = NewMenu("popmnuFilteredShocksGrid", "Filtered Shocks", &form_);
    popmnuFilteredShocksGrid->addAction(actExportFilteredShockGridToCSV);
    platform::ui::MemTableView* filtered = tables_.View(TTableGrid::FilteredShocks);
    // Without this policy Qt does not emit customContextMenuRequested, and the connection below
    // would never fire.
    filtered->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(filtered, &QWidget::customContextMenuRequested, popmnuFilteredShocksGrid,
            [this, filtered](const QPoint& pos) { popmnuFilteredShocksGrid->popup(filtered->mapToGlobal(pos)); });
}

// Gives null until SetUpMenus has run. The switch has no default, so compilers can warn when a
// grid is added without a menu; the final return covers values outside the enumeration.
QMenu* TMainExports::TablesExportMenu(TTableGrid grid) const {
    switch (grid) {
        case TTableGrid::Shocks:
        case TTableGrid::FilteredShocks: return radmnuTablesExportShock;
        case TTableGrid::Sensors: return radmnuTablesExportSensors;
        case TTableGrid::Battery: return radmnuTablesExportBattery;
    }
    return nullptr;
}

// Gives null until SetUpTableActions has stored the actions.
QAction* TMainExports::ExportTableAction(TTableGrid grid) const {
    switch (grid) {
        case TTableGrid::Shocks: return actExportShockGridToCSV;
        case TTableGrid::FilteredShocks: return actExportFilteredShockGridToCSV;
        case TTableGrid::Sensors: return actExportSensorsGridToCSV;
        case TTableGrid::Battery: return actExportBatteryGridToCSV;
    }
    return nullptr;
}

// The chart is held by a QPointer, so it reads as null once the chart is destroyed, and passing
// null detaches it.
void TMainExports::SetSensorsChart(platform::ui::Chart* chart) { sensorsChart_ = chart; }

// ------------------------------------------------------------ dialogs

std::string TMainExports::AskSaveFile(const std::string& title, const std::string& filter,
                                      const std::string& defaultExt, const std::string& defaultName) {
    // LastFileDir is read anew for each dialog, so a folder change between two exports is picked
    // up. AddPathDelim puts the separator between the folder and the proposed name.
    platform::SaveFileQuery query;
    query.title = title;
    query.filter = filter;
    query.defaultExt = defaultExt;
    query.proposedFile = common::AddPathDelim(datafile::LastFileDir) + defaultName;
    query.confirmOverwrite = false;
    // get() yields an optional that holds no value when there is no choice; it becomes an empty
    // string, so callers test only for empty().
    return form_.Dialogs().saveFileDialog(query).get().value_or(std::string());
}

std::string TMainExports::AskFolder() {
    return form_.Dialogs().folderDialog({.caption = {}, .startFolder = datafile::LastFileDir}).get().value_or(
        std::string());
}

// ------------------------------------------------------------ running

// The busy window and the hidden grids are restored before a failure's
// error box shows.
bool TMainExports::Run(const TWriteState& state, const std::function<void()>& write) {
    // An empty text stands for success. The message is only stored in the handler and shown after
    // it, when both scope objects inside the try block are already gone.
    std::string failure;
    try {
        // The grids come first so that their visibility is recorded before the busy window changes
        // the view. Destruction runs in reverse: the view returns first, then the grids.
        const GridsHidden hidden(tables_, state.HiddenGrids);
        std::optional<BusyWindow> busy;
        // The optional lets the object be created conditionally and still live to the end of the
        // try block; declared inside the if, it would restore the window before write() starts.
        // emplace builds it in place, as it cannot be copied.
        if (!state.BusyText.empty()) busy.emplace(form_, state.BusyText);
        // ShowProgress never computes a maximum below 1, so -1 matches none and the first report
        // of each export sets the bar's range, even if the previous export had the same maximum.
        progressMaximum_ = -1;
        emit writingStarted(ToQt(state.Target));
        write();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty()) return true;
    load_.ShowErrorBox(failure);
    return false;
}

// A maximum below 1 (one event or none) would turn the bar into a busy
// indicator; it stays an empty bar instead.
void TMainExports::ShowProgress(const TExportProgress& progress) {
    // With Maximum 0 and Position 0 the bar runs from 0 to 1 and stands at 0. With Maximum 40 and
    // Position 41 the position is cut to 40. The lower limit of 1 also keeps the clamp below
    // valid, since std::clamp needs its upper bound not to be under its lower one.
    const int maximum = std::max(1, progress.Maximum);
    // The range is set only when the maximum changes, so a run of reports with the same maximum
    // just moves the position.
    if (maximum != progressMaximum_) {
        progressMaximum_ = maximum;
        form_.cxProgressBar1->setRange(0, maximum);
    }
    load_.ShowProgress(progress.Text, std::clamp(progress.Position, 0, maximum));
}

// RunCommand calls this after Run has returned, so the window is enabled and back in its view when
// the box appears. wait() holds the caller until the box is answered.
void TMainExports::ExcelSheetCreated() {
    form_.Dialogs()
        .messageBox({.caption = kBoxCaption, .text = "Excel sheet created", .icon = platform::MessageIcon::Information})
        .wait();
}

// ------------------------------------------------------------ pictures

platform::ui::Chart* TMainExports::ShownSelectedShockChart() const {
    // The switch is read at the moment of the click, so copying and saving act on the chart that
    // is in front then.
    TShockEventCharts* charts = charts_.SelectedEventCharts();
    return SpectrumShown() ? charts->ChartSpecAnalysis() : charts->Chart2();
}

// Shared by the picture commands and by Context(), so a picture and a data export made with the
// same switch position agree on curves or spectrum.
bool TMainExports::SpectrumShown() const { return charts_.SelectedEventCharts()->SpectrumSwitch()->isChecked(); }

// The chart at its size on white, written through a temporary file so a
// failure leaves an older picture of the same name as it was.
void TMainExports::SaveChartImage(platform::ui::Chart* chart, const std::string& defaultName) {
    // A missing chart ends the command before any dialog opens. Pictures do not go through Run: no
    // busy window shows, no grid hides and writingStarted is not emitted.
    if (!chart) return;
    const std::string fileName = AskSaveFile(kImageTitle, kImageFilter, "jpg", defaultName);
    if (fileName.empty()) return;
    const QImage image = chart->toImage();
    QSaveFile file(ToQt(fileName));
    // The format is named explicitly, so the file holds JPEG data whatever extension the user
    // typed. The writer is tied to the device here but touches it only in write(), after open()
    // has succeeded.
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    QString failure;
    // Each step runs only if the one before succeeded, and the first failure supplies the message.
    // The target is replaced only by commit(); if write() fails, commit() is not reached and
    // QSaveFile drops the temporary file when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else if (!writer.write(image)) {
        failure = writer.errorString();
    } else if (!file.commit()) {
        failure = file.errorString();
    }
    if (!failure.isEmpty()) load_.ShowErrorBox("Cannot write " + fileName + ": " + failure.toStdString());
}

void TMainExports::barbtnEventsCopyChartToClipboardClick() { charts_.EventsChart()->Chart1()->copyToClipboard(); }

void TMainExports::barbtnEventsSaveChartasJPGClick() {
    SaveChartImage(charts_.EventsChart()->Chart1(), ChartImageDefaultName(Context()));
}

void TMainExports::barbtnShockCopyChartToClipboardClick() { ShownSelectedShockChart()->copyToClipboard(); }

void TMainExports::barbtnShockSaveChartAsImageClick() {
    SaveChartImage(ShownSelectedShockChart(), SelectedChartImageDefaultName(Context()));
}

void TMainExports::barbtnSensorsSaveAsJPGClick() { SaveChartImage(sensorsChart_, ChartImageDefaultName(Context())); }

void TMainExports::barbtnSensorsCopyChartToClipboardClick() {
    if (sensorsChart_) sensorsChart_->copyToClipboard();
}

// ------------------------------------------------------------ commands

TExportContext TMainExports::Context() {
    // Gathers what the export commands need from the load pipeline, the selected event's charts
    // and the window's state. RunCommand calls it once for the proposed file name and again inside
    // Run, when grids may be hidden and the busy window up, so a field added here should not
    // depend on what is visible at that moment.
    TLoadPipeline& pipeline = load_.Pipeline();
    TShockEventCharts* shock = charts_.SelectedEventCharts();
    const TViewerState& state = form_.State();
    return TExportContext{
        .Events = pipeline.Events(),
        .Mission = pipeline.Mission(),
        .Tables = pipeline.Tables(),
        .SelectedView = shock->View(),
        .WindowEventIDs = state.EventIds().WindowEventIDs,
        .FilterWindowEventIDs = state.EventIds().FilterWindowEventIDs,
        .FilterActive = state.Selection().FilterActive,
        .SpecAnalysis = SpectrumShown(),
        .SpecTypeText = shock->SpecTypeCombo()->currentText().toStdString(),
        .DateFormat = state.DateFormat(),
        .Progress = [this](const TExportProgress& progress) { ShowProgress(progress); },
    };
}

// How the window looks while a command writes: the folder and workbook
// exports show the busy window, and the grids of the written tables hide.
TMainExports::TWriteState TMainExports::WriteStateOf(TExportCommand command, const std::string& target) {
    // Target only feeds the writingStarted signal; the writer gets its path separately. BusyText
    // stays empty for a command that neither chooses a folder nor writes a workbook, and Run then
    // shows no busy window. ShockTableCsv, for example, if it asks for a file, only hides the two
    // shock grids.
    TWriteState state;
    state.Target = target;
    const TExportCommandInfo& info = ExportCommandInfo(command);
    if (info.ChoosesFolder) state.BusyText = kCsvBusyText;
    // Comes second on purpose of order: for a command that met both conditions, the workbook text
    // would replace the CSV text.
    if (IsWorkbook(command)) state.BusyText = kXlsxBusyText;
    switch (command) {
        // The sensors workbook hides the battery grid as well, unlike the sensors table exports
        // below, which hide only their own grid.
        case TExportCommand::SensorsXlsx: state.HiddenGrids = {TTableGrid::Sensors, TTableGrid::Battery}; break;
        case TExportCommand::ShockTableCsv:
        case TExportCommand::ShockTableXlsx:
            state.HiddenGrids = {TTableGrid::Shocks, TTableGrid::FilteredShocks};
            break;
        case TExportCommand::SensorsTableCsv:
        case TExportCommand::SensorsTableXlsx: state.HiddenGrids = {TTableGrid::Sensors}; break;
        case TExportCommand::BatteryTableCsv:
        case TExportCommand::BatteryTableXlsx: state.HiddenGrids = {TTableGrid::Battery}; break;
        // The events exports and the selected event's exports end here with an empty list, so no
        // grid is hidden for them.
        default: break;
    }
    return state;
}

bool TMainExports::IsWorkbook(TExportCommand command) {
    // Compares the whole extension, so the command table must hold it in lower case and without a
    // leading dot.
    return ExportCommandInfo(command).DefaultExt == "xlsx";
}

// Asks for the file or folder, then writes it with the window in its
// writing state. The selected event's commands need a selected event.
void TMainExports::RunCommand(TExportCommand command) {
    // Checked before the dialog, so without a selected event the command ends silently instead of
    // asking for a name it could not use.
    const bool needsEvent = command == TExportCommand::ShockCsv || command == TExportCommand::ShockXlsx;
    if (needsEvent && !charts_.SelectedEventCharts()->View().HasEvent()) return;
    const TExportCommandInfo& info = ExportCommandInfo(command);
    // Only a file command needs a proposed name, so DefaultExportFileName and its Context() are
    // evaluated in that branch alone.
    const std::string target =
        info.ChoosesFolder ? AskFolder()
                           : AskSaveFile(std::string(info.DialogTitle), std::string(info.Filter),
                                         std::string(info.DefaultExt), DefaultExportFileName(command, Context()));
    if (target.empty()) return;
    // The lambda captures by reference, which holds because Run calls it before returning.
    // Context() is evaluated inside it, so an exception thrown there is also caught by Run and
    // ends in the error box.
    const bool written = Run(WriteStateOf(command, target), [&] { RunExportCommand(command, Context(), target); });
    // The confirmation appears for workbooks only; a CSV export that succeeds ends without a
    // message.
    if (written && IsWorkbook(command)) ExcelSheetCreated();
}

// These handlers differ only in the command they name. A new export therefore needs a menu item, a
// handler and a command, plus a case in WriteStateOf if a grid must hide while it is written.
void TMainExports::barbtnEventsCSVAllShocksClick() { RunCommand(TExportCommand::EventsCsvAll); }
void TMainExports::barbtnEventsCSVVisibleShocksClick() { RunCommand(TExportCommand::EventsCsvVisible); }
void TMainExports::barbtnEventsCSVCalibrationClick() { RunCommand(TExportCommand::EventsCsvPeaks); }
void TMainExports::barbtnEventsCSVCalibrationVisibleClick() { RunCommand(TExportCommand::EventsCsvPeaksVisible); }
void TMainExports::barbtnEventsXLSXAllShocksClick() { RunCommand(TExportCommand::EventsXlsxAll); }
void TMainExports::barbtnEventsXLSXVisibileShocksClick() { RunCommand(TExportCommand::EventsXlsxVisible); }
void TMainExports::actExportShockToCSVExecute() { RunCommand(TExportCommand::ShockCsv); }
void TMainExports::barbtnShockSaveChartAsXLSXClick() { RunCommand(TExportCommand::ShockXlsx); }
void TMainExports::barbtnSensorsExportToXLSXClick() { RunCommand(TExportCommand::SensorsXlsx); }
// Reached from the menu shared by both shock grids, which is why WriteStateOf hides both of them
// for these two commands.
void TMainExports::barbtnTablesExportCSVClick() { RunCommand(TExportCommand::ShockTableCsv); }
void TMainExports::barbtnTablesExportXLSXClick() { RunCommand(TExportCommand::ShockTableXlsx); }
void TMainExports::barbtnTablesExportCSVSensorsClick() { RunCommand(TExportCommand::SensorsTableCsv); }
void TMainExports::barbtnTablesExportXLSXSensorsClick() { RunCommand(TExportCommand::SensorsTableXlsx); }
void TMainExports::barbtnTablesExportCSVBatteryClick() { RunCommand(TExportCommand::BatteryTableCsv); }
void TMainExports::barbtnTablesExportXLSXBatteryClick() { RunCommand(TExportCommand::BatteryTableXlsx); }

}  // namespace jov::viewer::app
