// A list-mode port scan, as the device tool runs it from its timer, over 32
// pseudo-terminals whose simulated loggers never answer: the worst case of a
// machine with many serial ports and no logger. Real time-outs and pauses
// (the system clock), the real port opener. Each silent port costs three
// tries of one 8-byte read time-out plus the 200 ms pause; the scan probes
// up to eight ports at a time.
//
// Counters: the scan's wall time in seconds (target: under 5 s), and the
// same divided by the number of ports.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "devicelink/ubJovPortList.h"
#include "platform/messages.h"
#include "tests/sim/SimLogger.h"

namespace {

using namespace jov;

void BM_ScanSilentPorts(benchmark::State& state) {
    const auto portCount = static_cast<std::size_t>(state.range(0));
    std::vector<std::unique_ptr<testsim::SimLogger>> loggers;
    std::vector<platform::SerialPortEntry> ports;
    for (std::size_t i = 0; i < portCount; ++i) {
        loggers.push_back(std::make_unique<testsim::SimLogger>());
        loggers.back()->setFaults({.silent = true});
        ports.push_back({loggers.back()->portPath(), true});
    }
    double seconds = 0;
    for (auto _ : state) {
        auto window = std::make_shared<platform::QueueReceiver>();
        platform::ScopedReceiver registration(window);
        devicelink::TJovPortScanConfig config;
        config.listPorts = [&ports] { return ports; };
        config.windowsVersionCode = 0;
        devicelink::TJovPortSearch search(config);
        const auto start = std::chrono::steady_clock::now();
        search.SearchPorts(registration.handle(), devicelink::TJovPortThreadMode::jptLIST);
        platform::Message message;
        while (!window->waitNext(message, std::chrono::seconds(1)) || message.msg != devicelink::WM_PORTSEARCH) {
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        search.FinishPortSearch();
        seconds = elapsed.count();
        state.SetIterationTime(seconds);
        for (int i = 0; i < search.GetFoundPortList().Count(); ++i) {
            if (search.GetFoundPortList().GetItem(i)->error != devicelink::TJovPortError::jpeCOM) {
                state.SkipWithError("a silent port was not recorded as jpeCOM");
            }
        }
    }
    state.counters["scan_s"] = seconds;
    state.counters["s_per_port"] = seconds / static_cast<double>(portCount);
}

}  // namespace

BENCHMARK(BM_ScanSilentPorts)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
