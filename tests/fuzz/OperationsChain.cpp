/*
 * Drives the device tool's controller through a readout and records how each step ended. A step
 * calls the controller with the tile; Execute starts the transfer, and finish then waits on the
 * tile's message queue and turns the final message into an outcome. The chain goes on only after
 * THREAD_DONE, because the later steps build on what the earlier ones left in the controller.
 */
#include "tests/fuzz/OperationsChain.h"

#include <chrono>
#include <memory>

#include "common/ucExceptions.h"
#include "devicelink/ubRecInfo.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace jov::fuzz {
namespace {

// Real time a step may take: the ports answer at once and the clock is a
// fake one, so only a hang comes near it.
constexpr std::chrono::seconds kStepLimit{20};

// A tile that starts each transfer at once and waits for its final message.
class ChainTile final : public devicetool::TDeviceTile {
public:
    std::string ComPort() const override { return "fuzz-line"; }
    std::uint32_t SerialNumber() const override { return 0; }
    void SetMissionOperatorDisabledColorBlack() override {}
    devicetool::TfrmProgressResult Execute(devicelink::TBaseController& controller, devicetool::TfreTaskKind,
                                           std::string& sAnswer) override {
        started_ = controller.startTransfer(registration_.handle(), 0);
        sAnswer.clear();
        return devicetool::TfrmProgressResult::tfprUNKNOWN;
    }

    OperationOutcome finish(devicelink::TBaseController& controller, int operation) {
        OperationOutcome outcome;
        outcome.operation = operation;
        // Without a started transfer there is no message to wait for; kind stays 0, which the
        // chain takes as a failed step.
        if (!started_) return outcome;
        started_ = false;
        platform::Message message;
        // Progress and unrelated messages are skipped. Each wait gets the full limit again, so it
        // bounds the gap between messages.
        while (window_->waitNext(message, kStepLimit)) {
            if (message.msg != devicelink::WM_TRANSFER || message.wParam == devicelink::THREAD_PROGRESS) continue;
            outcome.kind = message.wParam;
            outcome.code = message.lParam;
            break;
        }
        // Read before finishTransfer, because the text is taken from the transfer object.
        outcome.errorText = controller.transfer() != nullptr ? controller.transfer()->ErrorText() : std::string();
        if (outcome.kind != 0) controller.finishTransfer();
        return outcome;
    }

private:
    std::shared_ptr<platform::QueueReceiver> window_ = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration_{window_};
    bool started_ = false;
};

}  // namespace

std::vector<OperationOutcome> RunReadoutChain(const devicelink::TTransferCom::PortOpener& opener) {
    // Declared before the controller so that it outlives it; services passes on its address.
    platform::FakeClock clock;
    devicetool::TControllerServices services;
    services.clock = &clock;
    services.opener = opener;
    auto controller = devicetool::TController::Create<devicetool::TControllerJOV420>(services);
    ChainTile tile;
    std::vector<OperationOutcome> outcomes;
    const auto step = [&](int operation, const std::function<void()>& start) {
        start();
        // Stored for failed steps too, so a failure is the last entry returned.
        outcomes.push_back(tile.finish(*controller, operation));
        return outcomes.back().kind == devicelink::THREAD_DONE;
    };

    if (!step(1, [&] { controller->readDeviceConfiguration(tile); })) return outcomes;
    controller->jov().copyFrom(controller->workJov());
    if (!step(11, [&] { controller->readRecordNumber(tile); })) return outcomes;
    auto* records = controller->getRecInfoList();
    // With no record the result holds two outcomes, 1 and 11.
    if (records == nullptr || records->Count() == 0) return outcomes;
    records->getItem(0)->bSelected = true;
    step(12, [&] { controller->readRecordFile(tile, false); });
    return outcomes;
}

}  // namespace jov::fuzz
