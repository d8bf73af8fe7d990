// The readout of a 2000-page record (operation 12) from the simulated
// logger at 230400 baud, with the logger pacing its replies to the line
// speed (10 bits a byte). The figure that matters is the readout time
// against the pure wire time of the page bytes (pages x 264 x 10 / 230400):
// what is left is protocol overhead (request frames, reply framing) and
// turnaround. The target is a ratio of at most 1.10.
//
// The time runs from the first progress message (posted just before the
// first page request) to the final message of the operation, so detection,
// unlock and serial number check at 9600 baud are not counted; the return
// to 9600 and the closing exchange (one short exchange) are.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/uPXNJOV420.h"
#include "devicelink/uTransferComPXNJOV420.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubRecInfo.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/sim/SimCommandSetState.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimMemory.h"

namespace {

using namespace jov;
using Steady = std::chrono::steady_clock;

constexpr std::uint32_t kRecordPages = 2000;
constexpr double kBaud = 230400;
constexpr double kBitsPerByte = 10;
constexpr double kWireSeconds = kRecordPages * fixtures::kLoggerPageSize * kBitsPerByte / kBaud;

class BenchController final : public devicelink::TBaseController {
public:
    BenchController() {
        FJov = std::make_unique<devicelink::TJOV420>();
        FWorkJov = std::make_unique<devicelink::TJOV420>();
        FRecInfoList = std::make_unique<devicelink::TRecInfoList>();
        FBuffers = std::make_unique<devicelink::TBufferDataMemList>(this);
    }
    ~BenchController() override { setTransfer(nullptr); }

    devicelink::TBaseRecInfoListRef getREF_RecInfoList() const override { return {}; }
    devicelink::TBaseRecInfoList* getRecInfoList() override { return FRecInfoList.get(); }
    devicelink::TBaseRecInfoRef getREF_RecInfo() const override {
        return [] { return std::make_unique<devicelink::TRecInfoJOV>(); };
    }
    devicelink::TBaseRecInfo* getActiveRecInfo() override { return FRecInfoList->getItem(0); }
    devicelink::TBasePageList* getPageList() override { return nullptr; }
    bool canReadMemoryFirst() const override { return false; }
    devicelink::TBaseFileRef getREF_JovFile() const override { return {}; }
    devicelink::TBaseBufferDataListRef getREF_BufferDataList() const override { return {}; }
    devicelink::TBaseBufferDataList* getBufferDataList() override { return FBuffers.get(); }
    void checkAutostart() override {}

    devicelink::TBufferDataMemList& buffers() { return *FBuffers; }

private:
    std::unique_ptr<devicelink::TRecInfoList> FRecInfoList;
    std::unique_ptr<devicelink::TBufferDataMemList> FBuffers;
};

// Environment pages with twelve channels, as full as the decoder reads them.
testsim::SimMemoryImage RecordImage() {
    std::vector<fixtures::LoggerPage> pages;
    pages.reserve(kRecordPages);
    for (std::uint32_t i = 0; i < kRecordPages; ++i) {
        fixtures::EnvironmentPage page;
        page.header.time = 800000000 + i * 480;
        page.mask = 0x0FFF;
        for (int r = 0; r < 8; ++r) {
            page.records.push_back({60, 0, std::vector<std::int16_t>(12, static_cast<std::int16_t>(r))});
        }
        pages.push_back(fixtures::BuildEnvironmentPage(page));
    }
    testsim::SimMemoryImage image(kRecordPages);
    image.writeRecord(0, pages);
    return image;
}

struct Run {
    bool done = false;
    int code = 0;
    double seconds = 0;
};

Run RunOperation(BenchController& controller, platform::Clock& clock, testsim::SimLogger& sim, int op) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    auto param = std::make_unique<devicelink::TTransferComParamJOV420>();
    param->nCommand = op;
    param->sParam = sim.portPath();
    // The logger's line: every byte written reaches the logger before the
    // port is purged or reopened, as on a real line.
    auto opener = [&sim, &clock](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
        return sim.linkPort(devicelink::OpenComPort(name, baud, mode, clock));
    };
    controller.setTransfer(std::make_unique<devicelink::TTransferComJOV420>(std::move(param), clock, opener));
    if (!controller.startTransfer(registration.handle(), 0)) return {};
    platform::Message message;
    std::optional<Steady::time_point> firstProgress;
    while (window->waitNext(message, std::chrono::seconds(120))) {
        if (message.wParam != devicelink::THREAD_PROGRESS) break;
        if (!firstProgress) firstProgress = Steady::now();
    }
    const auto end = Steady::now();
    controller.finishTransfer();
    Run run;
    run.done = message.wParam == devicelink::THREAD_DONE;
    run.code = static_cast<int>(message.lParam);
    if (firstProgress) run.seconds = std::chrono::duration<double>(end - *firstProgress).count();
    return run;
}

void BM_ReadoutOfARecordAt230400(benchmark::State& state) {
    testsim::SimState initial;
    initial.version = 0x0103;  // page pairs
    testsim::SimLogger sim(initial);
    testsim::LoadMemory(sim, RecordImage());
    // The fixed waits of the operation (baud change, measurement) are not
    // what is measured; the line and the logger run in real time.
    platform::FakeClock clock;
    BenchController controller;
    if (!RunOperation(controller, clock, sim, 1).done) {
        state.SkipWithError("configuration read failed");
        return;
    }
    controller.getRecInfoList()->Add(controller.getREF_RecInfo()());
    controller.getRecInfoList()->getItem(0)->setInfo(0, kRecordPages - 1, 0, 0, 0);
    sim.setThrottle(true);
    double seconds = 0;
    for (auto _ : state) {
        controller.buffers().clearAll();
        const Run run = RunOperation(controller, clock, sim, 12);
        if (!run.done) {
            state.SkipWithError(("readout failed, code " + std::to_string(run.code)).c_str());
            return;
        }
        seconds = run.seconds;
        state.SetIterationTime(run.seconds);
    }
    state.counters["pages"] = kRecordPages;
    state.counters["wire_s"] = kWireSeconds;
    state.counters["readout_s"] = seconds;
    state.counters["ratio"] = seconds / kWireSeconds;
}
BENCHMARK(BM_ReadoutOfARecordAt230400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
