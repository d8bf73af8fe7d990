// jovdiag scan [PORT...]: runs one port scan in the list mode, as the device
// tool does, and prints every port with its state:
//   {"ports": [{"port": "/dev/ttyUSB0", "state": "jpeOK", "class": 26151,
//               "version_pc": 258, "sn": 421337, "name": "SIM JOV420"}]}
// Without arguments the system's serial ports are scanned (including those
// named in JOV_SERIAL_PORTS); with arguments only the ports given.
#pragma once

#include <cstdio>

namespace jov::jovdiag {

// Exit code 0; a failure to set up the scan is reported on `err` with 1.
int RunScanCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace jov::jovdiag
