/*
 * Saves both stores under a single deadline and gathers failures into one message; a failed first
 * save does not stop the second.
 */
#include "viewer/ClosingSave.h"

#include <algorithm>
#include <chrono>

namespace jov::viewer {
namespace {

// What is left of the close's one wait.
platform::StoreLockWait RemainingWait(const platform::StoreLockWait& wait, platform::Clock::TimePoint deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - wait.clock->steadyNow());
    // Clamped because the first save may have used up the time: of 2000 ms, 1500 spent leaves 500,
    // and 2100 spent leaves 0, not -100.
    return {wait.clock, std::max(left, std::chrono::milliseconds::zero())};
}

}  // namespace

std::string SaveStoresAtClose(const TViewerSettings& settings, const TRecentDocuments& recent,
                              const std::string& settingsFolder, const platform::StoreLockWait& wait) {
    // Taken once before either save, so both waits count against it.
    const platform::Clock::TimePoint deadline = wait.clock->steadyNow() + wait.limit;
    std::string message;
    std::string problem;
    const std::string settingsFile = settingsFolder + SettingsFileName;
    // problem is read only after a failed save.
    if (!settings.SaveToFile(settingsFile, &problem, RemainingWait(wait, deadline))) {
        message += "The settings could not be saved to " + settingsFile + ": " + problem + ".\n";
    }
    const std::string recentFile = settingsFolder + RecentDocumentsFileName;
    if (!recent.SaveToFile(recentFile, &problem, RemainingWait(wait, deadline))) {
        message += "The recent documents could not be saved to " + recentFile + ": " + problem + ".\n";
    }
    if (!message.empty()) message += "The changes made in this run are lost.";
    return message;
}

}  // namespace jov::viewer
