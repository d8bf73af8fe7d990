/*
 * Checks the export of events, spectra and tables to XLSX in two ways. Most tests hand the export
 * functions a recording factory through the options, so sheets, cells, styles and progress reports
 * can be compared in memory. The others write real workbooks to a scratch folder and read them
 * back with Python, or provoke failures and look at what is left on disk. The fixture holds the
 * events, the mission and the ID lists that the source is built from, and runs under a German
 * locale, where a decimal comma could slip into numbers. The last tests change the process limit
 * on open files.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "datafile/uTChartTools.h"
#include "platform/datetime.h"
#include "platform/memtable.h"
#include "tests/platform/ScratchFolder.h"
#include "tests/viewer/RecordingSheet.h"
#include "viewer/ViewerProcess.h"
#include "tests/viewer/ExportFixtures.h"
#include "viewer/uXlsxExport.h"

namespace jov::viewer {
namespace {

using platform::MemTable;
using platform::TFieldType;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;
using viewer::recording::RecordedCell;
using viewer::recording::RecordedSheet;
using viewer::recording::RecordedWorkbook;
using viewer::recording::RecordingFactory;

// A table of the sensors table's kind: ID, Date/Time, singles with an empty
// cell and a NaN (a dew point of undefined input).
void FillSensors(MemTable& table, int rows) {
    table.Rebuild({{"ID", TFieldType::Integer, true, ""},
                   {"Date/Time", TFieldType::DateTime, true, "yy-mm-dd hh:nn:ss.z"},
                   {"Temperature", TFieldType::Single, false, "0.##"},
                   {"Dew Point", TFieldType::Single, false, ""}});
    // The dew point covers three cases: row 0 leaves it unset, row 1 holds a NaN, and from row 2
    // on it is 9.25. Tests that need the NaN ask for at least two rows.
    for (int id = 0; id < rows; ++id) {
        table.Append();
        table.SetInteger(0, id);
        // Times are in days, so half a second is 0.5 / 86400. Row 2 thus falls on 14:22:11.000.
        table.SetDateTime(1, platform::EncodeDateTime(2024, 3, 5, 14, 22, 10) + id * 0.5 / 86400.0);
        table.SetSingle(2, 21.37f + static_cast<float>(id));
        if (id == 1) table.SetSingle(3, std::numeric_limits<float>::quiet_NaN());
        if (id >= 2) table.SetSingle(3, 9.25f);
        table.Post();
    }
}

// The export source is initialised from the events, mission and lists declared above it, so the
// order of these members matters.
class XlsxExportTest : public GermanLocaleTest {
protected:
    // Each call writes into the same workbook member, which starts anew with every export, while
    // the reports keep adding up over a test. The progress callback captures this, so the options
    // must not outlive the fixture. A small rowLimit makes sheets overflow with a few rows.
    TXlsxExportOptions Recording(int rowLimit = kSheetRowLimit) {
        TXlsxExportOptions options;
        options.Documents = RecordingFactory(workbook);
        options.RowLimit = rowLimit;
        options.Progress = [this](const TExportProgress& p) { reports.push_back(p); };
        return options;
    }
    // Joins neighbouring reports with equal text, so a sheet that reports several times while it
    // is written appears once.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& report : reports) {
            if (texts.empty() || texts.back() != report.Text) texts.push_back(report.Text);
        }
        return texts;
    }
    std::vector<std::string> SheetNames() const {
        std::vector<std::string> names;
        for (const auto& sheet : workbook.sheets) names.push_back(sheet.name);
        return names;
    }

    ScratchFolder scratch;
    datafile::TEventList events = ThreeEvents();
    datafile::TMissionData mission = [] {
        datafile::TMissionData data;
        // Brackets are not allowed in a sheet name but are fine in a cell, so this ID shows
        // whether the two are treated apart.
        data.sID = "M[7]";
        return data;
    }();
    // Deliberately not in ascending order: the sheets have to follow the list, not the event
    // numbers.
    std::vector<int> window{2, 0};
    std::vector<int> filtered{1};
    // The last two values are the filter switch, off, and the selected event, 1.
    TExportSource source{events, mission, "yy-mm-dd", window, filtered, false, 1};
    RecordedWorkbook workbook;
    std::vector<TExportProgress> reports;
};

// Compares the number exactly, without tolerance. The ASSERT leaves this helper but not the
// calling test; it keeps a missing cell from being dereferenced.
void ExpectNumber(const RecordedSheet& sheet, int row, int col, double value, TCellStyle style) {
    SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col));
    const RecordedCell* cell = sheet.cell(row, col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->kind, RecordedCell::Kind::Number);
    EXPECT_EQ(cell->number, value);
    EXPECT_EQ(cell->style, style);
}

// Rows and columns count from 0: two rows of labels, an empty one, the titles in row 3 and the
// samples from row 4 on.
TEST_F(XlsxExportTest, EventSheetLayout) {
    ExportAllEventsToXLSX("/x/all.xlsx", source, Recording());
    ASSERT_EQ(SheetNames(), (std::vector<std::string>{"Event 0", "Event 1", "Event 2"}));
    EXPECT_TRUE(workbook.saved);
    EXPECT_EQ(workbook.sheetCount, 3);
    const RecordedSheet& sheet = workbook.sheets[0];
    EXPECT_FALSE(sheet.rowsOutOfOrder);
    EXPECT_EQ(sheet.text(0, 0), "Start Time:");
    EXPECT_EQ(sheet.text(0, 1), "24-03-05 14:22:11.000");
    // The start time is too long for one column and spans columns 1 and 2 of row 0.
    EXPECT_EQ(sheet.merges, (std::vector<std::tuple<int, int, int>>{{0, 1, 2}}));
    EXPECT_EQ(sheet.text(0, 3), "Event ID:");
    ExpectNumber(sheet, 0, 4, 0, TCellStyle::LabelRight);
    EXPECT_EQ(sheet.text(1, 0), "Max Acc:");
    ExpectNumber(sheet, 1, 1, 3.5, TCellStyle::LabelLeft);
    EXPECT_EQ(sheet.text(1, 3), "Intensity:");
    ExpectNumber(sheet, 1, 4, datafile::GetEventIntensity(events.GetItem(0)), TCellStyle::LabelRight);
    EXPECT_EQ(sheet.cell(2, 0), nullptr);
    const std::vector<std::string> titles{"Time (msec)", "X (g)", "Y (g)", "Z (g)", "Total (g)"};
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(sheet.text(3, col), titles[static_cast<std::size_t>(col)]);
        EXPECT_EQ(sheet.cell(3, col)->style, TCellStyle::Header);
        EXPECT_EQ(sheet.columnWidths.at(col), 100);
    }
    // Four rows stay in view while scrolling, down to and including the titles.
    EXPECT_EQ(sheet.frozenRows, 4);
    EXPECT_EQ(sheet.rowHeights, (std::map<int, int>{{0, 30}, {1, 28}, {2, 28}, {3, 28}, {4, 28}, {5, 28}, {6, 28}}));
    ExpectNumber(sheet, 5, 0, 0.5, TCellStyle::Number);
    // Event values are passed on as the single widened to a double, about 1.20000005, not rounded
    // to 1.2.
    ExpectNumber(sheet, 5, 1, static_cast<double>(1.2f), TCellStyle::Number);
    ExpectNumber(sheet, 5, 2, static_cast<double>(0.00002f), TCellStyle::Number);
    ExpectNumber(sheet, 5, 3, -3.5, TCellStyle::Number);
    // The total is the length of the vector: 1.44 + 12.25 = 13.69, whose root is 3.7. The digits
    // behind come from the single 1.2f.
    EXPECT_NEAR(sheet.cell(5, 4)->number, 3.700000015519043, 1e-15);
    // Four header rows and the event's three samples.
    EXPECT_EQ(sheet.rowCount(), 7);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Creating XLSX File...", "Creating Sheet 1 of 3",
                                                 "Creating Sheet 2 of 3", "Creating Sheet 3 of 3"}));
    // This export counts its position from 0, so three sheets end at 2 of 2. The exports of one
    // event and of an event list end at the number of sheets instead.
    EXPECT_EQ(reports.back().Position, 2);
    EXPECT_EQ(reports.back().Maximum, 2);
}

TEST_F(XlsxExportTest, OneSampleEventFillsRowsOneToFive) {
    ExportEventToXLSX("/x/one.xlsx", source, Recording());
    ASSERT_EQ(SheetNames(), std::vector<std::string>{"Event 1"});
    const RecordedSheet& sheet = workbook.sheets[0];
    // Four header rows and one sample; the title's rows one to five are 0 to 4 here.
    EXPECT_EQ(sheet.rowCount(), 5);
    ExpectNumber(sheet, 4, 0, 0, TCellStyle::Number);
    // The quarter of a millisecond is lost in a text with three decimals.
    EXPECT_EQ(sheet.text(0, 1), "24-03-05 14:22:15.000");  // 5000.25 ms
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Creating XLSX File...", "Creating Sheet 1 of 1"}));
    EXPECT_EQ(reports.back().Position, 1);
}

TEST_F(XlsxExportTest, SpectrumSheetHoldsOneRowPerLine) {
    constexpr int kLines = 62;  // lines 3..64 of a 128-point transform
    const TFiveColumnRows lines{kLines, [](std::size_t i) {
                                    const double hz = (static_cast<double>(i) + 3) * 1000.0 / 128.0;
                                    return std::array<double, 5>{hz, 1, 2, 3, std::nan("")};
                                }};
    ExportSpectrumToXLSX("/x/spectrum.xlsx", source, lines, Recording());
    ASSERT_EQ(SheetNames(), std::vector<std::string>{"Event 1 Spectral Analysis"});
    const RecordedSheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.rowCount(), 4 + kLines);
    EXPECT_EQ(sheet.text(3, 0), "HZ");
    EXPECT_EQ(sheet.text(3, 4), "Total");
    ExpectNumber(sheet, 4, 0, 3 * 1000.0 / 128.0, TCellStyle::Number);
    EXPECT_EQ(sheet.text(4, 4), "NAN");  // no workbook holds a NaN number
    EXPECT_FALSE(sheet.rowsOutOfOrder);
}

TEST_F(XlsxExportTest, NoSelectedEventWritesNothing) {
    source.SelectedEvent = -1;
    ExportEventToXLSX("/x/e.xlsx", source, Recording());
    ExportSpectrumToXLSX("/x/s.xlsx", source, {}, Recording());
    // The events have IDs 0 to 2, so 3 is the first value past the end; -1 above stands for no
    // selection.
    source.SelectedEvent = 3;
    ExportEventToXLSX("/x/e.xlsx", source, Recording());
    // The selection is checked before the factory is called and before the first progress text, so
    // neither leaves a trace.
    EXPECT_FALSE(workbook.opened);
    EXPECT_TRUE(reports.empty());
}

TEST_F(XlsxExportTest, EventListFollowsTheFilterSwitch) {
    // With the filter off the window list {2, 0} is exported, in that order; with it on the
    // filtered list {1} takes its place.
    ExportEventListToXLSX("/x/v.xlsx", source, Recording());
    EXPECT_EQ(SheetNames(), (std::vector<std::string>{"Event 2", "Event 0"}));
    EXPECT_EQ(reports.back().Position, 2);
    EXPECT_EQ(reports.back().Maximum, 2);
    source.FilterActive = true;
    ExportEventListToXLSX("/x/v.xlsx", source, Recording());
    EXPECT_EQ(SheetNames(), std::vector<std::string>{"Event 1"});
    window.clear();
    source.FilterActive = false;
    // The source has to be given the list again, since emptying the vector alone does not make the
    // source's own list empty.
    source.WindowEventIDs = window;
    ExportEventListToXLSX("/x/v.xlsx", source, Recording());
    EXPECT_TRUE(workbook.saved);
    EXPECT_TRUE(workbook.sheets.empty());  // the workbook's own empty sheet
}

TEST_F(XlsxExportTest, MissionLayoutOfADataSet) {
    MemTable table;
    FillSensors(table, 3);
    table.AddIndexDef({"IDDesc", "ID", true});
    table.SetIndexName("IDDesc");
    // Puts the cursor on a row other than the first, so that the check at the end can tell a
    // restored cursor from one left where the export finished.
    table.MoveTo(2);
    ExportDataSetToXLSX("/x/t.xlsx", table, source, Recording());
    // Each bracket of the mission ID becomes an underscore in the sheet name, while the cell next
    // to the label keeps M[7].
    ASSERT_EQ(SheetNames(), std::vector<std::string>{"Mission-M_7_"});
    const RecordedSheet& sheet = workbook.sheets[0];
    EXPECT_FALSE(sheet.rowsOutOfOrder);
    EXPECT_EQ(sheet.text(0, 0), "Mission ID:");
    EXPECT_EQ(sheet.text(0, 1), "M[7]");
    EXPECT_EQ(sheet.text(1, 0), "ID");
    EXPECT_EQ(sheet.text(1, 1), "Date/Time");
    EXPECT_EQ(sheet.cell(1, 3)->style, TCellStyle::Header);
    // The date column is wider, since its text carries milliseconds.
    EXPECT_EQ(sheet.columnWidths, (std::map<int, int>{{0, 80}, {1, 140}, {2, 80}, {3, 80}}));
    EXPECT_EQ(sheet.frozenRows, 2);
    EXPECT_EQ(sheet.rowHeights, (std::map<int, int>{{0, 30}, {1, 28}, {2, 28}, {3, 28}, {4, 28}}));
    // Descending ID: the first record is ID 2.
    ExpectNumber(sheet, 2, 0, 2, TCellStyle::Number);
    // ID 2 lies two half seconds after 14:22:10. The time is written as text, not as a spreadsheet
    // date.
    EXPECT_EQ(sheet.text(2, 1), "24-03-05 14:22:11.000");
    EXPECT_EQ(sheet.cell(2, 1)->style, TCellStyle::DateTime);
    // Unlike in the event sheets, a single from a table arrives as the short decimal 23.37 and not
    // as its widened value.
    ExpectNumber(sheet, 2, 2, 23.37, TCellStyle::Number);
    ExpectNumber(sheet, 2, 3, 9.25, TCellStyle::Number);
    EXPECT_EQ(sheet.text(3, 3), "NAN");
    ExpectNumber(sheet, 4, 2, 21.37, TCellStyle::Number);
    // ID 0 never got a dew point. An empty field becomes a blank cell that still has a border, and
    // not a 0 or a NAN text.
    EXPECT_EQ(sheet.cell(4, 3)->kind, RecordedCell::Kind::Blank);
    EXPECT_EQ(sheet.cell(4, 3)->style, TCellStyle::BorderedText);
    EXPECT_EQ(sheet.rowCount(), 5);
    // The export walks through the whole table and then puts the cursor back, so the grid showing
    // it does not jump.
    EXPECT_EQ(table.CursorPosition(), 2u);
}

TEST_F(XlsxExportTest, SensorsExportWithAndWithoutBattery) {
    MemTable sensors;
    FillSensors(sensors, 2);
    // Has neither fields nor rows yet; the Battery sheet is still created, just without cells, and
    // is counted in the progress texts.
    MemTable battery;
    ExportSensorsToXLSX("/x/s.xlsx", sensors, battery, source, Recording());
    ASSERT_EQ(SheetNames(), (std::vector<std::string>{"Sensors", "Battery"}));
    // There is no mission row in this layout: the titles are in row 0 and the data starts in row
    // 1.
    EXPECT_EQ(workbook.sheets[0].text(0, 0), "ID");
    ExpectNumber(workbook.sheets[0], 1, 0, 0, TCellStyle::Number);
    EXPECT_EQ(workbook.sheets[0].rowHeights.count(0), 0u);  // the title row keeps its height here
    EXPECT_TRUE(workbook.sheets[1].cells.empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Creating XLSX File...", "Creating Sheet 1 of 2",
                                                 "Creating Sheet 2 of 2"}));
    EXPECT_EQ(reports.back().Position, 2);

    battery.Rebuild({{"ID", TFieldType::Integer, true, ""},
                     {"Date/Time", TFieldType::DateTime, true, ""},
                     {"Battery", TFieldType::Single, false, ""}});
    battery.Append();
    battery.SetInteger(0, 0);
    // A date without a time of day is written out as midnight, with all parts of the time.
    battery.SetDateTime(1, platform::EncodeDate(2024, 3, 5));
    battery.SetSingle(2, 3.6f);
    battery.Post();
    ExportSensorsToXLSX("/x/s.xlsx", sensors, battery, source, Recording());
    EXPECT_EQ(workbook.sheets[1].text(0, 2), "Battery");
    EXPECT_EQ(workbook.sheets[1].text(1, 1), "24-03-05 00:00:00.000");
    ExpectNumber(workbook.sheets[1], 1, 2, 3.6, TCellStyle::Number);
}

TEST_F(XlsxExportTest, AFullSheetContinuesWithTheSameHeaderRows) {
    MemTable table;
    FillSensors(table, 7);
    // Five rows a sheet: the mission layout leaves three for data.
    ExportDataSetToXLSX("/x/t.xlsx", table, source, Recording(5));
    // Seven records at three a sheet make 3 + 3 + 1. The first sheet keeps the plain name and the
    // others are numbered from 2.
    ASSERT_EQ(SheetNames(), (std::vector<std::string>{"Mission-M_7_", "Mission-M_7_ (2)", "Mission-M_7_ (3)"}));
    EXPECT_EQ(workbook.sheetCount, 3);
    // Runs on across the sheets, so a record that is lost or written twice at a break shifts every
    // ID after it.
    int id = 0;
    for (const RecordedSheet& sheet : workbook.sheets) {
        SCOPED_TRACE(sheet.name);
        EXPECT_FALSE(sheet.rowsOutOfOrder);
        EXPECT_EQ(sheet.text(0, 0), "Mission ID:");
        EXPECT_EQ(sheet.text(1, 1), "Date/Time");
        EXPECT_EQ(sheet.frozenRows, 2);
        for (int row = 2; row < sheet.rowCount(); ++row) ExpectNumber(sheet, row, 0, id++, TCellStyle::Number);
    }
    EXPECT_EQ(id, 7);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Creating XLSX File...", "Creating Sheet 1 of 3",
                                                 "Creating Sheet 2 of 3", "Creating Sheet 3 of 3"}));

    // One header row leaves four of the five for data, so seven records split into 4 + 3 and the
    // second sheet starts with ID 4. The same table serves as sensors and as battery here.
    ExportSensorsToXLSX("/x/s.xlsx", table, table, source, Recording(5));
    EXPECT_EQ(SheetNames(), (std::vector<std::string>{"Sensors", "Sensors (2)", "Battery", "Battery (2)"}));
    EXPECT_EQ(workbook.sheets[1].text(0, 0), "ID");
    ExpectNumber(workbook.sheets[1], 1, 0, 4, TCellStyle::Number);
}

// ------------------------------------------------------------ real workbooks

// Debian's python3, which holds python3-openpyxl (another python3 may come
// first in PATH).
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// The shell returns 0 when the import works. The error text is discarded, as a missing module
// leads to a skipped test and not to a failure.
bool HasOpenpyxl() { return std::system((Python() + " -c 'import openpyxl' 2>/dev/null").c_str()) == 0; }

// Runs a Python check on the workbook; its output is the test's evidence.
std::string ReadBack(const std::string& workbookFile, const std::string& script) {
    // The script stands in single quotes on the command line, so it must not contain a single
    // quote itself; the scripts below use double quotes throughout. Errors are sent to the same
    // output, so a Python traceback appears in the failed comparison.
    const std::string command = Python() + " -c '" + script + "' '" + workbookFile + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
    return output;
}

TEST_F(XlsxExportTest, RealWorkbookReadsBackUnderAGermanLocale) {
    if (!HasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    // A control character and angle brackets: the first may not appear in a workbook's XML as it
    // is, the others have to be escaped there.
    mission.sID = "M\x01<7>";
    const std::string events_file = scratch / "Mission.xlsx";
    // Without options the export writes a real workbook, here and for the table below.
    ExportAllEventsToXLSX(events_file, source);
    MemTable sensors;
    FillSensors(sensors, 3);
    const std::string table_file = scratch / "Sensors.xlsx";
    ExportDataSetToXLSX(table_file, sensors, source);
    // Two exports, two files: nothing temporary is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), std::filesystem::directory_iterator()),
              2);

    // Rows and columns count from 1 here: ws[4] holds the titles and ws[6] the second sample,
    // which are rows 3 and 5 in the recorded sheets.
    const std::string eventScript = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
ws = wb["Event 0"]
print(ws["A1"].value, ws["B1"].value, ws["E1"].value, ws["B2"].value, [str(r) for r in ws.merged_cells.ranges])
print(ws.freeze_panes, ws.column_dimensions["A"].width, ws.row_dimensions[1].height, ws.row_dimensions[5].height)
print([c.value for c in ws[4]])
print([c.value for c in ws[6]])
print(ws["A4"].fill.fgColor.rgb, ws["A4"].font.b, ws["A5"].border.left.style, ws["A1"].font.sz)
)PY";
    // Heights come back in points, three quarters of the pixels: 30 gives 22.5 and 28 gives 21.
    // The numbers have to be read as numbers, which a decimal comma in the file would prevent.
    EXPECT_EQ(ReadBack(events_file, eventScript),
              "['Event 0', 'Event 1', 'Event 2']\n"
              "Start Time: 24-03-05 14:22:11.000 0 3.5 ['B1:C1']\n"
              "A5 14.28515625 22.5 21.0\n"
              "['Time (msec)', 'X (g)', 'Y (g)', 'Z (g)', 'Total (g)']\n"
              // libxlsxwriter writes 16 significant digits: enough for every single
              "[0.5, 1.200000047683716, 1.99999994947575e-05, -3.5, 3.700000015519043]\n"
              "FF0000FF True thin 12.0\n");

    const std::string tableScript = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames, repr(ws["B1"].value))
print(ws.freeze_panes, ws.column_dimensions["A"].width, ws.column_dimensions["B"].width)
print([c.value for c in ws[2]])
print([c.value for c in ws[3]])
print([c.value for c in ws[4]])
)PY";
    // Sheet rows 3 and 4 are the first two records, one with an unset dew point (None) and one
    // with a NaN, written as text. In the sheet name the control character became an underscore,
    // while the angle brackets remain.
    EXPECT_EQ(ReadBack(table_file, tableScript),
              // The control character is escaped as the file format wants it (a reader
              // such as Excel turns it back, openpyxl leaves the escape).
              "['Mission-M_<7>'] 'M_x0001_<7>'\n"
              "A3 11.42578125 20.0\n"
              "['ID', 'Date/Time', 'Temperature', 'Dew Point']\n"
              "[0, '24-03-05 14:22:10.000', 21.37, None]\n"
              "[1, '24-03-05 14:22:10.500', 22.37, 'NAN']\n");
}

// Writes a cell in row 10 of every new sheet, so the writer's first rows
// come too late for the constant-memory workbook.
class RowSkippingDocument final : public TSheetDocument {
public:
    // Takes over the real document and forwards each call unchanged, so the one extra cell per
    // sheet is the only difference from a normal export.
    explicit RowSkippingDocument(std::unique_ptr<TSheetDocument> inner) : inner_(std::move(inner)) {}
    void AddSheet(const std::string& name) override {
        inner_->AddSheet(name);
        inner_->SetText(10, 0, "later row", TCellStyle::BorderedText);
    }
    void SetText(int row, int col, std::string_view text, TCellStyle style) override { inner_->SetText(row, col, text, style); }
    void SetNumber(int row, int col, double value, TCellStyle style) override { inner_->SetNumber(row, col, value, style); }
    void SetBlank(int row, int col, TCellStyle style) override { inner_->SetBlank(row, col, style); }
    void MergeText(int row, int firstCol, int lastCol, std::string_view text, TCellStyle style) override {
        inner_->MergeText(row, firstCol, lastCol, text, style);
    }
    void SetRowHeight(int row, int pixels) override { inner_->SetRowHeight(row, pixels); }
    void SetColumnWidth(int firstCol, int lastCol, int pixels) override { inner_->SetColumnWidth(firstCol, lastCol, pixels); }
    void FreezeRows(int rows) override { inner_->FreezeRows(rows); }
    // The limit of the real document is passed through, so the export splits its sheets just as it
    // would without the wrapper.
    int RowLimit() const override { return inner_->RowLimit(); }
    void Save() override { inner_->Save(); }

private:
    std::unique_ptr<TSheetDocument> inner_;
};

TEST_F(XlsxExportTest, AFailedWorkbookLeavesNoFile) {
    // A plain file used as if it were a folder, so the workbook cannot be created under this path.
    const std::string blocker = scratch.write("folder", "a file");
    EXPECT_THROW(ExportAllEventsToXLSX(blocker + "/Mission.xlsx", source), EExportError);
    // A workbook from before under the same name: the failing export must leave its content alone,
    // so the new file may take that name only once it is complete.
    const std::string older = scratch.write("Mission.xlsx", "older");
    TXlsxExportOptions options;
    options.Documents = [](const std::string& fileName, int sheets, int rowLimit) -> std::unique_ptr<TSheetDocument> {
        return std::make_unique<RowSkippingDocument>(OpenXlsxDocument(fileName, sheets, rowLimit));
    };
    EXPECT_THROW(ExportAllEventsToXLSX(older, source, options), EExportError);
    EXPECT_EQ(ReadFileText(older), "older");
    // Exactly the two files written by the test itself; a failed export leaves no unfinished one
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), std::filesystem::directory_iterator()),
              2);
}

TEST_F(XlsxExportTest, ManySheetsRaiseTheOpenFileLimit) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 1200) GTEST_SKIP() << "hard limit too low";
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so that one stays as it was.
    rlimit low = saved;
    // 128 files are far too few for 1000 sheets, as a constant-memory workbook keeps a temporary
    // file open for each of them. The export has to raise the limit by itself to get through.
    low.rlim_cur = 128;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    datafile::TEventList many;
    for (int i = 0; i < 1000; ++i) {
        many.NewEvent();
        many.AddValues(i * 10.0, 1.0f, 2.0f, 3.0f);
    }
    const TExportSource manySource{many, mission, "yy-mm-dd", {}, {}, false, 0};
    const std::string fileName = scratch / "Many.xlsx";
    EXPECT_NO_THROW(ExportAllEventsToXLSX(fileName, manySource));
    EXPECT_TRUE(std::filesystem::is_regular_file(fileName));
    // The limit belongs to the whole process and would carry over into later tests. The checks
    // since the limit was lowered are EXPECTs, so a failed one does not skip this line.
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(XlsxOpenFiles, TooLowAHardLimitFailsNamingTheSheetCount) {
    // The block runs in a child process. The lowered hard limit ends with it and does not touch
    // the other tests.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 100;
            limit.rlim_max = 100;
            setrlimit(RLIMIT_NOFILE, &limit);
            try {
                // With the hard limit at 100 there is no room to raise the soft one for 1500
                // sheets, so this must throw. If it returned, the child would leave with code 0
                // and the test would fail.
                EnsureOpenFilesFor(1500);
            } catch (const EExportError& error) {
                // The expected text is searched in the child's stderr, so the message has to be
                // printed there before the exit.
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(3);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "needs 1500 sheets");
}

}  // namespace
}  // namespace jov::viewer
