#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include "platform/portlist.h"
#include "platform/portmonitor.h"

using namespace jov::platform;
namespace fs = std::filesystem;

namespace {

// A fake /sys/class/tty: a folder per tty, with a "device" entry for those
// that have hardware behind them and, where given, the "type" file the
// serial core writes (the UART type; 0 when there is none).
struct FakeTty {
    FakeTty(std::string ttyName, bool device, std::optional<std::string> typeText = std::nullopt)
        : name(std::move(ttyName)), hasDevice(device), type(std::move(typeText)) {}
    std::string name;
    bool hasDevice;
    std::optional<std::string> type;
};

std::string makeSysTree(const std::vector<FakeTty>& ttys) {
    // One tree per test: ctest runs the tests of this file in parallel.
    const fs::path root = fs::path(::testing::TempDir()) /
                          (std::string("sys_class_tty.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& tty : ttys) {
        fs::create_directories(root / tty.name);
        if (tty.hasDevice) fs::create_directories(root / tty.name / "device");
        if (tty.type) std::ofstream(root / tty.name / "type", std::ios::binary) << *tty.type;
    }
    return root.string();
}


std::vector<std::string> paths(const std::vector<SerialPortEntry>& ports) {
    std::vector<std::string> out;
    for (const auto& p : ports) out.push_back(p.path + (p.vcp ? "*" : ""));
    return out;
}

}  // namespace

TEST(PortList, KernelPortsWithDevicesInNaturalOrderThenEnvironment) {
    const auto sys = makeSysTree({{"ttyS10", true}, {"ttyS2", true}, {"tty1", false}, {"ttyUSB0", true},
                                  {"ttyACM1", true}, {"ptmx", false}});
    EXPECT_EQ(paths(ListSerialPorts(sys, "/dev/pts/7:/dev/ttyUSB0::/tmp/sim")),
              (std::vector<std::string>{"/dev/ttyACM1*", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0*",
                                        "/dev/pts/7", "/tmp/sim"}));
}

TEST(PortList, MissingSysfsAndNoEnvironmentGiveNothing) {
    EXPECT_TRUE(ListSerialPorts("/nonexistent/sys/class/tty", nullptr).empty());
    EXPECT_EQ(paths(ListSerialPorts("/nonexistent", "/dev/pts/3")), (std::vector<std::string>{"/dev/pts/3"}));
}

// Legacy serial ports whose "type" is 0 have no UART and are left out;
// every other port stays. Each row is one tty of the fake tree.
TEST(PortList, LegacyPortsWithoutAUartAreLeftOut) {
    const struct {
        const char* name;
        FakeTty tty;
        bool listed;
    } rows[] = {
        {"legacy port without UART", {"ttyS0", true, "0\n"}, false},
        {"UART type written with leading zeros", {"ttyS1", true, "00\n"}, false},
        {"16550A UART", {"ttyS2", true, "4\n"}, true},
        {"type 10", {"ttyS3", true, "10\n"}, true},
        {"no type file", {"ttyS4", true, std::nullopt}, true},
        {"empty type file", {"ttyS5", true, ""}, true},
        {"type that is no number", {"ttyS6", true, "zero\n"}, true},
        {"binary junk in type", {"ttyS7", true, std::string("\0\xFF", 2)}, true},
        {"USB adapter reporting type 0", {"ttyUSB0", true, "0\n"}, true},
        {"ACM modem reporting type 0", {"ttyACM0", true, "0\n"}, true},
        {"UART type without device", {"ttyS8", false, "4\n"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto sys = makeSysTree({row.tty});
        const auto listed = paths(ListSerialPorts(sys, nullptr));
        EXPECT_EQ(listed.size(), row.listed ? 1u : 0u);
    }
}

// A "type" that is a FIFO (a hostile tree; sysfs has none) is read without
// waiting and the port kept.
TEST(PortList, ATypeFileThatWouldBlockIsNotWaitedOn) {
    const auto sys = makeSysTree({{"ttyS9", true}});
    ASSERT_EQ(mkfifo((fs::path(sys) / "ttyS9" / "type").c_str(), 0600), 0);
    EXPECT_EQ(paths(ListSerialPorts(sys, nullptr)), (std::vector<std::string>{"/dev/ttyS9"}));
}

// JOV_SERIAL_PORTS is taken as given: paths in order, each once, empty
// parts skipped, bytes kept as they are; nothing else is read or written.
TEST(PortList, EnvironmentPortListsAsGiven) {
    std::string longList;
    std::vector<std::string> longExpected;
    for (int i = 0; i < 500; ++i) {
        longList += "/dev/pts/" + std::to_string(i) + ":";
        longExpected.push_back("/dev/pts/" + std::to_string(i));
    }
    const struct {
        const char* name;
        std::string value;
        std::vector<std::string> expected;
    } rows[] = {
        {"empty", "", {}},
        {"only separators", ":::", {}},
        {"duplicates", "/dev/pts/3:/dev/pts/3:/dev/pts/4:/dev/pts/3", {"/dev/pts/3", "/dev/pts/4"}},
        {"USB name anywhere counts as vcp", "/tmp/ttyUSB9", {"/tmp/ttyUSB9*"}},
        {"bytes that are not UTF-8", "/tmp/\xFF\xFEport", {"/tmp/\xFF\xFEport"}},
        {"relative path", "sim:./x", {"sim", "./x"}},
        {"a long list", longList, longExpected},
    };
    const auto sys = makeSysTree({});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paths(ListSerialPorts(sys, row.value.c_str())), row.expected);
        EXPECT_TRUE(fs::is_empty(sys));
    }
}

TEST(PortMonitor, DispatchWithoutEventsReturnsAtOnce) {
    int calls = 0;
    PortMonitor monitor([&](PortMonitor::Change, const std::string&) { ++calls; });
    if (monitor.available()) EXPECT_GE(monitor.fd(), 0);
    else EXPECT_EQ(monitor.fd(), -1);
    monitor.dispatch();
    EXPECT_EQ(calls, 0);
}
