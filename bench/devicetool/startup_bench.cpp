// How long the device tool takes from building its main frame to showing the
// tile of one connected logger, against the port scan alone (what
// `jovdiag scan` runs), on the same simulated logger's pseudo-terminal, in
// the same run. Real clocks throughout, as the program runs.
//
// The frame's first scan waits for its start-up timer (Timer1, 1000 ms):
// the figure "frame to tile" includes that second; "frame minus timer"
// subtracts the timer's interval. The tile is shown once its connect chain
// (PIN status, configuration, record list) has finished. The transfers'
// fixed waits (1000 ms between starting a measurement and reading it, in
// the PIN status and the configuration read) are counted by the clock the
// frame is given and shown apart. Target: frame minus timer <= 1.5 x the
// scan alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "devicelink/ubJovPortList.h"
#include "devicetool/app/fmeDevice.h"
#include "devicetool/app/uMainAppFramePXNJOV420.h"
#include "devicetool/uDevices.h"
#include "devicetool/ubController.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/portlist.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimProtocolA.h"
#include "tools/jovsim/SimMission.h"

namespace {

using namespace jov;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::uint32_t kSerial = 421337;
constexpr int kRounds = 5;
constexpr int kWaitLimitMs = 60000;

// The system clock, summing what the transfers sleep.
class SleepCountingClock final : public platform::Clock {
public:
    TimePoint steadyNow() override { return platform::SystemClock::instance().steadyNow(); }
    platform::TDateTime localNow() override { return platform::SystemClock::instance().localNow(); }
    void sleepFor(Duration duration) override {
        sleptNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
        platform::SystemClock::instance().sleepFor(duration);
    }
    double sleptMs() const { return static_cast<double>(sleptNs_.load()) / 1e6; }

private:
    std::atomic<std::int64_t> sleptNs_{0};
};

struct FrameTiming {
    double totalMs = -1;  // from constructing the frame to the tile shown
    double sleptMs = 0;   // of that, the transfers' fixed waits
};

devicelink::TJovPortScanConfig ScanConfig(const std::string& port) {
    devicelink::TJovPortScanConfig config;
    config.listPorts = [port] { return std::vector<platform::SerialPortEntry>{{port, false}}; };
    config.windowsVersionCode = 5;
    return config;
}

// The scan as `jovdiag scan` runs it: list mode, one message at its end.
double ScanAloneMs(const std::string& port) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    devicelink::TJovPortSearch search(ScanConfig(port));
    search.SetValidClassCount(1);
    search.SetValidClass(0, devicelink::kJov420Class, 0x0000, 0x0300);
    const auto start = std::chrono::steady_clock::now();
    if (search.SearchPorts(registration.handle(), devicelink::TJovPortThreadMode::jptLIST) != 1) return -1;
    platform::Message message;
    while (!window->waitNext(message, std::chrono::seconds(1)) || message.msg != devicelink::WM_PORTSEARCH) {
    }
    search.FinishPortSearch();
    const double ms = Ms(std::chrono::steady_clock::now() - start).count();
    return search.GetFoundPortList().Count() == 1 && search.GetFoundPortList().GetItem(0)->id_sn == kSerial ? ms : -1;
}

// From constructing the frame to its one tile shown and idle.
FrameTiming FrameToTile(const std::string& port) {
    SleepCountingClock clock;
    devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();
    devicelink::TJovPortSearch search(ScanConfig(port));
    devicetool::TFrameServices services;
    services.portSearch = &search;
    services.clock = &clock;
    services.launchViewer = [](const std::string&, bool) {};
    QElapsedTimer elapsed;
    elapsed.start();
    auto frame = std::make_unique<devicetool::TMainAppFramePXNJOV420>(services);
    frame->show();
    const bool shown = QTest::qWaitFor(
        [&] {
            const devicetool::TfrmDevice* tile = frame->tile(0);
            return tile != nullptr && tile->isVisible() && !tile->chain().isProcessing();
        },
        kWaitLimitMs);
    const double ms = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    frame.reset();
    devicetool::ControllerList.reset();
    return shown ? FrameTiming{ms, clock.sleptMs()} : FrameTiming{};
}

std::string Fixed(double value, int digits) {
    return platform::FormatFloat(digits == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(digits), '0'), value);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testsim::SimLogger sim{simmission::MissionLoggerState(kSerial, "SIM JOV420")};
    testsim::InstallProtocolA(sim);
    simmission::LoadMission(sim, simmission::DefaultMission());
    const std::string port = sim.portPath();

    double bestScan = 1e18;
    FrameTiming bestFrame{1e18, 0};
    for (int round = 0; round < kRounds; ++round) {
        const double scan = ScanAloneMs(port);
        const FrameTiming frame = FrameToTile(port);
        if (scan < 0 || frame.totalMs < 0) {
            std::fprintf(stderr, "startup_bench: round %d found no logger\n", round + 1);
            return 1;
        }
        bestScan = std::min(bestScan, scan);
        if (frame.totalMs < bestFrame.totalMs) bestFrame = frame;
    }
    const double timer = devicetool::TMainAppFramePXNJOV420::kTimer1Ms;
    const double withoutTimer = bestFrame.totalMs - timer;
    const double withoutWaits = withoutTimer - bestFrame.sleptMs;
    std::printf("best of %d rounds\n", kRounds);
    std::printf("scan alone:                 %s ms\n", Fixed(bestScan, 1).c_str());
    std::printf("frame to tile:              %s ms (includes the %s ms start-up timer)\n",
                Fixed(bestFrame.totalMs, 1).c_str(), Fixed(timer, 0).c_str());
    std::printf("frame minus timer:          %s ms, ratio %s (target <= 1.5)\n", Fixed(withoutTimer, 1).c_str(),
                Fixed(withoutTimer / bestScan, 2).c_str());
    std::printf("of which fixed waits slept: %s ms\n", Fixed(bestFrame.sleptMs, 1).c_str());
    std::printf("frame minus timer, waits:   %s ms, ratio %s\n", Fixed(withoutWaits, 1).c_str(),
                Fixed(withoutWaits / bestScan, 2).c_str());
    return 0;
}
