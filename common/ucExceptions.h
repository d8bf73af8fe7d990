// EJov: the one exception that carries a failure code. Worker threads catch
// it (common/ucWorkerThread.h), keep its message as their own failure text
// and report the code to their window.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace jov::common {

// The failure codes the system raises (texts in ucExceptionsText).
namespace JovCode {
constexpr std::int32_t Other = 0;            // not an EJov, or an EJov made with only a message
constexpr std::int32_t PortOpen = 2;         // the serial port cannot be opened
constexpr std::int32_t Cancelled = 3;        // the worker was asked to stop
constexpr std::int32_t PortIo = 5;           // a serial port call failed (message: the call)
constexpr std::int32_t NoModules = 6;        // no logger answered the detection
constexpr std::int32_t NoAnswer = 12;        // the logger did not answer within the retry bound
constexpr std::int32_t RecordActive = 7;     // the logger records, the operation needs it stopped
constexpr std::int32_t SaveCancelled = 21;   // the user cancelled the save dialog
constexpr std::int32_t UnknownVersion = 30;  // class or PC-protocol version not accepted
constexpr std::int32_t WrongPin = 31;        // PIN refused or PIN state forbids the write
constexpr std::int32_t FormatFailed = 41;    // formatting the logger memory failed
constexpr std::int32_t OtherSerial = 42;     // another logger than the one the operation was for
constexpr std::int32_t WrongCommand = 106;   // the reply's command byte differs from the request's
constexpr std::int32_t FileOpen = 1000;      // the data file cannot be opened
constexpr std::int32_t FileDamaged = 1001;   // the data file is damaged or cut off
}  // namespace JovCode

class EJov : public std::runtime_error {
public:
    // Code 0 and the message: what the base class's message constructor gives.
    explicit EJov(const std::string& message) : std::runtime_error(message), iException(0) {}
    explicit EJov(std::int32_t code) : std::runtime_error(std::string()), iException(code) {}
    EJov(std::int32_t code, const std::string& message) : std::runtime_error(message), iException(code) {}
    // The message is `info` in decimal.
    EJov(std::int32_t code, std::int32_t info) : std::runtime_error(std::to_string(info)), iException(code) {}
    EJov(std::int32_t code, const char* message) : EJov(code, std::string(message)) {}

    std::int32_t iException;
};

// The message of the exception that most recently ended a worker thread; a
// copy for diagnosis only (each worker keeps its own text for its owner). Several workers may end at once: both are guarded by a lock.
void SetLastErrorText(const std::string& text);
std::string GetLastErrorText();

}  // namespace jov::common
