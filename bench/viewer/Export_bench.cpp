// Speed and memory of the viewer's exports on a sensors table of the size a
// full logger memory gives (1,400,000 rows by default; the first argument
// sets another count; a second argument "csv" runs the CSV part only).
//
//   csv      ExportDataSetToCsv / a plain writer of the same rows in the same
//            run: std::to_chars shortest, the same quoting, 64 KiB fwrite,
//            fsync and the same rename (target <= 2.0). Also MB/s and the
//            time of a bare fwrite of the bytes produced.
//   workbook peak RSS growth of ExportDataSetToXLSX (VmHWM after resetting
//            it through /proc/self/clear_refs) at 100,000 rows and at the full
//            count (target: full <= 100,000 + 8 MiB), and the seconds per
//            million cells.
//
// The table has the sensors table's fields: ID, Date/Time and eleven singles
// (temperatures, humidity, dew point, pressure, light, the four A inputs).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "platform/datetime.h"
#include "platform/memtable.h"
#include "viewer/ViewerProcess.h"
#include "viewer/uCsvExport.h"
#include "viewer/uXlsxExport.h"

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

void BuildSensorsTable(MemTable& table, std::size_t rows) {
    std::vector<TFieldDef> fields{{"ID", TFieldType::Integer, true, ""},
                                  {"Date/Time", TFieldType::DateTime, true, "yy-mm-dd hh:nn:ss.z"}};
    for (const char* name : {"Temperature", "Temp. P", "Temp. RH", "Humidity", "Dew Point", "Pressure", "Light",
                             "Position X", "Position Y", "Position Z", "A4"}) {
        fields.push_back({name, TFieldType::Single, false, ""});
    }
    table.Rebuild(fields);
    table.Reserve(rows);
    const double start = jov::platform::EncodeDateTime(2024, 3, 5, 14, 22, 10);
    for (std::size_t row = 0; row < rows; ++row) {
        const double t = static_cast<double>(row);
        table.Append();
        table.SetInteger(0, static_cast<std::int32_t>(row));
        table.SetDateTime(1, start + t * 10.0 / 86400.0);
        for (int field = 2; field < table.FieldCount(); ++field) {
            const double wave = std::sin(t * 0.001 * field) * (field * 3.7);
            table.SetSingle(field, static_cast<float>(20.0 + wave + field * 0.01));
        }
        table.Post();
    }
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

void BenchCsv(const MemTable& table, const std::string& folder) {
    const std::string ours = folder + "/ours.csv";
    const std::string plain = folder + "/plain.csv";
    double bestOurs = 1e300;
    double bestPlain = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        bestPlain = std::min(bestPlain, Seconds([&] { PlainCsv(table, plain); }));
        bestOurs = std::min(bestOurs, Seconds([&] { jov::viewer::ExportDataSetToCsv(table, ours); }));
    }
    const std::string bytes = ReadAll(ours);
    double bestBare = 1e300;
    for (int run = 0; run < kRuns; ++run) bestBare = std::min(bestBare, Seconds([&] { BareWrite(bytes, folder + "/bare.csv"); }));
    const double megabytes = static_cast<double>(bytes.size()) / 1e6;
    std::printf("csv: %zu rows, %.1f MB\n", table.RecordCount(), megabytes);
    std::printf("  ExportDataSetToCsv %.3f s (%.1f MB/s)\n", bestOurs, megabytes / bestOurs);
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

WorkbookFigures BenchWorkbook(std::size_t rows, const std::string& folder) {
    MemTable table;
    BuildSensorsTable(table, rows);
    jov::datafile::TEventList events;
    jov::datafile::TMissionData mission;
    mission.sID = "BENCH";
    const jov::viewer::TExportSource source{events, mission, "yy-mm-dd", {}, {}, false, -1};
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    WorkbookFigures figures;
    figures.seconds = Seconds([&] { jov::viewer::ExportDataSetToXLSX(folder + "/sensors.xlsx", table, source); });
    figures.growthMiB = static_cast<double>(StatusKiB("VmHWM:") - before) * 1024.0 / kMiB;
    figures.cells = static_cast<double>(rows) * table.FieldCount();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 1400000;
    jov::viewer::SetUpViewerProcess();
    char pattern[] = "/tmp/jov-export-bench.XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr) return 2;

    {
        MemTable table;
        BuildSensorsTable(table, rows);
        BenchCsv(table, folder);
    }

    if (argc <= 2 || std::string(argv[2]) != "csv") {
        const WorkbookFigures small = BenchWorkbook(kSmallWorkbookRows, folder);
        const WorkbookFigures full = BenchWorkbook(rows, folder);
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
