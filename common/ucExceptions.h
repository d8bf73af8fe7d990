// EJov: the one exception that carries a failure code. Worker threads catch
// it, keep its message in LastErrorText and report the code to their window.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace jov::common {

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

// The message of the exception that most recently ended a worker thread; for
// diagnosis only. Several workers may end at once: both are guarded by a lock.
void SetLastErrorText(const std::string& text);
std::string GetLastErrorText();

}  // namespace jov::common
