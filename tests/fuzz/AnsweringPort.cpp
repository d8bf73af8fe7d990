/*
 * Runs each request through a simulator handler inside write, which frames the result and puts the
 * same bytes in two places: the caller's replies, which only grow here, and the pending queue,
 * which read empties from the front. The replies vector is held by reference, so it must outlive
 * the port.
 */
#include "tests/fuzz/AnsweringPort.h"

#include <algorithm>

#include "common/ucCheck.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimCommands.h"

namespace jov::fuzz {

AnsweringPort::AnsweringPort(std::shared_ptr<testsim::SimState> state, std::vector<std::uint8_t>& replies)
    : state_(std::move(state)), replies_(replies) {
    for (auto& entry : testsim::BasicCommands()) handlers_[{entry.command, entry.sub}] = entry.handler;
    // Entered second, so a handler here replaces a basic one with the same command and sub number.
    for (auto& entry : testsim::CommandSetCommands()) handlers_[{entry.command, entry.sub}] = entry.handler;
}

std::optional<std::size_t> AnsweringPort::write(std::span<const std::uint8_t> bytes) {
    const bool wakeUp = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    // A request that gets no answer still counts as fully written; the silence shows only as a
    // later read of 0 bytes.
    if (bytes.size() != testsim::SimLogger::kRequestLength || wakeUp) return bytes.size();
    // The top bit is dropped, so 0x85 is looked up and answered as 0x05.
    const std::uint8_t command = bytes[0] & 0x7F;
    auto handler = handlers_.find({command, bytes[1]});
    if (handler == handlers_.end()) handler = handlers_.find({command, testsim::kAnySub});
    if (handler == handlers_.end()) return bytes.size();
    const auto data = handler->second(*state_, bytes);
    if (!data) return bytes.size();
    std::vector<std::uint8_t> reply{command};
    reply.insert(reply.end(), data->begin(), data->end());
    reply.push_back(common::CalcCrc8(reply));
    replies_.insert(replies_.end(), reply.begin(), reply.end());
    pending_.insert(pending_.end(), reply.begin(), reply.end());
    return bytes.size();
}

std::optional<std::size_t> AnsweringPort::read(std::span<std::uint8_t> buffer) {
    std::size_t count = 0;
    while (count < buffer.size() && !pending_.empty()) {
        buffer[count++] = pending_.front();
        pending_.pop_front();
    }
    return count;
}

}  // namespace jov::fuzz
