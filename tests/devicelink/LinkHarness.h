// Shared set-up of the link tests: a serial transfer whose operation is a
// test script, a controller to run it as the tile does, and a port opener
// that puts the transfer on the simulated logger's line with short
// time-outs, so failed attempts cost milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ucExceptions.h"
#include "devicelink/ubTransferCom.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/fixtures/pages/PlainController.h"
#include "tests/sim/FakeSerialPort.h"
#include "tests/sim/SimLogger.h"

namespace jov::linktest {

using namespace std::chrono_literals;

// A serial transfer whose operation is a script. Its baud command is the
// logger's 2/32 with the index in byte 2, sent without a reply.
class ScriptedTransferCom : public devicelink::TTransferCom {
public:
    using Script = std::function<void(ScriptedTransferCom&)>;

    ScriptedTransferCom(const std::string& port, Script script, platform::Clock& clock, PortOpener opener)
        : TTransferCom(makeParam(port), clock, std::move(opener)), script_(std::move(script)) {}

    bool txBaudrate(int idxBaudrate) override {
        devicelink::TPacket request(8);
        request.SetByte(0, 0x82);
        request.SetByte(1, 32);
        request.SetByte(2, static_cast<std::uint8_t>(idxBaudrate));
        txPacket(request);
        return true;
    }
    void setMemoryPageSize(int) override {}
    void readMemoryPage(std::uint32_t) override {}
    std::span<std::uint8_t> getMemoryPagePointer() override { return {}; }

protected:
    void executeCommand() override { script_(*this); }

private:
    static std::unique_ptr<devicelink::TBaseTransferParam> makeParam(const std::string& port) {
        auto param = std::make_unique<devicelink::TTransferComParam>();
        param->nCommand = 1;
        param->sParam = port;
        return param;
    }
    Script script_;
};

using fixtures::PlainController;

// The final message of a transfer and what the test could see afterwards.
struct LinkResult {
    std::intptr_t kind = 0;   // THREAD_DONE or THREAD_ERROR
    std::intptr_t value = 0;  // operation number or failure code
    std::string lastError;
    bool portLeftOpen = true;
};

// An echo request with test bytes 1..6.
inline devicelink::TPacket EchoRequest() {
    devicelink::TPacket request(8);
    request.SetByte(0, 0x80);
    for (int i = 1; i <= 6; ++i) request.SetByte(i, static_cast<std::uint8_t>(i * 16));
    return request;
}

// One echo exchange; expects the right answer.
inline void ExchangeEcho(devicelink::TTransferCom& transfer) {
    auto request = EchoRequest();
    devicelink::TPacket reply(8);
    transfer.txRxPacket(request, reply);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(reply.GetByte(i), request.GetByte(i) + 1);
}

class LinkTest : public ::testing::Test {
protected:
    testsim::SimLogger sim;
    platform::FakeClock clock;
    std::shared_ptr<platform::QueueReceiver> window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration{window};
    PlainController controller;
    // Read time-out of the transfer's ports: long enough for the logger to
    // answer, short enough that a failed attempt is cheap.
    std::chrono::milliseconds readTimeout{100};
    std::vector<int> openedBauds;  // written by the worker, read after its final message

    // Opens the simulated logger's port as the transfer would, with the
    // test's time-out.
    devicelink::TTransferCom::PortOpener simOpener() {
        return [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            openedBauds.push_back(baud);
            auto port = devicelink::OpenComPort(name, baud, mode, clock);
            if (!port) return nullptr;
            port->setTimeouts({1ms, readTimeout, 0ms, 100ms});
            return sim.linkPort(std::move(port));
        };
    }

    // An opener of in-memory ports on `line`.
    static devicelink::TTransferCom::PortOpener fakeOpener(std::shared_ptr<testsim::FakeLine> line) {
        return [line](const std::string&, int baud, std::uint8_t) -> devicelink::TComHandle {
            line->open = true;
            line->baudRate = baud;
            return std::make_unique<testsim::FakeSerialPort>(line);
        };
    }

    void start(const std::string& port, ScriptedTransferCom::Script script,
               devicelink::TTransferCom::PortOpener opener = {}) {
        if (!opener) opener = simOpener();
        controller.setTransfer(std::make_unique<ScriptedTransferCom>(port, std::move(script), clock, std::move(opener)));
        ASSERT_TRUE(controller.startTransfer(registration.handle(), 0));
    }

    LinkResult finish() {
        LinkResult result;
        platform::Message message;
        while (window->waitNext(message, 30s)) {
            if (message.wParam == devicelink::THREAD_PROGRESS) continue;
            result.kind = message.wParam;
            result.value = message.lParam;
            break;
        }
        EXPECT_NE(result.kind, 0) << "no final message";
        result.lastError = controller.transfer() != nullptr ? controller.transfer()->ErrorText() : std::string();
        if (auto* transfer = dynamic_cast<ScriptedTransferCom*>(controller.transfer())) {
            transfer->WaitFor();
            result.portLeftOpen = transfer->portOpen();
        }
        controller.finishTransfer();
        return result;
    }

    LinkResult run(ScriptedTransferCom::Script script, devicelink::TTransferCom::PortOpener opener = {}) {
        start(sim.portPath(), std::move(script), std::move(opener));
        return finish();
    }

    // Frames of the log with the given outcome.
    std::size_t countFrames(testsim::FrameOutcome outcome) const {
        std::size_t count = 0;
        for (auto o : sim.outcomes()) count += o == outcome ? 1 : 0;
        return count;
    }
};

}  // namespace jov::linktest
