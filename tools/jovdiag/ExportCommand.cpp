/*
 * Runs the viewer's export steps from the command line. The arguments become a TExportArguments,
 * the file is loaded through TViewerLoad, and its pipeline supplies the events, mission and tables
 * that a TExportContext carries into RunExportSteps. Bad arguments and a missing folder are
 * refused before anything is loaded. Signals are held by the TSignalStop and raised again at
 * chosen points, after the load and after the written paths have been printed.
 */
#include "tools/jovdiag/ExportCommand.h"

#include <csignal>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/jovdiag/Json.h"
#include "tools/jovdiag/SignalStop.h"
#include "tools/jovdiag/ViewerLoad.h"
#include "viewer/ExportCommands.h"
#include "viewer/ExportSteps.h"
#include "viewer/ShockEventView.h"
#include "viewer/ViewerProcess.h"

namespace jov::jovdiag {
namespace {

using namespace jov::viewer;

enum class TExportKind { Csv, Xlsx };

struct TExportArguments {
    std::string fileName;
    // Empty until --csv or --xlsx is seen; ParseOption also uses that to refuse a second one.
    std::optional<TExportKind> kind;
    std::string folder;
    // ParseArguments lets the two limits through only together, so RunExport tests fromMs alone
    // and then reads both.
    std::optional<double> fromMs;
    std::optional<double> toMs;
    bool progress = false;
};

bool IsFolder(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder passes; a failing stat, as for a missing
    // path, counts as no folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// DIR without trailing slashes, so the paths printed are DIR + "/" + name.
std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The size check in the loop keeps the root folder: "out//" becomes "out", while "/" stays
    // "/".
    return folder;
}

// Stores one option with its value; false, also for an unknown option, makes ParseArguments refuse
// the whole command line.
bool ParseOption(TExportArguments& args, std::string_view option, std::string_view value) {
    if (option == "--csv" || option == "--xlsx") {
        // One export kind per run: a second --csv or --xlsx is refused even if it repeats the
        // first.
        if (args.kind || value.empty()) return false;
        args.kind = option == "--csv" ? TExportKind::Csv : TExportKind::Xlsx;
        args.folder = WithoutTrailingSlashes(std::string(value));
        return true;
    }
    if (option == "--from" || option == "--to") {
        const auto ms = ParseMs(value);
        if (!ms) return false;
        (option == "--from" ? args.fromMs : args.toMs) = ms;
        return true;
    }
    return false;
}

// Reading starts at argv[0], so the caller passes only what follows the command name.
std::optional<TExportArguments> ParseArguments(int argc, char** argv) {
    TExportArguments args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--progress") {
            args.progress = true;
        } else if (argument.starts_with("--")) {
            // The range check comes first so that argv[++i] exists. The next argument is taken as
            // the value whatever it looks like: in "--from --progress" the text "--progress" goes
            // to ParseMs.
            if (i + 1 >= argc || !ParseOption(args, argument, argv[++i])) return std::nullopt;
        } else if (args.fileName.empty()) {
            args.fileName = argument;
        } else {
            return std::nullopt;
        }
    }
    // A band needs both ends: the has_value() comparison refuses --from without --to and the
    // reverse.
    if (args.fileName.empty() || !args.kind || args.fromMs.has_value() != args.toMs.has_value()) return std::nullopt;
    return args;
}

// The viewer's settings for the export: the date format "yy-mm-dd" and the
// start names of A1..A4.
TViewerSettings ExportSettings() {
    TViewerSettings settings;
    settings.DateFormat = 0;
    // Ties index 0 to its text: if the viewer's table is reordered, the build stops here instead
    // of the exports changing their date format.
    static_assert(DateFormats[0] == "yy-mm-dd");
    std::copy(DefaultANames.begin(), DefaultANames.end(), settings.ANames.begin());
    return settings;
}

// The event indices in list order: a count of 3 gives 0, 1, 2, and 0 gives an empty list.
std::vector<int> EveryEvent(int count) {
    std::vector<int> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), 0);
    return ids;
}

// For tests that interrupt an export in the middle: with
// JOVDIAG_STOP_AT_PROGRESS=P set, the process stops itself (SIGSTOP) the
// first time the progress position reaches P, while files are being written.
std::optional<int> StopAtProgress() {
    const char* value = std::getenv("JOVDIAG_STOP_AT_PROGRESS");
    if (value == nullptr) return std::nullopt;
    // Text that does not start with a number gives 0, so the stop then comes at the first report
    // with a position of 0 or more.
    return std::atoi(value);
}

// With --progress "<text> <position>/<maximum>" to err, one line per change.
TExportProgressCallback ProgressCallback(bool print, std::FILE* err) {
    const std::optional<int> stopAt = StopAtProgress();
    // With nothing to print and nowhere to stop, the callback is empty.
    if (!print && !stopAt) return {};
    // The lambda is mutable because stopped lives inside it: once the process is continued, later
    // reports pass without stopping it again.
    return [print, err, stopAt, stopped = false](const TExportProgress& progress) mutable {
        if (print) std::fprintf(err, "%s %d/%d\n", progress.Text.c_str(), progress.Position, progress.Maximum);
        // Compared with >= because the position may jump past P: with P = 5 and reports at 3 and
        // 7, the stop comes at 7.
        if (stopAt && !stopped && progress.Position >= *stopAt) {
            stopped = true;
            ::kill(::getpid(), SIGSTOP);
        }
    };
}

void PrintFiles(std::FILE* out, const std::vector<std::string>& files) {
    JsonWriter json;
    json.BeginObject().Key("files").BeginArray();
    for (const std::string& file : files) json.String(file);
    json.EndArray().EndObject();
    std::fwrite(json.text().data(), 1, json.text().size(), out);
    std::fputc('\n', out);
    // RaiseReceived may end the process by a signal straight after this, and that would lose text
    // still in the stdio buffer.
    std::fflush(out);
}

}  // namespace

int RunExport(int argc, char** argv, std::FILE* out, std::FILE* err) {
    const auto args = ParseArguments(argc, argv);
    if (!args) {
        std::fputs("usage: jovdiag export FILE (--csv DIR | --xlsx DIR) [--from MS --to MS] [--progress]\n", err);
        return 2;
    }
    if (!IsFolder(args->folder)) {
        std::fprintf(err, "jovdiag: no such folder: %s\n", args->folder.c_str());
        return 2;
    }
    // Before the reader's and the writers' threads: they inherit the mask.
    TSignalStop signalStop;
    SetUpViewerProcess();
    const TViewerSettings settings = ExportSettings();
    TViewerLoad load(settings);
    const int status = load.Load(args->fileName, err);
    signalStop.RaiseReceived();  // a signal during the load ends the process here
    if (status != 0) return status;
    TLoadPipeline& pipeline = load.Pipeline();
    // Without a band only WindowEventIDs is filled, with every event; FilterWindowEventIDs keeps
    // its initial state.
    TWindowEventIds ids;
    if (args->fromMs) {
        ids = load.ApplyBand(*args->fromMs, *args->toMs);
    } else {
        ids.WindowEventIDs = EveryEvent(pipeline.Events().Count());
    }

    ShockEventView view;
    // Magnitude, rectangle window, high-pass filter off.
    view.Show(pipeline.Events(), pipeline.TablesResult().MaxIntensityEvent, pipeline.Mission(), ShockEventOptions{});
    TExportContext context{.Events = pipeline.Events(),
                           .Mission = pipeline.Mission(),
                           .Tables = pipeline.Tables(),
                           .SelectedView = view,
                           .WindowEventIDs = ids.WindowEventIDs,
                           .FilterWindowEventIDs = ids.FilterWindowEventIDs,
                           .FilterActive = false,
                           .SpecAnalysis = false,
                           .SpecTypeText = std::string(SpecTypeTexts[0]),
                           .DateFormat = std::string(settings.DateFormatText()),
                           .Progress = ProgressCallback(args->progress, err)};

    // The CSV exports run one after another (their files go to disk in
    // batches); the workbooks on parallel workers.
    const bool csv = args->kind == TExportKind::Csv;
    // Declared outside the try block so that the paths collected before an exception can still be
    // printed in the handler.
    std::vector<std::string> written;
    try {
        RunExportSteps(csv ? EveryCsvExport() : EveryWorkbookExport(), context, args->folder, written,
                       {.Workers = csv ? 1 : 0, .Stop = &signalStop.Requested()});
    } catch (const std::exception& error) {
        PrintFiles(out, written);
        std::fprintf(err, "jovdiag: %s\n", error.what());
        // Raised before the return, so an export broken off by a signal ends by that signal and
        // not with status 3.
        signalStop.RaiseReceived();
        return 3;
    }
    PrintFiles(out, written);
    signalStop.RaiseReceived();
    return 0;
}

}  // namespace jov::jovdiag
