/*
 * Opens a serial port in one of four fixed modes and closes it again. OpenComPort gets the handle
 * from the platform and moves it into ConfigureComPort, which looks up the mode and applies the
 * settings one by one, so a failure at any step ends with no open port. The baud table and the
 * CRC-16 work without a port and keep no state.
 */
#include "devicelink/ucRS232.h"

#include <array>

namespace jov::devicelink {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kWriteConstant{100};

constexpr TComPortMode kModeShortLines{2000, 2000, {milliseconds{0}, milliseconds{1000}, milliseconds{0}, kWriteConstant},
                                       true, milliseconds{500}};
constexpr TComPortMode kModeLogger{1600, 1600, {milliseconds{1}, milliseconds{500}, milliseconds{0}, kWriteConstant},
                                   false, milliseconds{0}};

// The index is the mode number, so the order matters: 0 and 2 share one set, 1 and 3 the other.
constexpr std::array<TComPortMode, 4> kModes{kModeShortLines, kModeLogger, kModeShortLines, kModeLogger};

constexpr std::array<int, 6> kBaudRates{9600, 19200, 38400, 57600, 115200, 230400};

}  // namespace

std::optional<TComPortMode> ComPortModeOf(std::uint8_t mode) {
    if (mode >= kModes.size()) return std::nullopt;
    return kModes[mode];
}

TComHandle ConfigureComPort(TComHandle port, int baud, std::uint8_t mode, platform::Clock& clock) {
    const auto settings = ComPortModeOf(mode);
    // An unknown mode is turned down before the port gets any setting.
    if (!port || !settings) return nullptr;
    // Returning null drops the port, whose destructor closes it.
    if (!port->setLineSettings(baud)) return nullptr;
    if (!port->setBufferSizes(settings->bufferIn, settings->bufferOut)) return nullptr;
    if (!port->setTimeouts(settings->timeouts)) return nullptr;
    // Both lines are set whatever the driver raised on open: a Linux UART or
    // USB adapter comes up with DTR and RTS high, and the logger link and
    // the logger scan must run with RTS low.
    if (!port->setDtr(true)) return nullptr;
    if (!port->setRts(settings->raiseRts)) return nullptr;
    if (settings->raiseRts) clock.sleepFor(settings->waitAfterOpen);
    return port;
}

TComHandle OpenComPort(const std::string& port, int baud, std::uint8_t mode, platform::Clock& clock) {
    auto handle = platform::OpenSerialPort(port);
    if (!handle) return nullptr;
    return ConfigureComPort(std::move(handle), baud, mode, clock);
}

bool CloseComPort(TComHandle& handle) {
    if (!handle) return false;
    const bool closed = handle->close();
    // The handle is emptied even when close reports a failure, so the result is taken first.
    handle.reset();
    return closed;
}

int BaudRateOfCode(int code) {
    if (code < 0 || code >= static_cast<int>(kBaudRates.size())) return kBaudRates[0];
    return kBaudRates[static_cast<std::size_t>(code)];
}

std::uint16_t CalcCrc16(const std::uint8_t* data, std::uint16_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint16_t i = 0; i < count; ++i) {
        crc ^= data[i];
        // Low bit first: 0xFFFF has bit 0 set, so one step gives 0x7FFF ^ 0xA001 = 0xDFFE.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::uint16_t CalcCrc16(std::span<const std::uint8_t> data) {
    // Clamped, because a plain cast would wrap: 65536 bytes would count as 0. Only the first 65535
    // bytes enter the sum.
    const auto count = data.size() > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(data.size());
    return CalcCrc16(data.data(), count);
}

}  // namespace jov::devicelink
