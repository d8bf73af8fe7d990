// The export commands on a loaded fixture file: default names, the table
// each command takes, progress, and that no command moves a table cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/ExportFixtureFiles.h"
#include "tests/fixtures/ReaderHarness.h"
#include "tests/platform/ScratchFolder.h"
#include "tests/viewer/ExportFixtures.h"
#include "viewer/ExportCommands.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {
namespace {

using platform::MemTable;
using testing::ReadFileText;
using testing::ScratchFolder;

// Runs the export commands on a mission that was written to a real file and loaded through the
// reader. SetUp fills the tables and selects the event with the highest intensity; Context() then
// bundles events, tables, selection and ID lists into what the commands take. The tests look at
// the returned paths, the files on disk and the progress reports, which gather in one shared list.
// Anything a test changes in the selection or the filters has to be set before the command runs.
std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The fixture keeps everything a context is built from as members, so the data outlives the
// contexts and commands of a test.
class ExportCommandsTest : public GermanLocaleTest {
protected:
    void SetUp() override {
        // The base class is set up first, so that writing, loading and filling the tables already
        // run under its locale.
        GermanLocaleTest::SetUp();
        const std::string file = scratch / "mission.j420";
        fixtures::WriteLoggerDataFile(file, fixtures::ExportFixtureFile());
        loaded = fixtures::LoadWithReader(file);
        // A fatal failure here leaves SetUp, and googletest then skips the test body. The model is
        // therefore not dereferenced after a failed load.
        ASSERT_TRUE(loaded.done()) << loaded.errorText;
        fixtures::LoadedModel& model = *loaded.model;
        result = LoadJovFileData(tables, {model.eventList, model.sensorList, model.missionData}, {"yy-mm-dd"});
        // This is event 3, as the first test asserts; the expected file names with ID-3 rest on
        // it.
        Select(result.MaxIntensityEvent);
    }

    // Index -1 leaves no event selected, which the test without a selection uses.
    void Select(int index) { view.Show(Events(), index, Mission(), ShockEventOptions{}); }

    const datafile::TEventList& Events() const { return loaded.model->eventList; }
    const datafile::TMissionData& Mission() const { return loaded.model->missionData; }

    // Builds a fresh context with filter and spectrum off; tests switch these on in their own
    // copy. The progress callback captures the fixture and appends to reports, so reports of
    // several commands add up until the list is cleared.
    TExportContext Context() {
        return TExportContext{.Events = Events(),
                              .Mission = Mission(),
                              .Tables = tables,
                              .SelectedView = view,
                              .WindowEventIDs = window,
                              .FilterWindowEventIDs = filtered,
                              .FilterActive = false,
                              .SpecAnalysis = false,
                              .SpecTypeText = "Magnitude",
                              .DateFormat = "yy-mm-dd",
                              .Progress = [this](const TExportProgress& p) { reports.push_back(p); }};
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TExportProgress& p : reports) texts.push_back(p.Text);
        return texts;
    }

    ScratchFolder scratch;
    fixtures::LoadOutcome loaded;
    TJovTables tables;
    TJovTablesResult result;
    ShockEventView view;
    // Deliberately not in ascending order: the visible export must return ID-3 before ID-1, which
    // a sorted list could not show.
    std::vector<int> window{3, 1};
    // Shares no ID with the window list, so the files written tell which of the two lists a
    // command used.
    std::vector<int> filtered{2};
    std::vector<TExportProgress> reports;
};

TEST_F(ExportCommandsTest, DefaultNamesAreTheViewersWithTheMissionIdMadeSafe) {
    ASSERT_EQ(result.MaxIntensityEvent, 3);
    struct Row {
        TExportCommand command;
        bool spectrum;
        std::string name;
    };
    // Commands that write into a folder have no default name. The patterns differ by format: the
    // CSV of a shock has a blank before the ID and adds the spectrum type, while its XLSX has an
    // underscore and the same name in both modes.
    const std::vector<Row> rows{
        {TExportCommand::EventsCsvAll, false, ""},
        {TExportCommand::EventsCsvPeaksVisible, false, ""},
        {TExportCommand::EventsXlsxAll, false, "Mission-Truck_7: Köln.xlsx"},
        {TExportCommand::EventsXlsxVisible, false, "Mission-Truck_7: Köln.xlsx"},
        {TExportCommand::ShockCsv, false, "Mission-Truck_7: Köln ID-3.csv"},
        {TExportCommand::ShockCsv, true, "Mission-Truck_7: Köln ID-3 Magnitude.csv"},
        {TExportCommand::ShockXlsx, false, "Mission-Truck_7: Köln_ID-3.xlsx"},
        {TExportCommand::ShockXlsx, true, "Mission-Truck_7: Köln_ID-3.xlsx"},
        {TExportCommand::SensorsXlsx, false, "Mission-Truck_7: Köln.xlsx"},
        {TExportCommand::ShockTableCsv, false, "Shocks Mission-Truck_7: Köln.csv"},
        {TExportCommand::ShockTableXlsx, false, "Shocks of Mission-Truck_7: Köln.xlsx"},
        {TExportCommand::SensorsTableCsv, false, "Sensors Mission-Truck_7: Köln.csv"},
        {TExportCommand::SensorsTableXlsx, false, "Sensors Mission-Truck_7: Köln.xlsx"},
        {TExportCommand::BatteryTableCsv, false, "Battery Mission-Truck_7: Köln.csv"},
        {TExportCommand::BatteryTableXlsx, false, "Battery Mission-Truck_7: Köln.xlsx"},
    };
    TExportContext context = Context();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.SpecAnalysis = row.spectrum;
        EXPECT_EQ(DefaultExportFileNameWithExt(row.command, context), row.name);
    }
    EXPECT_EQ(ChartImageDefaultName(context), "Mission-Truck_7: Köln");
    EXPECT_EQ(SelectedChartImageDefaultName(context), "Mission-Truck_7: Köln ID-3");
}

TEST_F(ExportCommandsTest, EveryCommandHasItsDialogRow) {
    const auto infos = ExportCommandInfos();
    ASSERT_EQ(infos.size(), 15u);
    for (const TExportCommandInfo& info : infos) {
        SCOPED_TRACE(static_cast<int>(info.Command));
        // Comparing addresses proves that the lookup returns this very entry. If two entries had
        // the same command, one of them would fail here.
        EXPECT_EQ(&ExportCommandInfo(info.Command), &info);
        // A title is present exactly when the command asks for a file, so folder commands have an
        // empty one and skip the filter check.
        EXPECT_EQ(info.DialogTitle.empty(), info.ChoosesFolder);
        if (info.ChoosesFolder) continue;
        EXPECT_EQ(info.Filter, info.DefaultExt == "csv" ? "CSV file|*.csv" : "XLSX file|*.xlsx");
    }
    EXPECT_EQ(ExportCommandInfo(TExportCommand::SensorsXlsx).DialogTitle, "Save the Sensor Measurments to XLSX file");
    EXPECT_EQ(ExportCommandInfo(TExportCommand::ShockTableCsv).DialogTitle,
              "Save the Filtered Shocks Grid to CSV file");
    EXPECT_EQ(ExportCommandInfo(TExportCommand::ShockXlsx).DialogTitle, "Export Shock Event to XLSX file");
}

TEST_F(ExportCommandsTest, ShockTableFollowsTheFilterSwitch) {
    // The two tables get filters with no ID in common, so the exported rows show which table was
    // taken: IDs 1 and 2 from CLDS, ID 3 from ClientDataSet4.
    tables.CLDS.SetFilter("ID >= 1 AND ID <= 2");
    tables.CLDS.SetFiltered(true);
    tables.ClientDataSet4.SetFilter("ID >= 3 AND ID <= 3");
    tables.ClientDataSet4.SetFiltered(true);
    TExportContext context = Context();
    for (const bool filterOn : {false, true}) {
        SCOPED_TRACE(filterOn);
        context.FilterActive = filterOn;
        // Both passes write to the same file. The second must replace the first, or the line count
        // would be too high.
        const std::string file = scratch / "shocks.csv";
        RunExportCommand(TExportCommand::ShockTableCsv, context, file);
        const std::string text = ReadFileText(file);
        // One line is the header: two rows make 3 lines with the filter on, one row makes 2 with
        // it off.
        EXPECT_EQ(LineCount(text), filterOn ? 3u : 2u);
        // The line break in front ties the match to the first column of a row, so the same number
        // elsewhere in the text does not count.
        EXPECT_NE(text.find(filterOn ? "\r\n\"1\"," : "\r\n\"3\","), std::string::npos);
    }
}

TEST_F(ExportCommandsTest, NoCommandMovesATableCursorOrItsSort) {
    for (MemTable* table : {&tables.CLDS, &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                            &tables.cldsSensorsGridBattery}) {
        // Each table gets a sort and a cursor position of its own choosing, so that a command
        // which resets either one is noticed.
        table->SetIndexName("Date/TimeDesc");
        table->MoveTo(1);
    }
    const TExportContext context = Context();
    for (const TExportCommandInfo& info : ExportCommandInfos()) {
        SCOPED_TRACE(static_cast<int>(info.Command));
        // Several commands share a default name, such as the two event workbooks. A folder for
        // each command keeps their files apart.
        const std::string folder = scratch / ("c" + std::to_string(static_cast<int>(info.Command)));
        std::filesystem::create_directory(folder);
        // Folder commands take the folder itself as their target, the others a full file path in
        // it.
        const std::string target =
            info.ChoosesFolder ? folder : folder + "/" + DefaultExportFileNameWithExt(info.Command, context);
        const std::vector<std::string> written = RunExportCommand(info.Command, context, target);
        EXPECT_FALSE(written.empty());
        for (const std::string& path : written) EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        // Checked after each command and not once at the end, so the trace names the command that
        // moved something.
        for (const MemTable* table : {&tables.CLDS, &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                                      &tables.cldsSensorsGridBattery}) {
            EXPECT_EQ(table->IndexName(), "Date/TimeDesc");
            EXPECT_EQ(table->CursorPosition(), std::optional<std::size_t>(1));
        }
    }
    EXPECT_EQ(view.SelectedEvent(), 3);
}

TEST_F(ExportCommandsTest, FolderCommandsReturnTheirFilesInOrder) {
    const TExportContext context = Context();
    const auto relative = [this](const std::vector<std::string>& paths) {
        std::vector<std::string> names;
        // The extra 1 skips the separator after the scratch path, leaving the mission folder and
        // the file name.
        for (const std::string& path : paths) names.push_back(path.substr(scratch.path().size() + 1));
        return names;
    };
    // The files follow the window list {3, 1}, in its order.
    EXPECT_EQ(relative(ExportVisibleToCsv(context, scratch.path())),
              (std::vector<std::string>{"Mission-Truck_7: Köln/ID-3.csv", "Mission-Truck_7: Köln/ID-1.csv"}));
    // This command ignores the window list and takes all four events, in ascending order of ID.
    // The axis, the sign and a number are part of each file name.
    EXPECT_EQ(relative(ExportPeaksToCsv(context, scratch.path())),
              (std::vector<std::string>{"Peaks-Mission-Truck_7: Köln-24-05-06-07-08-09/ID-0-Z-neg-3.csv",
                                        "Peaks-Mission-Truck_7: Köln-24-05-06-07-08-09/ID-1-Y-neg-12.csv",
                                        "Peaks-Mission-Truck_7: Köln-24-05-06-07-08-09/ID-2-X-pos-0.csv",
                                        "Peaks-Mission-Truck_7: Köln-24-05-06-07-08-09/ID-3-Z-pos-9.csv"}));
    TExportContext filteredContext = Context();
    filteredContext.FilterActive = true;
    // With the filter active the list {2} replaces the window list, so a single file is written.
    EXPECT_EQ(relative(ExportPeaksVisibleToCsv(filteredContext, scratch.path())),
              (std::vector<std::string>{"Calibration-Mission-Truck_7: Köln-24-05-06-07-08-09/ID-2-X-pos-0.csv"}));
}

TEST_F(ExportCommandsTest, WorkbookProgressCountsTheSheets) {
    struct Row {
        TExportCommand command;
        std::vector<std::string> texts;
        std::vector<int> positions;
        int maximum;
    };
    // The position does not advance in step with the sheet number. The sensor workbook stays at 0
    // until its last report jumps to 2, and the full event workbook has maximum 3 for four sheets.
    // In each row the last position equals the maximum.
    const std::vector<Row> rows{
        {TExportCommand::EventsXlsxAll,
         {"Creating XLSX File...", "Creating Sheet 1 of 4", "Creating Sheet 2 of 4", "Creating Sheet 3 of 4",
          "Creating Sheet 4 of 4"},
         {0, 0, 1, 2, 3},
         3},
        {TExportCommand::EventsXlsxVisible,
         {"Creating XLSX File...", "Creating Sheet 1 of 2", "Creating Sheet 2 of 2"},
         {0, 1, 2},
         2},
        {TExportCommand::SensorsXlsx,
         {"Creating XLSX File...", "Creating Sheet 1 of 2", "Creating Sheet 2 of 2", "Creating Sheet 2 of 2"},
         {0, 0, 0, 2},
         2},
        {TExportCommand::ShockXlsx, {"Creating XLSX File...", "Creating Sheet 1 of 1", "Creating Sheet 1 of 1"},
         {0, 0, 1},
         1},
    };
    const TExportContext context = Context();
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.command));
        // The list still holds the reports of the previous row, which would otherwise be compared
        // again.
        reports.clear();
        RunExportCommand(row.command, context, scratch / "book.xlsx");
        EXPECT_EQ(Texts(), row.texts);
        // The n of "Creating Sheet k of n", known before the workbook is written.
        EXPECT_EQ("of " + std::to_string(ExportSheetCount(row.command, context)),
                  row.texts.back().substr(row.texts.back().rfind("of ")));
        std::vector<int> positions;
        for (const TExportProgress& p : reports) {
            positions.push_back(p.Position);
            EXPECT_EQ(p.Maximum, row.maximum);
        }
        EXPECT_EQ(positions, row.positions);
    }
}

TEST_F(ExportCommandsTest, SelectedEventFileHoldsTheCurvesOrOneLinePerSpectrumLine) {
    TExportContext context = Context();
    const std::string file = scratch / "shock.csv";
    ASSERT_TRUE(ExportShockToCsv(context, file));
    // One line for each curve point plus the header, so 200 points give 201 lines.
    EXPECT_EQ(LineCount(ReadFileText(file)), view.Curves().size() + 1);
    EXPECT_EQ(view.Curves().size(), 200u);
    // The same file is written again, now with one line per spectrum line. The header ends with a
    // comma after the last column, and lines end with CR LF.
    context.SpecAnalysis = true;
    ASSERT_TRUE(ExportShockToCsv(context, file));
    const std::string spectrum = ReadFileText(file);
    EXPECT_EQ(LineCount(spectrum), view.Lines().size() + 1);
    EXPECT_EQ(spectrum.substr(0, spectrum.find("\r\n")), "\"HZ\",\"X\",\"Y\",\"Z\",\"Total\",");
}

TEST_F(ExportCommandsTest, WithoutASelectedEventTheEventCommandsWriteNothing) {
    // The selection has to go before the context is built from the view.
    Select(-1);
    TExportContext context = Context();
    for (const bool spectrum : {false, true}) {
        context.SpecAnalysis = spectrum;
        for (const TExportCommand command : {TExportCommand::ShockCsv, TExportCommand::ShockXlsx}) {
            SCOPED_TRACE(static_cast<int>(command));
            // Having nothing to export is no error: the command returns an empty list instead of
            // throwing, in both modes.
            EXPECT_TRUE(RunExportCommand(command, context, scratch / "shock").empty());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "shock"));
}

TEST_F(ExportCommandsTest, AFailureIsAnExportErrorAndEarlierFilesStay) {
    const TExportContext context = Context();
    ExportAllToCsv(context, scratch.path());
    const std::string blocked = scratch / "blocked";
    std::filesystem::create_directory(blocked);
    // A folder that already has the name of the target file makes it impossible to write that
    // file, without relying on access rights.
    std::filesystem::create_directory(blocked + "/Shocks Mission-Truck_7: Köln.csv");
    EXPECT_THROW(RunExportCommand(TExportCommand::ShockTableCsv, context, blocked + "/Shocks Mission-Truck_7: Köln.csv"),
                 EExportError);
    // This file comes from the earlier, successful export; the failed command must not remove it.
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "Mission-Truck_7: Köln/ID-3.csv"));
}

}  // namespace
}  // namespace jov::viewer
