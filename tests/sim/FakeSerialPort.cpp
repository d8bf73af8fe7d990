/*
 * Plays a serial port from memory on a FakeLine shared with the test. Calls on a closed port fail
 * without a trace; on an open one the switches in the line decide, and the line records what was
 * done. Because the state lives in the line, a test can flip a switch or add incoming bytes
 * between two calls and still read the record after the port is destroyed.
 */
#include "tests/sim/FakeSerialPort.h"

namespace jov::testsim {

bool FakeSerialPort::setLineSettings(int baudRate) {
    if (!isOpen() || line_->failLineSettings) return false;
    line_->baudRate = baudRate;
    return true;
}

bool FakeSerialPort::setTimeouts(const platform::SerialTimeouts& timeouts) {
    if (!isOpen() || line_->failTimeouts) return false;
    line_->timeouts = timeouts;
    return true;
}

bool FakeSerialPort::setDtr(bool on) {
    if (!isOpen()) return false;
    // Recorded before the switch is looked at, so a request that fails still shows in the list.
    line_->modemLineCalls.push_back({ModemLine::Dtr, on});
    return !line_->failDtr;
}

bool FakeSerialPort::setRts(bool on) {
    if (!isOpen()) return false;
    line_->modemLineCalls.push_back({ModemLine::Rts, on});
    return !line_->failRts;
}

bool FakeSerialPort::purge() {
    if (!isOpen() || line_->failPurge) return false;
    ++line_->purges;
    return true;
}

std::optional<std::size_t> FakeSerialPort::write(std::span<const std::uint8_t> bytes) {
    if (!isOpen() || line_->failWrite) return std::nullopt;
    // With shortWrite, 10 bytes are recorded and reported as 9. An empty write is left alone, as 0
    // - 1 would wrap around.
    const std::size_t count = line_->shortWrite && !bytes.empty() ? bytes.size() - 1 : bytes.size();
    line_->written.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

std::optional<std::size_t> FakeSerialPort::read(std::span<std::uint8_t> buffer) {
    if (!isOpen() || line_->failRead) return std::nullopt;
    std::size_t count = 0;
    // Takes what is there without waiting: 3 waiting bytes and a buffer of 8 give 3. Nothing
    // waiting gives 0, which differs from the std::nullopt of a failed read.
    while (count < buffer.size() && !line_->incoming.empty()) {
        buffer[count++] = line_->incoming.front();
        line_->incoming.pop_front();
    }
    return count;
}

bool FakeSerialPort::close() {
    // A second close fails and is not counted, so the destructor adds nothing after an explicit
    // close.
    if (!isOpen()) return false;
    line_->open = false;
    ++line_->closes;
    return true;
}

}  // namespace jov::testsim
