// A serial port that answers every request at once as the simulated logger
// would (its command handlers on a state of its own) and records the
// replies: the seeds of the link targets are these reply bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/serial.h"
#include "tests/sim/SimLogger.h"

namespace jov::fuzz {

class AnsweringPort final : public platform::SerialPort {
public:
    // Answers from `state` (shared by the ports of one line, so it lasts
    // across a reopen) and appends every reply to `replies`.
    AnsweringPort(std::shared_ptr<testsim::SimState> state, std::vector<std::uint8_t>& replies);

    bool isOpen() const override { return true; }
    bool setLineSettings(int) override { return true; }
    bool setBufferSizes(std::size_t, std::size_t) override { return true; }
    bool setTimeouts(const platform::SerialTimeouts&) override { return true; }
    bool setDtr(bool) override { return true; }
    bool setRts(bool) override { return true; }
    bool clearErrors() override { return true; }
    bool purge() override { return true; }
    bool close() override { return true; }
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;

private:
    std::shared_ptr<testsim::SimState> state_;
    std::vector<std::uint8_t>& replies_;
    std::map<std::pair<int, int>, testsim::SimHandler> handlers_;
    std::deque<std::uint8_t> pending_;
};

}  // namespace jov::fuzz
