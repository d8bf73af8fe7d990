/*
 * Drives the load pipeline without a visible window by pumping its messages on the calling thread
 * until the reader is done. ApplyBand works on the tables a successful Load has filled, and takes
 * the recording start from the pipeline's events.
 */
#include "tools/jovdiag/ViewerLoad.h"

#include <chrono>
#include <cmath>

#include "platform/datetime.h"
#include "platform/format.h"

namespace jov::jovdiag {

using namespace jov::viewer;

std::optional<double> ParseMs(std::string_view text) {
    // NAN as the default lets one test reject both unreadable text and infinite values.
    const double value = platform::StrToFloatDef(text, NAN);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

TViewerLoad::TViewerLoad(const TViewerSettings& settings)
    : pipeline_(window_, registration_.handle(), state_, settings, JOV_VERSION_TEXT) {}

// Runs the load as the window does: messages in, until the reader is done.
int TViewerLoad::Load(const std::string& fileName, std::FILE* err) {
    if (pipeline_.OpenDataFile(fileName)) {
        while (pipeline_.State() == TLoadState::Reading) {
            platform::Message message;
            if (!queue_->waitNext(message, std::chrono::seconds(1))) continue;
            if (message.msg == datafile::WM_READFILE) pipeline_.WMReadFileThread(message.wParam, message.lParam);
        }
    }
    if (pipeline_.State() == TLoadState::Shown) return 0;
    std::fprintf(err, "jovdiag: %s\n", window_.box.c_str());
    // The two failures are told apart by the text left in the box.
    return window_.box == RejectedFileText() ? 1 : 2;
}

TWindowEventIds TViewerLoad::ApplyBand(double fromMs, double toMs) {
    const double start = pipeline_.Events().StartTime;
    // Times are in days, so 43,200,000 ms adds 0.5 to the start.
    state_.SetBand({start + fromMs / platform::kMsPerDay, start + toMs / platform::kMsPerDay});
    TNavigatorFilter filter(pipeline_.Tables(), state_);
    filter.Recompute(pipeline_.NavigatorSeries(), true);
    return state_.EventIds();
}

}  // namespace jov::jovdiag
