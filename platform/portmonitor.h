// Notices serial ports coming and going (udev events of the "tty"
// subsystem). No Qt: the owner polls fd() in its own loop (the GUI wraps it
// in a socket notifier) and calls dispatch() when it is readable.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace jov::platform {

class PortMonitor {
public:
    enum class Change { Added, Removed };
    using Callback = std::function<void(Change change, const std::string& devicePath)>;

    explicit PortMonitor(Callback callback);
    ~PortMonitor();
    PortMonitor(const PortMonitor&) = delete;
    PortMonitor& operator=(const PortMonitor&) = delete;

    // False when udev is not reachable here (no events will come).
    bool available() const;
    // A descriptor that becomes readable when events wait; -1 when unavailable.
    int fd() const;
    // Reads every waiting event and calls the callback for tty additions and
    // removals; never blocks.
    void dispatch();

private:
    struct Udev;
    std::unique_ptr<Udev> udev_;
    Callback callback_;
};

}  // namespace jov::platform
