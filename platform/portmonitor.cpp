/*
 * Turns udev events of the "tty" subsystem into callback calls. The constructor makes the context,
 * then the monitor, then its filter; a failure at any of these steps leaves the monitor pointer
 * null, and that pointer alone is what available(), fd() and dispatch() test.
 */
#include "platform/portmonitor.h"

#include <cstring>
#include <libudev.h>

namespace jov::platform {

struct PortMonitor::Udev {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~Udev() {
        // The monitor goes first, then the context it was made from.
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
    }
};

PortMonitor::PortMonitor(Callback callback) : udev_(std::make_unique<Udev>()), callback_(std::move(callback)) {
    udev_->context = udev_new();
    if (!udev_->context) return;
    udev_->monitor = udev_monitor_new_from_netlink(udev_->context, "udev");
    if (!udev_->monitor) return;
    // The filter is set before receiving starts, so events of other subsystems do not slip in.
    if (udev_monitor_filter_add_match_subsystem_devtype(udev_->monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(udev_->monitor) < 0) {
        udev_monitor_unref(udev_->monitor);
        udev_->monitor = nullptr;
    }
}

PortMonitor::~PortMonitor() = default;

bool PortMonitor::available() const { return udev_->monitor != nullptr; }

int PortMonitor::fd() const { return udev_->monitor ? udev_monitor_get_fd(udev_->monitor) : -1; }

void PortMonitor::dispatch() {
    if (!udev_->monitor) return;
    // The monitor's socket is non-blocking: receive returns null when drained.
    while (udev_device* device = udev_monitor_receive_device(udev_->monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        // Both strings belong to the device, so the callback runs before the unref below. Actions
        // other than these two are read and dropped.
        if (action && node && callback_) {
            if (std::strcmp(action, "add") == 0) callback_(Change::Added, node);
            else if (std::strcmp(action, "remove") == 0) callback_(Change::Removed, node);
        }
        udev_device_unref(device);
    }
}

}  // namespace jov::platform
