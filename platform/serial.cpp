#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

namespace jov::platform {
namespace {

struct BaudSpeed {
    int baudRate;
    speed_t speed;
};

constexpr std::array kBaudSpeeds{
    BaudSpeed{1200, B1200},     BaudSpeed{2400, B2400},     BaudSpeed{4800, B4800},
    BaudSpeed{9600, B9600},     BaudSpeed{19200, B19200},   BaudSpeed{38400, B38400},
    BaudSpeed{57600, B57600},   BaudSpeed{115200, B115200}, BaudSpeed{230400, B230400},
    BaudSpeed{460800, B460800},
};

using SteadyClock = std::chrono::steady_clock;

// What a poll() against a deadline found.
enum class WaitResult { Ready, TimedOut, Failed };

// Waits until the descriptor is ready for `events` or the deadline passes;
// no deadline waits without limit.
WaitResult waitReady(int fd, short events, std::optional<SteadyClock::time_point> deadline) {
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left = *deadline - SteadyClock::now();
            if (left <= SteadyClock::duration::zero()) return WaitResult::TimedOut;
            // Round up, so the wait never ends a fraction of a millisecond early.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeoutMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
        }
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, timeoutMs);
        if (result < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (result == 0) continue;  // the loop head decides whether time is up
        if (entry.revents & (POLLNVAL | POLLERR)) return WaitResult::Failed;
        // POLLHUP counts as ready: the following read or write reports it.
        return WaitResult::Ready;
    }
}

std::optional<SteadyClock::time_point> deadlineFor(std::chrono::milliseconds total) {
    if (total.count() == 0) return std::nullopt;
    return SteadyClock::now() + total;
}

// Pseudo-terminals and some adapters have no modem lines; that is no failure.
bool modemLineCall(int fd, unsigned long request, int bits) {
    if (::ioctl(fd, request, &bits) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

// Whether the terminal's exclusive flag is set. Read before this process
// sets it, so a set flag is another holder's. False where the system does
// not answer (an emulator without TIOCGEXCL): only root could open such a
// port anyway.
bool ExclusiveFlagSet(int fd) {
#ifdef TIOCGEXCL
    int exclusive = 0;
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
#else
    (void)fd;
    return false;
#endif
}

class TermiosSerialPort final : public SerialPort {
public:
    explicit TermiosSerialPort(int fd) : fd_(fd) {}
    ~TermiosSerialPort() override { close(); }
    TermiosSerialPort(const TermiosSerialPort&) = delete;
    TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

    bool isOpen() const override { return fd_ >= 0; }

    bool setLineSettings(int baudRate) override {
        const auto speed = TermiosSpeedOfBaudRate(baudRate);
        termios settings{};
        if (!isOpen() || !speed || ::tcgetattr(fd_, &settings) != 0) return false;
        ::cfmakeraw(&settings);
        settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNBRK | PARMRK);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CREAD | CLOCAL;
        // One byte satisfies a read; the time-outs are ours (poll), not VTIME.
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
        if (::cfsetispeed(&settings, *speed) != 0 || ::cfsetospeed(&settings, *speed) != 0) return false;
        return ::tcsetattr(fd_, TCSANOW, &settings) == 0;
    }

    bool setBufferSizes(std::size_t input, std::size_t output) override {
        // A terminal has no call to size its driver buffers; keep the request.
        if (!isOpen()) return false;
        bufferInput_ = input;
        bufferOutput_ = output;
        return true;
    }

    bool setTimeouts(const SerialTimeouts& timeouts) override {
        if (!isOpen()) return false;
        timeouts_ = timeouts;
        return true;
    }

    bool setDtr(bool on) override { return isOpen() && modemLineCall(fd_, on ? TIOCMBIS : TIOCMBIC, TIOCM_DTR); }
    bool setRts(bool on) override { return isOpen() && modemLineCall(fd_, on ? TIOCMBIS : TIOCMBIC, TIOCM_RTS); }

    bool clearErrors() override {
        // Parity and framing checks are off, so there is no error state to
        // clear; what can fail is a descriptor that is no longer usable.
        return isOpen() && ::fcntl(fd_, F_GETFL) != -1;
    }

    bool purge() override { return isOpen() && ::tcflush(fd_, TCIOFLUSH) == 0; }

    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        if (!isOpen()) return std::nullopt;
        const auto deadline =
            deadlineFor(TotalTimeout(timeouts_.writePerByte, timeouts_.writeConstant, bytes.size()));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
            const auto waited = waitReady(fd_, POLLOUT, deadline);
            if (waited == WaitResult::Failed) return std::nullopt;
            if (waited == WaitResult::TimedOut) break;
        }
        return done;
    }

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (!isOpen()) return std::nullopt;
        const auto deadline =
            deadlineFor(TotalTimeout(timeouts_.readPerByte, timeouts_.readConstant, buffer.size()));
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            // With VMIN 1 a terminal only returns 0 at end of file: hung up.
            if (n == 0) return std::nullopt;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
            const auto waited = waitReady(fd_, POLLIN, deadline);
            if (waited == WaitResult::Failed) return std::nullopt;
            if (waited == WaitResult::TimedOut) break;
        }
        return done;
    }

    bool close() override {
        if (!isOpen()) return false;
        const int fd = fd_;
        fd_ = -1;
        return CloseSerialDevice(fd);
    }

private:
    int fd_;
    SerialTimeouts timeouts_;
    std::size_t bufferInput_ = 0;
    std::size_t bufferOutput_ = 0;
};

}  // namespace

std::chrono::milliseconds TotalTimeout(std::chrono::milliseconds perByte, std::chrono::milliseconds constant,
                                       std::size_t count) {
    return perByte * static_cast<std::int64_t>(count) + constant;
}

std::optional<unsigned> TermiosSpeedOfBaudRate(int baudRate) {
    for (const auto& entry : kBaudSpeeds) {
        if (entry.baudRate == baudRate) return static_cast<unsigned>(entry.speed);
    }
    return std::nullopt;
}

int BaudRateOfTermiosSpeed(unsigned speed) {
    for (const auto& entry : kBaudSpeeds) {
        if (static_cast<unsigned>(entry.speed) == speed) return entry.baudRate;
    }
    return 0;
}

int OpenSerialDevice(const std::string& path) {
    if (path.empty()) return -1;
    // Fails with EBUSY when another program set the exclusive flag (unless
    // we are root).
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool ours = ::isatty(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !ExclusiveFlagSet(fd);
    if (!ours || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);  // the flag, if any, is another holder's: left as it is
        return -1;
    }
    return fd;
}

bool CloseSerialDevice(int fd) {
    if (fd < 0) return false;
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0;  // also releases the lock
}

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& path) {
    const int fd = OpenSerialDevice(path);
    if (fd < 0) return nullptr;
    auto port = std::make_unique<TermiosSerialPort>(fd);
    if (!port->setLineSettings(9600)) return nullptr;  // the destructor closes it
    return port;
}

}  // namespace jov::platform
