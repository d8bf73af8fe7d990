// TTransfer: a worker thread that runs one operation (executeFrame) and
// reports to its window with WM_TRANSFER: THREAD_PROGRESS while it works,
// then exactly one THREAD_DONE (lParam = operation number) or THREAD_ERROR
// (lParam = the EJov code, 0 for any other exception; the text in
// ErrorText()). Nothing escapes the thread.
#pragma once

#include <chrono>
#include <memory>

#include "common/ucWorkerThread.h"
#include "devicelink/ubClasses.h"
#include "platform/clock.h"

namespace jov::devicelink {

constexpr std::uint32_t WM_TRANSFER = platform::WM_USER;  // $400

using common::THREAD_DONE;
using common::THREAD_ERROR;
using common::THREAD_PROGRESS;

class TTransferParam : public TBaseTransferParam {};

class TTransfer : public TBaseTransfer {
public:
    // After progress 100 the worker pauses this long, so the final message
    // follows the last progress message by at least that much.
    static constexpr std::chrono::milliseconds kFullProgressPause{100};

    explicit TTransfer(std::unique_ptr<TBaseTransferParam> param,
                       platform::Clock& clock = platform::SystemClock::instance());

    void postProgress(int percent);
    void initProgress(int sections);
    void nextProgressSection(int section, int rangeLo, int rangeHi);
    void nextProgress(int progress);

    platform::Clock& clock() const { return FClock; }

protected:
    void Execute() final;
    // The work of the operation; raise EJov to fail with a code.
    virtual void executeFrame() = 0;

private:
    void postFinal(std::intptr_t kind, std::intptr_t value);

    platform::Clock& FClock;
    double FProgressSections = 0;
    double FProgressSection = 0;
    double FProgressLo = 0;
    double FProgressHi = 0;
    double FProgress = 0;
    int FProgressPercent = 0;
};

}  // namespace jov::devicelink
