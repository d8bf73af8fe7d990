// The viewer's export commands without their dialogs: one function per
// command of the events chart, the selected shock event chart, the sensors
// chart and the tables. The window shows the dialog, offers the default name
// computed here, and hands the chosen file or folder back; jovdiag export
// runs the same functions with the default names.
//
// A command reads the loaded file, the tables, the selected event as its
// view shows it and the window's switches (TExportContext); it never moves a
// table cursor, changes the selection or a sort order. Progress goes to the
// context's callback ("Creating CSV exports...", "Creating Sheet k of n").
// A failure throws EExportError; files written before it stay.
#pragma once

#include <array>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "viewer/ExportFiles.h"
#include "viewer/ShockEventView.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {

// What the export commands read. Everything is borrowed from the window (or
// jovdiag) for the length of one command.
struct TExportContext {
    const datafile::TEventList& Events;
    const datafile::TMissionData& Mission;
    const TJovTables& Tables;
    // The selected shock event as shown: its curves, spectrum lines and
    // selection (no event shown: the event and spectrum commands write
    // nothing).
    const ShockEventView& SelectedView;
    // The events inside the navigator window and those of the filtered list.
    std::span<const int> WindowEventIDs;
    std::span<const int> FilterWindowEventIDs;
    bool FilterActive = false;      // "Filter Active"
    bool SpecAnalysis = false;      // swtSpecAnalysis: the spectrum chart is shown
    std::string SpecTypeText;       // the text of the "Spectrum Type" box
    std::string DateFormat;         // the date part of date-time texts ("yy-mm-dd")
    TExportProgressCallback Progress;
    // The creation time the workbooks record (seconds since 1970, UTC); 0:
    // the moment each is saved. Workbooks written at the same time share
    // one (see RunExportSteps).
    std::time_t WorkbooksCreated = 0;
};

// The commands that write files, in the order of the viewer's menus.
enum class TExportCommand {
    EventsCsvAll,           // "Export all to CSV"
    EventsCsvVisible,       // "Export visible to CSV"
    EventsCsvPeaks,         // "Peaks CSV Export"
    EventsCsvPeaksVisible,  // "Peaks Visible CSV Export"
    EventsXlsxAll,          // "Export all to XLSX"
    EventsXlsxVisible,      // "Export visible to XLSX"
    ShockCsv,               // selected event "Export to CSV"
    ShockXlsx,              // selected event "Export to XLSX"
    SensorsXlsx,            // sensors chart "Export To XLSX"
    ShockTableCsv,          // shock table "Export to CSV"
    ShockTableXlsx,         // shock table "Export to XLSX"
    SensorsTableCsv,        // sensor table "Export to CSV"
    SensorsTableXlsx,       // sensor table "Export to XLSX"
    BatteryTableCsv,        // battery table "Export to CSV"
    BatteryTableXlsx,       // battery table "Export to XLSX"
};

// How a command's dialog looks. A folder command shows the folder picker
// (no title, filter or name of its own).
struct TExportCommandInfo {
    TExportCommand Command;
    bool ChoosesFolder = false;
    std::string_view DialogTitle;   // "Save the Shocks Grid to XLSX file"
    std::string_view Filter;        // "XLSX file|*.xlsx"
    std::string_view DefaultExt;    // "xlsx", without the dot
};

// The row of a command.
const TExportCommandInfo& ExportCommandInfo(TExportCommand command);
// Every command, in enum order.
std::span<const TExportCommandInfo> ExportCommandInfos();

// The default file name of a command's save dialog, without the extension
// ("Mission-<id>", "Shocks Mission-<id>", "Mission-<id> ID-3 Magnitude"),
// made safe; "" for the folder commands.
std::string DefaultExportFileName(TExportCommand command, const TExportContext& context);
// The same with "." + DefaultExt; "" for the folder commands.
std::string DefaultExportFileNameWithExt(TExportCommand command, const TExportContext& context);

// The default names of the chart pictures ("Save as Image" of the events
// and sensors charts: "Mission-<id>"; "Save Chart as Image" of the selected
// event: "Mission-<id> ID-<sel>"), without the extension.
std::string ChartImageDefaultName(const TExportContext& context);
std::string SelectedChartImageDefaultName(const TExportContext& context);

// Runs a command on the chosen file (or, for a folder command, the chosen
// folder). Returns the paths written, in order: the event files of a folder
// command, the one file of the others, nothing when the command had
// nothing to write (no selected event).
std::vector<std::string> RunExportCommand(TExportCommand command, const TExportContext& context,
                                          const std::string& target);
// The same, appending each path to `written` as soon as its file is on disk:
// after a failure `written` holds every file the command left.
void RunExportCommand(TExportCommand command, const TExportContext& context, const std::string& target,
                      std::vector<std::string>& written);

// The sheets a workbook command writes (the n of "Creating Sheet k of n");
// 0 for the commands that write no workbook or have nothing to write.
int ExportSheetCount(TExportCommand command, const TExportContext& context);

// ------------------------------------------------- one function per command

// The folder exports: the export's folder inside `folder`, one event file per
// event.
std::vector<std::string> ExportAllToCsv(const TExportContext& context, const std::string& folder);
std::vector<std::string> ExportVisibleToCsv(const TExportContext& context, const std::string& folder);
std::vector<std::string> ExportPeaksToCsv(const TExportContext& context, const std::string& folder);
std::vector<std::string> ExportPeaksVisibleToCsv(const TExportContext& context, const std::string& folder);

// Workbooks of every event and of the listed events.
void ExportAllToXlsx(const TExportContext& context, const std::string& fileName);
void ExportVisibleToXlsx(const TExportContext& context, const std::string& fileName);

// The selected event's curves, or its spectrum lines with SpecAnalysis on.
// False (nothing written) without a selected event.
bool ExportShockToCsv(const TExportContext& context, const std::string& fileName);
// The selected event's sheet, or its spectrum sheet with SpecAnalysis on.
bool ExportShockToXlsx(const TExportContext& context, const std::string& fileName);

// Sheets "Sensors" and "Battery".
void ExportSensorsToXlsx(const TExportContext& context, const std::string& fileName);

// The shock table (CLDS with "Filter Active" on, else ClientDataSet4), the
// sensor table and the battery table, as a CSV file or a workbook.
void ExportShockTableToCsv(const TExportContext& context, const std::string& fileName);
void ExportShockTableToXlsx(const TExportContext& context, const std::string& fileName);
void ExportSensorsTableToCsv(const TExportContext& context, const std::string& fileName);
void ExportSensorsTableToXlsx(const TExportContext& context, const std::string& fileName);
void ExportBatteryTableToCsv(const TExportContext& context, const std::string& fileName);
void ExportBatteryTableToXlsx(const TExportContext& context, const std::string& fileName);

}  // namespace jov::viewer
