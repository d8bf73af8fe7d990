// Every export of a loaded file run as one (what jovdiag export runs): the
// files in step order whatever the number of workers, one progress total
// across the workbooks on the calling thread, what a failure leaves, and
// workbooks held back when their sheet files would not fit the open-file
// limit. The workbooks' contents are read back by openpyxl in
// tests/tools/jovdiag_export_check.py.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/ExportFixtureFiles.h"
#include "tests/fixtures/ReaderHarness.h"
#include "tests/platform/ScratchFolder.h"
#include "tests/viewer/ExportFixtures.h"
#include "viewer/ExportSteps.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

// A loaded file with its tables and most intense event selected.
class ExportStepsTest : public GermanLocaleTest {
protected:
    void Load(const fixtures::LoggerFileSpec& fileSpec) {
        const std::string file = scratch / "mission.j420";
        fixtures::WriteLoggerDataFile(file, fileSpec);
        loaded = fixtures::LoadWithReader(file);
        ASSERT_TRUE(loaded.done()) << loaded.errorText;
        fixtures::LoadedModel& model = *loaded.model;
        const TJovTablesResult result =
            LoadJovFileData(tables, {model.eventList, model.sensorList, model.missionData}, {"yy-mm-dd"});
        view.Show(model.eventList, result.MaxIntensityEvent, model.missionData, ShockEventOptions{});
        window.resize(static_cast<std::size_t>(model.eventList.Count()));
        for (std::size_t i = 0; i < window.size(); ++i) window[i] = static_cast<int>(i);
    }

    TExportContext Context() {
        return TExportContext{.Events = loaded.model->eventList,
                              .Mission = loaded.model->missionData,
                              .Tables = tables,
                              .SelectedView = view,
                              .WindowEventIDs = window,
                              .FilterWindowEventIDs = {},
                              .FilterActive = false,
                              .SpecAnalysis = false,
                              .SpecTypeText = "Magnitude",
                              .DateFormat = "yy-mm-dd",
                              .Progress = {}};
    }

    std::string Folder(const std::string& name) {
        fs::create_directory(scratch / name);
        return scratch / name;
    }

    std::vector<std::string> Relative(const std::vector<std::string>& paths, const std::string& folder) {
        std::vector<std::string> names;
        for (const std::string& path : paths) names.push_back(path.substr(folder.size() + 1));
        return names;
    }

    std::vector<std::string> FilesUnder(const std::string& folder) {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    ScratchFolder scratch;
    fixtures::LoadOutcome loaded;
    TJovTables tables;
    ShockEventView view;
    std::vector<int> window;
};

TEST_F(ExportStepsTest, FilesComeInStepOrderWhateverTheWorkers) {
    Load(fixtures::ExportFixtureFile());
    const std::vector<std::string> workbooks{
        "all/Mission-Truck_7: Köln.xlsx",        "visible/Mission-Truck_7: Köln.xlsx",
        "event/Mission-Truck_7: Köln_ID-3.xlsx", "spectrum/Mission-Truck_7: Köln_ID-3.xlsx",
        "sensors/Mission-Truck_7: Köln.xlsx",    "tables/Shocks of Mission-Truck_7: Köln.xlsx",
        "tables/Sensors Mission-Truck_7: Köln.xlsx", "tables/Battery Mission-Truck_7: Köln.xlsx"};
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        const std::string folder = Folder("xlsx-" + std::to_string(workers));
        std::vector<std::string> written;
        RunExportSteps(EveryWorkbookExport(), Context(), folder, written, {.Workers = workers});
        EXPECT_EQ(Relative(written, folder), workbooks);
        std::vector<std::string> sorted = written;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(FilesUnder(folder), sorted) << "nothing but the workbooks";
    }
    const std::string folder = Folder("csv");
    std::vector<std::string> written;
    RunExportSteps(EveryCsvExport(), Context(), folder, written);
    const std::vector<std::string> names = Relative(written, folder);
    ASSERT_EQ(names.size(), 4u * 4 + 5);
    EXPECT_EQ(names.front(), "all/Mission-Truck_7: Köln/ID-0.csv");
    EXPECT_EQ(names[16], "event/Mission-Truck_7: Köln ID-3.csv");
    EXPECT_EQ(names.back(), "tables/Battery Mission-Truck_7: Köln.csv");
}

TEST_F(ExportStepsTest, WorkbookProgressIsOneTotalOnTheCallingThread) {
    Load(fixtures::ManyEventsFile(40));
    std::vector<TExportProgress> reports;
    const std::thread::id caller = std::this_thread::get_id();
    bool otherThread = false;
    TExportContext context = Context();
    context.Progress = [&](const TExportProgress& progress) {
        otherThread = otherThread || std::this_thread::get_id() != caller;
        reports.push_back(progress);
    };
    std::vector<std::string> written;
    RunExportSteps(EveryWorkbookExport(), context, Folder("out"), written, {.Workers = 4});
    EXPECT_FALSE(otherThread);
    // 40 sheets in "all" and "visible", 1 each for the selected event and
    // its spectrum, 2 for the sensors, 1 per table.
    const int total = 40 + 40 + 1 + 1 + 2 + 3;
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().Text, "Creating XLSX File...");
    EXPECT_EQ(reports.back().Text, "Creating Sheet " + std::to_string(total) + " of " + std::to_string(total));
    EXPECT_EQ(reports.back().Position, total);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].Maximum, total);
        if (i > 0) {
            EXPECT_GT(reports[i].Position, reports[i - 1].Position) << "changes only, growing";
        }
    }
}

// A step that fails (its subfolder is taken by a file) is thrown after the
// others ended; what they wrote is listed, and nothing else is on disk.
TEST_F(ExportStepsTest, AFailureListsEveryFileThatStays) {
    Load(fixtures::ExportFixtureFile());
    struct Row {
        const char* name;
        std::span<const TExportStep> steps;
        int workers;
        std::string blocked;
    };
    const Row rows[] = {
        {"workbooks, tables blocked", EveryWorkbookExport(), 8, "tables"},
        {"workbooks one by one, event blocked", EveryWorkbookExport(), 1, "event"},
        {"CSV, peaks blocked", EveryCsvExport(), 1, "peaks"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = Folder(row.name);
        scratch.write(std::string(row.name) + "/" + row.blocked, "a file");
        std::vector<std::string> written;
        EXPECT_THROW(RunExportSteps(row.steps, Context(), folder, written, {.Workers = row.workers}), EExportError);
        EXPECT_FALSE(written.empty());
        std::vector<std::string> onDisk = FilesUnder(folder);
        std::erase(onDisk, folder + "/" + row.blocked);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(onDisk, written);
    }
}

// A stop request (a signal, in jovdiag) before the run or in its middle: the
// steps end at their next sheet or file, later steps never begin, and what
// stays on disk is exactly what was listed, every file complete.
TEST_F(ExportStepsTest, AStopEndsTheRunBetweenSheetsAndFiles) {
    Load(fixtures::ManyEventsFile(200));
    struct Row {
        const char* name;
        std::span<const TExportStep> steps;
        int stopAtReport;  // 0: stopped before the run
    };
    // The first report of a workbook run comes before any step begins; the
    // first of a CSV run from its first step.
    const Row rows[] = {
        {"workbooks, stopped before", EveryWorkbookExport(), 0},
        {"workbooks, stopped in the middle", EveryWorkbookExport(), 2},
        {"CSV, stopped in the middle", EveryCsvExport(), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = Folder(row.name);
        std::atomic<bool> stop{row.stopAtReport == 0};
        int reports = 0;
        TExportContext context = Context();
        context.Progress = [&](const TExportProgress&) {
            if (++reports == row.stopAtReport) stop = true;
        };
        std::vector<std::string> written;
        EXPECT_THROW(RunExportSteps(row.steps, context, folder, written, {.Workers = 4, .Stop = &stop}),
                     EExportStopped);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(FilesUnder(folder), written);
        EXPECT_FALSE(fs::exists(folder + "/tables")) << "the last steps never began";
    }
}

// Two workbooks of 300 sheets each under a limit of 480 open files: written
// one after the other instead of failing for want of descriptors.
TEST_F(ExportStepsTest, WorkbooksThatWouldNotFitTheOpenFileLimitWait) {
    Load(fixtures::ManyEventsFile(300));
    const auto exportUnderTheLimit = [this] {
        const rlimit limit{.rlim_cur = 480, .rlim_max = 480};
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<std::string> written;
        try {
            RunExportSteps(EveryWorkbookExport(), Context(), Folder("out"), written, {.Workers = 8});
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::exit(3);
        }
        std::exit(written.size() == 8 ? 0 : 4);
    };
    EXPECT_EXIT(exportUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace jov::viewer
