#include "tests/sim/SimCommands.h"

namespace jov::testsim {
namespace {

using Request = std::span<const std::uint8_t>;
using Data = std::vector<std::uint8_t>;

std::uint8_t high(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Each of the six test bytes plus one.
SimReplyData echo(SimState&, Request request) {
    Data data(6);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(request[i + 1] + 1);
    return data;
}

// PC-protocol high byte, class and firmware big-endian, PC-protocol low byte.
SimReplyData classQuery(SimState& state, Request) {
    return Data{high(state.versionPC), high(state.classId), low(state.classId),
                high(state.version),   low(state.version),  low(state.versionPC)};
}

// Serial number in bytes 1..4, least significant first.
SimReplyData serialNumber(SimState& state, Request) {
    Data data(6, 0);
    for (std::size_t i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(state.serialNumber >> (8 * i));
    return data;
}

// Switches the logger's own rate; no reply (the tool reopens its port).
SimReplyData baudChange(SimState& state, Request request) {
    const int index = request[2];
    if (index <= state.maxBaudIndex && SimBaudRateOfIndex(index) != 0) state.baudIndex = index;
    return std::nullopt;
}

}  // namespace

std::vector<SimCommandEntry> BasicCommands() {
    return {
        {0, kAnySub, echo},
        {1, 0, classQuery},
        {1, 3, serialNumber},
        {2, 32, baudChange},
    };
}

}  // namespace jov::testsim
