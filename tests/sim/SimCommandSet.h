// The simulated logger's answers to the JOV420 command set (commands 1 to
// 5, 11, 12, 13 and 15), on top of the basic commands. SimLogger installs
// them when it is constructed; each handler answers from SimState::device.
//
// Behaviour beyond echoing values:
// - PIN: 2/10 unlocks when the PIN matches or none is set; the state word
//   reports tSTATE_PIN_DEVICE_OK (bit 12) then, and state2 bit 4 while a PIN
//   is set. A locked logger answers changing commands but disregards them.
// - Sections: 2/17 clears section 0 (configuration) or 10 (PIN) for
//   writing, 2/16 activates what was written. Configuration writes outside an
//   open section are disregarded.
// - 2/128 with the right guard word restarts: the logger is locked again.
// - Formatting, measurement, record start and stop, readout acknowledge
//   move the state bits as SimStateBit / SimState2Bit name them.
// - 11/0 answers the asked byte count from the flash image.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/sim/SimCommands.h"

namespace jov::testsim {

std::vector<SimCommandEntry> CommandSetCommands();

// A request the logger received, for session sequence checks.
struct SimRequest {
    std::uint8_t command = 0;
    std::uint8_t sub = 0;
    std::uint8_t byte2 = 0;
    bool operator==(const SimRequest&) const = default;
};

// The valid requests among the logged frames, in order (wake-ups, damaged
// frames and frames at a wrong rate left out).
std::vector<SimRequest> ReceivedRequests(const std::vector<SimFrame>& frames);

// The state words as 1/16 reports them (derived PIN and factory bits).
std::uint16_t ReportedState(const SimState& state);
std::uint16_t ReportedState2(const SimState& state);

}  // namespace jov::testsim
