// The device tool's readout chain against a line of in-memory ports, run
// as the tile runs it: configuration (operation 1, then the model takes the
// work model's values), record list (11), and when it found a record, the
// readout of the newest one (12). Each step starts only when the one before
// finished.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devicelink/ubTransferCom.h"

namespace jov::fuzz {

struct OperationOutcome {
    int operation = 0;
    std::intptr_t kind = 0;  // THREAD_DONE or THREAD_ERROR; 0 when no final message came in time
    std::intptr_t code = 0;
    std::string errorText;
};

// Runs the chain with ports from `opener`; the outcome of every step run.
std::vector<OperationOutcome> RunReadoutChain(const devicelink::TTransferCom::PortOpener& opener);

}  // namespace jov::fuzz
