// Shared set-up of the device operation tests: a JOV420 controller with
// record list and sample buffers, the simulated logger with its command set
// and memory, a scripted dialog service, and a runner that starts one
// operation through the real transfer thread and collects its messages.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/ucExceptions.h"
#include "devicelink/uPXNJOV420.h"
#include "devicelink/uTransferComPXNJOV420.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubRecInfo.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/sim/ScriptedDialogs.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimMemory.h"

namespace jov::opstest {

using namespace std::chrono_literals;

// The controller as the device tool's: two JOV420 models, a record list of
// TRecInfoJOV, sample buffers; the active record is the last selected one,
// else the first.
class JovController : public devicelink::TBaseController {
public:
    JovController() {
        FJov = std::make_unique<devicelink::TJOV420>();
        FWorkJov = std::make_unique<devicelink::TJOV420>();
        FRecInfoList = std::make_unique<devicelink::TRecInfoList>();
        FBuffers = std::make_unique<devicelink::TBufferDataMemList>(this);
    }
    ~JovController() override { setTransfer(nullptr); }

    devicelink::TJOV420& model() { return static_cast<devicelink::TJOV420&>(*FJov); }
    devicelink::TJOV420& work() { return static_cast<devicelink::TJOV420&>(*FWorkJov); }
    devicelink::TBufferDataMemList& buffers() { return *FBuffers; }

    devicelink::TBaseRecInfoListRef getREF_RecInfoList() const override {
        return [] { return std::make_unique<devicelink::TRecInfoList>(); };
    }
    devicelink::TBaseRecInfoList* getRecInfoList() override { return FRecInfoList.get(); }
    devicelink::TBaseRecInfoRef getREF_RecInfo() const override {
        return [] { return std::make_unique<devicelink::TRecInfoJOV>(); };
    }
    devicelink::TBaseRecInfo* getActiveRecInfo() override {
        for (int index = FRecInfoList->Count() - 1; index >= 0; --index) {
            if (FRecInfoList->getItem(index)->bSelected) return FRecInfoList->getItem(index);
        }
        return FRecInfoList->getItem(0);
    }
    devicelink::TBasePageList* getPageList() override { return nullptr; }
    bool canReadMemoryFirst() const override { return false; }
    devicelink::TBaseFileRef getREF_JovFile() const override { return {}; }
    devicelink::TBaseBufferDataListRef getREF_BufferDataList() const override {
        return [](devicelink::TBaseController* owner) { return std::make_unique<devicelink::TBufferDataMemList>(owner); };
    }
    devicelink::TBaseBufferDataList* getBufferDataList() override { return FBuffers.get(); }
    void checkAutostart() override {}

private:
    std::unique_ptr<devicelink::TRecInfoList> FRecInfoList;
    std::unique_ptr<devicelink::TBufferDataMemList> FBuffers;
};

// The final message of an operation and the progress posted before it.
struct OpResult {
    std::intptr_t kind = 0;   // THREAD_DONE or THREAD_ERROR
    std::intptr_t value = 0;  // operation number or failure code
    std::vector<int> progress;
    std::string lastError;
};

// A logger as most tests want it: firmware 1.03, PC protocol 1.02, no PIN.
inline testsim::SimState DefaultLogger() {
    testsim::SimState state;
    state.version = 0x0103;
    state.versionPC = 0x0102;
    return state;
}

class OpsTest : public ::testing::Test {
protected:
    explicit OpsTest(testsim::SimState initial = DefaultLogger()) : sim(std::move(initial)) {}

    testsim::SimLogger sim;
    platform::FakeClock clock{36526.0 + 9000.0};
    std::shared_ptr<platform::QueueReceiver> window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration{window};
    testsim::ScriptedDialogs dialogs;
    JovController controller;
    std::chrono::milliseconds readTimeout{100};

    devicelink::TTransferCom::PortOpener simOpener() {
        return [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            auto port = devicelink::OpenComPort(name, baud, mode, clock);
            if (!port) return nullptr;
            port->setTimeouts({1ms, readTimeout, 0ms, 100ms});
            return sim.linkPort(std::move(port));
        };
    }

    void startOp(int operation) {
        auto param = std::make_unique<devicelink::TTransferComParamJOV420>();
        param->nCommand = operation;
        param->sParam = sim.portPath();
        controller.setTransfer(
            std::make_unique<devicelink::TTransferComJOV420>(std::move(param), clock, simOpener(), &dialogs));
        ASSERT_TRUE(controller.startTransfer(registration.handle(), 0));
    }

    OpResult finishOp() {
        OpResult result;
        platform::Message message;
        while (window->waitNext(message, 60s)) {
            if (message.wParam == devicelink::THREAD_PROGRESS) {
                result.progress.push_back(static_cast<int>(message.lParam));
                continue;
            }
            result.kind = message.wParam;
            result.value = message.lParam;
            break;
        }
        EXPECT_NE(result.kind, 0) << "no final message";
        result.lastError = controller.transfer() != nullptr ? controller.transfer()->ErrorText() : std::string();
        controller.finishTransfer();
        return result;
    }

    OpResult runOp(int operation) {
        startOp(operation);
        return finishOp();
    }

    // Runs operation 1 and expects it to succeed (the model the writing
    // operations need), then forgets its frames.
    void readConfiguration() {
        const auto result = runOp(1);
        ASSERT_EQ(result.kind, devicelink::THREAD_DONE) << "code " << result.value << " " << result.lastError;
        sim.clearFrames();
    }

    std::vector<testsim::SimRequest> requests() const { return testsim::ReceivedRequests(sim.frames()); }

    // Line rates of the valid requests, in order.
    std::vector<int> requestBauds() const {
        std::vector<int> bauds;
        for (const auto& frame : sim.frames()) {
            if (frame.outcome == testsim::FrameOutcome::Replied || frame.outcome == testsim::FrameOutcome::NoReply) {
                bauds.push_back(frame.lineBaud);
            }
        }
        return bauds;
    }

    void changeSim(const std::function<void(testsim::SimState&)>& change) { sim.updateState(change); }
};

// Expected request sequences are written as {command, sub, byte2} rows.
using R = testsim::SimRequest;

inline std::vector<R> Concat(std::initializer_list<std::vector<R>> parts) {
    std::vector<R> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace jov::opstest
