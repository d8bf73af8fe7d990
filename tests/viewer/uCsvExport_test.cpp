/*
 * Checks the CSV export down to the bytes written, from quoting one field up to filling a folder
 * with one file per event. CsvExportTest supplies a scratch folder for the single-file writers;
 * CsvFolderExportTest adds three events, a mission and two ID lists, bundled in one TExportSource
 * that the folder tests adjust before exporting. The expected texts share one layout: fields in
 * quotes, a comma after the last field too, and CRLF line ends. Failure tests put an older file in
 * place first, then check that it survives the EExportError.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "platform/datetime.h"
#include "platform/memtable.h"
#include "tests/platform/ScratchFolder.h"
#include "viewer/ViewerProcess.h"
#include "tests/viewer/ExportFixtures.h"
#include "viewer/uCsvExport.h"

namespace jov::viewer {
namespace {

using platform::MemTable;
using platform::TFieldType;
using testing::ReadFileText;
using testing::ScratchFolder;

class CsvExportTest : public GermanLocaleTest {
protected:
    ScratchFolder scratch;
};

const std::string kEventHeader = "\"Time (msec)\",\"X (g)\",\"Y (g)\",\"Z (g)\",\"Total (g)\",\r\n";

// Inner quotes are neither doubled nor marked, and a comma is held only by the outer quotes. The
// table header further down, Say "hi", ok, shows the same rule in a file.
TEST_F(CsvExportTest, QuoteCsvFieldEscapesNothing) {
    EXPECT_EQ(QuoteCsvField(""), "\"\"");
    EXPECT_EQ(QuoteCsvField("a \"b\", c"), "\"a \"b\", c\"");
}

TEST_F(CsvExportTest, EventFileHoldsTheStoredSinglesAndTheirMagnitude) {
    const datafile::TEventList events = ThreeEvents();
    const std::string fileName = scratch / "ID-0.csv";
    WriteEventCsv(events.GetItem(0), fileName);
    // The stored singles are widened and written with up to 15 significant digits, so 1.2 appears
    // as 1.20000004768372. The total is the root of the summed squares: 1.2 and -3.5 give
    // sqrt(1.44 + 12.25) = 3.7, plus the same single rounding.
    EXPECT_EQ(ReadFileText(fileName),
              kEventHeader +
                  "\"0\",\"0\",\"0\",\"0\",\"0\",\r\n"
                  "\"0.5\",\"1.20000004768372\",\"1.99999994947575E-5\",\"-3.5\",\"3.70000001551904\",\r\n"
                  "\"1\",\"-0.25\",\"1.20000004768372\",\"0\",\"1.22576511389455\",\r\n");
}

TEST_F(CsvExportTest, TableFileFollowsTheViewWithoutMovingTheCursor) {
    MemTable table;
    table.Rebuild({{"ID", TFieldType::Integer, true, ""},
                   {"Date/Time", TFieldType::DateTime, true, "yy-mm-dd hh:nn:ss.z"},
                   {"Pos\xC3\xA9", TFieldType::Single, false, "0.##"},
                   {"Say \"hi\", ok", TFieldType::Single, false, ""}});
    table.AddIndexDef({"IDDesc", "ID", true});
    // An empty optional leaves the field unset, which is how row 1 gets its empty last column.
    const auto addRow = [&](int id, platform::TDateTime when, std::optional<float> a, std::optional<float> b) {
        table.Append();
        table.SetInteger(0, id);
        table.SetDateTime(1, when);
        if (a) table.SetSingle(2, *a);
        if (b) table.SetSingle(3, *b);
        table.Post();
    };
    addRow(1, platform::EncodeDateTime(2024, 3, 5, 14, 22, 10), 21.37f, std::nullopt);
    addRow(2, platform::EncodeDate(2024, 3, 5), -0.5f, 0.00001f);
    // The third column has the format 0.## and prints 1234567 in full; the fourth has none and
    // falls back to seven significant digits, 1.234568E7.
    addRow(3, platform::EncodeDate(2024, 3, 6), 1234567.0f, 12345678.0f);
    // ID 40 fails the filter below and must not reach the file.
    addRow(40, platform::EncodeDate(2024, 3, 7), 1.0f, 2.0f);
    table.SetIndexName("IDDesc");
    table.SetFilter("ID >= 0 AND ID <= 10");
    table.SetFiltered(true);
    // Under the index and filter the rows run 3, 2, 1, so position 1 is ID 2. The export walks all
    // three and has to put the cursor back there.
    table.MoveTo(1);

    const std::string fileName = scratch / "Shocks Mission-1.csv";
    ExportDataSetToCsv(table, fileName);
    // The date column ignores its own display format: it prints day.month.year and leaves out a
    // time of midnight. The accented letter goes in as two UTF-8 bytes and comes out as the single
    // byte E9.
    EXPECT_EQ(ReadFileText(fileName),
              "\"ID\",\"Date/Time\",\"Pos\xE9\",\"Say \"hi\", ok\",\r\n"
              "\"3\",\"06.03.2024\",\"1234567\",\"1.234568E7\",\r\n"
              "\"2\",\"05.03.2024\",\"-0.5\",\"1E-5\",\r\n"
              "\"1\",\"05.03.2024 14:22:10\",\"21.37\",\"\",\r\n");
    EXPECT_EQ(table.CursorPosition(), 1u);
    EXPECT_EQ(table.AsInteger(0), 2);
}

TEST_F(CsvExportTest, TableWithoutFieldsGivesAnEmptyFile) {
    // Without a Rebuild the table has no fields, so not even a header is written, yet the older
    // content must go.
    MemTable closed;
    const std::string fileName = scratch.write("Battery Mission-1.csv", "older");
    ExportDataSetToCsv(closed, fileName);
    EXPECT_TRUE(std::filesystem::exists(fileName));
    EXPECT_EQ(ReadFileText(fileName), "");
}

TEST_F(CsvExportTest, FailingTableFileLeavesTheOlderFileAsItWas) {
    MemTable table;
    table.Rebuild({{"ID", TFieldType::Integer, true, ""}});
    // These rows make a file of nearly 489,000 bytes, so the later failure point of 300,000 falls
    // among the rows; the one at 5 falls inside the header.
    for (int id = 0; id < 50000; ++id) {
        table.Append();
        table.SetInteger(0, id);
        table.Post();
    }
    const std::string older = "\"ID\",\r\n\"7\",\r\n";
    const std::string fileName = scratch.write("Sensors Mission-1.csv", older);
    for (const std::size_t failAfter : {std::size_t{5}, std::size_t{300000}}) {
        SCOPED_TRACE(failAfter);
        AtomicFileWriter::Options options;
        options.failAfterBytes = failAfter;
        EXPECT_THROW(ExportDataSetToCsv(table, fileName, options), EExportError);
        EXPECT_EQ(ReadFileText(fileName), older);
        // One entry left in the folder means that the failed export removed any temporary file of
        // its own.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(CsvExportTest, SelectedEventFileTakesTheRowsAsShown) {
    const std::vector<std::array<double, 5>> values{{0, 0.1, -0.2, 1e-7, 0.5}, {0.9765625, 1, 2, 3, 3.74165738677394}};
    // The lambda reads values by reference, so the vector must outlive the rows.
    const TFiveColumnRows rows{values.size(), [&](std::size_t i) { return values[i]; }};
    const std::string curves = scratch / "Mission-1 ID-0.csv";
    WriteSelectedEventCsv(rows, false, curves);
    EXPECT_EQ(ReadFileText(curves), kEventHeader +
                                        "\"0\",\"0.1\",\"-0.2\",\"1E-7\",\"0.5\",\r\n"
                                        "\"0.9765625\",\"1\",\"2\",\"3\",\"3.74165738677394\",\r\n");
    const std::string spectrum = scratch / "Mission-1 ID-0 Magnitude.csv";
    // The flag selects the spectrum header; rows without content still give a file with that
    // header.
    WriteSelectedEventCsv(TFiveColumnRows{}, true, spectrum);
    EXPECT_EQ(ReadFileText(spectrum), "\"HZ\",\"X\",\"Y\",\"Z\",\"Total\",\r\n");
}

class CsvFolderExportTest : public CsvExportTest {
protected:
    // Members are initialised in the order they are declared, so the events, mission and both ID
    // lists must stay above source, which is built from them.
    datafile::TEventList events = ThreeEvents();
    datafile::TMissionData mission = [] {
        datafile::TMissionData data;
        // A slash cannot be part of a folder name; the exports are expected to turn it into M_7.
        data.sID = "M/7";
        data.rec_starttime = platform::EncodeDateTime(2024, 3, 5, 14, 22, 10);
        return data;
    }();
    // Out of order and without event 1, so a visible export shows both which IDs it takes and in
    // what order.
    std::vector<int> window{2, 0};
    std::vector<int> filtered{1};
    TExportSource source{events, mission, "yy-mm-dd", window, filtered, false, 0};
    std::vector<TExportProgress> reports;
    TExportProgressCallback progress = [this](const TExportProgress& p) { reports.push_back(p); };

    // Drops the scratch path and one separator; each path must lie below the scratch folder.
    std::vector<std::string> Relative(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const std::string& path : paths) names.push_back(path.substr(scratch.path().size() + 1));
        return names;
    }
};

TEST_F(CsvFolderExportTest, EachKindNamesItsFolderAndFiles) {
    struct Row {
        TCsvFolderExport kind;
        bool filterActive;
        std::vector<std::string> files;
    };
    // Visible follows the window list while the filter is off and the filtered list while it is
    // on. Peak names carry the axis, sign and whole part of the peak: -5.73 on Y becomes Y-neg-5,
    // cut rather than rounded.
    const std::vector<Row> rows{
        {TCsvFolderExport::All, false, {"Mission-M_7/ID-0.csv", "Mission-M_7/ID-1.csv", "Mission-M_7/ID-2.csv"}},
        {TCsvFolderExport::Visible, false, {"Mission-M_7/ID-2.csv", "Mission-M_7/ID-0.csv"}},
        {TCsvFolderExport::Visible, true, {"Mission-M_7/ID-1.csv"}},
        {TCsvFolderExport::Peaks,
         false,
         {"Peaks-Mission-M_7-24-03-05-14-22-10/ID-0-Z-neg-3.csv", "Peaks-Mission-M_7-24-03-05-14-22-10/ID-1-Y-neg-5.csv",
          "Peaks-Mission-M_7-24-03-05-14-22-10/ID-2-X-pos-0.csv"}},
        {TCsvFolderExport::PeaksVisible,
         true,
         {"Calibration-Mission-M_7-24-03-05-14-22-10/ID-1-Y-neg-5.csv"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files.front());
        source.FilterActive = row.filterActive;
        const auto written = ExportEventsToCsvFolder(row.kind, scratch.path(), source);
        EXPECT_EQ(Relative(written), row.files);
        for (const std::string& path : written) EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }
    EXPECT_EQ(ReadFileText(scratch / "Mission-M_7/ID-1.csv"),
              kEventHeader + "\"0\",\"0.5\",\"-5.73000001907349\",\"1\",\"5.83805620207464\",\r\n");
}

TEST_F(CsvFolderExportTest, ProgressCountsTheFilesWritten) {
    ExportEventsToCsvFolder(TCsvFolderExport::All, scratch.path(), source, progress);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0].Text, "Creating CSV exports...");
    EXPECT_EQ(reports[0].Maximum, 4);
    for (int i = 0; i < 3; ++i) {
        // Two reports come before the files. The three files then count 0, 1, 2 against a maximum
        // of 2, the last index and not the count.
        EXPECT_EQ(reports[static_cast<std::size_t>(i) + 2].Position, i);
        EXPECT_EQ(reports[static_cast<std::size_t>(i) + 2].Maximum, 2);
    }
}

TEST_F(CsvFolderExportTest, NoEventsCreatesTheFolderOnly) {
    window.clear();
    // The source is given the emptied list again, so the test does not depend on whether it holds
    // a copy or a view.
    source.WindowEventIDs = window;
    EXPECT_TRUE(ExportEventsToCsvFolder(TCsvFolderExport::Visible, scratch.path(), source).empty());
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "Mission-M_7"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "Mission-M_7"));
}

TEST_F(CsvFolderExportTest, ASecondExportReplacesTheFilesOfTheSameIds) {
    scratch.write("Mission-M_7/ID-0.csv", "stale");
    // ID 9 is not among the exported events; its file shows that the folder is not emptied first.
    scratch.write("Mission-M_7/ID-9.csv", "other");
    ExportEventsToCsvFolder(TCsvFolderExport::All, scratch.path(), source);
    EXPECT_EQ(ReadFileText(scratch / "Mission-M_7/ID-0.csv").substr(0, kEventHeader.size()), kEventHeader);
    EXPECT_EQ(ReadFileText(scratch / "Mission-M_7/ID-9.csv"), "other");
}

TEST_F(CsvFolderExportTest, AFileHoldingTheFolderNameFails) {
    // A plain file takes the path where the folder has to be created, so the export must fail
    // without replacing it.
    scratch.write("Mission-M_7", "a file");
    EXPECT_THROW(ExportEventsToCsvFolder(TCsvFolderExport::All, scratch.path(), source), EExportError);
    EXPECT_EQ(ReadFileText(scratch / "Mission-M_7"), "a file");
}

}  // namespace
}  // namespace jov::viewer
