// Speed and memory of the viewer's exports on a full logger memory, each as
// a ratio against a floor measured in the same run. Two files from the
// fixture builders, loaded through the reader thread and the table build:
// the full-memory fixture (700 shock events of 2000 samples, 1.4 million
// rows: what the event exports write) and the same with environment values
// on every row (1,400,000 sensor rows: the table exports' worst case).
//
//   export_bench [--runs N] [--disk DIR] [--memory DIR] [MODE...]
//
//   numbers  the event files' text of every event, built in memory by our CSV
//            writer / a plain writer of the same rows (std::to_chars
//            shortest, the same quoting and magnitudes) (target <= 1.3)
//   csv      the sensor table's "Export to CSV" / a plain writer of the same
//            rows (std::to_chars, 64 KiB fwrite, fsync, rename), both into
//            the memory folder so the disk does not blur the formatting
//            (target <= 1.3)
//   sync     every CSV export of jovdiag export into the disk folder / the
//            same into the memory folder (target <= 1.1)
//   xlsx     every workbook of jovdiag export on parallel workers / one
//            workbook after another, into the disk folder (target <= 0.6 on
//            4 or more cores)
//   workbook peak RSS growth of the sensor table's "Export to XLSX" (VmHWM
//            after resetting it through /proc/self/clear_refs) with the
//            table filtered to its first 100,000 rows and unfiltered
//            (target: full <= 100,000 + 8 MiB), and the seconds per million
//            cells.
//
// Without a mode all run. Each ratio is printed per run, then min/median/max
// over the runs (default 3). The disk folder defaults to /tmp, the memory
// folder to /dev/shm; their file systems are printed.
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/datetime.h"
#include "platform/memtable.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/fixtures/ReaderHarness.h"
#include "viewer/ExportCommands.h"
#include "viewer/ExportSteps.h"
#include "viewer/ViewerProcess.h"
#include "viewer/uCsvExport.h"
#include "viewer/uJovTables.h"

namespace {

using jov::platform::MemTable;
using jov::platform::TFieldDef;
using jov::platform::TFieldType;
namespace fs = std::filesystem;

constexpr std::size_t kSmallWorkbookRows = 100000;
constexpr double kMiB = 1024.0 * 1024.0;

// The steady clock never steps back when the system time is set, so a measured time cannot come
// out negative. The std::function call is paid once per measured job, not per row.
double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Settings {
    int runs = 3;
    std::string disk = "/tmp";
    std::string memory = "/dev/shm";
    std::vector<std::string> modes;
    // An empty list stands for all modes. As soon as one word is given, only the modes named in
    // the list run.
    bool Runs(const std::string& mode) const {
        return modes.empty() || std::find(modes.begin(), modes.end(), mode) != modes.end();
    }
};

// A scratch folder inside `parent`, removed with everything in it.
class Scratch {
public:
    // mkdtemp replaces the six X characters in place, so it needs a writable string; the result is
    // the name of a new folder that no other run shares. Without such a folder nothing can be
    // measured, so the program ends with status 2.
    explicit Scratch(const std::string& parent) {
        std::string pattern = parent + "/jov-export-bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot create a folder in %s\n", parent.c_str());
            std::exit(2);
        }
        path_ = pattern;
    }
    // The contents have to go first, because fs::remove deletes a directory only when it is empty.
    ~Scratch() { Clear(); fs::remove(path_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& path() const { return path_; }
    // Deletes the entries but keeps the folder, so file names built from path() stay usable for
    // the next run. It is const because only the disk changes, not the object, which lets RunSteps
    // take a const Scratch.
    void Clear() const {
        for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    }

private:
    std::string path_;
};

// Used only for the printed report, so a folder that cannot be queried gives "unknown" instead of
// ending the run.
std::string FileSystemOf(const std::string& folder) {
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0) return "unknown";
    // The field is a signed type, and the cast makes the comparison unsigned. A number with its
    // top bit set, such as 0x9123683E, then matches even where the field is 32 bits wide.
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext4";
        case 0x01021994: return "tmpfs";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        default: return "type 0x" + std::to_string(static_cast<unsigned long>(info.f_type));
    }
}

// Prints each run's ratio and min/median/max.
void PrintRatios(const char* what, std::vector<double> ratios, double target, bool atMost = true) {
    // The vector is passed by value, so sorting leaves the caller's list in run order. It must
    // hold at least one ratio, which ParseSettings ensures by never allowing fewer than one run.
    std::sort(ratios.begin(), ratios.end());
    // With an even number of runs this is the upper of the two middle values: for four runs it
    // takes index 2, the third smallest.
    const double median = ratios[ratios.size() / 2];
    // The worst run decides, not the median. Ratios of 1.10, 1.20 and 1.40 against a target of
    // 1.30 print OVER although their median is within it.
    const bool met = atMost ? ratios.back() <= target : ratios.front() >= target;
    std::printf("  %s: min %.2f  median %.2f  max %.2f  (target <= %.2f) %s\n", what, ratios.front(), median,
                ratios.back(), target, met ? "ok" : "OVER");
}

// ------------------------------------------------------------------ files

// A loaded file, its tables and its most intense event shown: what the
// export commands read.
struct LoadedFile {
    std::unique_ptr<jov::fixtures::LoadedModel> model;
    jov::viewer::TJovTables tables;
    jov::viewer::ShockEventView view;
    // The numbers 0 to Count() - 1, filled in by Load. Context passes them as the window's events
    // with the filter off, so that no event is left out of the list.
    std::vector<int> everyEvent;

    // The date mask here is the same "yy-mm-dd" that Load hands to the table build; change the two
    // together.
    jov::viewer::TExportContext Context() const {
        return jov::viewer::TExportContext{.Events = model->eventList,
                                           .Mission = model->missionData,
                                           .Tables = tables,
                                           .SelectedView = view,
                                           .WindowEventIDs = everyEvent,
                                           .FilterWindowEventIDs = {},
                                           .FilterActive = false,
                                           .SpecAnalysis = false,
                                           .SpecTypeText = "Magnitude",
                                           .DateFormat = "yy-mm-dd",
                                           .Progress = {}};
    }
};

// Turns fixture bytes into a loaded model, its tables and a shown event. The steps depend on each
// other: the reader fills the model, the table build reads the model and reports the most intense
// event, and the view then shows that event.
std::unique_ptr<LoadedFile> Load(const jov::fixtures::Bytes& content, const std::string& folder) {
    const std::string path = folder + "/full-memory.j420";
    jov::fixtures::WriteBytes(path, jov::fixtures::CompressZlib(content, 1));
    jov::fixtures::LoadOutcome outcome = jov::fixtures::LoadWithReader(path, {}, std::chrono::minutes(10));
    // Deleted before the outcome is checked, because std::exit below runs no destructors of local
    // objects. It also frees the space before the exports are measured.
    std::remove(path.c_str());
    if (!outcome.done()) {
        std::fprintf(stderr, "the fixture did not load: %s\n", outcome.errorText.c_str());
        std::exit(2);
    }
    auto file = std::make_unique<LoadedFile>();
    // The model moves to its final owner before the reference below is taken. The LoadedFile lives
    // on the heap, so its address stays the same when the pointer is returned to main.
    file->model = std::move(outcome.model);
    const jov::fixtures::LoadedModel& model = *file->model;
    const jov::viewer::TJovTablesResult result = jov::viewer::LoadJovFileData(
        file->tables, {model.eventList, model.sensorList, model.missionData}, {"yy-mm-dd"});
    file->view.Show(model.eventList, result.MaxIntensityEvent, model.missionData, jov::viewer::ShockEventOptions{});
    file->everyEvent.resize(static_cast<std::size_t>(model.eventList.Count()));
    // Fills 0, 1, 2 and so on: 700 events give the numbers 0 to 699.
    std::iota(file->everyEvent.begin(), file->everyEvent.end(), 0);
    return file;
}

// -------------------------------------------------------------- numbers

void AppendQuoted(std::string& line, const char* begin, const char* end) {
    // Writes one field with its quotes and a trailing comma. The last field of a row gets the
    // comma too, so a row ends with a comma before its line break. An empty range gives a pair of
    // quotes with nothing between, which PlainCsv uses for null cells.
    line += '"';
    line.append(begin, end);
    line += "\",";
}

template <typename Value>
void AppendPlain(std::string& text, Value value) {
    // The shortest form of a double takes at most 24 characters, so the result needs no check for
    // a full buffer. The value keeps its own type on purpose: 0.1f as a float prints 0.1, while
    // widened to double it would print 0.10000000149011612.
    char digits[64];
    AppendQuoted(text, digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The yardstick: an event file's rows with std::to_chars.
std::string PlainEventText(const jov::datafile::TEvent& event) {
    const auto samples = event.Samples();
    std::string text;
    // The title line takes 52 characters. Quotes, commas and line break take 17 of the 96 per row,
    // leaving 79 for the five numbers. An event of 2000 samples reserves 192,064 bytes at once, so
    // the yardstick is not slowed by repeated regrowth; longer text would still fit, by growing.
    text.reserve(64 + samples.size() * 96);
    for (const char* title : {"Time (msec)", "X (g)", "Y (g)", "Z (g)", "Total (g)"}) {
        AppendQuoted(text, title, title + std::char_traits<char>::length(title));
    }
    text += "\r\n";
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const auto& sample = samples[index];
        // Widened before squaring, so that the sum and the root are formed in long double and
        // rounded to double once at the end. Values of 3, 4 and 0 give a total of 5.
        const long double x = sample.xvalue;
        const long double y = sample.yvalue;
        const long double z = sample.zvalue;
        AppendPlain(text, event.OffsetAt(index));
        AppendPlain(text, sample.xvalue);
        AppendPlain(text, sample.yvalue);
        AppendPlain(text, sample.zvalue);
        AppendPlain(text, static_cast<double>(std::sqrt(x * x + y * y + z * z)));
        text += "\r\n";
    }
    return text;
}

void BenchNumbers(const LoadedFile& file, const Settings& settings) {
    const jov::datafile::TEventList& events = file.model->eventList;
    std::size_t rows = 0;
    for (int id = 0; id < events.Count(); ++id) rows += events.GetItem(id).Count();
    std::printf("numbers: %d event files, %zu rows\n", events.Count(), rows);
    std::vector<double> ratios;
    // Both writers run within each turn, so a machine that is slow for a while affects both sides
    // of that turn's ratio. The summed sizes make use of the texts, and each text is freed before
    // the next one is built.
    for (int run = 0; run < settings.runs; ++run) {
        std::size_t ours = 0;
        std::size_t plain = 0;
        const double plainSeconds = Seconds([&] {
            for (int id = 0; id < events.Count(); ++id) plain += PlainEventText(events.GetItem(id)).size();
        });
        const double oursSeconds = Seconds([&] {
            for (int id = 0; id < events.Count(); ++id) ours += jov::viewer::EventCsvText(events.GetItem(id)).size();
        });
        ratios.push_back(oursSeconds / plainSeconds);
        std::printf("  run %d: ours %.3f s (%.1f MB, %.0f MB/s), plain %.3f s (%.1f MB), ratio %.2f\n", run + 1,
                    oursSeconds, static_cast<double>(ours) / 1e6, static_cast<double>(ours) / 1e6 / oursSeconds,
                    plainSeconds, static_cast<double>(plain) / 1e6, oursSeconds / plainSeconds);
    }
    PrintRatios("ratio ours/plain", ratios, 1.3);
}

// ------------------------------------------------------------------ CSV

// The yardstick: the same rows with std::to_chars, written plainly.
void PlainCsv(const MemTable& table, const std::string& fileName) {
    // The rows go to a temporary name in the same folder, so the closing rename stays within one
    // file system and replaces the file of the previous run in one step.
    const std::string temp = fileName + ".plain-tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) std::exit(2);
    std::vector<char> buffer(64 * 1024);
    // Must come before the first write to the stream. The stream uses this buffer until fclose, so
    // the vector has to live until then.
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    std::string line;
    for (const TFieldDef& def : table.FieldDefs()) AppendQuoted(line, def.Name.data(), def.Name.data() + def.Name.size());
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    char digits[64];
    for (std::size_t position = 0; position < table.RecordCount(); ++position) {
        // Positions count the rows as the table currently shows them, in its filter and order; the
        // cell readers below want the row's own number instead.
        const MemTable::RowId row = table.ViewRow(position);
        line.clear();
        for (int field = 0; field < table.FieldCount(); ++field) {
            // Tested before any typed read. The range is empty, so the buffer's contents, unset
            // for a first cell, are never looked at.
            if (table.IsNullAt(row, field)) {
                AppendQuoted(line, digits, digits);
                continue;
            }
            // A case that writes nothing leaves the end at the start, so a Blob comes out as an
            // empty field.
            char* end = digits;
            switch (table.FieldDef(field).DataType) {
                case TFieldType::Integer: end = std::to_chars(digits, digits + 64, table.IntegerAt(row, field)).ptr; break;
                case TFieldType::Single: end = std::to_chars(digits, digits + 64, table.SingleAt(row, field)).ptr; break;
                case TFieldType::DateTime: {
                    jov::platform::DateTimeFields f;
                    jov::platform::DecodeDateTime(table.DateTimeAt(row, field), f);
                    // Each part is written without leading zeros and followed by a dot: 5 March
                    // 2024, 07:08:09 becomes 5.3.2024.7.8.9 once the last dot is dropped below.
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
    // The order matters: fflush hands the buffered rows to the kernel, fsync can only push out
    // what the kernel already has, and the rename comes last so that the final name never stands
    // for rows still in the buffer.
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::rename(temp.c_str(), fileName.c_str());
}

void BenchCsv(const LoadedFile& file, const Settings& settings) {
    const MemTable& table = file.tables.cldsSensorsGridTemp;
    const Scratch folder(settings.memory);
    const std::string ours = folder.path() + "/ours.csv";
    const std::string plain = folder.path() + "/plain.csv";
    std::printf("csv: %zu rows into %s (%s)\n", table.RecordCount(), settings.memory.c_str(),
                FileSystemOf(settings.memory).c_str());
    std::vector<double> ratios;
    for (int run = 0; run < settings.runs; ++run) {
        // Each side replaces its own file on every run. The file size is read after the timing, so
        // it costs neither side anything.
        const double plainSeconds = Seconds([&] { PlainCsv(table, plain); });
        const double oursSeconds = Seconds([&] { jov::viewer::ExportSensorsTableToCsv(file.Context(), ours); });
        ratios.push_back(oursSeconds / plainSeconds);
        std::printf("  run %d: Export to CSV %.3f s (%.0f MB/s), plain writer %.3f s, ratio %.2f\n", run + 1,
                    oursSeconds, static_cast<double>(fs::file_size(ours)) / 1e6 / oursSeconds, plainSeconds,
                    oursSeconds / plainSeconds);
    }
    PrintRatios("ratio ours/plain", ratios, 1.3);
}

// ------------------------------------------------------------ jovdiag export

double RunSteps(const LoadedFile& file, std::span<const jov::viewer::TExportStep> steps, const Scratch& folder,
                int workers, std::size_t* files = nullptr) {
    // Emptied before the clock starts, so each run writes into an empty folder and deleting the
    // previous run's files is not counted.
    folder.Clear();
    std::vector<std::string> written;
    const double seconds = Seconds([&] {
        jov::viewer::RunExportSteps(steps, file.Context(), folder.path(), written, {.Workers = workers});
    });
    if (files != nullptr) *files = written.size();
    return seconds;
}

void BenchSync(const LoadedFile& file, const Settings& settings) {
    const Scratch disk(settings.disk);
    const Scratch memory(settings.memory);
    std::printf("sync: every CSV export into %s (%s) / into %s (%s)\n", settings.disk.c_str(),
                FileSystemOf(settings.disk).c_str(), settings.memory.c_str(), FileSystemOf(settings.memory).c_str());
    std::vector<double> ratios;
    std::size_t files = 0;
    for (int run = 0; run < settings.runs; ++run) {
        // One worker on both sides, so the ratio shows the cost of the folder's file system and
        // not of parallel work. The file systems are printed because /tmp may itself be a tmpfs,
        // and then both sides would measure memory.
        const double onDisk = RunSteps(file, jov::viewer::EveryCsvExport(), disk, 1, &files);
        const double inMemory = RunSteps(file, jov::viewer::EveryCsvExport(), memory, 1);
        ratios.push_back(onDisk / inMemory);
        std::printf("  run %d: %s %.2f s, %s %.2f s, ratio %.2f\n", run + 1, FileSystemOf(settings.disk).c_str(),
                    onDisk, FileSystemOf(settings.memory).c_str(), inMemory, onDisk / inMemory);
    }
    std::printf("  %zu files per run\n", files);
    PrintRatios("ratio disk/memory", ratios, 1.1);
}

void BenchXlsx(const LoadedFile& file, const Settings& settings) {
    const Scratch disk(settings.disk);
    // The core count is printed because the verdict does not take it into account. The standard
    // library reports 0 when it cannot tell the number.
    std::printf("xlsx: every workbook export into %s (%s), %u cores\n", settings.disk.c_str(),
                FileSystemOf(settings.disk).c_str(), std::thread::hardware_concurrency());
    std::vector<double> ratios;
    for (int run = 0; run < settings.runs; ++run) {
        const double oneByOne = RunSteps(file, jov::viewer::EveryWorkbookExport(), disk, 1);
        // A worker count of 0 asks for the parallel run, against exactly 1 above. Both use the
        // same folder, which RunSteps empties each time.
        const double parallel = RunSteps(file, jov::viewer::EveryWorkbookExport(), disk, 0);
        ratios.push_back(parallel / oneByOne);
        std::printf("  run %d: parallel %.2f s, one after another %.2f s, ratio %.2f\n", run + 1, parallel, oneByOne,
                    parallel / oneByOne);
    }
    PrintRatios("ratio parallel/one after another", ratios, 0.6);
}

// ------------------------------------------------------------------ workbook

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The key must stand at the start of the line and include its colon. For a line such as
        // "VmHWM:   51200 kB" strtol skips the blanks, reads 51200 and stops at the unit. A key
        // that is not found gives -1.
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    }
    return -1;
}

// Brings VmHWM down to the present RSS; otherwise it would still hold the peak of loading the
// file. The temporary stream closes at the end of the statement, so the write has reached the
// kernel when the function returns.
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
        // Both bounds are inclusive, so 100,000 rows ask for the IDs 0 to 99,999. The count is
        // unsigned and must be at least 1 here.
        table.SetFilter("ID >= 0 AND ID <= " + std::to_string(rows - 1));
        table.SetFiltered(true);
    }
    // Done after the filter is set, so memory used for filtering is not charged to the export. The
    // starting RSS is read right after the reset, when peak and present use are about level.
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    WorkbookFigures figures;
    figures.seconds =
        Seconds([&] { jov::viewer::ExportSensorsTableToXlsx(file.Context(), folder + "/sensors.xlsx"); });
    // The peak is read straight after the export, before anything else can raise it. Both figures
    // are in KiB: a difference of 51200 gives 50 MiB.
    figures.growthMiB = static_cast<double>(StatusKiB("VmHWM:") - before) * 1024.0 / kMiB;
    // Counted while the filter is still on, since afterwards RecordCount would give the rows of
    // the whole table.
    figures.cells = static_cast<double>(table.RecordCount()) * table.FieldCount();
    if (limited) table.SetFiltered(false);
    return figures;
}

void BenchWorkbookMemory(LoadedFile& file, const Settings& settings) {
    const Scratch disk(settings.disk);
    // Taken before the small run, while the table is unfiltered, so that the full run sets no
    // filter at all.
    const std::size_t rows = file.tables.cldsSensorsGridTemp.RecordCount();
    // Memory the allocator keeps from one run is part of the next run's starting RSS, so swapping
    // the two runs would change both figures.
    const WorkbookFigures small = BenchWorkbook(file, kSmallWorkbookRows, disk.path());
    const WorkbookFigures full = BenchWorkbook(file, rows, disk.path());
    // The allowance is fixed, whatever the row count: if the small run grows by 20 MiB, the full
    // one may grow by 28 MiB. An export that kept all its rows in memory would go past that.
    std::printf("workbook: peak RSS growth %.1f MiB at %zu rows, %.1f MiB at %zu rows (target <= %.1f) %s\n",
                small.growthMiB, kSmallWorkbookRows, full.growthMiB, rows, small.growthMiB + 8.0,
                full.growthMiB <= small.growthMiB + 8.0 ? "ok" : "OVER");
    std::printf("workbook: %.2f s per million cells (%.0f cells in %.1f s)\n", full.seconds / (full.cells / 1e6),
                full.cells, full.seconds);
}

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so "--runs x" and "--runs 0" both mean
            // one run.
            settings.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--disk" && i + 1 < argc) {
            settings.disk = argv[++i];
        } else if (argument == "--memory" && i + 1 < argc) {
            settings.memory = argv[++i];
        } else {
            // Whatever is not an option with its value counts as a mode, including an option
            // standing last without one. "--runs 5 csv sync" gives five runs of the two modes csv
            // and sync.
            settings.modes.push_back(argument);
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    jov::viewer::SetUpViewerProcess();
    const Settings settings = ParseSettings(argc, argv);
    const Scratch work(settings.disk);
    // A fixture is built only if a chosen mode reads it. The loaded file belongs to this block and
    // is freed at its end, so the two large models are never in memory together.
    if (settings.Runs("numbers") || settings.Runs("sync") || settings.Runs("xlsx")) {
        const std::unique_ptr<LoadedFile> file = Load(jov::fixtures::FullMemoryContent(), work.path());
        if (settings.Runs("numbers")) BenchNumbers(*file, settings);
        if (settings.Runs("sync")) BenchSync(*file, settings);
        if (settings.Runs("xlsx")) BenchXlsx(*file, settings);
    }
    if (settings.Runs("csv") || settings.Runs("workbook")) {
        const std::unique_ptr<LoadedFile> file = Load(jov::fixtures::FullMemoryContentWithSensorRows(), work.path());
        std::printf("sensors table: %zu rows x %d fields\n", file->tables.cldsSensorsGridTemp.RecordCount(),
                    file->tables.cldsSensorsGridTemp.FieldCount());
        if (settings.Runs("csv")) BenchCsv(*file, settings);
        // Needs the file non-const, because it switches the table's filter on and off; the CSV run
        // before it sees the table unfiltered.
        if (settings.Runs("workbook")) BenchWorkbookMemory(*file, settings);
    }
    return 0;
}
