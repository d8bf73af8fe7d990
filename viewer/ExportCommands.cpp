/*
 * Maps each export command to its dialog texts, its default file name, its sheet count and the
 * writer that carries it out. The commands share one TExportContext, which SourceOf and
 * XlsxOptionsOf translate into what the CSV and XLSX writers take. RunExportCommand is the common
 * entry: it tries the command as a folder export first and otherwise runs it as a single file,
 * collecting the names of what was written. The selected event's exports can find nothing to write
 * and then report false instead of a file.
 */
#include "viewer/ExportCommands.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "platform/format.h"
#include "viewer/uCsvExport.h"
#include "viewer/uXlsxExport.h"

namespace jov::viewer {
namespace {

using platform::MemTable;

constexpr std::string_view kCsvFilter = "CSV file|*.csv";
constexpr std::string_view kXlsxFilter = "XLSX file|*.xlsx";

// The row position is the lookup key, see ExportCommandInfo. The four folder commands carry no
// title, filter or extension, because their target is a folder and not a file name.
constexpr std::array kCommandSpecs{
    TExportCommandInfo{TExportCommand::EventsCsvAll, true, {}, {}, {}},
    TExportCommandInfo{TExportCommand::EventsCsvVisible, true, {}, {}, {}},
    TExportCommandInfo{TExportCommand::EventsCsvPeaks, true, {}, {}, {}},
    TExportCommandInfo{TExportCommand::EventsCsvPeaksVisible, true, {}, {}, {}},
    TExportCommandInfo{TExportCommand::EventsXlsxAll, false, "Export Shock Events to XLSX file", kXlsxFilter, "xlsx"},
    TExportCommandInfo{TExportCommand::EventsXlsxVisible, false, "Export Shock Events to XLSX file", kXlsxFilter,
                       "xlsx"},
    TExportCommandInfo{TExportCommand::ShockCsv, false, "Save the Shock Event CSV file", kCsvFilter, "csv"},
    TExportCommandInfo{TExportCommand::ShockXlsx, false, "Export Shock Event to XLSX file", kXlsxFilter, "xlsx"},
    TExportCommandInfo{TExportCommand::SensorsXlsx, false, "Save the Sensor Measurments to XLSX file", kXlsxFilter,
                       "xlsx"},
    TExportCommandInfo{TExportCommand::ShockTableCsv, false, "Save the Filtered Shocks Grid to CSV file", kCsvFilter,
                       "csv"},
    TExportCommandInfo{TExportCommand::ShockTableXlsx, false, "Save the Shocks Grid to XLSX file", kXlsxFilter,
                       "xlsx"},
    TExportCommandInfo{TExportCommand::SensorsTableCsv, false, "Save the Sensors Grid to CSV file", kCsvFilter,
                       "csv"},
    TExportCommandInfo{TExportCommand::SensorsTableXlsx, false, "Save the Sensors Grid to XLSX file", kXlsxFilter,
                       "xlsx"},
    TExportCommandInfo{TExportCommand::BatteryTableCsv, false, "Save the Battery Grid to CSV file", kCsvFilter,
                       "csv"},
    TExportCommandInfo{TExportCommand::BatteryTableXlsx, false, "Save the Battery Grid to XLSX file", kXlsxFilter,
                       "xlsx"},
};

// Evaluated at compile time: a row moved out of place stops the build instead of giving a command
// the title and extension of another.
constexpr bool SpecsInEnumOrder() {
    for (std::size_t i = 0; i < kCommandSpecs.size(); ++i) {
        if (static_cast<std::size_t>(kCommandSpecs[i].Command) != i) return false;
    }
    return true;
}
static_assert(SpecsInEnumOrder(), "one row per command, in enum order");

// The selected event as the writers take it: -1 when the view shows none.
int SelectedIndexOf(const TExportContext& context) {
    // The view is asked whether it has an event before its index is read, so the rest of the file
    // can rely on -1 for none.
    const ShockEventView& view = context.SelectedView;
    return view.HasEvent() ? view.SelectedEvent() : -1;
}

TExportSource SourceOf(const TExportContext& context) {
    // Filled by position, so the order must follow the members of TExportSource; the full and the
    // filtered event lists stand next to each other and are easily swapped.
    return TExportSource{context.Events,       context.Mission,
                         context.DateFormat,   context.WindowEventIDs,
                         context.FilterWindowEventIDs, context.FilterActive,
                         SelectedIndexOf(context)};
}

TXlsxExportOptions XlsxOptionsOf(const TExportContext& context) {
    TXlsxExportOptions options;
    options.Progress = context.Progress;
    // Zero means no creation time was given, and options.Documents keeps its default. Otherwise
    // the workbooks are opened through a factory that passes the given time on. The time is
    // captured by value, so the factory does not refer back to the context.
    if (context.WorkbooksCreated != 0) {
        options.Documents = [created = context.WorkbooksCreated](const std::string& fileName, int sheetCount,
                                                                 int rowLimit) {
            return OpenXlsxDocumentCreatedAt(fileName, sheetCount, rowLimit, created);
        };
    }
    return options;
}

// The selected event's curves as the chart shows them.
TFiveColumnRows CurveRows(const ShockEventView& view) {
    // The function below captures the span, not the points, so the rows may be used only while the
    // view's curve data stays in place. The writers are called with them at once, inside the
    // export.
    const std::span<const ShockCurvePoint> curves = view.Curves();
    return {curves.size(), [curves](std::size_t i) {
                const ShockCurvePoint& p = curves[i];
                return std::array<double, 5>{p.ms, p.x, p.y, p.z, p.total};
            }};
}

// The spectrum lines of the X bars: frequency, then the four components.
TFiveColumnRows SpectrumRows(const ShockEventView& view) {
    // Holds a span as CurveRows does, so the same lifetime rule applies. The frequency takes the
    // first column, where the curves have their milliseconds.
    const std::span<const SpectrumLine> lines = view.Lines();
    return {lines.size(), [lines](std::size_t i) {
                const SpectrumLine& line = lines[i];
                return std::array<double, 5>{line.hz, line.x, line.y, line.z, line.total};
            }};
}

// The CSV export, the XLSX export and the sheet count all choose the shock table here, so they
// agree on which one is meant while the filter is on.
const MemTable& ShockTableOf(const TExportContext& context) {
    return context.FilterActive ? context.Tables.CLDS : context.Tables.ClientDataSet4;
}

// Separator "_" and event 7 give "_ID-7". The caller chooses the separator because the CSV and
// chart image names use a space and the XLSX name an underscore.
std::string SelectedSuffix(std::string_view separator, const TExportContext& context) {
    return std::string(separator) + "ID-" + platform::IntToStr(SelectedIndexOf(context));
}

std::string ShockCsvDefaultName(const TExportContext& context) {
    std::string suffix = SelectedSuffix(" ", context);
    // Tells a spectrum file from the curves of the same event: the suffix " ID-7" grows by a space
    // and the analysis type's text, so the two get different default names.
    if (context.SpecAnalysis) suffix += " " + context.SpecTypeText;
    return DefaultExportName("", context.Mission.sID, suffix);
}

}  // namespace

const TExportCommandInfo& ExportCommandInfo(TExportCommand command) {
    // The enum value is the index, which the static_assert above makes valid for the rows present;
    // at() throws std::out_of_range for a value beyond the table.
    return kCommandSpecs.at(static_cast<std::size_t>(command));
}

std::span<const TExportCommandInfo> ExportCommandInfos() { return kCommandSpecs; }

std::string DefaultExportFileName(TExportCommand command, const TExportContext& context) {
    const std::string& sID = context.Mission.sID;
    // Gives the name without its extension, which DefaultExportFileNameWithExt adds. There is no
    // default label, so a compiler that checks enum switches can point out a command left out
    // here; the return after the switch covers values outside the enum.
    switch (command) {
        case TExportCommand::EventsCsvAll:
        case TExportCommand::EventsCsvVisible:
        case TExportCommand::EventsCsvPeaks:
        case TExportCommand::EventsCsvPeaksVisible: return {};
        case TExportCommand::EventsXlsxAll:
        case TExportCommand::EventsXlsxVisible:
        case TExportCommand::SensorsXlsx: return MissionName(sID);
        case TExportCommand::ShockCsv: return ShockCsvDefaultName(context);
        case TExportCommand::ShockXlsx: return DefaultExportName("", sID, SelectedSuffix("_", context));
        case TExportCommand::ShockTableCsv: return DefaultExportName("Shocks ", sID);
        case TExportCommand::ShockTableXlsx: return DefaultExportName("Shocks of ", sID);
        case TExportCommand::SensorsTableCsv:
        case TExportCommand::SensorsTableXlsx: return DefaultExportName("Sensors ", sID);
        case TExportCommand::BatteryTableCsv:
        case TExportCommand::BatteryTableXlsx: return DefaultExportName("Battery ", sID);
    }
    return {};
}

std::string DefaultExportFileNameWithExt(TExportCommand command, const TExportContext& context) {
    const TExportCommandInfo& info = ExportCommandInfo(command);
    // Folder commands leave before the dot is added; with an empty name and an empty extension the
    // result would otherwise be ".".
    if (info.ChoosesFolder) return {};
    return DefaultExportFileName(command, context) + "." + std::string(info.DefaultExt);
}

std::string ChartImageDefaultName(const TExportContext& context) { return MissionName(context.Mission.sID); }

std::string SelectedChartImageDefaultName(const TExportContext& context) {
    return DefaultExportName("", context.Mission.sID, SelectedSuffix(" ", context));
}

// ------------------------------------------------------------ the commands

std::vector<std::string> ExportAllToCsv(const TExportContext& context, const std::string& folder) {
    // This and the next three functions differ only in the TCsvFolderExport value they pass, which
    // FolderExportOf mirrors for the dispatch. A change to one mapping needs the same change in
    // the other.
    return ExportEventsToCsvFolder(TCsvFolderExport::All, folder, SourceOf(context), context.Progress);
}

std::vector<std::string> ExportVisibleToCsv(const TExportContext& context, const std::string& folder) {
    return ExportEventsToCsvFolder(TCsvFolderExport::Visible, folder, SourceOf(context), context.Progress);
}

std::vector<std::string> ExportPeaksToCsv(const TExportContext& context, const std::string& folder) {
    return ExportEventsToCsvFolder(TCsvFolderExport::Peaks, folder, SourceOf(context), context.Progress);
}

std::vector<std::string> ExportPeaksVisibleToCsv(const TExportContext& context, const std::string& folder) {
    return ExportEventsToCsvFolder(TCsvFolderExport::PeaksVisible, folder, SourceOf(context), context.Progress);
}

void ExportAllToXlsx(const TExportContext& context, const std::string& fileName) {
    ExportAllEventsToXLSX(fileName, SourceOf(context), XlsxOptionsOf(context));
}

void ExportVisibleToXlsx(const TExportContext& context, const std::string& fileName) {
    ExportEventListToXLSX(fileName, SourceOf(context), XlsxOptionsOf(context));
}

bool ExportShockToCsv(const TExportContext& context, const std::string& fileName) {
    const ShockEventView& view = context.SelectedView;
    // Checked before the writer is called, so without a selected event no file is touched. The
    // temporary source lives until the end of this condition, long enough for the comparison with
    // null.
    if (SelectedEventOf(SourceOf(context)) == nullptr) return false;
    // The same flag picks the rows and tells the writer which kind they are; the two must not
    // part, since both kinds have five plain columns of doubles and the types would not show a
    // mix-up.
    WriteSelectedEventCsv(context.SpecAnalysis ? SpectrumRows(view) : CurveRows(view), context.SpecAnalysis,
                          fileName);
    return true;
}

bool ExportShockToXlsx(const TExportContext& context, const std::string& fileName) {
    // Kept in a variable because it serves both the check and the export, so both work from the
    // same selection.
    const TExportSource source = SourceOf(context);
    if (SelectedEventOf(source) == nullptr) return false;
    // Only the spectrum is handed over as rows from the view; for the curves the writer gets the
    // source alone and finds the event through its selected index.
    if (context.SpecAnalysis) {
        ExportSpectrumToXLSX(fileName, source, SpectrumRows(context.SelectedView), XlsxOptionsOf(context));
    } else {
        ExportEventToXLSX(fileName, source, XlsxOptionsOf(context));
    }
    return true;
}

void ExportSensorsToXlsx(const TExportContext& context, const std::string& fileName) {
    // The temperature grid goes before the battery grid, two arguments of the same kind that would
    // compile just as well the other way round. ExportSheetCount adds up the sheets of the same
    // two tables.
    ExportSensorsToXLSX(fileName, context.Tables.cldsSensorsGridTemp, context.Tables.cldsSensorsGridBattery,
                        SourceOf(context), XlsxOptionsOf(context));
}

void ExportShockTableToCsv(const TExportContext& context, const std::string& fileName) {
    // The CSV table writers take just the table and the file name, so unlike the XLSX ones they
    // get neither the source nor the progress callback.
    ExportDataSetToCsv(ShockTableOf(context), fileName);
}

void ExportShockTableToXlsx(const TExportContext& context, const std::string& fileName) {
    ExportDataSetToXLSX(fileName, ShockTableOf(context), SourceOf(context), XlsxOptionsOf(context));
}

void ExportSensorsTableToCsv(const TExportContext& context, const std::string& fileName) {
    ExportDataSetToCsv(context.Tables.cldsSensorsGridTemp, fileName);
}

void ExportSensorsTableToXlsx(const TExportContext& context, const std::string& fileName) {
    ExportDataSetToXLSX(fileName, context.Tables.cldsSensorsGridTemp, SourceOf(context), XlsxOptionsOf(context));
}

void ExportBatteryTableToCsv(const TExportContext& context, const std::string& fileName) {
    ExportDataSetToCsv(context.Tables.cldsSensorsGridBattery, fileName);
}

void ExportBatteryTableToXlsx(const TExportContext& context, const std::string& fileName) {
    ExportDataSetToXLSX(fileName, context.Tables.cldsSensorsGridBattery, SourceOf(context),
                        XlsxOptionsOf(context));
}

// ------------------------------------------------------------ dispatch

namespace {

// The CSV folder export a folder command runs.
std::optional<TCsvFolderExport> FolderExportOf(TExportCommand command) {
    // An empty result is how RunExportCommand recognises a command that writes a single file, so a
    // new folder command has to be added here or it ends in the exception of RunFileCommand.
    switch (command) {
        case TExportCommand::EventsCsvAll: return TCsvFolderExport::All;
        case TExportCommand::EventsCsvVisible: return TCsvFolderExport::Visible;
        case TExportCommand::EventsCsvPeaks: return TCsvFolderExport::Peaks;
        case TExportCommand::EventsCsvPeaksVisible: return TCsvFolderExport::PeaksVisible;
        default: return std::nullopt;
    }
}

// Runs a command that writes one file; false when it had nothing to write.
bool RunFileCommand(TExportCommand command, const TExportContext& context, const std::string& fileName) {
    using TFileCommand = void (*)(const TExportContext&, const std::string&);
    // Adapts the exports that return nothing to the bool of this function: they count as written
    // once they return, and a failure reaches the caller as an exception. The two selected-event
    // exports skip it, since their own result says whether there was an event.
    const auto run = [&](TFileCommand write) {
        write(context, fileName);
        return true;
    };
    switch (command) {
        case TExportCommand::EventsXlsxAll: return run(ExportAllToXlsx);
        case TExportCommand::EventsXlsxVisible: return run(ExportVisibleToXlsx);
        case TExportCommand::ShockCsv: return ExportShockToCsv(context, fileName);
        case TExportCommand::ShockXlsx: return ExportShockToXlsx(context, fileName);
        case TExportCommand::SensorsXlsx: return run(ExportSensorsToXlsx);
        case TExportCommand::ShockTableCsv: return run(ExportShockTableToCsv);
        case TExportCommand::ShockTableXlsx: return run(ExportShockTableToXlsx);
        case TExportCommand::SensorsTableCsv: return run(ExportSensorsTableToCsv);
        case TExportCommand::SensorsTableXlsx: return run(ExportSensorsTableToXlsx);
        case TExportCommand::BatteryTableCsv: return run(ExportBatteryTableToCsv);
        case TExportCommand::BatteryTableXlsx: return run(ExportBatteryTableToXlsx);
        // Folder commands are listed so that the switch names every command; they fall through to
        // the exception. RunExportCommand never sends them here, as FolderExportOf takes them
        // first.
        case TExportCommand::EventsCsvAll:
        case TExportCommand::EventsCsvVisible:
        case TExportCommand::EventsCsvPeaks:
        case TExportCommand::EventsCsvPeaksVisible: break;
    }
    throw std::invalid_argument("unknown export command");
}

}  // namespace

std::vector<std::string> RunExportCommand(TExportCommand command, const TExportContext& context,
                                          const std::string& target) {
    // If the export throws, this local list goes with it. A caller that wants the names gathered
    // before a failure uses the overload below with a vector of its own.
    std::vector<std::string> written;
    RunExportCommand(command, context, target, written);
    return written;
}

void RunExportCommand(TExportCommand command, const TExportContext& context, const std::string& target,
                      std::vector<std::string>& written) {
    if (const auto folderExport = FolderExportOf(command)) {
        // The caller's vector is passed straight on, so names added before an exception remain in
        // it.
        ExportEventsToCsvFolder(*folderExport, target, SourceOf(context), written, context.Progress);
        return;
    }
    // The name is added after the command has returned true, so a selected-event export without an
    // event leaves the vector as it was. Earlier entries are kept, since nothing here clears it.
    if (RunFileCommand(command, context, target)) written.push_back(target);
}

int ExportSheetCount(TExportCommand command, const TExportContext& context) {
    const TExportSource source = SourceOf(context);
    // Uses the same test as ExportShockToCsv and ExportShockToXlsx, so a count of 0 for the
    // selected event's workbook matches an export that writes nothing.
    const bool selected = SelectedEventOf(source) != nullptr;
    const auto tableSheets = [](const MemTable& table) { return DataSetSheetCount(table, true, kSheetRowLimit); };
    switch (command) {
        // The two event workbooks count one sheet per event: 12 events of which 5 are listed give
        // 12 for the full export and 5 for the visible one.
        case TExportCommand::EventsXlsxAll: return context.Events.Count();
        case TExportCommand::EventsXlsxVisible: return static_cast<int>(ListedEventIDs(source).size());
        case TExportCommand::ShockXlsx: return selected ? 1 : 0;
        case TExportCommand::SensorsXlsx:
            // Each table is split on its own before the sum, so the battery rows never fill up the
            // last sheet of the temperature grid.
            return DataSetSheetCount(context.Tables.cldsSensorsGridTemp, false, kSheetRowLimit) +
                   DataSetSheetCount(context.Tables.cldsSensorsGridBattery, false, kSheetRowLimit);
        case TExportCommand::ShockTableXlsx: return tableSheets(ShockTableOf(context));
        case TExportCommand::SensorsTableXlsx: return tableSheets(context.Tables.cldsSensorsGridTemp);
        case TExportCommand::BatteryTableXlsx: return tableSheets(context.Tables.cldsSensorsGridBattery);
        // The CSV commands have no sheets and end here.
        default: return 0;
    }
}

}  // namespace jov::viewer
