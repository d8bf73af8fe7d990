// The viewer's CSV files: the event files of the four folder exports, the
// selected event's curves or spectrum, and any of the tables.
//
// Line form of every file: each value between double quotes and followed by
// a comma, the last one too; nothing inside the quotes is escaped or doubled
// (a value holding a quote or a comma is written as it is). Lines end with
// CR LF. The text is Windows-1252 without a byte-order mark. Numbers go
// through the platform formatters, never the C locale.
//
// Files go to disk through AtomicFileWriter: a failure leaves no
// half-written file, and an older file of the same name stays as it was.
// The event files of a folder export are built in memory one at a time and
// handed to a TExportFileBatch, which syncs them together (the folder once).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datafile/uEvents.h"
#include "platform/memtable.h"
#include "viewer/ExportFiles.h"

namespace jov::viewer {

// '"' + text + '"'.
std::string QuoteCsvField(std::string_view text);

// CSV lines appended to a text: Field and Number append a value, EndLine
// ends the line.
class TCsvLineWriter {
public:
    explicit TCsvLineWriter(std::string& text) : text_(text) {}
    // A UTF-8 text, written in Windows-1252.
    void Field(std::string_view text);
    // FloatToStr of the value (15 significant digits).
    void Number(double value);
    void EndLine();

private:
    std::string& text_;
};

// The table file: the field names, then one line per row the table's filter
// lets through, in its current index order, each field's plain text
// (IntToStr, SingleToStr, FormatDateTime("", v); "" when empty). The cursor
// of the table does not move. A table without fields gives an empty file.
void ExportDataSetToCsv(const platform::MemTable& Table, const std::string& FileName,
                        const AtomicFileWriter::Options& fileOptions = {});

// The event file of one shock event: "Time (msec)", "X (g)", "Y (g)",
// "Z (g)", "Total (g)", then one line per stored sample: milliseconds since
// the first sample, the stored singles, and the magnitude computed in long
// double from them.
std::string EventCsvText(const datafile::TEvent& event);
void WriteEventCsv(const datafile::TEvent& event, const std::string& fileName,
                   const AtomicFileWriter::Options& fileOptions = {});

// The selected-event file: the curves as shown (spectrum false: "Time
// (msec)", "X (g)", ...) or the spectrum lines (spectrum true: "HZ", "X",
// "Y", "Z", "Total").
void WriteSelectedEventCsv(const TFiveColumnRows& rows, bool spectrum, const std::string& fileName,
                           const AtomicFileWriter::Options& fileOptions = {});

// The four folder exports.
enum class TCsvFolderExport {
    All,           // "Export all to CSV": Mission-<id>/ID-<n>.csv, every event
    Visible,       // "Export visible to CSV": the same, the listed events
    Peaks,         // "Peaks CSV Export": Peaks-Mission-<id>-<start>/ID-<n>-<axis>-<int>.csv
    PeaksVisible,  // "Peaks Visible CSV Export": Calibration-Mission-<id>-<start>/...
};

// Creates the export's folder inside `chosenFolder` (an existing one is
// reused) and writes one event file per chosen event, replacing files of
// the same name, as one batch (TExportFileBatch). Progress: "Creating CSV
// exports...", then the position is the number of files built, the maximum
// the number of events minus 1.
// Returns the paths written, in order. Throws EExportError (files written
// before the failure stay) or std::out_of_range for a listed ID outside the
// event list.
std::vector<std::string> ExportEventsToCsvFolder(TCsvFolderExport kind, const std::string& chosenFolder,
                                                 const TExportSource& source,
                                                 const TExportProgressCallback& progress = {});
// The same, appending the paths to `written` also when it throws, so that
// after a failure `written` holds the files that stay.
void ExportEventsToCsvFolder(TCsvFolderExport kind, const std::string& chosenFolder, const TExportSource& source,
                             std::vector<std::string>& written, const TExportProgressCallback& progress = {},
                             const TExportFileBatch::Options& batchOptions = {});

}  // namespace jov::viewer
