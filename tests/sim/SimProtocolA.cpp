/*
 * Answers the identification queries of a simulated logger: class and version, name, and serial
 * number. Each handler reads the shared SimState and builds six data bytes. ProtocolACommands
 * pairs the handlers with their command numbers, and InstallProtocolA registers them on a logger,
 * which has to happen before a program queries it.
 */
#include "tests/sim/SimProtocolA.h"

#include "platform/cp1252.h"

namespace jov::testsim {
namespace {

using Request = std::span<const std::uint8_t>;
using Data = std::vector<std::uint8_t>;

constexpr std::size_t kBlockChars = 6;

std::uint8_t high(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

SimReplyData identify(SimState& state, Request) {
    return Data{0, high(state.classId), low(state.classId), high(state.versionPC), low(state.versionPC), 0};
}

// Six name characters from `offset`, blanks past the end of the name.
SimReplyData nameBlock(const SimState& state, std::size_t offset) {
    const std::string bytes = platform::Utf8ToCp1252(state.name);
    Data data(kBlockChars, ' ');
    for (std::size_t i = 0; i < kBlockChars && offset + i < bytes.size(); ++i)
        data[i] = static_cast<std::uint8_t>(bytes[offset + i]);
    return data;
}

// Block 1 starts at 1 * 6 = character 6, while name24 takes the offset as it is sent.
SimReplyData name12(SimState& state, Request request) { return nameBlock(state, request[2] * kBlockChars); }

SimReplyData name24(SimState& state, Request request) { return nameBlock(state, request[2]); }

SimReplyData serial6(SimState& state, Request request) {
    if (request[5] != 16) return Data(6, 0);
    Data data(6, 0);
    // Serial number 4242 is 0x1092, so data becomes 0, 0, 0x92, 0x10, 0, 0.
    for (std::size_t i = 0; i < 4; ++i) data[2 + i] = static_cast<std::uint8_t>(state.serialNumber >> (8 * i));
    return data;
}

}  // namespace

std::vector<SimCommandEntry> ProtocolACommands() {
    return {
        {1, 1, identify},
        {3, 5, name12},
        {3, 13, name24},
        {6, kAnySub, serial6},
    };
}

void InstallProtocolA(SimLogger& logger) {
    for (auto& entry : ProtocolACommands()) logger.setHandler(entry.command, entry.sub, std::move(entry.handler));
}

}  // namespace jov::testsim
