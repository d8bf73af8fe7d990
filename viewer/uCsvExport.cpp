/*
 * Turns tables, shock events and selected curves into quoted CSV text and writes it to disk. The
 * text helpers append to a string owned by the caller, so lines gather in memory before they reach
 * a file. The single-file exports pass that text to an AtomicFileWriter and must end with Commit,
 * which an exception skips. The folder export picks event IDs, derives the folder and file names
 * from the export kind, and adds one text per event to a batch that is finished even after a
 * failure.
 */
#include "viewer/uCsvExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "platform/cp1252.h"
#include "platform/format.h"

namespace jov::viewer {
namespace {

constexpr std::array<std::string_view, 5> kEventHeader{"Time (msec)", "X (g)", "Y (g)", "Z (g)", "Total (g)"};
constexpr std::array<std::string_view, 5> kSpectrumHeader{"HZ", "X", "Y", "Z", "Total"};

// A table file goes to disk in chunks of this size.
constexpr std::size_t kChunkBytes = 64 * 1024;
// Room for an event file: the header and lines of up to five 20-character
// numbers.
constexpr std::size_t kEventHeaderBytes = 64;
constexpr std::size_t kEventLineBytes = 96;

// ASCII bytes are the same in UTF-8 and Windows-1252, so such text can skip the conversion. The
// cast matters where char is signed: a byte from 0x80 up would be negative there and pass the
// test.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void WriteHeader(TCsvLineWriter& csv, std::span<const std::string_view> names) {
    for (const std::string_view name : names) csv.Field(name);
    csv.EndLine();
}

// One table value in its plain text form.
void AppendTableValue(std::string& line, const platform::MemTable& table, platform::MemTable::RowId row,
                      int field, platform::TFieldType type, const platform::TDateTimeFormatter& dateFormat) {
    // A null adds nothing, so the caller's quotes come out as an empty field.
    if (table.IsNullAt(row, field)) return;
    switch (type) {
        case platform::TFieldType::Integer: {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, table.IntegerAt(row, field)).ptr;
            line.append(digits, end);
            return;
        }
        case platform::TFieldType::Single: platform::AppendSingleToStr(line, table.SingleAt(row, field)); return;
        case platform::TFieldType::DateTime: dateFormat.AppendTo(line, table.DateTimeAt(row, field)); return;
        case platform::TFieldType::Blob: {
            const std::string text = table.TextAt(row, field);
            line += IsAscii(text) ? text : platform::Utf8ToCp1252(text);
            return;
        }
    }
}

// The first two kinds take event IDs as positions in the event list: a count of 3 gives 0, 1, 2.
// The others copy the listed IDs in their listed order.
std::vector<int> ChosenEvents(TCsvFolderExport kind, const TExportSource& source) {
    if (kind == TCsvFolderExport::All || kind == TCsvFolderExport::Peaks) {
        std::vector<int> all(static_cast<std::size_t>(source.Events.Count()));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    const std::span<const int> listed = ListedEventIDs(source);
    return {listed.begin(), listed.end()};
}

// All and Visible share a folder name, so exporting both into one chosen folder overwrites the
// events they have in common.
std::string FolderNameOf(TCsvFolderExport kind, const TExportSource& source) {
    const datafile::TMissionData& mission = source.Mission;
    switch (kind) {
        case TCsvFolderExport::All:
        case TCsvFolderExport::Visible: return MissionName(mission.sID);
        case TCsvFolderExport::Peaks:
            return PeaksFolderName(mission.sID, mission.rec_starttime, source.DateFormat);
        case TCsvFolderExport::PeaksVisible:
            return CalibrationFolderName(mission.sID, mission.rec_starttime, source.DateFormat);
    }
    return MissionName(mission.sID);
}

std::string FileNameOf(TCsvFolderExport kind, int id, const datafile::TEvent& event) {
    if (kind == TCsvFolderExport::Peaks || kind == TCsvFolderExport::PeaksVisible) {
        return PeaksEventFileName(id, event.MaxAxis(), event.Max);
    }
    return EventFileName(id);
}

}  // namespace

// Unlike TCsvLineWriter::Field, this adds no comma and leaves the encoding as it is.
std::string QuoteCsvField(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    return quoted.append(1, '"').append(text).append(1, '"');
}

void TCsvLineWriter::Field(std::string_view text) {
    text_ += '"';
    if (IsAscii(text)) {
        text_ += text;
    } else {
        text_ += platform::Utf8ToCp1252(text);
    }
    text_.append("\",", 2);
}

void TCsvLineWriter::Number(double value) {
    text_ += '"';
    platform::AppendFloatToStr(text_, value);
    text_.append("\",", 2);
}

void TCsvLineWriter::EndLine() { text_.append("\r\n", 2); }

// An inactive table skips the header too and commits an empty file, while an active one without
// rows still gets its header line.
void ExportDataSetToCsv(const platform::MemTable& Table, const std::string& FileName,
                        const AtomicFileWriter::Options& fileOptions) {
    AtomicFileWriter out(FileName, fileOptions);
    if (Table.Active()) {
        // Lines gather in a chunk that goes to the file whenever it is full.
        std::string chunk;
        // The chunk is tested after a whole line, so it can pass kChunkBytes by up to one line;
        // the extra 4096 bytes keep usual lines from forcing a reallocation.
        chunk.reserve(kChunkBytes + 4096);
        TCsvLineWriter header(chunk);
        for (const platform::TFieldDef& def : Table.FieldDefs()) header.Field(def.Name);
        header.EndLine();
        const int fieldCount = Table.FieldCount();
        // FormatDateTime(""): the short date and the long time, the time
        // left out at midnight.
        const platform::TDateTimeFormatter dateFormat("");
        for (std::size_t position = 0, rows = Table.RecordCount(); position < rows; ++position) {
            // ViewRow maps a position in the filtered, sorted view to its row, so the values are
            // read by row and no cursor is needed.
            const platform::MemTable::RowId row = Table.ViewRow(position);
            for (int field = 0; field < fieldCount; ++field) {
                // The quotes are added here because AppendTableValue writes straight into the
                // chunk and has already converted blobs; Field would convert them a second time.
                chunk += '"';
                AppendTableValue(chunk, Table, row, field, Table.FieldDef(field).DataType, dateFormat);
                chunk.append("\",", 2);
            }
            chunk.append("\r\n", 2);
            if (chunk.size() >= kChunkBytes) {
                out.Write(chunk);
                chunk.clear();
            }
        }
        // Writes the lines since the last full chunk, or just the header when there are no rows.
        out.Write(chunk);
    }
    out.Commit();
}

std::string EventCsvText(const datafile::TEvent& event) {
    const std::span<const datafile::TEventSample> samples = event.Samples();
    std::string text;
    text.reserve(kEventHeaderBytes + samples.size() * kEventLineBytes);
    TCsvLineWriter csv(text);
    WriteHeader(csv, kEventHeader);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const datafile::TEventSample& sample = samples[index];
        // The singles are widened before squaring, so the sum is rounded to double once, after the
        // root. A sample of 3, 4, 0 gives a total of 5.
        const long double x = sample.xvalue;
        const long double y = sample.yvalue;
        const long double z = sample.zvalue;
        csv.Number(event.OffsetAt(index));
        csv.Number(sample.xvalue);
        csv.Number(sample.yvalue);
        csv.Number(sample.zvalue);
        csv.Number(static_cast<double>(std::sqrt(x * x + y * y + z * z)));
        csv.EndLine();
    }
    return text;
}

void WriteEventCsv(const datafile::TEvent& event, const std::string& fileName,
                   const AtomicFileWriter::Options& fileOptions) {
    AtomicFileWriter out(fileName, fileOptions);
    out.Write(EventCsvText(event));
    out.Commit();
}

// The flag changes just the header; the caller must pass rows that already hold the matching
// curves or spectrum.
void WriteSelectedEventCsv(const TFiveColumnRows& rows, bool spectrum, const std::string& fileName,
                           const AtomicFileWriter::Options& fileOptions) {
    AtomicFileWriter out(fileName, fileOptions);
    std::string text;
    TCsvLineWriter csv(text);
    WriteHeader(csv, spectrum ? kSpectrumHeader : kEventHeader);
    for (std::size_t index = 0; index < rows.Count; ++index) {
        for (const double value : rows.Row(index)) csv.Number(value);
        csv.EndLine();
    }
    out.Write(text);
    out.Commit();
}

std::vector<std::string> ExportEventsToCsvFolder(TCsvFolderExport kind, const std::string& chosenFolder,
                                                 const TExportSource& source,
                                                 const TExportProgressCallback& progress) {
    // This list is lost when the export throws; a caller that needs the paths of the files that
    // stay uses the other overload.
    std::vector<std::string> written;
    ExportEventsToCsvFolder(kind, chosenFolder, source, written, progress);
    return written;
}

void ExportEventsToCsvFolder(TCsvFolderExport kind, const std::string& chosenFolder, const TExportSource& source,
                             std::vector<std::string>& written, const TExportProgressCallback& progress,
                             const TExportFileBatch::Options& batchOptions) {
    TExportProgress state{"Creating CSV exports...", 0, 4};
    // Captures the state by reference, so a report shows the values set just before it. An empty
    // callback is skipped.
    const auto report = [&] {
        if (progress) progress(state);
    };
    report();
    const std::vector<int> ids = ChosenEvents(kind, source);
    // Replaces the provisional maximum of the first report. Three events give 2, which the last
    // position reaches; no events give -1.
    state.Maximum = static_cast<int>(ids.size()) - 1;
    report();
    const std::string folder = ChildPath(chosenFolder, FolderNameOf(kind, source));
    CreateExportFolder(folder);
    TExportFileBatch batch(folder, batchOptions);
    // An exception while building a text is held back so that Finish still runs and records in
    // `written` the files of the events added before it.
    std::exception_ptr failure;
    try {
        for (std::size_t done = 0; done < ids.size(); ++done) {
            state.Position = static_cast<int>(done);
            report();
            const datafile::TEvent& event = source.Events.GetItem(ids[done]);
            batch.Add(ChildPath(folder, FileNameOf(kind, ids[done], event)), EventCsvText(event));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const std::exception_ptr batchFailure = batch.Finish(written);
    // When both failed, the building error is the one reported.
    if (failure) std::rethrow_exception(failure);
    if (batchFailure) std::rethrow_exception(batchFailure);
}

}  // namespace jov::viewer
