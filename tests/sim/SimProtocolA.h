// The identification commands the port scan sends to a logger of the
// family (besides the echo and the serial number of the basic set):
//   1/1   class (bytes 2..3) and PC-protocol version (bytes 4..5), both
//         high byte first
//   3/5   the name, six characters per block: byte 2 = block 0 or 1
//   3/13  a 24-character name, six per block: byte 2 = character offset
//         0, 6, 12, 18 (loggers of other classes of the family)
//   6     serial number in bytes 3..6, least significant first, when byte 5
//         is 16 (other classes of the family)
// Names go out in Windows-1252, padded with blanks.
#pragma once

#include <vector>

#include "tests/sim/SimCommands.h"
#include "tests/sim/SimLogger.h"

namespace jov::testsim {

std::vector<SimCommandEntry> ProtocolACommands();

// Adds the commands above to a simulated logger.
void InstallProtocolA(SimLogger& logger);

}  // namespace jov::testsim
