// SIGTERM and SIGINT (Ctrl-C) as a request to stop, for work that must not
// be cut off in the middle: from construction on, neither signal ends the
// process at once; a watcher thread sets the flag instead, and the work
// polls it. The workbook library names its scratch files for a moment
// before it removes them, so an export killed at the wrong microsecond
// would leave one behind; stopped through the flag, it never does.
//
// Construct it before starting any other thread: the signals stay blocked
// in every thread started afterwards (they inherit the mask) and are read
// from a signalfd.
#pragma once

#include <atomic>
#include <csignal>
#include <thread>

namespace jov::jovdiag {

class TSignalStop {
public:
    TSignalStop();
    // Stops and joins the watcher and restores the signal mask; a signal
    // that came meanwhile is not delivered again (RaiseReceived does that).
    ~TSignalStop();
    TSignalStop(const TSignalStop&) = delete;
    TSignalStop& operator=(const TSignalStop&) = delete;

    const std::atomic<bool>& Requested() const { return requested_; }
    // Ends the process by the signal that came, as if it had not been
    // caught; does nothing when none came.
    void RaiseReceived();

private:
    void Watch();

    sigset_t signals_{};
    sigset_t previousMask_{};
    int signalFd_ = -1;
    int wakeFd_ = -1;  // an eventfd that ends the watcher
    std::atomic<bool> requested_{false};
    std::atomic<int> received_{0};
    std::thread watcher_;
};

}  // namespace jov::jovdiag
