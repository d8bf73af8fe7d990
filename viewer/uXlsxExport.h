// The viewer's workbooks: shock events, the selected event's spectrum, the
// sensors and any table, one sheet each (or more where a table outgrows a
// sheet).
//
// The sheet writers lay out a sheet through TSheetDocument, a small surface
// of styled cells, merged cells, pixel sizes and frozen rows. XlsxDocument
// puts it into an .xlsx file with libxlsxwriter; tests record the calls.
//
// Every workbook is written in libxlsxwriter's constant-memory mode, so a
// sheet of a million rows costs one row of memory: rows go out strictly in
// order, and everything of a row (its cells, its merged range, its height)
// is set while that row is the current one. The mode keeps one temporary
// file per sheet open, in the target's folder.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/memtable.h"
#include "viewer/ExportFiles.h"

namespace jov::viewer {

// Rows of one sheet in the file format.
inline constexpr int kSheetRowLimit = 1048576;

enum class TCellStyle {
    LabelLeft,     // text or number; font size 12; centred vertically, left
    LabelRight,    // the same, right
    Header,        // column title: white bold on blue, centred both ways
    Number,        // a number, centred, thin black border
    BorderedText,  // a text (or nothing), centred, thin black border
    DateTime,      // a date-time text, centred, thin black border
};

// The workbook as the sheet writers see it. Rows and columns count from 0;
// sizes are in pixels. Calls for one sheet come in row order.
class TSheetDocument {
public:
    virtual ~TSheetDocument() = default;
    // Starts a new sheet (its name already safe) and makes it the active one.
    virtual void AddSheet(const std::string& name) = 0;
    virtual void SetText(int row, int col, std::string_view text, TCellStyle style) = 0;
    virtual void SetNumber(int row, int col, double value, TCellStyle style) = 0;
    virtual void SetBlank(int row, int col, TCellStyle style) = 0;
    // Merges columns firstCol..lastCol of one row, holding text.
    virtual void MergeText(int row, int firstCol, int lastCol, std::string_view text, TCellStyle style) = 0;
    virtual void SetRowHeight(int row, int pixels) = 0;
    virtual void SetColumnWidth(int firstCol, int lastCol, int pixels) = 0;
    // Rows 0..rows-1 stay in view.
    virtual void FreezeRows(int rows) = 0;
    // Rows a sheet may hold.
    virtual int RowLimit() const = 0;
    // Completes the file. A document destroyed without Save leaves no file.
    virtual void Save() = 0;
};

// Opens the document of one export: the target file, the number of sheets
// it will hold and the rows a sheet may hold.
using TSheetDocumentFactory =
    std::function<std::unique_ptr<TSheetDocument>(const std::string& fileName, int sheetCount, int rowLimit)>;

// libxlsxwriter documents.
std::unique_ptr<TSheetDocument> OpenXlsxDocument(const std::string& fileName, int sheetCount, int rowLimit);
// The same recording `created` as its creation time (seconds since 1970,
// UTC) instead of the moment it is saved.
std::unique_ptr<TSheetDocument> OpenXlsxDocumentCreatedAt(const std::string& fileName, int sheetCount, int rowLimit,
                                                          std::time_t created);

// Raises the soft limit of open files to the hard one when `sheetCount`
// sheets need more; throws EExportError naming the sheet count when even the
// hard limit is too low.
void EnsureOpenFilesFor(int sheetCount);
// Room for workbooks written at once: raises the soft limit of open files
// (up to the hard one) when `openFiles` more files are wanted, and returns
// how many the workbooks may keep open together (`openFiles` when they fit).
int OpenSheetRoom(int openFiles);

struct TXlsxExportOptions {
    TExportProgressCallback Progress;
    // Below kSheetRowLimit only in tests of sheets that continue.
    int RowLimit = kSheetRowLimit;
    TSheetDocumentFactory Documents = OpenXlsxDocument;
};

// ---------------------------------------------------------------- sheet writers

// Sheet "Event <e>": start time, ID, maximum and intensity above the column
// titles "Time (msec)", "X (g)", "Y (g)", "Z (g)", "Total (g)", then one row
// per stored sample.
void WriteEventSheet(TSheetDocument& Sheet, int EventIndex, const TExportSource& source);
// Sheet "Event <e> Spectral Analysis": the same header block above "HZ",
// "X", "Y", "Z", "Total", then the spectrum lines as the view holds them.
void WriteSpectrumSheet(TSheetDocument& Sheet, int EventIndex, const TExportSource& source,
                        const TFiveColumnRows& lines);
// The table's rows (filtered, in index order; the cursor does not move) on a
// sheet named Caption, or with an empty Caption on "Mission-<sID>" below a
// "Mission ID:" row. Rows beyond a sheet continue on "<name> (2)" and so on,
// each with the same header rows; onSheet is called before every sheet.
void WriteDataSetSheet(TSheetDocument& Sheet, const platform::MemTable& DataSet, const std::string& Caption,
                       const TExportSource& source, const std::function<void()>& onSheet = {});
// The number of sheets WriteDataSetSheet fills.
int DataSetSheetCount(const platform::MemTable& DataSet, bool missionLayout, int rowLimit);

// ---------------------------------------------------------------- drivers
// Each writes one file (through a temporary file, renamed when complete) and
// reports "Creating XLSX File..." and "Creating Sheet k of n". They throw
// EExportError on failure; the event and spectrum drivers write nothing when
// no event is selected.

void ExportAllEventsToXLSX(const std::string& FileName, const TExportSource& source,
                           const TXlsxExportOptions& options = {});
// The listed events (ListedEventIDs); an empty list gives one empty sheet.
void ExportEventListToXLSX(const std::string& FileName, const TExportSource& source,
                           const TXlsxExportOptions& options = {});
void ExportEventToXLSX(const std::string& FileName, const TExportSource& source,
                       const TXlsxExportOptions& options = {});
void ExportSpectrumToXLSX(const std::string& FileName, const TExportSource& source, const TFiveColumnRows& lines,
                          const TXlsxExportOptions& options = {});
void ExportDataSetToXLSX(const std::string& FileName, const platform::MemTable& DataSet,
                         const TExportSource& source, const TXlsxExportOptions& options = {});
// Sheets "Sensors" and "Battery".
void ExportSensorsToXLSX(const std::string& FileName, const platform::MemTable& sensors,
                         const platform::MemTable& battery, const TExportSource& source,
                         const TXlsxExportOptions& options = {});

}  // namespace jov::viewer
