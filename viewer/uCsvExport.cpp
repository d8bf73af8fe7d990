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

std::vector<int> ChosenEvents(TCsvFolderExport kind, const TExportSource& source) {
    if (kind == TCsvFolderExport::All || kind == TCsvFolderExport::Peaks) {
        std::vector<int> all(static_cast<std::size_t>(source.Events.Count()));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    const std::span<const int> listed = ListedEventIDs(source);
    return {listed.begin(), listed.end()};
}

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

std::string QuoteCsvField(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    return quoted.append(1, '"').append(text).append(1, '"');
}

void TCsvLineWriter::Field(std::string_view text) {
    line_ += '"';
    if (IsAscii(text)) {
        line_ += text;
    } else {
        line_ += platform::Utf8ToCp1252(text);
    }
    line_ += "\",";
}

void TCsvLineWriter::Number(double value) {
    line_ += '"';
    platform::AppendFloatToStr(line_, value);
    line_ += "\",";
}

void TCsvLineWriter::EndLine() {
    line_ += "\r\n";
    out_.Write(line_);
    line_.clear();
}

void ExportDataSetToCsv(const platform::MemTable& Table, const std::string& FileName,
                        const AtomicFileWriter::Options& fileOptions) {
    AtomicFileWriter out(FileName, fileOptions);
    if (Table.Active()) {
        TCsvLineWriter header(out);
        for (const platform::TFieldDef& def : Table.FieldDefs()) header.Field(def.Name);
        header.EndLine();
        const int fieldCount = Table.FieldCount();
        // FormatDateTime(""): the short date and the long time, the time
        // left out at midnight.
        const platform::TDateTimeFormatter dateFormat("");
        std::string line;
        for (std::size_t position = 0, rows = Table.RecordCount(); position < rows; ++position) {
            const platform::MemTable::RowId row = Table.ViewRow(position);
            line.clear();
            for (int field = 0; field < fieldCount; ++field) {
                line += '"';
                AppendTableValue(line, Table, row, field, Table.FieldDef(field).DataType, dateFormat);
                line += "\",";
            }
            line += "\r\n";
            out.Write(line);
        }
    }
    out.Commit();
}

void WriteEventCsv(const datafile::TEvent& event, const std::string& fileName,
                   const AtomicFileWriter::Options& fileOptions) {
    AtomicFileWriter out(fileName, fileOptions);
    TCsvLineWriter csv(out);
    WriteHeader(csv, kEventHeader);
    const std::span<const datafile::TEventSample> samples = event.Samples();
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const datafile::TEventSample& sample = samples[index];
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
    out.Commit();
}

void WriteSelectedEventCsv(const TFiveColumnRows& rows, bool spectrum, const std::string& fileName,
                           const AtomicFileWriter::Options& fileOptions) {
    AtomicFileWriter out(fileName, fileOptions);
    TCsvLineWriter csv(out);
    WriteHeader(csv, spectrum ? kSpectrumHeader : kEventHeader);
    for (std::size_t index = 0; index < rows.Count; ++index) {
        for (const double value : rows.Row(index)) csv.Number(value);
        csv.EndLine();
    }
    out.Commit();
}

std::vector<std::string> ExportEventsToCsvFolder(TCsvFolderExport kind, const std::string& chosenFolder,
                                                 const TExportSource& source,
                                                 const TExportProgressCallback& progress) {
    std::vector<std::string> written;
    ExportEventsToCsvFolder(kind, chosenFolder, source, written, progress);
    return written;
}

void ExportEventsToCsvFolder(TCsvFolderExport kind, const std::string& chosenFolder, const TExportSource& source,
                             std::vector<std::string>& written, const TExportProgressCallback& progress) {
    TExportProgress state{"Creating CSV exports...", 0, 4};
    const auto report = [&] {
        if (progress) progress(state);
    };
    report();
    const std::vector<int> ids = ChosenEvents(kind, source);
    state.Maximum = static_cast<int>(ids.size()) - 1;
    report();
    const std::string folder = ChildPath(chosenFolder, FolderNameOf(kind, source));
    CreateExportFolder(folder);
    for (std::size_t done = 0; done < ids.size(); ++done) {
        state.Position = static_cast<int>(done);
        report();
        const datafile::TEvent& event = source.Events.GetItem(ids[done]);
        std::string fileName = ChildPath(folder, FileNameOf(kind, ids[done], event));
        WriteEventCsv(event, fileName);
        written.push_back(std::move(fileName));
    }
}

}  // namespace jov::viewer
