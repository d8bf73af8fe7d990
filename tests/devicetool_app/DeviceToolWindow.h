// The device tool's main frame over the simulated logger: the logger runs
// in-process on a pseudo-terminal offered through JOV_SERIAL_PORTS, HOME
// and the documents folder are a scratch folder, the transfers run on a
// fake clock and the dialogs answer from a script. The timers are stopped;
// tests call their slots.
#pragma once

#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ucExceptions.h"
#include "common/ucJovReg.h"
#include "devicelink/ubJovPortList.h"
#include "devicelink/ubTransferCom.h"
#include "devicetool/app/fmeDevice.h"
#include "devicetool/app/uMainAppFramePXNJOV420.h"
#include "devicetool/ubController.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/portlist.h"
#include "tests/devicetool/TileHarness.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/sim/ScriptedDialogs.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimProtocolA.h"
#include "tools/jovsim/SimMission.h"

namespace jov::tooltest {

inline constexpr std::uint32_t kSimSerial = 421337;
inline constexpr int kWaitMs = 60000;

// The named child of a window; the test fails (throws) when there is none.
template <typename T>
T& Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

// A transfer that runs until it is cancelled (it then ends with code 3),
// so that a tile stays in its task while a test looks at it.
class UntilCancelled final : public devicelink::TTransfer {
public:
    UntilCancelled() : TTransfer(std::make_unique<devicelink::TTransferParam>()) {}
    ~UntilCancelled() override {
        Terminate();
        WaitFor();
    }

protected:
    void executeFrame() override {
        while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        throw common::EJov(common::JovCode::Cancelled, "cancelled");
    }
};

// Sets an environment variable for the scope's lifetime.
class EnvScope {
public:
    EnvScope(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvScope() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class DeviceToolWindow : public ::testing::Test {
protected:
    DeviceToolWindow() {
        testsim::InstallProtocolA(sim);
        simmission::LoadMission(sim, simmission::DefaultMission());
        common::Settings.sRegFileDir = home.path() + "/data/";
        std::filesystem::create_directories(home.path() + "/data");
        common::Settings.sJOV = "JOV420_";
        common::ReaderSettings.FileMode = 1;
        devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();
        frame = std::make_unique<devicetool::TMainAppFramePXNJOV420>(services());
        frame->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        frame->findChild<QTimer*>(QStringLiteral("BatTimer"))->stop();
        frame->resize(1600, 900);
        frame->show();
    }
    ~DeviceToolWindow() override {
        frame.reset();
        devicetool::ControllerList.reset();
    }

    devicetool::TFrameServices services() {
        devicetool::TFrameServices s;
        s.dialogs = &dialogs;
        s.clock = &clock;
        s.opener = [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            auto port = devicelink::OpenComPort(name, baud, mode, clock);
            if (!port) return nullptr;
            port->setTimeouts({replyPerByte, replyTimeout, std::chrono::milliseconds(0), replyTimeout});
            return simOn(name).linkPort(std::move(port));
        };
        s.portSearch = &search;
        s.launchViewer = [this](const std::string& fileName, bool viewer) { launches.emplace_back(fileName, viewer); };
        return s;
    }

    devicelink::TJovPortScanConfig scanConfig() {
        devicelink::TJovPortScanConfig config;
        // Only the ports the environment offers: the simulated logger.
        config.listPorts = [] { return platform::ListSerialPorts("/nonexistent", std::getenv("JOV_SERIAL_PORTS")); };
        // The scan's ports are linked as the transfers' are, so that every
        // byte on the simulated line is accounted for.
        config.openPort = [this](const std::string& name, int baud, std::uint8_t mode) {
            return simOn(name).linkPort(devicelink::OpenComPort(name, baud, mode, platform::SystemClock::instance()));
        };
        config.windowsVersionCode = 5;
        return config;
    }

    devicetool::TfrmDevice* tile() const { return frame->tile(0); }

    // One more simulated logger with the default mission, offered beside
    // the others; call before the scan that is to find it.
    testsim::SimLogger& addLogger(std::uint32_t serial) {
        auto& logger = *moreSims.emplace_back(
            std::make_unique<testsim::SimLogger>(simmission::MissionLoggerState(serial, "SIM JOV420")));
        testsim::InstallProtocolA(logger);
        simmission::LoadMission(logger, simmission::DefaultMission());
        std::string ports = sim.portPath();
        for (const auto& more : moreSims) ports += ":" + more->portPath();
        ::setenv("JOV_SERIAL_PORTS", ports.c_str(), 1);
        return logger;
    }

    // The simulated logger behind a port path (the first one for a path
    // that is none of theirs).
    testsim::SimLogger& simOn(const std::string& port) {
        for (const auto& more : moreSims) {
            if (more->portPath() == port) return *more;
        }
        return sim;
    }

    devicetool::TfrmDevice* tileOf(std::uint32_t serial) const {
        for (int i = 0; i < frame->tileCount(); ++i) {
            if (frame->tile(i)->chain().serial == serial) return frame->tile(i);
        }
        return nullptr;
    }

    // The first scan finds every offered logger and their connect chains
    // show their tiles.
    void connectLoggers() {
        const int count = 1 + static_cast<int>(moreSims.size());
        frame->Timer1Timer();
        ASSERT_TRUE(QTest::qWaitFor(
            [this, count] {
                if (frame->tileCount() != count) return false;
                for (int i = 0; i < count; ++i) {
                    const auto& chain = frame->tile(i)->chain();
                    if (!chain.visible || chain.isProcessing()) return false;
                }
                return true;
            },
            kWaitMs))
            << "not every logger shows as a tile";
    }

    bool waitIdle(const devicetool::TfrmDevice& t) {
        return QTest::qWaitFor(
            [&t] { return !t.chain().isProcessing() && t.chain().controller().transfer() == nullptr; }, kWaitMs);
    }

    // The first scan finds the logger and its connect chain shows the tile.
    void connectLogger() {
        frame->Timer1Timer();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return frame->tileCount() == 1 && tile()->chain().visible && !tile()->chain().isProcessing(); },
            kWaitMs))
            << "no tile";
    }

    bool waitIdle() {
        return QTest::qWaitFor(
            [this] { return !tile()->chain().isProcessing() && tile()->chain().controller().transfer() == nullptr; },
            kWaitMs);
    }

    // Generous, so that a loaded machine (sanitizers, parallel tests) does
    // not turn a slow reply into a failure; tests of a silent logger shorten it.
    std::chrono::milliseconds replyTimeout{1000};
    std::chrono::milliseconds replyPerByte{1};
    SettingsScope settingsScope;
    TempFolder home;
    EnvScope homeEnv{"HOME", home.path()};
    EnvScope documentsEnv{"XDG_DOCUMENTS_DIR", home.path() + "/Documents"};
    EnvScope configEnv{"XDG_CONFIG_HOME", home.path() + "/.config"};
    testsim::SimLogger sim{simmission::MissionLoggerState(kSimSerial, "SIM JOV420")};
    // Loggers beyond the first (addLogger); they outlive the frame.
    std::vector<std::unique_ptr<testsim::SimLogger>> moreSims;
    EnvScope portsEnv{"JOV_SERIAL_PORTS", sim.portPath()};
    platform::FakeClock clock{platform::EncodeDateTime(2026, 12, 1, 12, 0, 0)};
    testsim::ScriptedDialogs dialogs;
    JovDlgScope jovDlg{&dialogs};
    devicelink::TJovPortSearch search{scanConfig()};
    std::vector<std::pair<std::string, bool>> launches;
    std::unique_ptr<devicetool::TMainAppFramePXNJOV420> frame;
};

}  // namespace jov::tooltest
