// Speed and memory of the viewer's exports on the sensors table of a full
// logger memory: the full-memory fixture with environment values on every
// row (1,400,000 sensor rows), loaded through the reader thread and the
// table build, exported through the export commands the window runs. The
// argument "csv" runs the CSV part only.
//
//   csv      the sensor table's "Export to CSV" / a plain writer of the same
//            rows in the same run: std::to_chars shortest, the same quoting,
//            64 KiB fwrite, fsync and the same rename (target <= 2.0). Also
//            MB/s and the time of a bare fwrite of the bytes produced.
//   workbook peak RSS growth of the sensor table's "Export to XLSX" (VmHWM
//            after resetting it through /proc/self/clear_refs) with the
//            table filtered to its first 100,000 rows and unfiltered
//            (target: full <= 100,000 + 8 MiB), and the seconds per million
//            cells.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/datetime.h"
#include "platform/memtable.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/fixtures/ReaderHarness.h"
#include "viewer/ExportCommands.h"
#include "viewer/ViewerProcess.h"
#include "viewer/uJovTables.h"

namespace {

using jov::platform::MemTable;
using jov::platform::TFieldDef;
using jov::platform::TFieldType;

constexpr int kRuns = 3;
constexpr std::size_t kSmallWorkbookRows = 100000;
constexpr double kMiB = 1024.0 * 1024.0;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The loaded full-memory file, its tables and the selected event's view: what
// the export commands read.
struct LoadedFile {
    std::unique_ptr<jov::fixtures::LoadedModel> model;
    jov::viewer::TJovTables tables;
    jov::viewer::ShockEventView view;

    jov::viewer::TExportContext Context() const {
        return jov::viewer::TExportContext{.Events = model->eventList,
                                           .Mission = model->missionData,
                                           .Tables = tables,
                                           .SelectedView = view,
                                           .WindowEventIDs = {},
                                           .FilterWindowEventIDs = {},
                                           .FilterActive = false,
                                           .SpecAnalysis = false,
                                           .SpecTypeText = "Magnitude",
                                           .DateFormat = "yy-mm-dd",
                                           .Progress = {}};
    }
};

void LoadFullMemory(LoadedFile& file, const std::string& folder) {
    const std::string path = folder + "/full-memory.j420";
    jov::fixtures::WriteBytes(path, jov::fixtures::CompressZlib(jov::fixtures::FullMemoryContentWithSensorRows(), 1));
    jov::fixtures::LoadOutcome outcome = jov::fixtures::LoadWithReader(path, {}, std::chrono::minutes(10));
    std::remove(path.c_str());
    if (!outcome.done()) {
        std::fprintf(stderr, "the fixture did not load: %s\n", outcome.errorText.c_str());
        std::exit(2);
    }
    file.model = std::move(outcome.model);
    const jov::fixtures::LoadedModel& model = *file.model;
    jov::viewer::LoadJovFileData(file.tables, {model.eventList, model.sensorList, model.missionData},
                                 {"yy-mm-dd"});
}

// ------------------------------------------------------------------ CSV

void AppendQuoted(std::string& line, const char* begin, const char* end) {
    line += '"';
    line.append(begin, end);
    line += "\",";
}

// The yardstick: the same rows with std::to_chars, written plainly.
void PlainCsv(const MemTable& table, const std::string& fileName) {
    const std::string temp = fileName + ".plain-tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) std::exit(2);
    std::vector<char> buffer(64 * 1024);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    std::string line;
    for (const TFieldDef& def : table.FieldDefs()) AppendQuoted(line, def.Name.data(), def.Name.data() + def.Name.size());
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    char digits[64];
    for (std::size_t position = 0; position < table.RecordCount(); ++position) {
        const MemTable::RowId row = table.ViewRow(position);
        line.clear();
        for (int field = 0; field < table.FieldCount(); ++field) {
            if (table.IsNullAt(row, field)) {
                AppendQuoted(line, digits, digits);
                continue;
            }
            char* end = digits;
            switch (table.FieldDef(field).DataType) {
                case TFieldType::Integer: end = std::to_chars(digits, digits + 64, table.IntegerAt(row, field)).ptr; break;
                case TFieldType::Single: end = std::to_chars(digits, digits + 64, table.SingleAt(row, field)).ptr; break;
                case TFieldType::DateTime: {
                    jov::platform::DateTimeFields f;
                    jov::platform::DecodeDateTime(table.DateTimeAt(row, field), f);
                    for (const int part : {f.day, f.month, f.year, f.hour, f.minute, f.second}) {
                        end = std::to_chars(end, digits + 64, part).ptr;
                        *end++ = '.';
                    }
                    --end;
                    break;
                }
                case TFieldType::Blob: break;
            }
            AppendQuoted(line, digits, end);
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::rename(temp.c_str(), fileName.c_str());
}

std::string ReadAll(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BareWrite(const std::string& bytes, const std::string& fileName) {
    FILE* out = std::fopen(fileName.c_str(), "wb");
    if (out == nullptr) std::exit(2);
    for (std::size_t pos = 0; pos < bytes.size(); pos += 64 * 1024) {
        std::fwrite(bytes.data() + pos, 1, std::min<std::size_t>(64 * 1024, bytes.size() - pos), out);
    }
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
}

void BenchCsv(const LoadedFile& file, const std::string& folder) {
    const MemTable& table = file.tables.cldsSensorsGridTemp;
    const std::string ours = folder + "/ours.csv";
    const std::string plain = folder + "/plain.csv";
    double bestOurs = 1e300;
    double bestPlain = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        bestPlain = std::min(bestPlain, Seconds([&] { PlainCsv(table, plain); }));
        bestOurs = std::min(bestOurs, Seconds([&] { jov::viewer::ExportSensorsTableToCsv(file.Context(), ours); }));
    }
    const std::string bytes = ReadAll(ours);
    double bestBare = 1e300;
    for (int run = 0; run < kRuns; ++run) bestBare = std::min(bestBare, Seconds([&] { BareWrite(bytes, folder + "/bare.csv"); }));
    const double megabytes = static_cast<double>(bytes.size()) / 1e6;
    std::printf("csv: %zu rows, %.1f MB\n", table.RecordCount(), megabytes);
    std::printf("  Export to CSV      %.3f s (%.1f MB/s)\n", bestOurs, megabytes / bestOurs);
    std::printf("  plain writer       %.3f s (%.1f MB/s)\n", bestPlain, megabytes / bestPlain);
    std::printf("  bare fwrite        %.3f s (%.1f MB/s)\n", bestBare, megabytes / bestBare);
    std::printf("  ratio ours/plain   %.2f (target <= 2.00) %s\n", bestOurs / bestPlain,
                bestOurs / bestPlain <= 2.0 ? "ok" : "OVER");
}

// ------------------------------------------------------------------ workbook

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct WorkbookFigures {
    double growthMiB = 0;
    double seconds = 0;
    double cells = 0;
};

// The sensor table's workbook, the table filtered to `rows` rows (all when
// that is its size).
WorkbookFigures BenchWorkbook(LoadedFile& file, std::size_t rows, const std::string& folder) {
    MemTable& table = file.tables.cldsSensorsGridTemp;
    const bool limited = rows < table.RecordCount();
    if (limited) {
        table.SetFilter("ID >= 0 AND ID <= " + std::to_string(rows - 1));
        table.SetFiltered(true);
    }
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    WorkbookFigures figures;
    figures.seconds =
        Seconds([&] { jov::viewer::ExportSensorsTableToXlsx(file.Context(), folder + "/sensors.xlsx"); });
    figures.growthMiB = static_cast<double>(StatusKiB("VmHWM:") - before) * 1024.0 / kMiB;
    figures.cells = static_cast<double>(table.RecordCount()) * table.FieldCount();
    if (limited) table.SetFiltered(false);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    jov::viewer::SetUpViewerProcess();
    char pattern[] = "/tmp/jov-export-bench.XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr) return 2;

    LoadedFile file;
    LoadFullMemory(file, folder);
    const std::size_t rows = file.tables.cldsSensorsGridTemp.RecordCount();
    std::printf("sensors table: %zu rows x %d fields\n", rows, file.tables.cldsSensorsGridTemp.FieldCount());
    BenchCsv(file, folder);

    if (argc <= 1 || std::string(argv[1]) != "csv") {
        const WorkbookFigures small = BenchWorkbook(file, kSmallWorkbookRows, folder);
        const WorkbookFigures full = BenchWorkbook(file, rows, folder);
        std::printf("workbook: peak RSS growth %.1f MiB at %zu rows, %.1f MiB at %zu rows (target <= %.1f) %s\n",
                    small.growthMiB, kSmallWorkbookRows, full.growthMiB, rows, small.growthMiB + 8.0,
                    full.growthMiB <= small.growthMiB + 8.0 ? "ok" : "OVER");
        std::printf("workbook: %.2f s per million cells (%.0f cells in %.1f s)\n", full.seconds / (full.cells / 1e6),
                    full.cells, full.seconds);
    }

    for (const char* name : {"ours.csv", "plain.csv", "bare.csv", "sensors.xlsx"}) {
        std::remove((std::string(folder) + "/" + name).c_str());
    }
    rmdir(folder);
    return 0;
}
