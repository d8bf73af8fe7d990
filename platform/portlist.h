// The serial ports of this machine, standing in for the system's list of
// COM ports: every tty under /sys/class/tty that has a device behind it
// (USB adapters ttyUSB* and modems ttyACM* count as virtual COM ports, the
// "vcp" kind), except legacy serial ports that have no UART (their "type"
// reads 0), then the paths listed in JOV_SERIAL_PORTS (colon-separated),
// which is how a simulated logger on a pseudo-terminal is offered.
#pragma once

#include <string>
#include <vector>

namespace jov::platform {

struct SerialPortEntry {
    std::string path;  // the device path a port is opened by, e.g. /dev/ttyUSB0
    bool vcp = false;  // a USB virtual COM port
};

// Kernel ports in natural name order (ttyS2 before ttyS10), then the
// environment's paths in the order given; no path twice.
std::vector<SerialPortEntry> ListSerialPorts();

// The same with the sysfs folder and the environment value given, for tests.
std::vector<SerialPortEntry> ListSerialPorts(const std::string& sysClassTty, const char* extraPorts);

}  // namespace jov::platform
