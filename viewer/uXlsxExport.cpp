/*
 * Writes events, spectra and data tables into a workbook through the TSheetDocument interface.
 * Each export function works out its sheet count, sets up a SheetProgress and gives WriteWorkbook
 * a lambda that fills the document. WriteWorkbook creates the document, runs the lambda and saves.
 * The sheet writers add their own sheets, so AddSheet has to come before the cells that belong on
 * them, and progress is reported before each sheet is written. Rows and columns count from 0.
 */
#include "viewer/uXlsxExport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "datafile/uTChartTools.h"
#include "platform/format.h"

namespace jov::viewer {
namespace {

using platform::MemTable;
using platform::TFieldType;

// The titles stand over the five values of WriteNumberRow, in the same order.
constexpr std::array<std::string_view, 5> kEventTitles{"Time (msec)", "X (g)", "Y (g)", "Z (g)", "Total (g)"};
constexpr std::array<std::string_view, 5> kSpectrumTitles{"HZ", "X", "Y", "Z", "Total"};

// Sizes in pixels.
constexpr int kFirstRowHeight = 30;
constexpr int kRowHeight = 28;
constexpr int kEventColumnWidth = 100;
constexpr int kDateColumnWidth = 140;
constexpr int kColumnWidth = 80;
// Serves both as the number of frozen rows and as the index of the first data row: rows 0 to 3 are
// the header, so sample 0 goes into row 4.
constexpr int kEventHeaderRows = 4;
constexpr int kDataSetFrozenRows = 2;

// The date column is found by this field name, not by its type.
constexpr std::string_view kDateColumn = "Date/Time";

// The day part follows the source's setting; the time always goes down to milliseconds, with nn
// for the minutes.
std::string DateTimePattern(const TExportSource& source) { return source.DateFormat + " hh:nn:ss.zzz"; }

// A number cell; a value no workbook can hold (infinite, NaN) goes in as
// the text FloatToStr gives it.
void SetNumberCell(TSheetDocument& sheet, int row, int col, double value, TCellStyle style) {
    if (std::isfinite(value)) {
        sheet.SetNumber(row, col, value, style);
    } else {
        sheet.SetText(row, col, platform::FloatToStr(value), style);
    }
}

// Rows 1 to 4 of event and spectrum sheets.
void WriteEventHeaderBlock(TSheetDocument& sheet, int eventIndex, const TExportSource& source,
                           const std::array<std::string_view, 5>& titles) {
    const datafile::TEvent& event = source.Events.GetItem(eventIndex);
    // The event holds its start as milliseconds after the list's start time, while a date counts
    // days: 43200000 ms add 0.5.
    const platform::TDateTime start = source.Events.StartTime + event.GetStartTime() / platform::kMsPerDay;
    sheet.SetRowHeight(0, kFirstRowHeight);
    sheet.SetText(0, 0, "Start Time:", TCellStyle::LabelLeft);
    sheet.MergeText(0, 1, 2, platform::FormatDateTime(DateTimePattern(source), start), TCellStyle::LabelLeft);
    sheet.SetText(0, 3, "Event ID:", TCellStyle::LabelRight);
    // The ID shown is the event's index in the list, the same number that names the sheet.
    sheet.SetNumber(0, 4, eventIndex, TCellStyle::LabelRight);
    sheet.SetRowHeight(1, kRowHeight);
    sheet.SetText(1, 0, "Max Acc:", TCellStyle::LabelLeft);
    SetNumberCell(sheet, 1, 1, static_cast<double>(event.Max), TCellStyle::LabelLeft);
    sheet.SetText(1, 3, "Intensity:", TCellStyle::LabelRight);
    SetNumberCell(sheet, 1, 4, datafile::GetEventIntensity(event), TCellStyle::LabelRight);
    sheet.SetRowHeight(2, kRowHeight);
    // Row 2 gets a height but no text, leaving a gap between the event's values and the column
    // titles in row 3.
    sheet.SetRowHeight(3, kRowHeight);
    for (std::size_t col = 0; col < titles.size(); ++col) {
        sheet.SetText(3, static_cast<int>(col), titles[col], TCellStyle::Header);
    }
    sheet.FreezeRows(kEventHeaderRows);
    sheet.SetColumnWidth(0, 4, kEventColumnWidth);
}

void WriteNumberRow(TSheetDocument& sheet, int row, const std::array<double, 5>& values) {
    sheet.SetRowHeight(row, kRowHeight);
    for (std::size_t col = 0; col < values.size(); ++col) {
        SetNumberCell(sheet, row, static_cast<int>(col), values[col], TCellStyle::Number);
    }
}

// ------------------------------------------------------------ data set sheet

struct DataSetLayout {
    // Already passed through SafeSheetName; the names of continuation sheets are built from it.
    std::string name;
    bool mission = false;  // "Mission ID:" row above the titles
    // Data rows start right below it, at row 2 with the mission row and at row 1 without.
    int titleRow = 0;
    // Stays kNoField when the table has no date column.
    int dateField = MemTable::kNoField;
    // Built once for the whole table, then used for each date cell.
    platform::TDateTimeFormatter dateFormat{""};
    std::string sID;
};

// An empty caption is what selects the mission layout, with its extra top row and a sheet name
// made from the mission's sID. The result holds for all sheets of the table.
DataSetLayout LayoutOf(const MemTable& table, const std::string& caption, const TExportSource& source) {
    DataSetLayout layout;
    layout.mission = caption.empty();
    layout.name = SafeSheetName(layout.mission ? "Mission-" + source.Mission.sID : caption);
    layout.titleRow = layout.mission ? 1 : 0;
    layout.dateFormat = platform::TDateTimeFormatter(DateTimePattern(source));
    layout.sID = source.Mission.sID;
    for (int field = 0; field < table.FieldCount(); ++field) {
        if (table.FieldDef(field).Name == kDateColumn) layout.dateField = field;
    }
    return layout;
}

// Called again for each continuation sheet, so the titles and widths are repeated there.
void WriteDataSetHeader(TSheetDocument& sheet, const MemTable& table, const DataSetLayout& layout) {
    if (layout.mission) {
        sheet.SetRowHeight(0, kFirstRowHeight);
        sheet.SetText(0, 0, "Mission ID:", TCellStyle::LabelLeft);
        sheet.SetText(0, 1, layout.sID, TCellStyle::LabelLeft);
        sheet.SetRowHeight(layout.titleRow, kRowHeight);
    }
    // The field index is also the sheet column, here and in WriteDataSetCell, which keeps titles
    // and values aligned.
    for (int field = 0; field < table.FieldCount(); ++field) {
        sheet.SetText(layout.titleRow, field, table.FieldDef(field).Name, TCellStyle::Header);
        sheet.SetColumnWidth(field, field, field == layout.dateField ? kDateColumnWidth : kColumnWidth);
    }
    sheet.FreezeRows(kDataSetFrozenRows);
}

// A single goes in as the number its plain text shows (21.37f as 21.37).
double ShownValue(float value) {
    // Widening 21.37f directly would put about 21.3700008 into the cell. Going through the
    // shortest text avoids that; the widened value is only the fallback for text that does not
    // parse.
    return platform::StrToFloatDef(platform::SingleToStr(value), static_cast<double>(value));
}

// The tests run from the special to the general: null, then the date column, then the field type.
void WriteDataSetCell(TSheetDocument& sheet, int row, const MemTable& table, MemTable::RowId rowId, int field,
                      const DataSetLayout& layout) {
    // Tested first, so that no value is read from a null field. The blank cell keeps its column's
    // style.
    if (table.IsNullAt(rowId, field)) {
        sheet.SetBlank(row, field, field == layout.dateField ? TCellStyle::DateTime : TCellStyle::BorderedText);
        return;
    }
    // Dates go in as formatted text, not as numbers, so the milliseconds appear as the pattern
    // gives them. A date field under another name falls through to its display text below.
    if (field == layout.dateField) {
        sheet.SetText(row, field, layout.dateFormat.Format(table.DateTimeAt(rowId, field)), TCellStyle::DateTime);
        return;
    }
    switch (table.FieldDef(field).DataType) {
        case TFieldType::Integer: sheet.SetNumber(row, field, table.IntegerAt(rowId, field), TCellStyle::Number); return;
        case TFieldType::Single:
            SetNumberCell(sheet, row, field, ShownValue(table.SingleAt(rowId, field)), TCellStyle::Number);
            return;
        case TFieldType::DateTime:
        case TFieldType::Blob: sheet.SetText(row, field, table.TextAt(rowId, field), TCellStyle::BorderedText); return;
    }
}

// Has to agree with titleRow + 1 in LayoutOf; otherwise the number of sheets announced would
// differ from the number written.
int HeaderRows(bool missionLayout) { return missionLayout ? 2 : 1; }

// ---------------------------------------------------------------- progress

// "Creating XLSX File...", then "Creating Sheet k of n" with the position
// each driver gives it.
class SheetProgress {
public:
    // SheetIndex reports the sheets started before the current one, SheetNumber includes the
    // current one, and AtEnd keeps the position at its start until Finish.
    enum class Position { SheetIndex, SheetNumber, AtEnd };

    // Reports once immediately, before the document is created. The callback is held by reference,
    // so the options it comes from must outlive this object.
    SheetProgress(const TExportProgressCallback& callback, int sheets, int maximum, Position position)
        : callback_(callback), sheets_(sheets), position_(position) {
        state_.Maximum = maximum;
        state_.Text = "Creating XLSX File...";
        Report();
    }

    // Belongs before the writing of a sheet. For the second of five, the text is "Creating Sheet 2
    // of 5", with position 1 under SheetIndex and 2 under SheetNumber.
    void NextSheet() {
        ++sheet_;
        state_.Text = "Creating Sheet " + platform::IntToStr(sheet_) + " of " + platform::IntToStr(sheets_);
        state_.Sheet = sheet_;
        if (position_ == Position::SheetIndex) state_.Position = sheet_ - 1;
        if (position_ == Position::SheetNumber) state_.Position = sheet_;
        Report();
    }

    // Only AtEnd needs the jump; in the other modes the last sheet's report has already reached
    // the maximum, 2 of 2 or 3 of 3 for three sheets.
    void Finish() {
        if (position_ != Position::AtEnd) return;
        state_.Position = state_.Maximum;
        Report();
    }

private:
    void Report() {
        // An export without a progress callback is allowed.
        if (callback_) callback_(state_);
    }

    const TExportProgressCallback& callback_;
    int sheets_;
    Position position_;
    int sheet_ = 0;
    TExportProgress state_;
};

// Opens the document, lets `fill` write the sheets, saves it. The progress
// ends at its maximum also when a step fails.
template <typename Fill>
void WriteWorkbook(const std::string& fileName, int sheetCount, const TXlsxExportOptions& options,
                   SheetProgress& progress, Fill fill) {
    // The exception is passed on after the last progress report, so the caller still learns of the
    // failure. If filling throws, Save is not reached.
    try {
        // At least one sheet is announced, even for an empty event list. The document is owned
        // here and destroyed before the final progress report.
        const std::unique_ptr<TSheetDocument> document =
            options.Documents(fileName, std::max(sheetCount, 1), options.RowLimit);
        fill(*document);
        document->Save();
    } catch (...) {
        progress.Finish();
        throw;
    }
    progress.Finish();
}

}  // namespace

// ---------------------------------------------------------------- sheet writers

void WriteEventSheet(TSheetDocument& Sheet, int EventIndex, const TExportSource& source) {
    // The event index must be valid in the list; it is used for the lookup, the sheet name and the
    // ID in the header.
    const datafile::TEvent& event = source.Events.GetItem(EventIndex);
    Sheet.AddSheet(SafeSheetName("Event " + platform::IntToStr(EventIndex)));
    WriteEventHeaderBlock(Sheet, EventIndex, source, kEventTitles);
    const std::span<const datafile::TEventSample> samples = event.Samples();
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // Squares and sum are taken in long double and rounded to double only for the cell. For x
        // = 3, y = 4 and z = 12 the total is 13.
        const long double x = samples[index].xvalue;
        const long double y = samples[index].yvalue;
        const long double z = samples[index].zvalue;
        WriteNumberRow(Sheet, kEventHeaderRows + static_cast<int>(index),
                       {event.OffsetAt(index), static_cast<double>(x), static_cast<double>(y),
                        static_cast<double>(z), static_cast<double>(std::sqrt(x * x + y * y + z * z))});
    }
}

// The spectrum is computed beforehand and comes in as finished rows; only the header block is
// taken from the event itself.
void WriteSpectrumSheet(TSheetDocument& Sheet, int EventIndex, const TExportSource& source,
                        const TFiveColumnRows& lines) {
    Sheet.AddSheet(SafeSheetName("Event " + platform::IntToStr(EventIndex) + " Spectral Analysis"));
    WriteEventHeaderBlock(Sheet, EventIndex, source, kSpectrumTitles);
    for (std::size_t index = 0; index < lines.Count; ++index) {
        WriteNumberRow(Sheet, kEventHeaderRows + static_cast<int>(index), lines.Row(index));
    }
}

// Rounds up the rows that fit below the header. With a limit of 1000 and the mission layout, 998
// rows fit: 998 records need one sheet, 999 need two.
int DataSetSheetCount(const MemTable& DataSet, bool missionLayout, int rowLimit) {
    // An inactive table still counts as one, because WriteDataSetSheet adds an empty sheet for it.
    if (!DataSet.Active()) return 1;
    // The lower bound of 1 keeps the division below valid when the limit is no larger than the
    // header.
    const std::size_t perSheet = static_cast<std::size_t>(std::max(rowLimit - HeaderRows(missionLayout), 1));
    const std::size_t rows = DataSet.RecordCount();
    return static_cast<int>(std::max<std::size_t>((rows + perSheet - 1) / perSheet, 1));
}

// Spreads the table over as many sheets as the row limit requires. The loop tests at its end, so
// an active table without rows still gets one sheet with its titles.
void WriteDataSetSheet(TSheetDocument& Sheet, const MemTable& DataSet, const std::string& Caption,
                       const TExportSource& source, const std::function<void()>& onSheet) {
    const DataSetLayout layout = LayoutOf(DataSet, Caption, source);
    const std::size_t rows = DataSet.Active() ? DataSet.RecordCount() : 0;
    const int fieldCount = DataSet.FieldCount();
    std::size_t position = 0;
    int sheetNumber = 1;
    do {
        // Called before each AddSheet, also for an inactive table, so the progress counts exactly
        // the sheets added.
        if (onSheet) onSheet();
        Sheet.AddSheet(sheetNumber == 1 ? layout.name : ContinuationSheetName(layout.name, sheetNumber));
        if (!DataSet.Active()) return;
        WriteDataSetHeader(Sheet, DataSet, layout);
        // The row starts again below the titles on each sheet, while position runs on through the
        // table. The limit must leave room for at least one data row, since position advances only
        // here.
        for (int row = layout.titleRow + 1; position < rows && row < Sheet.RowLimit(); ++row, ++position) {
            // Rows are taken by their position in the table's view, so the sheet follows the order
            // the table currently has.
            const MemTable::RowId rowId = DataSet.ViewRow(position);
            Sheet.SetRowHeight(row, kRowHeight);
            for (int field = 0; field < fieldCount; ++field) WriteDataSetCell(Sheet, row, DataSet, rowId, field, layout);
        }
        ++sheetNumber;
    } while (position < rows);
}

// ---------------------------------------------------------------- drivers

void ExportAllEventsToXLSX(const std::string& FileName, const TExportSource& source,
                           const TXlsxExportOptions& options) {
    const int count = source.Events.Count();
    // Positions are indexes here, so the maximum is count - 1: three events report 0, 1 and 2.
    SheetProgress progress(options.Progress, count, count - 1, SheetProgress::Position::SheetIndex);
    WriteWorkbook(FileName, count, options, progress, [&](TSheetDocument& document) {
        for (int index = 0; index < count; ++index) {
            progress.NextSheet();
            WriteEventSheet(document, index, source);
        }
    });
}

void ExportEventListToXLSX(const std::string& FileName, const TExportSource& source,
                           const TXlsxExportOptions& options) {
    // The listed IDs are used directly as indexes into the event list. Sheets come in the order of
    // the IDs, and positions run from 1 to count.
    const std::span<const int> ids = ListedEventIDs(source);
    const int count = static_cast<int>(ids.size());
    SheetProgress progress(options.Progress, count, count, SheetProgress::Position::SheetNumber);
    WriteWorkbook(FileName, count, options, progress, [&](TSheetDocument& document) {
        for (const int id : ids) {
            progress.NextSheet();
            WriteEventSheet(document, id, source);
        }
    });
}

void ExportEventToXLSX(const std::string& FileName, const TExportSource& source,
                       const TXlsxExportOptions& options) {
    // Without a selected event nothing happens at all: no progress is reported and no document is
    // created.
    if (SelectedEventOf(source) == nullptr) return;
    SheetProgress progress(options.Progress, 1, 1, SheetProgress::Position::AtEnd);
    WriteWorkbook(FileName, 1, options, progress, [&](TSheetDocument& document) {
        progress.NextSheet();
        WriteEventSheet(document, source.SelectedEvent, source);
    });
}

void ExportSpectrumToXLSX(const std::string& FileName, const TExportSource& source, const TFiveColumnRows& lines,
                          const TXlsxExportOptions& options) {
    // The same early exit as for a single event, even when spectrum lines were passed, because the
    // header block needs the event.
    if (SelectedEventOf(source) == nullptr) return;
    SheetProgress progress(options.Progress, 1, 1, SheetProgress::Position::AtEnd);
    WriteWorkbook(FileName, 1, options, progress, [&](TSheetDocument& document) {
        progress.NextSheet();
        WriteSpectrumSheet(document, source.SelectedEvent, source, lines);
    });
}

void ExportDataSetToXLSX(const std::string& FileName, const MemTable& DataSet, const TExportSource& source,
                         const TXlsxExportOptions& options) {
    // The true here must go with the empty caption passed below; both mean the mission layout with
    // its two header rows.
    const int sheets = DataSetSheetCount(DataSet, true, options.RowLimit);
    SheetProgress progress(options.Progress, sheets, sheets, SheetProgress::Position::AtEnd);
    WriteWorkbook(FileName, sheets, options, progress, [&](TSheetDocument& document) {
        WriteDataSetSheet(document, DataSet, "", source, [&] { progress.NextSheet(); });
    });
}

void ExportSensorsToXLSX(const std::string& FileName, const MemTable& sensors, const MemTable& battery,
                         const TExportSource& source, const TXlsxExportOptions& options) {
    // Both tables are counted without the mission row, matching the captions given below. The sum
    // lets the progress run on across them: two sensor sheets and one battery sheet end with "3 of
    // 3".
    const int sheets =
        DataSetSheetCount(sensors, false, options.RowLimit) + DataSetSheetCount(battery, false, options.RowLimit);
    SheetProgress progress(options.Progress, sheets, sheets, SheetProgress::Position::AtEnd);
    WriteWorkbook(FileName, sheets, options, progress, [&](TSheetDocument& document) {
        // Shared by both calls, so the second table continues the sheet count of the first.
        const auto nextSheet = [&] { progress.NextSheet(); };
        WriteDataSetSheet(document, sensors, "Sensors", source, nextSheet);
        WriteDataSetSheet(document, battery, "Battery", source, nextSheet);
    });
}

}  // namespace jov::viewer
