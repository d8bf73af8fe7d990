// What the worker threads (the device tool's transfer thread, the viewer's
// reader thread) share: the wParam of their messages to the window, and the
// one way they end. A worker posts THREAD_PROGRESS while it works, then
// exactly one THREAD_DONE or THREAD_ERROR (lParam the EJov code, 0 for any
// other failure). The failure text is kept by the worker object itself and
// read by its owner after the final message; LastErrorText gets a copy for
// diagnosis only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace jov::common {

constexpr std::intptr_t THREAD_DONE = 1;
constexpr std::intptr_t THREAD_ERROR = 2;
constexpr std::intptr_t THREAD_PROGRESS = 11;

struct TWorkerFailure {
    std::int32_t code = 0;  // the EJov code; 0 for any other exception
    std::string text;       // the exception's message
};

// Runs the work of a worker thread and catches everything it raises: an
// EJov gives its code and message, any other exception code 0 and its
// message (a non-standard one a fixed text). Nullopt when the work returned.
std::optional<TWorkerFailure> RunWorker(const std::function<void()>& work);

}  // namespace jov::common
