// Serial ports on POSIX terminals. A port is a device path (/dev/ttyUSB0, or
// the slave side of a pseudo-terminal). Line settings are raw 8N1: no flow
// control, no character translation, null bytes kept.
//
// Time-outs follow the serial driver model the logger link was built on: a
// read of N bytes returns as soon as all N bytes are there, or after
// per-byte x N + constant milliseconds with whatever arrived (no limit
// between single bytes). Writes are bounded the same way. The waits are real
// time, done with poll() against a deadline; they are short (milliseconds).
//
// A port is held exclusively, in two ways: flock() on the open descriptor,
// which every program that takes the same lock meets (our programs, serial
// tools that lock their ports), and the terminal's exclusive flag
// (TIOCEXCL), under which no later open of the device succeeds but one by
// root. A port that another program holds either way is refused: its lock
// is taken, or its exclusive flag is set (root opens such a port, so the
// flag is read back with TIOCGEXCL where the system answers it). A program
// that holds a port without either cannot be told from here. On a
// pseudo-terminal the flag outlives the close of the last slave descriptor
// while the other side stays open, so it is cleared before every close.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace jov::platform {

// Per-byte and constant parts of the read and write time-outs. A total of 0
// (both parts 0) means no time-out: the call waits for every byte.
struct SerialTimeouts {
    std::chrono::milliseconds readPerByte{0};
    std::chrono::milliseconds readConstant{0};
    std::chrono::milliseconds writePerByte{0};
    std::chrono::milliseconds writeConstant{0};
    bool operator==(const SerialTimeouts&) const = default;
};

// The total time-out of one transfer of `count` bytes: perByte x count + constant.
std::chrono::milliseconds TotalTimeout(std::chrono::milliseconds perByte, std::chrono::milliseconds constant,
                                       std::size_t count);

// One open serial port. The link layer works only through this interface, so
// it runs against a real terminal, a pseudo-terminal or an in-memory fake.
// Every call returns false (or nullopt) on a port that is closed.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool isOpen() const = 0;
    // Raw 8N1 at the baud rate; false for a rate the terminal does not know.
    virtual bool setLineSettings(int baudRate) = 0;
    // Driver buffer sizes in bytes (advisory where the system has no such call).
    virtual bool setBufferSizes(std::size_t input, std::size_t output) = 0;
    virtual bool setTimeouts(const SerialTimeouts& timeouts) = 0;
    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    // Clears a pending error state; false when the port is no longer usable.
    virtual bool clearErrors() = 0;
    // Discards both directions: bytes received but not read, bytes written but not sent.
    virtual bool purge() = 0;
    // Number of bytes written before the write time-out; nullopt when the call failed.
    virtual std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
    // Number of bytes read into `buffer` (all of it, or fewer after the read
    // time-out); nullopt when the call failed (also on a hang-up).
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
    // Closes the port; false when it was not open or the close call failed.
    virtual bool close() = 0;
};

// The terminal speed constant of a baud rate; nullopt for a rate the
// terminal layer does not support. Rates 1200..460800.
std::optional<unsigned> TermiosSpeedOfBaudRate(int baudRate);
// The baud rate of a terminal speed constant; 0 when unknown.
int BaudRateOfTermiosSpeed(unsigned speed);

// Opens a terminal device for reading and writing, exclusively, without
// making it the controlling terminal. The descriptor, or -1 when the path is
// empty, missing, not a terminal, or another holder has locked the port or
// set its exclusive flag. Close it with CloseSerialDevice.
int OpenSerialDevice(const std::string& path);
// Clears the exclusive flag and closes a descriptor of OpenSerialDevice;
// false when the close call failed.
bool CloseSerialDevice(int fd);

// A port on a terminal device, opened by OpenSerialDevice and set to raw
// 8N1 at 9600 baud without time-outs. Null when the open fails.
std::unique_ptr<SerialPort> OpenSerialPort(const std::string& path);

}  // namespace jov::platform
