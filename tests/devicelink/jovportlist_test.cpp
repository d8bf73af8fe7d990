// The port scan against simulated loggers on pseudo-terminals (protocol A)
// and against in-memory ports with scripted replies (protocol B).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ucCheck.h"
#include "common/ucJovReg.h"
#include "devicelink/ubJovPortList.h"
#include "devicelink/ucRS232.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/sim/FakeSerialPort.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimProtocolA.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;
using devicelink::TJovPort;
using devicelink::TJovPortError;
using devicelink::TJovPortSearch;
using devicelink::TJovPortThreadMode;
using devicelink::WM_PORTSEARCH;
using platform::Message;
using platform::SerialPortEntry;

constexpr auto kList = TJovPortThreadMode::jptLIST;
// The window receives the mode as a number in wParam. It is written out here so that a change in
// the order of the enum makes the tests fail.
constexpr std::intptr_t kListOrdinal = 3;
// With this version code the scan treats ports that are not virtual COM ports differently. The
// code 0 used in config() stands for Windows 8 and later.
constexpr int kWindows7 = 10;

// A logger that speaks protocol A.
std::unique_ptr<testsim::SimLogger> MakeLogger(testsim::SimState state = {}) {
    auto logger = std::make_unique<testsim::SimLogger>(std::move(state));
    testsim::InstallProtocolA(*logger);
    return logger;
}

testsim::SimState LoggerNamed(std::string name, std::uint32_t serial = 421337) {
    testsim::SimState state;
    state.name = std::move(name);
    state.serialNumber = serial;
    return state;
}

// The scan's prototype version comes from the settings; each test leaves
// them as it found them.
class PrototypeVersion {
public:
    // The settings object is global. The old value is saved in the initialiser, before the body
    // overwrites it, and the destructor puts it back even when a failed ASSERT leaves the test
    // early.
    explicit PrototypeVersion(std::int32_t version) : saved_(common::RegPrototype.VersionPC) {
        common::RegPrototype.VersionPC = version;
    }
    ~PrototypeVersion() { common::RegPrototype.VersionPC = saved_; }

private:
    std::int32_t saved_;
};

// The fixture holds the surroundings of a scan: the port list it is given, the simulated loggers
// behind those ports, a window that records messages, and a clock that adds up the pauses. Tests
// fill loggers and ports first, then build a TJovPortSearch from config(). The search is a local
// of the test and goes away before the fixture its callbacks point into.
class PortScan : public ::testing::Test {
protected:
    platform::FakeClock clock;
    std::shared_ptr<platform::RecordingReceiver> window = std::make_shared<platform::RecordingReceiver>();
    // Initialised from window, so it has to be declared after it.
    platform::ScopedReceiver registration{window};
    std::vector<std::unique_ptr<testsim::SimLogger>> loggers;
    std::vector<SerialPortEntry> ports;
    std::chrono::milliseconds readTimeout{60};

    // Appends to both lists, so logger i sits on port i as long as a test adds ports in no other
    // way. The returned reference stays valid when more loggers are added, since the vector holds
    // pointers.
    testsim::SimLogger& addLogger(testsim::SimState state = {}, bool vcp = true) {
        loggers.push_back(MakeLogger(std::move(state)));
        ports.push_back({loggers.back()->portPath(), vcp});
        return *loggers.back();
    }

    // Opens ports as the scan would, with a short read time-out, and puts a
    // simulated logger's port on its line.
    devicelink::TJovPortOpener simOpener() {
        // Called from the scan's threads, possibly several at once. It only reads the logger list,
        // so a test must not add loggers while a scan runs.
        return [this](const std::string& path, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            auto port = devicelink::OpenComPort(path, baud, mode, clock);
            // A port that cannot be opened is handed on as null, and the scan records that as
            // jpePORT.
            if (!port) return nullptr;
            // Replaces the time-outs set while opening, so that silent ports do not slow the tests
            // down. readTimeout is read at this moment, and a test can change it any time before
            // the scan.
            port->setTimeouts({1ms, readTimeout, 0ms, 100ms});
            for (auto& logger : loggers)
                if (logger->portPath() == path) return logger->linkPort(std::move(port));
            return port;
        };
    }

    devicelink::TJovPortScanConfig config(devicelink::TJovPortOpener opener = {}) {
        devicelink::TJovPortScanConfig result;
        // Reads the vector when the scan asks for it and not when the configuration is made, so a
        // change to ports takes effect in the next scan.
        result.listPorts = [this] { return ports; };
        result.openPort = opener ? std::move(opener) : simOpener();
        result.clock = &clock;
        result.windowsVersionCode = 0;
        return result;
    }

    std::vector<Message> scanMessages() const {
        std::vector<Message> result;
        for (const auto& message : window->messages())
            if (message.msg == WM_PORTSEARCH) result.push_back(message);
        return result;
    }

    // Waits for at least this many search messages and gives up after 20 s. Because more would
    // satisfy it too, tests that need an exact number check scanMessages() separately.
    bool waitForMessages(std::size_t count) const {
        return window->waitUntil(
            [&](const std::vector<Message>& messages) {
                return std::count_if(messages.begin(), messages.end(),
                                     [](const Message& m) { return m.msg == WM_PORTSEARCH; }) >=
                       static_cast<std::ptrdiff_t>(count);
            },
            20s);
    }

    // Runs one list-mode scan to its end, as the main frame does.
    TJovPortSearch& scan(TJovPortSearch& search) {
        EXPECT_EQ(search.SearchPorts(registration.handle(), kList), 1);
        EXPECT_TRUE(waitForMessages(1));
        search.FinishPortSearch();
        return search;
    }

    // The controller's table: every PC-protocol version of the JOV420.
    static void AcceptJov420(TJovPortSearch& search) {
        // The count has to come first: entries are set by index, and an index outside the table is
        // ignored.
        search.SetValidClassCount(1);
        search.SetValidClass(0, devicelink::kJov420Class, 0x0000, 0x0300);
    }
};

TEST_F(PortScan, IdentifiesALoggerWithSerialNumberAndTrimmedName) {
    const struct {
        const char* name;
        std::string loggerName;
        std::string expected;
    } rows[] = {
        {"plain", "SIM JOV420", "SIM JOV420"},
        {"blanks around", "  Truck 7  ", "Truck 7"},
        {"twelve characters", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"Windows-1252 letters", "Prüfstand °C", "Prüfstand °C"},
        {"blank name", "", ""},
    };
    std::uint32_t serial = 1000;
    // The serial is raised before use, so the rows get 1001 to 1005. The loop below starts again
    // from 1000 to expect the same numbers.
    for (const auto& row : rows) addLogger(LoggerNamed(row.loggerName, ++serial));
    TJovPortSearch search(config());
    AcceptJov420(search);
    scan(search);

    const auto messages = scanMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, kListOrdinal);
    // In list mode one message covers the whole scan, so it carries -1 in place of a port index.
    EXPECT_EQ(messages[0].lParam, -1);
    auto& found = search.GetFoundPortList();
    ASSERT_EQ(found.Count(), static_cast<int>(std::size(rows)));
    serial = 1000;
    for (int i = 0; i < found.Count(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const TJovPort& port = *found.GetItem(i);
        EXPECT_EQ(port.port, loggers[static_cast<std::size_t>(i)]->portPath());
        EXPECT_EQ(port.error, TJovPortError::jpeOK);
        EXPECT_EQ(port.id_class, 26151);
        EXPECT_EQ(port.id_ver_pc, 0x0102);
        EXPECT_EQ(port.id_version, 0);
        EXPECT_EQ(port.id_sn, ++serial);
        EXPECT_EQ(port.id_name, rows[i].expected);
        EXPECT_FALSE(port.search);
    }
}

TEST_F(PortScan, RecordsWhyAPortWasNotIdentified) {
    auto& wrongEcho = addLogger();
    wrongEcho.setHandler(0, testsim::kAnySub, [](testsim::SimState&, std::span<const std::uint8_t> request) {
        // A correct echo returns the six data bytes each raised by one. This handler sends them
        // back unchanged, in a frame that is otherwise valid.
        return testsim::SimReplyData(std::vector<std::uint8_t>(request.begin() + 1, request.begin() + 7));
    });
    auto& silent = addLogger();
    silent.setFaults({.silent = true});
    testsim::SimState foreign;
    foreign.classId = 4711;
    addLogger(foreign);
    testsim::SimState newer;
    newer.versionPC = 0x0400;
    addLogger(newer);
    auto& held = addLogger();
    // The test keeps this port open until the end of the scan, so the scan's own attempt to open
    // it fails.
    auto heldPort = devicelink::OpenComPort(held.portPath(), 9600, 1, clock);
    ASSERT_TRUE(heldPort);
    ports.push_back({"/dev/jov-no-such-port", true});

    const struct {
        const char* name;
        TJovPortError expected;
    } rows[] = {
        {"echo without the increment", TJovPortError::jpeCOM},
        {"silent logger", TJovPortError::jpeCOM},
        {"class outside the family", TJovPortError::jpeCLASS},
        {"PC-protocol version above the accepted range", TJovPortError::jpeCLASS},
        {"port held by a transfer", TJovPortError::jpePORT},
        {"port that does not exist", TJovPortError::jpePORT},
    };
    TJovPortSearch search(config());
    search.SetValidClassCount(1);
    // The lower bound is 0x0100 and not 0 as in AcceptJov420. With 0 the upper bound would not
    // apply, and the logger at 0x0400 would be accepted.
    search.SetValidClass(0, devicelink::kJov420Class, 0x0100, 0x0300);
    scan(search);

    auto& found = search.GetFoundPortList();
    ASSERT_EQ(found.Count(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < found.Count(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Compares the names of the codes, so that a failure prints words and not enum numbers.
        EXPECT_STREQ(devicelink::JovPortErrorName(found.GetItem(i)->error), devicelink::JovPortErrorName(rows[i].expected));
        EXPECT_EQ(found.GetItem(i)->id_sn, 0u);
    }
    // A refused port still shows the class and protocol version that were read. Only the serial
    // number stays 0, because the scan stops before asking for it.
    EXPECT_EQ(found.GetItem(2)->id_class, 4711);
    EXPECT_EQ(found.GetItem(3)->id_ver_pc, 0x0400);
    EXPECT_TRUE(held.frames().empty()) << "a held port is never written to";
    // Each request to the silent logger was tried three times, with a pause
    // after each try.
    EXPECT_EQ(clock.totalSlept(), 3 * devicelink::TJovPortThread::kRetryPause);
}

TEST_F(PortScan, RetriesALostReplyAfterAPauseAndTwoWakeUps) {
    auto& logger = addLogger();
    logger.queueReplyFaults({testsim::ReplyFault::Drop});
    TJovPortSearch search(config());
    scan(search);

    EXPECT_EQ(search.GetFoundPortList().GetItem(0)->error, TJovPortError::jpeOK);
    EXPECT_EQ(clock.totalSlept(), devicelink::TJovPortThread::kRetryPause);
    using testsim::FrameOutcome;
    const auto outcomes = logger.outcomes();
    ASSERT_GE(outcomes.size(), 6u);
    // Only the echo exchange is compared: two wake-ups and the dropped reply, then two new
    // wake-ups and the successful try. The frames after that belong to the later requests.
    const std::vector<FrameOutcome> start(outcomes.begin(), outcomes.begin() + 6);
    EXPECT_EQ(start, (std::vector<FrameOutcome>{FrameOutcome::WakeUp, FrameOutcome::WakeUp, FrameOutcome::Faulted,
                                                FrameOutcome::WakeUp, FrameOutcome::WakeUp, FrameOutcome::Replied}));
}

TEST_F(PortScan, SendsTheIdentificationRequestsOfTheFamily) {
    auto& logger = addLogger();
    TJovPortSearch search(config());
    scan(search);

    std::vector<std::vector<std::uint8_t>> requests;
    for (const auto& frame : logger.frames())
        if (frame.outcome == testsim::FrameOutcome::Replied) requests.push_back(frame.bytes);
    // Seven bytes and their CRC-8 make up the eight-byte request of protocol A.
    auto request = [](std::vector<std::uint8_t> bytes) {
        bytes.push_back(common::CalcCrc8(bytes));
        return bytes;
    };
    ASSERT_EQ(requests.size(), 5u);
    // For the echo only the command byte is compared, since its data are not fixed by this test.
    EXPECT_EQ(requests[0][0], 0x80);
    EXPECT_EQ(requests[1], request({0x81, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(requests[2], request({0x81, 3, 0, 0, 0, 0, 0}));
    // The name is fetched in two requests that differ only in byte 2, the number of the part.
    EXPECT_EQ(requests[3], request({0x83, 5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(requests[4], request({0x83, 5, 1, 0, 0, 0, 0}));
    for (const auto& frame : logger.frames()) EXPECT_EQ(frame.lineBaud, 9600);
}

// The top byte is dropped, so 0x12345678 becomes 0x345678.
TEST_F(PortScan, KeepsTheLow24BitsOfTheSerialNumberAsTheTransferDoes) {
    addLogger(LoggerNamed("X", 0x12345678));
    TJovPortSearch search(config());
    scan(search);
    EXPECT_EQ(search.GetFoundPortList().GetItem(0)->id_sn, 0x345678u);
}

// For this class the protocol version has to equal the configured one exactly. The simulated
// logger reports 0x0102, so 0x0101 is refused, and so is -1, the setting for no version.
TEST_F(PortScan, AcceptsThePrototypeClassOnlyAtTheConfiguredVersion) {
    const struct {
        const char* name;
        std::int32_t configured;
        TJovPortError expected;
    } rows[] = {
        {"no version configured", -1, TJovPortError::jpeCLASS},
        {"other version", 0x0101, TJovPortError::jpeCLASS},
        {"same version", 0x0102, TJovPortError::jpeOK},
    };
    testsim::SimState prototype;
    prototype.classId = devicelink::kPrototypeJovClass;
    addLogger(prototype);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the search, so the setting holds for the whole scan and is restored only
        // after the search is gone.
        PrototypeVersion version(row.configured);
        TJovPortSearch search(config());
        scan(search);
        EXPECT_EQ(search.GetFoundPortList().GetItem(0)->error, row.expected);
    }
}

TEST_F(PortScan, ReadsOtherFamilyClassesByTheirOwnMethods) {
    constexpr std::uint16_t kOtherClass = 30001;
    auto cfg = config();
    // The entry gives the class, how to read its serial number and its name, and the protocol
    // version above which it has a name. The comparison is strict: 0x0102 gets a name and 0x0101
    // does not.
    cfg.family.push_back({kOtherClass, devicelink::TJovSerialMethod::jsmRead6, devicelink::TJovNameMethod::jnmRead3Sub13,
                          0x0101, false});
    const struct {
        const char* name;
        std::uint16_t versionPC;
        std::string expectedName;
    } rows[] = {
        {"name above the minimum version", 0x0102, "Twenty-four characters!!"},
        {"no name at the minimum version", 0x0101, ""},
    };
    for (const auto& row : rows) {
        testsim::SimState state = LoggerNamed("Twenty-four characters!!", 0xA1B2C3D4);
        state.classId = kOtherClass;
        state.versionPC = row.versionPC;
        addLogger(state);
    }
    TJovPortSearch search(cfg);
    scan(search);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].name);
        const TJovPort& port = *search.GetFoundPortList().GetItem(i);
        EXPECT_EQ(port.error, TJovPortError::jpeOK);
        // This class keeps all 32 bits of the serial number, unlike the JOV420, whose top byte is
        // dropped.
        EXPECT_EQ(port.id_sn, 0xA1B2C3D4u);
        EXPECT_EQ(port.id_name, rows[i].expectedName);
    }
}

// A port that is skipped stays at jpeUNKNOWN, which tells the user something else than an error
// code: it was not probed at all. The same two loggers serve both rows, so only the version code
// makes the difference.
TEST_F(PortScan, BeforeWindows8OnlyVirtualComPortsAreProbed) {
    addLogger({}, true);
    addLogger({}, false);
    const struct {
        const char* name;
        int versionCode;
        TJovPortError otherPort;
    } rows[] = {
        {"Windows 7", kWindows7, TJovPortError::jpeUNKNOWN},
        {"Windows 8 and later", 0, TJovPortError::jpeOK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto cfg = config();
        cfg.windowsVersionCode = row.versionCode;
        TJovPortSearch search(cfg);
        scan(search);
        EXPECT_EQ(search.GetFoundPortList().GetItem(0)->error, TJovPortError::jpeOK);
        EXPECT_EQ(search.GetFoundPortList().GetItem(1)->error, row.otherPort);
    }
}

// Even with nothing to probe, one thread starts and posts one message. Without it a window waiting
// for the end of the search would wait for ever. The index is -1 in list mode and -2 in the
// per-port modes.
TEST_F(PortScan, WithoutPortsTheScanStillReports) {
    const struct {
        const char* name;
        TJovPortThreadMode mode;
        std::intptr_t index;
    } rows[] = {
        {"list mode", kList, -1},
        {"per-port mode", TJovPortThreadMode::jptSEARCH_ALL, -2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new window, so messages from the row before are not counted.
        // waitForMessages and scanMessages read the member, and the local receiver registers the
        // new window for the search.
        window = std::make_shared<platform::RecordingReceiver>();
        platform::ScopedReceiver receiver(window);
        TJovPortSearch search(config());
        EXPECT_EQ(search.SearchPorts(receiver.handle(), row.mode), 1);
        ASSERT_TRUE(waitForMessages(1));
        EXPECT_EQ(search.FinishPortSearch(), 0);
        const auto messages = scanMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].wParam, static_cast<std::intptr_t>(row.mode));
        EXPECT_EQ(messages[0].lParam, row.index);
        EXPECT_EQ(search.GetFoundPortList().Count(), 0);
    }
}

// Holds every port open call until released, so a scan stays running.
class OpenGate {
public:
    devicelink::TJovPortOpener wrap(devicelink::TJovPortOpener opener) {
        // The returned opener refers to the gate, so the gate must outlive the search that uses
        // it. Tests therefore declare the gate first.
        return [this, opener](const std::string& path, int baud, std::uint8_t mode) {
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            // The condition is tested before waiting, so opens that arrive after release() go
            // straight through. The gate does not close again.
            changed_.wait(lock, [this] { return open_; });
            // Released before the real open, so that one slow open does not hold up the others or
            // the test thread.
            lock.unlock();
            return opener(path, baud, mode);
        };
    }
    // reached_ stays set, so it does not matter whether the scan arrives before or after this
    // call. After 10 s without an arrival the result is false.
    bool waitReached() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return reached_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;  // guards reached_ and open_
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

TEST_F(PortScan, ASecondSearchWhileOneRunsStartsNothing) {
    addLogger();
    OpenGate gate;
    TJovPortSearch search(config(gate.wrap(simOpener())));
    EXPECT_EQ(search.SearchPorts(registration.handle(), kList), 1);
    ASSERT_TRUE(gate.waitReached());
    EXPECT_TRUE(search.PortSearchActive());
    // A return value of 0 means that no thread was started, and the running scan goes on
    // undisturbed.
    EXPECT_EQ(search.SearchPorts(registration.handle(), kList), 0);
    gate.release();
    ASSERT_TRUE(waitForMessages(1));
    // Still running until the window has taken the results.
    EXPECT_EQ(search.SearchPorts(registration.handle(), kList), 0);
    EXPECT_EQ(search.FinishPortSearch(), 1);
    EXPECT_FALSE(search.PortSearchActive());
    EXPECT_EQ(scanMessages().size(), 1u);
    EXPECT_EQ(search.GetFoundPortList().GetItem(0)->error, TJovPortError::jpeOK);

    // The next scan replaces the found ports.
    ports.clear();
    scan(search);
    EXPECT_EQ(search.GetFoundPortList().Count(), 0);
}

// Eight threads ask at the same time. The one that wins adds 1 and the others add 0, so the sum
// must be 1. A caller that arrives after the scan has ended also gets 0, because the search stays
// active until FinishPortSearch.
TEST_F(PortScan, ConcurrentSearchRequestsStartOneScan) {
    TJovPortSearch search(config());
    std::atomic<int> started{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] { started += search.SearchPorts(registration.handle(), kList); });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(waitForMessages(1));
    search.FinishPortSearch();
}

TEST_F(PortScan, DestroyingTheSearchStopsARunningScan) {
    // A long read time-out keeps the first probes busy while the search is destroyed.
    readTimeout = 500ms;
    constexpr int kParallel = devicelink::TJovPortThread::kMaxParallelProbes;
    // Four loggers more than can be probed at once, so the last four are still waiting for their
    // turn when the stop comes.
    for (int i = 0; i < kParallel + 4; ++i) addLogger().setFaults({.silent = true});
    {
        TJovPortSearch search(config());
        EXPECT_EQ(search.SearchPorts(registration.handle(), kList), 1);
        // Ensures that probing has really begun before the end of the block destroys the search.
        ASSERT_TRUE(loggers[0]->waitForFrames(1, 10s));
    }
    // The stop came while the first ports were probed: the others were
    // never opened.
    for (int i = kParallel; i < kParallel + 4; ++i) EXPECT_TRUE(loggers[static_cast<std::size_t>(i)]->frames().empty()) << i;
    // A scan that is stopped early still posts its one closing message.
    EXPECT_EQ(scanMessages().size(), 1u);
}

// Silent in-memory ports that count how many are open at once. The first
// read of each port waits (at most 2 s) until kMaxParallelProbes ports have
// been open together, so a scan that probes that many side by side shows it
// every time, whatever the machine's load.
class ConcurrentPorts {
public:
    static constexpr int kWanted = devicelink::TJovPortThread::kMaxParallelProbes;

    devicelink::TJovPortOpener opener() {
        return [this](const std::string&, int, std::uint8_t) -> devicelink::TComHandle {
            // Opening and counting happen under one lock, so maxOpen_ is the true peak. The
            // notification wakes reads that wait for the peak to be reached.
            std::lock_guard lock(mutex_);
            maxOpen_ = std::max(maxOpen_, ++open_);
            changed_.notify_all();
            return std::make_unique<Port>(*this);
        };
    }
    int maxOpen() const {
        std::lock_guard lock(mutex_);
        return maxOpen_;
    }

private:
    class Port final : public platform::SerialPort {
    public:
        explicit Port(ConcurrentPorts& owner) : owner_(owner) {}
        // close() may run before the destructor does. The open_ flag makes the second call do
        // nothing, so each port is subtracted from the count only once.
        ~Port() override { close(); }
        bool isOpen() const override { return open_; }
        bool setLineSettings(int) override { return true; }
        bool setBufferSizes(std::size_t, std::size_t) override { return true; }
        bool setTimeouts(const platform::SerialTimeouts&) override { return true; }
        bool setDtr(bool) override { return true; }
        bool setRts(bool) override { return true; }
        bool clearErrors() override { return true; }
        bool purge() override { return true; }
        std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
        // Returning 0 bytes looks like a time-out to the scan. Only the first read of a port
        // waits, so the later tries cost no real time.
        std::optional<std::size_t> read(std::span<std::uint8_t>) override {
            if (!waited_) {
                waited_ = true;
                std::unique_lock lock(owner_.mutex_);
                // Tests the peak and not the current count. The peak does not fall, so a thread
                // that wakes after other ports have closed still sees the condition met.
                owner_.changed_.wait_for(lock, 2s, [this] { return owner_.maxOpen_ >= kWanted; });
            }
            return 0;
        }
        bool close() override {
            if (!open_) return true;
            open_ = false;
            std::lock_guard lock(owner_.mutex_);
            --owner_.open_;
            return true;
        }

    private:
        // The ports refer back to their owner, which must therefore live longer than the search
        // that holds them.
        ConcurrentPorts& owner_;
        bool open_ = true;
        bool waited_ = false;
    };

    mutable std::mutex mutex_;  // guards open_ and maxOpen_
    std::condition_variable changed_;
    int open_ = 0;
    int maxOpen_ = 0;
};

TEST_F(PortScan, ProbesAtMostEightPortsAtATime) {
    // Three times as many ports as may be open together, so the limit has to hold while finished
    // probes make room for new ones.
    for (int i = 0; i < 3 * ConcurrentPorts::kWanted; ++i) ports.push_back({"/dev/silent" + std::to_string(i), true});
    ConcurrentPorts lines;
    TJovPortSearch search(config(lines.opener()));
    scan(search);
    // Equality checks both sides: more open ports would break the limit, and fewer would mean that
    // the ports are not probed in parallel.
    EXPECT_EQ(lines.maxOpen(), ConcurrentPorts::kWanted);
    ASSERT_EQ(search.GetFoundPortList().Count(), 3 * ConcurrentPorts::kWanted);
    for (int i = 0; i < search.GetFoundPortList().Count(); ++i) {
        EXPECT_EQ(search.GetFoundPortList().GetItem(i)->error, TJovPortError::jpeCOM) << i;
    }
    EXPECT_EQ(scanMessages().size(), 1u);
    // Each port was probed as a lone probe does it: three tries, a pause after each.
    EXPECT_EQ(clock.totalSlept(), 3 * ConcurrentPorts::kWanted * 3 * devicelink::TJovPortThread::kRetryPause);
}

// Probed side by side, the ports keep their places in the list and each
// gets its own outcome; the window gets one message at the end.
TEST_F(PortScan, ParallelProbesKeepEachResultInItsPlace) {
    struct Expected {
        TJovPortError error;
        std::string name;
    };
    std::vector<Expected> expected;
    // Four kinds of port take turns, so neighbours finish at different times and in a different
    // order from the one in which they started. expected and ports grow together, one entry per
    // pass.
    for (int i = 0; i < 20; ++i) {
        switch (i % 4) {
            case 0:
                addLogger(LoggerNamed("Logger " + std::to_string(i), 5000 + static_cast<std::uint32_t>(i)));
                expected.push_back({TJovPortError::jpeOK, "Logger " + std::to_string(i)});
                break;
            case 1:
                addLogger().setFaults({.silent = true});
                expected.push_back({TJovPortError::jpeCOM, ""});
                break;
            case 2:
                ports.push_back({"/dev/jov-no-such-port" + std::to_string(i), true});
                expected.push_back({TJovPortError::jpePORT, ""});
                break;
            default:
                addLogger({}, false);  // not a virtual COM port: not probed under "Windows 7"
                expected.push_back({TJovPortError::jpeUNKNOWN, ""});
                break;
        }
    }
    auto cfg = config();
    cfg.windowsVersionCode = kWindows7;
    TJovPortSearch search(cfg);
    scan(search);
    auto& found = search.GetFoundPortList();
    ASSERT_EQ(found.Count(), 20);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const TJovPort& port = *found.GetItem(i);
        EXPECT_EQ(port.port, ports[static_cast<std::size_t>(i)].path);
        EXPECT_STREQ(devicelink::JovPortErrorName(port.error),
                     devicelink::JovPortErrorName(expected[static_cast<std::size_t>(i)].error));
        EXPECT_EQ(port.id_name, expected[static_cast<std::size_t>(i)].name);
        // Name and serial number contain the index, so a result stored in the wrong place is
        // noticed: port 8 must show Logger 8 and 5008.
        EXPECT_EQ(port.id_sn, port.error == TJovPortError::jpeOK ? 5000u + static_cast<std::uint32_t>(i) : 0u);
    }
    const auto messages = scanMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, kListOrdinal);
    EXPECT_EQ(messages[0].lParam, -1);
}

TEST_F(PortScan, PerPortModesStartOneThreadPerPort) {
    addLogger({}, true);
    addLogger({}, false);
    addLogger({}, true);
    // The number of indexes is also the expected number of threads and of messages. In fast mode
    // port 1 is left out because it is not a virtual COM port.
    const struct {
        const char* name;
        TJovPortThreadMode mode;
        std::vector<std::intptr_t> indexes;
    } rows[] = {
        {"all ports", TJovPortThreadMode::jptSEARCH_ALL, {0, 1, 2}},
        {"fast: virtual COM ports only", TJovPortThreadMode::jptSEARCH_FAST, {0, 2}},
        {"list of ports", TJovPortThreadMode::jptSEARCH_LIST, {0, 1, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window = std::make_shared<platform::RecordingReceiver>();
        platform::ScopedReceiver receiver(window);
        TJovPortSearch search(config());
        EXPECT_EQ(search.SearchPorts(receiver.handle(), row.mode), static_cast<int>(row.indexes.size()));
        ASSERT_TRUE(waitForMessages(row.indexes.size()));
        search.FinishPortSearch();
        std::vector<std::intptr_t> indexes;
        for (const auto& message : scanMessages()) {
            EXPECT_EQ(message.wParam, static_cast<std::intptr_t>(row.mode));
            indexes.push_back(message.lParam);
        }
        // The threads end in any order, so the messages are sorted before the comparison.
        std::sort(indexes.begin(), indexes.end());
        EXPECT_EQ(indexes, row.indexes);
        for (int i = 0; i < 3; ++i) {
            const bool probed = std::find(row.indexes.begin(), row.indexes.end(), i) != row.indexes.end();
            // The search flag marks the ports that a thread was started for. A port left out keeps
            // it false and stays at jpeUNKNOWN.
            EXPECT_EQ(search.GetFoundPortList().GetItem(i)->search, probed);
            EXPECT_EQ(search.GetFoundPortList().GetItem(i)->error,
                      probed ? TJovPortError::jpeOK : TJovPortError::jpeUNKNOWN);
        }
    }
}

TEST(PortScanClasses, ValidClassTable) {
    using devicelink::TValidJovClasses;
    // An entry is the class, the first accepted protocol version and the last. The rows show two
    // cases where the last one does not limit: with a first version of 0, 0x0500 passes despite
    // 0x0300, and with a last version of 0, 0xFFFF passes.
    const TValidJovClasses controller{{26151, 0x0000, 0x0300}};
    const TValidJovClasses range{{26151, 0x0100, 0x0200}, {4711, 0x0300, 0x0000}};
    const struct {
        const char* name;
        const TValidJovClasses* table;
        std::uint16_t id_class;
        std::uint16_t versionPC;
        bool valid;
    } rows[] = {
        {"empty table accepts any class", nullptr, 4711, 0x0999, true},
        {"controller table, version 0", &controller, 26151, 0x0000, true},
        {"controller table, version above until", &controller, 26151, 0x0500, true},
        {"controller table, other class", &controller, 26150, 0x0102, false},
        {"range, below from", &range, 26151, 0x00FF, false},
        {"range, at from", &range, 26151, 0x0100, true},
        {"range, at until", &range, 26151, 0x0200, true},
        {"range, above until", &range, 26151, 0x0201, false},
        {"open range, below from", &range, 4711, 0x02FF, false},
        {"open range, far above from", &range, 4711, 0xFFFF, true},
    };
    const TValidJovClasses empty;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TJovPort port;
        port.id_class = row.id_class;
        port.id_ver_pc = row.versionPC;
        // A null pointer in the row stands for the empty table, which accepts any class.
        EXPECT_EQ(port.IsValidClass(row.table ? *row.table : empty), row.valid);
    }
}

// IsValidClass() without an argument uses a table shared by the whole process. Setting its count
// to 0 near the end also empties it again for the tests that run later.
TEST(PortScanClasses, TheProcessTableIsSetByIndex) {
    devicelink::SetValidClassCount(1);
    devicelink::SetValidClass(0, 26151, 0, 0x0300);
    devicelink::SetValidClass(1, 4711, 0, 0);  // outside the table: ignored
    TJovPort port;
    port.id_class = 4711;
    EXPECT_FALSE(port.IsValidClass());
    port.id_class = 26151;
    // Above the last version 0x0300, but accepted because the first version of the entry is 0.
    port.id_ver_pc = 0x0777;
    EXPECT_TRUE(port.IsValidClass());
    devicelink::SetValidClassCount(0);
    port.id_class = 4711;
    EXPECT_TRUE(port.IsValidClass());
}

// ------------------------------------------------------------- protocol B

// Protocol B replies: byte 0 and data, CRC-16 of bytes 0..5 high byte first.
std::vector<std::uint8_t> ReplyB(std::vector<std::uint8_t> bytes) {
    // Fills up with zeros, or cuts, to the six bytes that the CRC covers. Requests have the same
    // layout, so the tests also use this function to build the requests they expect.
    bytes.resize(6, 0);
    const std::uint16_t crc = devicelink::CalcCrc16(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return bytes;
}

class PortScanProtocolB : public PortScan {
protected:
    // One line serves the whole test. Replies are queued in incoming before the scan starts, and
    // the requests collect in written.
    std::shared_ptr<testsim::FakeLine> lineB = std::make_shared<testsim::FakeLine>();

    void queue(const std::vector<std::uint8_t>& reply) { lineB->incoming.insert(lineB->incoming.end(), reply.begin(), reply.end()); }

    // A device of class `classId` answering echo, class, serial number and name.
    void scriptDevice(std::uint16_t classId, bool complete = true) {
        queue(ReplyB({0, 0x22, 0x44}));
        queue(ReplyB({1, 0, static_cast<std::uint8_t>(classId >> 8), static_cast<std::uint8_t>(classId & 0xFF)}));
        if (!complete) return;
        // One memory read takes two exchanges: command 39 selects the place, and command 10
        // fetches four bytes. The 10 put in front is byte 0 of the second reply.
        auto memory = [&](std::vector<std::uint8_t> fetched) {
            queue(ReplyB({39}));
            fetched.insert(fetched.begin(), 10);
            queue(ReplyB(fetched));
        };
        // The serial number comes from the last three bytes, high byte first: 0x0A0B0C. The next
        // four reads give the 16 characters of the name, with blanks at both ends that must be
        // trimmed to B-Device.
        memory({0, 0x0A, 0x0B, 0x0C});
        memory({' ', ' ', 'B', '-'});
        memory({'D', 'e', 'v', 'i'});
        memory({'c', 'e', ' ', ' '});
        memory({' ', ' ', ' ', ' '});
    }

    // Protocol A ports (mode 3) answer nothing; protocol B ports (mode 2)
    // read the scripted line.
    devicelink::TJovPortOpener fakeOpener() {
        return [this](const std::string&, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            // A new empty line for each open, so protocol A cannot take bytes from the script
            // meant for protocol B.
            if (mode == devicelink::TJovPortThread::kModeA) return std::make_unique<testsim::FakeSerialPort>(std::make_shared<testsim::FakeLine>());
            lineB->open = true;
            // Applies the real settings for the mode to the fake port, so a test can check the
            // baud rate, the time-outs and the pause after raising RTS.
            return devicelink::ConfigureComPort(std::make_unique<testsim::FakeSerialPort>(lineB), baud, mode, clock);
        };
    }

    // The result points into the list owned by search_, which is why the search is a member. It is
    // valid only until the next call replaces the search.
    const TJovPort& scanOne(TJovPortThreadMode mode, int versionCode) {
        ports = {{"/dev/ttyS7", false}};
        auto cfg = config(fakeOpener());
        cfg.windowsVersionCode = versionCode;
        search_ = std::make_unique<TJovPortSearch>(cfg);
        search_->SetValidClassCount(1);
        search_->SetValidClass(0, 26151, 0, 0x0300);
        // Messages of earlier scans in the same test stay in the window, so the wait is for one
        // more than there were.
        const std::size_t before = scanMessages().size();
        EXPECT_EQ(search_->SearchPorts(registration.handle(), mode), 1);
        EXPECT_TRUE(waitForMessages(before + 1));
        search_->FinishPortSearch();
        return *search_->GetFoundPortList().GetItem(0);
    }

    std::unique_ptr<TJovPortSearch> search_;
};

TEST_F(PortScanProtocolB, IdentifiesTheSecondDeviceClass) {
    scriptDevice(1);
    // The port is not a virtual COM port, so under Windows 7 the scan goes straight to protocol B.
    // The total pause checked at the end confirms it, as it has no room for the retries of
    // protocol A.
    const TJovPort& port = scanOne(TJovPortThreadMode::jptSEARCH_ALL, kWindows7);
    EXPECT_EQ(port.error, TJovPortError::jpeOK);
    EXPECT_EQ(port.id_class, 1);
    EXPECT_EQ(port.id_sn, 0x0A0B0Cu);
    EXPECT_EQ(port.id_name, "B-Device");
    EXPECT_EQ(lineB->baudRate, 115200);
    EXPECT_EQ(lineB->timeouts, devicelink::ComPortModeOf(devicelink::TJovPortThread::kModeB)->timeouts);
    // Nothing is left over, so the scan asked for each scripted reply.
    EXPECT_TRUE(lineB->incoming.empty());
    // Echo, class, then five memory reads of two requests each.
    ASSERT_EQ(lineB->written.size(), 12u);
    const auto& echo = lineB->written[0];
    EXPECT_EQ(echo[0], 0x80);
    // The CRC is calculated from the bytes actually sent, because the data of the echo are not
    // fixed here. It covers bytes 0 to 5, with the high byte sent first.
    const std::uint16_t crc = devicelink::CalcCrc16(std::span(echo).first(6));
    EXPECT_EQ(echo[6], crc >> 8);
    EXPECT_EQ(echo[7], crc & 0xFF);
    EXPECT_EQ(lineB->written[1], ReplyB({0x81, 0, 0, 0, 0, 1}));
    // Requests 2 and 3 are the first memory read, the one for the serial number. Request 4 begins
    // the first read of the name, at 80.
    EXPECT_EQ(lineB->written[2], ReplyB({0x80 | 39, 0, 5}));
    EXPECT_EQ(lineB->written[3], ReplyB({0x80 | 10}));
    EXPECT_EQ(lineB->written[4], ReplyB({0x80 | 39, 0, 80}));
    // 500 ms after raising RTS, 100 ms in each memory read.
    EXPECT_EQ(clock.totalSlept(), 500ms + 5 * devicelink::TJovPortThread::kMemoryReadPause);
}

// With version code 0 protocol A is tried first. Its line stays silent, and only then is the port
// opened again for protocol B.
TEST_F(PortScanProtocolB, FollowsProtocolAWhenItFindsNoLogger) {
    scriptDevice(1);
    const TJovPort& port = scanOne(TJovPortThreadMode::jptSEARCH_ALL, 0);
    EXPECT_EQ(port.error, TJovPortError::jpeOK);
    EXPECT_EQ(port.id_name, "B-Device");
}

// Protocol B accepts class 1 only, so 26151 is refused although the table set in scanOne contains
// it. The list search applies that table as well and therefore refuses class 1, which the search
// over all ports accepts.
TEST_F(PortScanProtocolB, RejectsOtherClasses) {
    const struct {
        const char* name;
        std::uint16_t classId;
        TJovPortThreadMode mode;
    } rows[] = {
        {"class other than 1", 26151, TJovPortThreadMode::jptSEARCH_ALL},
        {"class 1 outside the accepted table in the list search", 1, TJovPortThreadMode::jptSEARCH_LIST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes whatever the previous row left unread, so that this row starts with its own echo
        // reply.
        lineB->incoming.clear();
        scriptDevice(row.classId, false);
        EXPECT_EQ(scanOne(row.mode, kWindows7).error, TJovPortError::jpeCLASS);
    }
}

TEST_F(PortScanProtocolB, ARejectedReplyIsTriedThreeTimes) {
    queue(ReplyB({0x80, 0x22, 0x44}));  // byte 0 not below $80
    auto wrongCrc = ReplyB({0, 0x22, 0x44});
    // Flips one bit in the low byte of the CRC and leaves the data correct, so only the check of
    // the CRC can refuse this reply.
    wrongCrc.back() ^= 1;
    queue(wrongCrc);
    auto tooShort = ReplyB({0, 0x22, 0x44});
    // The short reply has to be queued last. With a byte missing, the scan would otherwise fill it
    // up from the reply that follows.
    tooShort.pop_back();
    queue(tooShort);
    const TJovPort& port = scanOne(TJovPortThreadMode::jptSEARCH_ALL, kWindows7);
    EXPECT_EQ(port.error, TJovPortError::jpeCOM);
    // Each refused reply costs one of the three tries, and the class is not requested after the
    // echo has failed.
    EXPECT_EQ(lineB->written.size(), 3u);
}

}  // namespace
