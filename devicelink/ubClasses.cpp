/*
 * Carries a worker-thread transfer through its life under the controller that owns it. setTransfer
 * stores the transfer, startTransfer binds and launches it, cancelTransfer only raises the stop
 * flag, and finishTransfer joins and frees it. Cancelling never waits, while finishing, replacing
 * and destroying do join the worker.
 */
#include "devicelink/ubClasses.h"

namespace jov::devicelink {

TBaseTransfer::TBaseTransfer(std::unique_ptr<TBaseTransferParam> param) : FParam(std::move(param)) {
    if (!FParam) FParam = std::make_unique<TBaseTransferParam>();
}

TBaseTransfer::~TBaseTransfer() {
    Terminate();
    WaitFor();
}

void TBaseTransfer::WaitFor() {
    // A thread that joins itself would deadlock, so a call from the worker returns at once.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TBaseTransfer::start(TBaseController* controller, platform::WindowHandle window, int delay) {
    FController = controller;
    FhWindow = window;
    FDelay = delay;
    FThread = std::thread([this] { Execute(); });
}

TBaseController::~TBaseController() { dropTransfer(); }

void TBaseController::dropTransfer() {
    if (!FTransfer) return;
    FTransfer->Terminate();
    FTransfer->WaitFor();
    FTransfer.reset();
}

void TBaseController::setTransfer(std::unique_ptr<TBaseTransfer> transfer) {
    dropTransfer();
    FTransfer = std::move(transfer);
}

bool TBaseController::startTransfer(platform::WindowHandle hWindow, int delay) {
    // A joinable thread was started and not yet joined; assigning a new one over it in start()
    // would call std::terminate.
    if (!FTransfer || FTransfer->FThread.joinable() || FTransfer->Finished()) return false;
    try {
        FTransfer->start(this, hWindow, delay);
        return true;
    } catch (...) {
        return false;
    }
}

bool TBaseController::finishTransfer() {
    // The final message has been posted, so the worker is at its end: the
    // join is short, and afterwards no cancel can reach the thread.
    if (FTransfer) FTransfer->WaitFor();
    FTransfer.reset();
    return true;
}

bool TBaseController::cancelTransfer() {
    if (!FTransfer || FTransfer->Finished()) return false;
    FTransfer->Terminate();
    return true;
}

}  // namespace jov::devicelink
