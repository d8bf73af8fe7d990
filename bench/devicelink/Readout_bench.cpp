// The readout of a 2000-page record (operation 12) from the simulated
// logger at 230400 baud, with the logger pacing its replies to the line
// speed (10 bits a byte), as jovsim does by default. The figure that matters
// is the readout time against the pure wire time of the page bytes (pages x
// 264 x 10 / 230400): what is left is protocol overhead (request frames,
// reply framing) and turnaround. The target is a ratio of at most 1.10.
//
// The time runs from the first progress message (posted just before the
// first page request) to the final message of the operation, so detection,
// unlock and serial number check at 9600 baud are not counted; the return
// to 9600 and the closing exchange (one short exchange) are.
//
// Then 8 and 16 loggers, each on a line of its own, are read at once (a
// 500-page record each, the whole operation 12 timed) against one of them
// read alone in the same run: each line has its own wire time, so the ratio
// stays near 1 unless the readers hold each other up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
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
constexpr std::uint32_t kParallelRecordPages = 500;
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
testsim::SimMemoryImage RecordImage(std::uint32_t recordPages) {
    std::vector<fixtures::LoggerPage> pages;
    pages.reserve(recordPages);
    for (std::uint32_t i = 0; i < recordPages; ++i) {
        fixtures::EnvironmentPage page;
        page.header.time = 800000000 + i * 480;
        page.mask = 0x0FFF;
        for (int r = 0; r < 8; ++r) {
            page.records.push_back({60, 0, std::vector<std::int16_t>(12, static_cast<std::int16_t>(r))});
        }
        pages.push_back(fixtures::BuildEnvironmentPage(page));
    }
    testsim::SimMemoryImage image(recordPages);
    image.writeRecord(0, pages);
    return image;
}

struct Run {
    bool done = false;
    int code = 0;
    double seconds = 0;       // from the first progress message to the final message
    double wholeSeconds = 0;  // from the start of the operation to its final message
};

// One simulated logger on a line of its own and the controller that reads
// it, with the configuration read and the record chosen, ready for op 12.
class LoggerUnderRead {
public:
    explicit LoggerUnderRead(std::uint32_t recordPages) : sim_(InitialState()) {
        testsim::LoadMemory(sim_, RecordImage(recordPages));
        if (!Start(1) || !Finish().done) return;
        controller_.getRecInfoList()->Add(controller_.getREF_RecInfo()());
        controller_.getRecInfoList()->getItem(0)->setInfo(0, recordPages - 1, 0, 0, 0);
        sim_.setThrottle(true);
        ready_ = true;
    }
    bool ready() const { return ready_; }

    bool Start(int op) {
        window_ = std::make_shared<platform::QueueReceiver>();
        registration_.emplace(window_);
        auto param = std::make_unique<devicelink::TTransferComParamJOV420>();
        param->nCommand = op;
        param->sParam = sim_.portPath();
        // The logger's line: every byte written reaches the logger before
        // the port is purged or reopened, as on a real line.
        auto opener = [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            return sim_.linkPort(devicelink::OpenComPort(name, baud, mode, clock_));
        };
        controller_.buffers().clearAll();
        controller_.setTransfer(std::make_unique<devicelink::TTransferComJOV420>(std::move(param), clock_, opener));
        started_ = Steady::now();
        return controller_.startTransfer(registration_->handle(), 0);
    }

    Run Finish() {
        platform::Message message;
        std::optional<Steady::time_point> firstProgress;
        while (window_->waitNext(message, std::chrono::seconds(120))) {
            if (message.wParam != devicelink::THREAD_PROGRESS) break;
            if (!firstProgress) firstProgress = Steady::now();
        }
        const auto end = Steady::now();
        controller_.finishTransfer();
        registration_.reset();
        Run run;
        run.done = message.wParam == devicelink::THREAD_DONE;
        run.code = static_cast<int>(message.lParam);
        if (firstProgress) run.seconds = std::chrono::duration<double>(end - *firstProgress).count();
        run.wholeSeconds = std::chrono::duration<double>(end - started_).count();
        return run;
    }

private:
    static testsim::SimState InitialState() {
        testsim::SimState initial;
        initial.version = 0x0103;  // page pairs
        return initial;
    }

    testsim::SimLogger sim_;
    // The fixed waits of the operation (baud change, measurement) are not
    // what is measured; the line and the logger run in real time.
    platform::FakeClock clock_;
    BenchController controller_;
    std::shared_ptr<platform::QueueReceiver> window_;
    std::optional<platform::ScopedReceiver> registration_;
    Steady::time_point started_{};
    bool ready_ = false;
};

void BM_ReadoutOfARecordAt230400(benchmark::State& state) {
    LoggerUnderRead logger(kRecordPages);
    if (!logger.ready()) {
        state.SkipWithError("configuration read failed");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const Run run = logger.Start(12) ? logger.Finish() : Run{};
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
    std::printf("one read-out / its wire time: %.3f  (%.2f s for %.2f s of page bytes; target <= 1.10)\n",
                seconds / kWireSeconds, seconds, kWireSeconds);
}
BENCHMARK(BM_ReadoutOfARecordAt230400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The slowest of `loggers` read-outs started together, whole operations.
std::optional<double> ReadAtOnce(std::vector<std::unique_ptr<LoggerUnderRead>>& loggers) {
    for (auto& logger : loggers) {
        if (!logger->Start(12)) return std::nullopt;
    }
    double slowest = 0;
    bool allDone = true;
    for (auto& logger : loggers) {
        const Run run = logger->Finish();
        allDone = allDone && run.done;
        slowest = std::max(slowest, run.wholeSeconds);
    }
    if (!allDone) return std::nullopt;
    return slowest;
}

void BM_LoggersReadAtOnce(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::unique_ptr<LoggerUnderRead>> loggers;
    for (std::size_t i = 0; i < count; ++i) {
        loggers.push_back(std::make_unique<LoggerUnderRead>(kParallelRecordPages));
        if (!loggers.back()->ready()) {
            state.SkipWithError("configuration read failed");
            return;
        }
    }
    std::vector<std::unique_ptr<LoggerUnderRead>> alone;
    alone.push_back(std::move(loggers.back()));
    loggers.pop_back();
    for (auto _ : state) {
        const auto one = ReadAtOnce(alone);
        loggers.push_back(std::move(alone.back()));
        alone.pop_back();
        const auto all = ReadAtOnce(loggers);
        alone.push_back(std::move(loggers.back()));
        loggers.pop_back();
        if (!one || !all) {
            state.SkipWithError("a read-out failed");
            return;
        }
        state.SetIterationTime(*all);
        state.counters["alone_s"] = *one;
        state.counters["at_once_s"] = *all;
        state.counters["ratio"] = *all / *one;
        std::printf("%zu loggers read at once / one alone: %.3f  (%.2f s against %.2f s, %u pages each)\n", count,
                    *all / *one, *all, *one, kParallelRecordPages);
    }
}
BENCHMARK(BM_LoggersReadAtOnce)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
