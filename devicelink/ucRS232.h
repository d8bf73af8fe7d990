// Serial port access for the logger link and the port scan: open a port by
// name with a baud rate and an open mode, close it, map a baud index to a
// rate, and the check sums of the frames. Nothing here raises: failures are
// return values that the callers turn into coded exceptions.
//
// Open modes (buffers in/out, read time-out per byte + constant, write
// time-out constant, lines, wait after open):
//   0  2000/2000  0 + 1000 ms  100 ms  DTR, RTS  500 ms   (no caller)
//   1  1600/1600  1 +  500 ms  100 ms  DTR       none     device transfer
//   2  2000/2000  0 + 1000 ms  100 ms  DTR, RTS  500 ms   second device class scan
//   3  1600/1600  1 +  500 ms  100 ms  DTR       none     logger scan
// So in modes 1 and 3 a read of N bytes returns after at most 500 + N ms.
// Lines: DTR is raised in every mode; RTS is raised in modes 0 and 2 and
// lowered in modes 1 and 3 (a port comes up with both raised on Linux). A
// port without modem lines (a pseudo-terminal) takes both calls as done.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/ucCheck.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace jov::devicelink {

// An open port, owned by whoever opened it. Empty stands for "no open port"
// (the -1 handle of the serial driver model).
using TComHandle = std::unique_ptr<platform::SerialPort>;

struct TComPortMode {
    std::size_t bufferIn;
    std::size_t bufferOut;
    platform::SerialTimeouts timeouts;
    bool raiseRts;
    std::chrono::milliseconds waitAfterOpen;
};

// The settings of open mode 0..3; nullopt for any other mode.
std::optional<TComPortMode> ComPortModeOf(std::uint8_t mode);

// Opens the port (a device path) exclusively and configures it for the mode;
// empty when the port cannot be opened or any set-up step fails (the port is
// closed again then). Modes 0 and 2 wait 500 ms on `clock` after raising RTS.
TComHandle OpenComPort(const std::string& port, int baud, std::uint8_t mode,
                       platform::Clock& clock = platform::SystemClock::instance());

// The set-up steps of OpenComPort on a port that is already open: line
// settings, buffers, time-outs, DTR raised, RTS raised (modes 0 and 2, then
// the wait) or lowered (modes 1 and 3).
// Empty (and the port closed) when a step fails.
TComHandle ConfigureComPort(TComHandle port, int baud, std::uint8_t mode,
                            platform::Clock& clock = platform::SystemClock::instance());

// Closes the port and empties the handle; the close call's result (false for
// an empty handle, which stays empty).
bool CloseComPort(TComHandle& handle);

// Baud index 0..5 to 9600, 19200, 38400, 57600, 115200, 230400; any other
// index gives 9600.
int BaudRateOfCode(int code);

// CRC-8 of the frames (shared with the rest of the system).
using common::CalcCrc8;

// CRC-16/MODBUS: initial $FFFF, reflected polynomial $A001, no final XOR.
std::uint16_t CalcCrc16(const std::uint8_t* data, std::uint16_t count);
std::uint16_t CalcCrc16(std::span<const std::uint8_t> data);

}  // namespace jov::devicelink
