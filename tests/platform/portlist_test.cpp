#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/portlist.h"
#include "platform/portmonitor.h"

using namespace jov::platform;
namespace fs = std::filesystem;

namespace {

// A fake /sys/class/tty: a folder per tty, with a "device" entry for those
// that have hardware behind them.
std::string makeSysTree(const std::vector<std::pair<std::string, bool>>& ttys) {
    const fs::path root = fs::path(::testing::TempDir()) / "sys_class_tty";
    fs::remove_all(root);
    for (const auto& [name, hasDevice] : ttys) {
        fs::create_directories(root / name);
        if (hasDevice) fs::create_directories(root / name / "device");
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

TEST(PortMonitor, DispatchWithoutEventsReturnsAtOnce) {
    int calls = 0;
    PortMonitor monitor([&](PortMonitor::Change, const std::string&) { ++calls; });
    if (monitor.available()) EXPECT_GE(monitor.fd(), 0);
    else EXPECT_EQ(monitor.fd(), -1);
    monitor.dispatch();
    EXPECT_EQ(calls, 0);
}
