// An in-memory serial port for link tests that need a failing call or a
// byte-exact script. The test keeps the shared FakeLine, which records what
// the port saw and decides how its calls go; the port itself belongs to the
// code under test.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial.h"

namespace jov::testsim {

enum class ModemLine { Dtr, Rts };

// One request to raise (on) or lower a modem line.
struct ModemLineCall {
    ModemLine line;
    bool on;
    bool operator==(const ModemLineCall&) const = default;
};

struct FakeLine {
    // Switches: the named call fails.
    bool failLineSettings = false;
    bool failTimeouts = false;
    bool failDtr = false;
    bool failRts = false;
    bool failClearErrors = false;
    bool failPurge = false;
    bool failWrite = false;
    bool shortWrite = false;  // writes one byte less than asked
    bool failRead = false;

    // Bytes the next reads return (a read takes at most what it asks for).
    std::deque<std::uint8_t> incoming;

    // What happened.
    std::vector<std::vector<std::uint8_t>> written;
    int baudRate = 0;
    platform::SerialTimeouts timeouts;
    std::vector<ModemLineCall> modemLineCalls;  // in the order made, failed ones included
    int purges = 0;
    int closes = 0;
    bool open = true;
};

class FakeSerialPort final : public platform::SerialPort {
public:
    explicit FakeSerialPort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    ~FakeSerialPort() override { close(); }

    bool isOpen() const override { return line_->open; }
    bool setLineSettings(int baudRate) override;
    bool setBufferSizes(std::size_t, std::size_t) override { return isOpen(); }
    bool setTimeouts(const platform::SerialTimeouts& timeouts) override;
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    bool clearErrors() override { return isOpen() && !line_->failClearErrors; }
    bool purge() override;
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    bool close() override;

private:
    std::shared_ptr<FakeLine> line_;
};

}  // namespace jov::testsim
