#include "viewer/ExportSteps.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "platform/format.h"
#include "viewer/uXlsxExport.h"

namespace jov::viewer {
namespace {

constexpr TExportStep kCsvSteps[] = {
    {"all", TExportCommand::EventsCsvAll},
    {"visible", TExportCommand::EventsCsvVisible},
    {"peaks", TExportCommand::EventsCsvPeaks},
    {"peaks-visible", TExportCommand::EventsCsvPeaksVisible},
    {"event", TExportCommand::ShockCsv},
    {"spectrum", TExportCommand::ShockCsv, true},
    {"tables", TExportCommand::ShockTableCsv},
    {"tables", TExportCommand::SensorsTableCsv},
    {"tables", TExportCommand::BatteryTableCsv},
};

// The two big workbooks first: the run takes as long as the longest one.
constexpr TExportStep kWorkbookSteps[] = {
    {"all", TExportCommand::EventsXlsxAll},
    {"visible", TExportCommand::EventsXlsxVisible},
    {"event", TExportCommand::ShockXlsx},
    {"spectrum", TExportCommand::ShockXlsx, true},
    {"sensors", TExportCommand::SensorsXlsx},
    {"tables", TExportCommand::ShockTableXlsx},
    {"tables", TExportCommand::SensorsTableXlsx},
    {"tables", TExportCommand::BatteryTableXlsx},
};

// Descriptors of a workbook besides its sheets' files: the file itself, the
// zip stream and a packaging file at a time.
constexpr int kWorkbookFiles = 4;

bool NeedsSelectedEvent(TExportCommand command) {
    return command == TExportCommand::ShockCsv || command == TExportCommand::ShockXlsx;
}

bool IsWorkbook(TExportCommand command) { return ExportCommandInfo(command).DefaultExt == "xlsx"; }

// A table's view (its index order and filter) is built when first read and
// then kept. Built here, before the steps share the tables, the workers
// only read.
void BuildTableViews(const TJovTables& tables) {
    for (const platform::MemTable* table : {&tables.CLDS, &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                                            &tables.cldsSensorsGridBattery}) {
        if (table->Active() && table->RecordCount() > 0) table->ViewRow(0);
    }
}

// One step of the run. Files is written by the step's own thread only; the
// rest belongs to the scheduler.
struct TStepRun {
    const TExportStep* Step = nullptr;
    bool Workbook = false;
    int Sheets = 0;       // a workbook's sheets, for the total progress
    int SheetsBegun = 0;
    std::vector<std::string> Files;
    std::exception_ptr Failure;
    bool Reported = false;  // the step's own progress, for a step that is no workbook

    int OpenFiles() const { return Workbook ? Sheets + kWorkbookFiles : 0; }
};

void RunStep(TStepRun& run, const TExportContext& context, const std::string& folder, std::time_t created,
             TExportProgressCallback progress) {
    TExportContext stepContext = context;
    stepContext.SpecAnalysis = run.Step->SpecAnalysis;
    stepContext.WorkbooksCreated = created;
    stepContext.Progress = std::move(progress);
    const TExportCommand command = run.Step->Command;
    const std::string subfolder = ChildPath(folder, run.Step->Subfolder);
    CreateExportFolder(subfolder);
    const std::string target = ExportCommandInfo(command).ChoosesFolder
                                   ? subfolder
                                   : ChildPath(subfolder, DefaultExportFileNameWithExt(command, stepContext));
    RunExportCommand(command, stepContext, target, run.Files);
}

// Starts the steps in order on their own threads: workbooks up to `workers`
// at once and within the room for open sheet files, any other step alone.
// The calling thread waits, passes progress on and joins every thread.
class TStepScheduler {
public:
    TStepScheduler(std::vector<TStepRun>& runs, const TExportContext& context, const std::string& folder,
                   int workers, const std::atomic<bool>* stop)
        : runs_(runs),
          context_(context),
          folder_(folder),
          workers_(std::max(workers, 1)),
          stop_(stop),
          created_(context.WorkbooksCreated != 0 ? context.WorkbooksCreated : std::time(nullptr)) {
        int openFiles = 0;
        for (const TStepRun& run : runs_) openFiles += run.OpenFiles();
        fileRoom_ = OpenSheetRoom(openFiles);
    }

    ~TStepScheduler() {
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

    TStepScheduler(const TStepScheduler&) = delete;
    TStepScheduler& operator=(const TStepScheduler&) = delete;

    // Whether a stop request left steps that never began.
    bool Stopped() const { return next_ < runs_.size() && StopRequested(); }

    void Run() {
        std::unique_lock lock(mutex_);
        const std::optional<TExportProgress> first = CurrentProgress();
        lock.unlock();
        Publish(first);
        lock.lock();
        while (true) {
            StartWhatMayStart();
            if (running_ == 0) break;
            changed_.wait(lock, [this] { return changes_; });
            changes_ = false;
            const std::optional<TExportProgress> progress = CurrentProgress();
            lock.unlock();
            Publish(progress);
            lock.lock();
        }
        const std::optional<TExportProgress> last = CurrentProgress();
        lock.unlock();
        Publish(last);
    }

private:
    bool StopRequested() const { return stop_ != nullptr && stop_->load(); }

    // Called with mutex_ held.
    void StartWhatMayStart() {
        while (next_ < runs_.size() && !failed_ && !StopRequested() && MayStart(runs_[next_])) {
            TStepRun& run = runs_[next_++];
            ++running_;
            if (run.Workbook) {
                ++workbooksRunning_;
                filesInUse_ += run.OpenFiles();
            } else {
                other_ = &run;
            }
            threads_.emplace_back([this, &run] { Work(run); });
        }
    }

    bool MayStart(const TStepRun& run) const {
        if (running_ == 0) return true;
        if (!run.Workbook || other_ != nullptr) return false;
        return workbooksRunning_ < workers_ && filesInUse_ + run.OpenFiles() <= fileRoom_;
    }

    // On the step's thread.
    void Work(TStepRun& run) {
        std::exception_ptr failure;
        try {
            RunStep(run, context_, folder_, created_,
                    [this, &run](const TExportProgress& progress) { Report(run, progress); });
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        run.Failure = failure;
        failed_ = failed_ || failure != nullptr;
        --running_;
        if (run.Workbook) {
            --workbooksRunning_;
            filesInUse_ -= run.OpenFiles();
        } else {
            other_ = nullptr;
        }
        changes_ = true;
        changed_.notify_one();
    }

    // On the step's thread. A stop request ends the step here when the
    // report comes before a sheet or a file, never when it follows a
    // complete workbook (its last report repeats its last sheet).
    void Report(TStepRun& run, const TExportProgress& progress) {
        const bool begins = !run.Workbook || !run.Reported || progress.Sheet != run.SheetsBegun;
        if (begins && StopRequested()) throw EExportStopped("The export was stopped.");
        const std::lock_guard lock(mutex_);
        if (run.Workbook) {
            run.SheetsBegun = progress.Sheet;
        } else {
            otherProgress_ = progress;
        }
        run.Reported = true;
        changes_ = true;
        changed_.notify_one();
    }

    // With mutex_ held: a running step that is no workbook shows its own
    // progress; workbooks show their total; nothing before either reported.
    std::optional<TExportProgress> CurrentProgress() const {
        if (other_ != nullptr) {
            if (!other_->Reported) return std::nullopt;
            return otherProgress_;
        }
        int sheets = 0;
        int begun = 0;
        for (const TStepRun& run : runs_) {
            sheets += run.Sheets;
            begun += run.SheetsBegun;
        }
        TExportProgress total;
        total.Text = begun == 0 ? "Creating XLSX File..."
                                : "Creating Sheet " + platform::IntToStr(begun) + " of " + platform::IntToStr(sheets);
        total.Position = begun;
        total.Maximum = sheets;
        total.Sheet = begun;
        if (sheets == 0) return std::nullopt;
        return total;
    }

    void Publish(const std::optional<TExportProgress>& progress) {
        if (!context_.Progress || !progress) return;
        if (published_ && progress->Text == last_.Text && progress->Position == last_.Position &&
            progress->Maximum == last_.Maximum) {
            return;
        }
        published_ = true;
        last_ = *progress;
        context_.Progress(*progress);
    }

    std::vector<TStepRun>& runs_;
    const TExportContext& context_;
    const std::string& folder_;
    const int workers_;
    const std::atomic<bool>* stop_;
    // One creation time for every workbook of the run (XlsxDocument.cpp).
    const std::time_t created_;
    int fileRoom_ = 0;

    std::mutex mutex_;  // guards what follows, and the runs' SheetsBegun, Failure and Reported
    std::condition_variable changed_;
    bool changes_ = false;
    std::size_t next_ = 0;
    int running_ = 0;
    int workbooksRunning_ = 0;
    int filesInUse_ = 0;
    bool failed_ = false;
    const TStepRun* other_ = nullptr;  // the running step that is no workbook
    TExportProgress otherProgress_;

    // The calling thread's own.
    std::vector<std::thread> threads_;
    bool published_ = false;
    TExportProgress last_;
};

int WorkersOf(const TExportStepsOptions& options) {
    if (options.Workers > 0) return options.Workers;
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace

std::span<const TExportStep> EveryCsvExport() { return kCsvSteps; }

std::span<const TExportStep> EveryWorkbookExport() { return kWorkbookSteps; }

void RunExportSteps(std::span<const TExportStep> steps, const TExportContext& context, const std::string& folder,
                    std::vector<std::string>& written, const TExportStepsOptions& options) {
    std::vector<TStepRun> runs;
    for (const TExportStep& step : steps) {
        if (NeedsSelectedEvent(step.Command) && !context.SelectedView.HasEvent()) continue;
        TStepRun& run = runs.emplace_back();
        run.Step = &step;
        run.Workbook = IsWorkbook(step.Command);
        run.Sheets = run.Workbook ? ExportSheetCount(step.Command, context) : 0;
    }
    BuildTableViews(context.Tables);
    bool stopped = false;
    {
        TStepScheduler scheduler(runs, context, folder, WorkersOf(options), options.Stop);
        scheduler.Run();
        stopped = scheduler.Stopped();
    }
    std::exception_ptr failure;
    for (TStepRun& run : runs) {
        written.insert(written.end(), std::make_move_iterator(run.Files.begin()),
                       std::make_move_iterator(run.Files.end()));
        if (!failure) failure = run.Failure;
    }
    if (failure) std::rethrow_exception(failure);
    if (stopped) throw EExportStopped("The export was stopped.");
}

}  // namespace jov::viewer
