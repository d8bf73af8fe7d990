/*
 * Runs a controller's transfer to its end inside one blocking call and keeps the outcome for the
 * caller. Each Execute overwrites the previous outcome, so it has to be read before the next task.
 */
#include "tools/jovdiag/HeadlessTile.h"

#include <chrono>
#include <utility>

#include "common/ucExceptions.h"
#include "devicelink/ubClasses.h"
#include "devicelink/ubTransfer.h"

namespace jov::jovdiag {

using devicetool::TfrmProgressResult;

HeadlessTile::HeadlessTile(std::string comPort, std::uint32_t serialNumber)
    : FComPort(std::move(comPort)), FSerialNumber(serialNumber) {}

TfrmProgressResult HeadlessTile::Execute(devicelink::TBaseController& controller, devicetool::TfreTaskKind sTask,
                                         std::string& sAnswer) {
    (void)sTask;
    sAnswer.clear();
    // When the start fails, the method returns at once, since waiting for a final message could go
    // on forever.
    if (!controller.startTransfer(TransferWindow(), 0)) {
        FOutcome = {false, false, common::JovCode::Other, {}};
        return TfrmProgressResult::tfprERROR;
    }
    platform::Message message;
    // The order matters: wParam is looked at only after waitNext has delivered a message.
    while (!FWindow->waitNext(message, std::chrono::seconds(1)) || message.wParam == devicelink::THREAD_PROGRESS) {
    }
    const bool done = message.wParam == devicelink::THREAD_DONE;
    // Fetched before finishTransfer, while the transfer that holds the text is still in use.
    std::string detail = done ? std::string() : controller.transfer()->ErrorText();
    controller.finishTransfer();
    FOutcome = {true, done, done ? 0 : static_cast<int>(message.lParam), std::move(detail)};
    return done ? TfrmProgressResult::tfprOK : TfrmProgressResult::tfprERROR;
}

}  // namespace jov::jovdiag
