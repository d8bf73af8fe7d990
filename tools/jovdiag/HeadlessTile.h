// A logger tile without a window, for running the device tool's controller
// operations from the command line.
//
// The device tool's tile starts the transfer an operation hands it and
// learns the outcome later, from the transfer's final message on its
// window. This tile does the same on a QueueReceiver, but waits for that
// message inside Execute: each controller operation returns once its
// transfer has ended, and outcome() tells how it ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devicetool/uDeviceTasks.h"
#include "platform/messages.h"

namespace jov::jovdiag {

// How the last task ended.
struct TaskOutcome {
    bool started = false;  // the controller started the transfer
    bool done = false;
    int code = 0;
    // The transfer's own failure text ("" when it left none).
    std::string detail;
};

class HeadlessTile final : public devicetool::TDeviceTile {
public:
    explicit HeadlessTile(std::string comPort, std::uint32_t serialNumber = 0);

    const TaskOutcome& outcome() const { return FOutcome; }

    std::string ComPort() const override { return FComPort; }
    std::uint32_t SerialNumber() const override { return FSerialNumber; }
    // Starts the transfer and waits for its final message.
    devicetool::TfrmProgressResult Execute(devicelink::TBaseController& controller, devicetool::TfreTaskKind sTask,
                                           std::string& sAnswer) override;
    void SetMissionOperatorDisabledColorBlack() override {}
    platform::WindowHandle TransferWindow() const override { return FRegistration.handle(); }

private:
    std::string FComPort;
    std::uint32_t FSerialNumber;
    std::shared_ptr<platform::QueueReceiver> FWindow = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver FRegistration{FWindow};
    TaskOutcome FOutcome;
};

}  // namespace jov::jovdiag
