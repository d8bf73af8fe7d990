#include "devicelink/ubTransfer.h"

#include <cmath>
#include <exception>

#include "common/ucExceptions.h"

namespace jov::devicelink {

TTransfer::TTransfer(std::unique_ptr<TBaseTransferParam> param, platform::Clock& clock)
    : TBaseTransfer(std::move(param)), FClock(clock) {}

void TTransfer::Execute() {
    FnCommand = getParam().nCommand;
    try {
        executeFrame();
        postFinal(THREAD_DONE, FnCommand);
    } catch (const common::EJov& error) {
        common::SetLastErrorText(error.what());
        postFinal(THREAD_ERROR, error.iException);
    } catch (const std::exception& error) {
        common::SetLastErrorText(error.what());
        postFinal(THREAD_ERROR, common::JovCode::Other);
    } catch (...) {
        // Not of the standard family: still reported, never let out of the thread.
        common::SetLastErrorText("unknown exception");
        postFinal(THREAD_ERROR, common::JovCode::Other);
    }
}

void TTransfer::postFinal(std::intptr_t kind, std::intptr_t value) {
    platform::PostMessage(window(), WM_TRANSFER, kind, value);
    markFinished();
}

void TTransfer::postProgress(int percent) {
    platform::PostMessage(window(), WM_TRANSFER, THREAD_PROGRESS, percent);
    if (percent == 100) FClock.sleepFor(kFullProgressPause);
}

void TTransfer::initProgress(int sections) {
    FProgressSections = sections;
    FProgressPercent = 0;
    postProgress(0);
}

void TTransfer::nextProgressSection(int section, int rangeLo, int rangeHi) {
    FProgressSection = section;
    FProgressLo = rangeLo;
    FProgressHi = rangeHi;
}

void TTransfer::nextProgress(int progress) {
    FProgress = progress;
    const double span = FProgressHi - FProgressLo;
    if (span == 0 || FProgressSections == 0) return;  // nothing sensible to show
    const double percent = ((FProgress - FProgressLo) / span + FProgressSection) / FProgressSections * 100.0;
    if (!std::isfinite(percent)) return;
    const int whole = static_cast<int>(percent);
    if (whole == FProgressPercent) return;
    FProgressPercent = whole;
    postProgress(whole);
}

}  // namespace jov::devicelink
