/*
 * Runs one operation on the worker thread and reports its progress and outcome as window messages.
 * Execute wraps executeFrame in RunWorker and ends in a single postFinal, whichever way the work
 * went. For progress, initProgress sets the number of sections, nextProgressSection picks one with
 * its range, and nextProgress scales a position into a whole percentage.
 */
#include "devicelink/ubTransfer.h"

#include <cmath>

#include "common/ucExceptions.h"
#include "common/ucWorkerThread.h"

namespace jov::devicelink {

TTransfer::TTransfer(std::unique_ptr<TBaseTransferParam> param, platform::Clock& clock)
    : TBaseTransfer(std::move(param)), FClock(clock) {}

void TTransfer::Execute() {
    FnCommand = getParam().nCommand;
    const auto failure = common::RunWorker([this] { executeFrame(); });
    if (!failure) {
        postFinal(THREAD_DONE, FnCommand);
        return;
    }
    // Kept before the post: the owner reads it after the final message.
    setErrorText(failure->text);
    postFinal(THREAD_ERROR, failure->code);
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
    // Section 1 of 2 with range 0 to 200 and progress 50 gives (0.25 + 1) / 2 * 100 = 62.5, cut to
    // 62.
    const double percent = ((FProgress - FProgressLo) / span + FProgressSection) / FProgressSections * 100.0;
    if (!std::isfinite(percent)) return;
    const int whole = static_cast<int>(percent);
    // Small steps within the same percent post nothing, which keeps the message queue short.
    if (whole == FProgressPercent) return;
    FProgressPercent = whole;
    postProgress(whole);
}

}  // namespace jov::devicelink
