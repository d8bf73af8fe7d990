// Loading a logger data file for jovdiag's tables and export commands as the
// viewer's window does: through the load pipeline (reader thread, acceptance,
// tables), then, when asked, the navigator band applied to the tables as a
// band change does.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"
#include "viewer/uLoadPipeline.h"
#include "viewer/uNavigatorFilter.h"

namespace jov::jovdiag {

// A millisecond value of --from or --to; nullopt for text that is not a
// finite number.
std::optional<double> ParseMs(std::string_view text);

class TViewerLoad {
public:
    // The settings are borrowed for the life of the object.
    explicit TViewerLoad(const viewer::TViewerSettings& settings);

    // Loads the file. Exit status: 0 shown, 1 rejected, 2 the reader failed;
    // for 1 and 2 the reason goes to err.
    int Load(const std::string& fileName, std::FILE* err);

    // Applies the navigator band [fromMs, toMs] (milliseconds since the
    // recording start) to the tables; returns the event-ID lists it built.
    viewer::TWindowEventIds ApplyBand(double fromMs, double toMs);

    viewer::TLoadPipeline& Pipeline() { return pipeline_; }

private:
    // The window the pipeline talks to: no panel, the box remembered.
    class TQuietWindow : public viewer::ILoadWindow {
    public:
        void ShowProgress(std::string_view, int) override {}
        void ShowErrorBox(const std::string& text) override { box = text; }
        void ResetAfterFailedLoad() override {}
        std::string box;
    };

    std::shared_ptr<platform::QueueReceiver> queue_ = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration_{queue_};
    TQuietWindow window_;
    viewer::TViewerState state_;
    viewer::TLoadPipeline pipeline_;
};

}  // namespace jov::jovdiag
