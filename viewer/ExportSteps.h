// Several export commands run as one, each inside a subfolder of a chosen
// folder under its default name: what `jovdiag export` runs.
//
// The workbooks of one run are independent files, and each is written by one
// thread inside libxlsxwriter (deflate and number printing), so they are
// written on parallel workers: at most one per core, each workbook in
// libxlsxwriter's constant-memory mode, and never more workbooks at once
// than their open sheet files allow (each sheet keeps a file open while it
// is written). The CSV steps run one after another on the calling thread;
// their files go to disk in batches (uCsvExport.h).
//
// Progress goes to the context's callback, always on the calling thread:
// for workbooks one total across all of them ("Creating Sheet k of n", n the
// sheets of every workbook of the run, k those begun), for CSV steps each
// step's own.
#pragma once

#include <atomic>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/ExportCommands.h"

namespace jov::viewer {

// One command, run inside the subfolder `Subfolder`.
struct TExportStep {
    std::string_view Subfolder;
    TExportCommand Command;
    bool SpecAnalysis = false;  // the spectrum analysis switch for the selected-event commands
};

// Every CSV export: "all", "visible", "peaks", "peaks-visible", "event",
// "spectrum" and the three tables in "tables".
std::span<const TExportStep> EveryCsvExport();
// Every workbook export: "all", "visible", "event", "spectrum", "sensors"
// and the three tables in "tables".
std::span<const TExportStep> EveryWorkbookExport();

struct TExportStepsOptions {
    // Workbooks written at once; 0: one per core.
    int Workers = 0;
    // Set from another thread (on a signal): every step ends at its next
    // sheet or file, discarding the file it is writing, and no further step
    // begins.
    const std::atomic<bool>* Stop = nullptr;
};

// A run ended by TExportStepsOptions::Stop.
struct EExportStopped : EExportError {
    using EExportError::EExportError;
};

// Runs the steps into `folder` (which exists): each step creates its
// subfolder and writes under the command's default name, a folder command
// into the subfolder itself. Steps of the selected event are left out when
// no event is selected. Every path written is appended to `written`, in
// step order. The first failure (in step order) is thrown once every step
// that had begun has ended; later steps do not begin, and `written` then
// holds every file that stays. A run that Stop ended throws EExportStopped.
void RunExportSteps(std::span<const TExportStep> steps, const TExportContext& context, const std::string& folder,
                    std::vector<std::string>& written, const TExportStepsOptions& options = {});

}  // namespace jov::viewer
