// The command handlers of the simulated logger, one row per (command,
// sub-command). Each handler reads the request, may change the state, and
// returns the reply data (bytes 1..N-2 of the reply) or no reply.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/sim/SimLogger.h"

namespace jov::testsim {

struct SimCommandEntry {
    std::uint8_t command;
    int sub;  // kAnySub: every sub-command
    SimHandler handler;
};

// Echo (0), class query (1/0), serial number (1/3) and the baud change
// (2/32), which every logger of the family understands.
std::vector<SimCommandEntry> BasicCommands();

}  // namespace jov::testsim
