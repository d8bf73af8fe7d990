/*
 * Plays the logger on the master side of a pseudo-terminal, so that the tool under test can use an
 * ordinary serial port. A single thread polls the line and a wake pipe, cuts the bytes into
 * fixed-length requests, passes valid ones to the handler table and sends the replies at once,
 * paced or damaged as the settings ask. Test threads inspect and change the shared state under
 * mutex_. Ports wrapped by linkPort announce the bytes they write, so that a purge or close can
 * wait until the loop has handled them.
 */
#include "tests/sim/SimLogger.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

#include "common/ucCheck.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimCommands.h"

namespace jov::testsim {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The position is the baud index that SimState::baudIndex holds and the baud command carries, so
// index 4 means 115200; the order must stay.
constexpr std::array<int, 6> kBaudRates{9600, 19200, 38400, 57600, 115200, 230400};
// Bytes of one frame arrive together; a rest older than this is line noise.
constexpr std::chrono::milliseconds kFrameGap{50};
constexpr std::uint8_t kCommandAction = 2;
constexpr std::uint8_t kSubBaudrate = 32;

// The last byte is the place of the CRC and is left out of it. The span must not be empty, or
// size() - 1 wraps.
std::uint8_t crcOf(std::span<const std::uint8_t> bytes) { return common::CalcCrc8(bytes.first(bytes.size() - 1)); }

void sealReply(std::vector<std::uint8_t>& reply) { reply.back() = crcOf(reply); }

}  // namespace

// Returns 0 for an index outside the table, which baudChange uses to refuse an unknown rate.
int SimBaudRateOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kBaudRates.size())) return 0;
    return kBaudRates[static_cast<std::size_t>(index)];
}

// The tool's port on the simulated line (see SimLogger::linkPort).
class SimLinkedPort final : public platform::SerialPort {
public:
    static constexpr std::chrono::milliseconds kDeliveryLimit{2000};

    // The logger is held by reference and must outlive the port, since even the destructor may
    // wait on it through close().
    SimLinkedPort(SimLogger& logger, std::unique_ptr<platform::SerialPort> port)
        : logger_(logger), port_(std::move(port)) {}
    ~SimLinkedPort() override { close(); }

    bool isOpen() const override { return port_->isOpen(); }
    bool setLineSettings(int baudRate) override { return port_->setLineSettings(baudRate); }
    bool setBufferSizes(std::size_t input, std::size_t output) override { return port_->setBufferSizes(input, output); }
    bool setTimeouts(const platform::SerialTimeouts& timeouts) override { return port_->setTimeouts(timeouts); }
    bool setDtr(bool on) override { return port_->setDtr(on); }
    bool setRts(bool on) override { return port_->setRts(on); }
    bool clearErrors() override { return port_->clearErrors(); }
    // A purge would discard bytes the logger has not read yet, so it waits for them first. After
    // kDeliveryLimit it goes ahead regardless.
    bool purge() override {
        logger_.waitDelivered(kDeliveryLimit);
        return port_->purge();
    }
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        // Noted before the write: the logger may read the bytes before
        // write() returns, and it counts only bytes a linked port announced.
        logger_.noteWritten(bytes.size());
        auto written = port_->write(bytes);
        const std::size_t sent = written ? *written : 0;
        // If 5 of 8 bytes were accepted, 3 are withdrawn; on failure all 8 are. Otherwise
        // waitDelivered would wait for bytes that never come.
        if (sent < bytes.size()) logger_.noteNotWritten(bytes.size() - sent);
        return written;
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override { return port_->read(buffer); }
    bool close() override {
        // An explicit close followed by the destructor ends here the second time, without another
        // wait.
        if (!port_->isOpen()) return false;
        logger_.waitDelivered(kDeliveryLimit);
        return port_->close();
    }

private:
    SimLogger& logger_;
    std::unique_ptr<platform::SerialPort> port_;
};

// The line, the wake pipe and the handlers must be ready before the thread starts, because the
// loop uses them at once.
SimLogger::SimLogger(SimState initial) : state_(std::move(initial)) {
    char name[256] = {};
    // The slave end stays open too: lineBaud() reads the tool's rate from it, and without it the
    // master would report a hang-up whenever the tool closed its port.
    if (::openpty(&masterFd_, &slaveFd_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slavePath_ = name;
    ::fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
    // Default terminal settings would echo bytes, translate some and hold input back until a line
    // end, which ruins binary frames.
    termios settings{};
    ::tcgetattr(slaveFd_, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    ::tcsetattr(slaveFd_, TCSANOW, &settings);
    // Non-blocking at both ends: the loop reads until the pipe is empty, and wake() must not stall
    // on a full one.
    int wake[2];
    // The destructor does not run when the constructor throws, so the line is closed by hand.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(masterFd_);
        ::close(slaveFd_);
        throw std::runtime_error("pipe2 failed");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    for (auto& entry : BasicCommands()) handlers_[{entry.command, entry.sub}] = std::move(entry.handler);
    // Installed second, so a row here replaces a basic one with the same command and sub-command.
    for (auto& entry : CommandSetCommands()) handlers_[{entry.command, entry.sub}] = std::move(entry.handler);
    thread_ = std::thread([this] { run(); });
}

// The loop may sleep without a timeout, so the stop flag needs a wake. Descriptors are closed
// after the join, when the loop can no longer use them.
SimLogger::~SimLogger() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
    thread_.join();
    closeLine();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

// The handler runs on the loop thread with mutex_ held, so it should work on the state it is given
// and not call methods that lock.
void SimLogger::setHandler(std::uint8_t command, int sub, SimHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{command, sub}] = std::move(handler);
}

SimState SimLogger::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// The change runs under the lock, so a request sees either none or all of it.
void SimLogger::updateState(const std::function<void(SimState&)>& change) {
    std::lock_guard lock(mutex_);
    change(state_);
}

// Reseeding makes the random faults repeatable for the same requests. Queued reply faults stay,
// and repliesBuilt_ runs on: with 4 replies built before, dropEveryNth = 3 hits the second new
// one.
void SimLogger::setFaults(const SimFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    commandFaultCount_ = 0;
    hangUpCommandCount_ = 0;
    random_.seed(faults.randomSeed);
}

void SimLogger::queueReplyFaults(std::initializer_list<ReplyFault> faults) {
    std::lock_guard lock(mutex_);
    replyFaults_.insert(replyFaults_.end(), faults.begin(), faults.end());
}

// Returns once the loop has closed the line, or at once if it already had. It must not be called
// on the loop thread, which is the one that sets hungUp_.
void SimLogger::hangUp() {
    std::unique_lock lock(mutex_);
    hangUpRequested_ = true;
    lock.unlock();
    wake();
    lock.lock();
    changed_.wait(lock, [this] { return hungUp_; });
}

std::vector<SimFrame> SimLogger::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<FrameOutcome> SimLogger::outcomes() const {
    std::lock_guard lock(mutex_);
    std::vector<FrameOutcome> result;
    for (const auto& frame : frames_) result.push_back(frame.outcome);
    return result;
}

void SimLogger::clearFrames() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

// The count is the total since the last clearFrames(), wake-ups and damaged frames included.
// Returns false on timeout.
bool SimLogger::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

std::unique_ptr<platform::SerialPort> SimLogger::linkPort(std::unique_ptr<platform::SerialPort> toolPort) {
    if (!toolPort) return nullptr;
    return std::make_unique<SimLinkedPort>(*this, std::move(toolPort));
}

void SimLogger::noteWritten(std::size_t count) {
    std::lock_guard lock(mutex_);
    bytesWritten_ += count;
}

void SimLogger::noteNotWritten(std::size_t count) {
    std::lock_guard lock(mutex_);
    // Both counts are clamped so that bytesReceived_ stays at or below bytesWritten_, which
    // readLine's subtraction needs. With 8 written and 5 received, withdrawing 3 leaves 5 and 5,
    // and the waiters are woken because their condition now holds.
    bytesWritten_ -= std::min<std::uint64_t>(count, bytesWritten_);
    bytesReceived_ = std::min(bytesReceived_, bytesWritten_);
    changed_.notify_all();
}

// A hang-up also ends the wait, because nothing will be read any more.
bool SimLogger::waitDelivered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return hungUp_ || bytesReceived_ >= bytesWritten_; });
}

// A write that fails on a full pipe loses nothing: the bytes already in it wake the loop, which
// then looks at the flags.
void SimLogger::wake() {
    const std::uint8_t signal = 1;
    [[maybe_unused]] const auto ignored = ::write(wakeWrite_, &signal, 1);
}

// The value -1 marks a closed line for the loop and makes a second call, as in the destructor
// after a hang-up, do nothing.
void SimLogger::closeLine() {
    if (masterFd_ >= 0) ::close(masterFd_);
    if (slaveFd_ >= 0) ::close(slaveFd_);
    masterFd_ = -1;
    slaveFd_ = -1;
}

// A pseudo-terminal has no real speed, but both sides share its settings, so this is the rate the
// tool has set. Returns 0 when the line is closed.
int SimLogger::lineBaud() const {
    termios settings{};
    if (slaveFd_ < 0 || ::tcgetattr(slaveFd_, &settings) != 0) return 0;
    return platform::BaudRateOfTermiosSpeed(static_cast<unsigned>(::cfgetospeed(&settings)));
}

// Nanosecond precision: paced replies are due at line-speed times, and a
// millisecond poll would add up to a millisecond to every exchange.
std::optional<std::chrono::nanoseconds> SimLogger::pollTimeout() const {
    if (pending_.empty()) return std::nullopt;
    auto due = pending_.front().due;
    // The list is not sorted by due time: a late reply may be due after one queued behind it.
    for (const auto& reply : pending_) due = std::min(due, reply.due);
    return std::max(std::chrono::nanoseconds(0), std::chrono::duration_cast<std::chrono::nanoseconds>(due - SteadyClock::now()));
}

void SimLogger::run() {
    for (;;) {
        std::array<pollfd, 2> fds{pollfd{wakeRead_, POLLIN, 0}, pollfd{masterFd_, POLLIN, 0}};
        // After a hang-up only the pipe is polled, which keeps the thread alive until it is told
        // to stop.
        const nfds_t count = masterFd_ >= 0 ? 2 : 1;
        const auto timeout = pollTimeout();
        timespec wait{};
        if (timeout) {
            wait.tv_sec = static_cast<time_t>(timeout->count() / 1000000000);
            wait.tv_nsec = static_cast<long>(timeout->count() % 1000000000);
        }
        if (::ppoll(fds.data(), count, timeout ? &wait : nullptr, nullptr) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            std::uint8_t drain[64];
            // Emptied before the flags are read, so a wake arriving later leaves a new byte and
            // its flag is seen in the next round.
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (hangUpRequested_ && !hungUp_) {
                closeLine();
                pending_.clear();
                hungUp_ = true;
                changed_.notify_all();
            }
        }
        if (masterFd_ < 0) continue;
        // Due replies go out before new requests are read, so a late one can reach the tool ahead
        // of the answer to its next request.
        sendDueReplies();
        if (count == 2 && (fds[1].revents & POLLIN)) readLine();
    }
}

void SimLogger::readLine() {
    std::array<std::uint8_t, 4096> buffer{};
    const ssize_t n = ::read(masterFd_, buffer.data(), buffer.size());
    if (n <= 0) return;
    // Only what linked ports wrote counts as delivered. Bytes of a port that
    // was opened without linkPort (a port scan probing the line itself) are
    // handled like any others but never counted: otherwise they would let a
    // later linked port's wait end before its own bytes arrived, and its
    // purge would then discard them unread (a lost baud command leaves the
    // logger at the old rate for good). What counts is settled as the bytes
    // are read: a linked port that announces its bytes while these are being
    // handled must not have them counted for its own.
    const std::uint64_t counted = [&] {
        std::lock_guard lock(mutex_);
        // With 8 bytes announced and none received, a read of 16 counts 8.
        return std::min(static_cast<std::uint64_t>(n), bytesWritten_ - bytesReceived_);
    }();
    // The rate is read right after the bytes: the tool cannot have changed
    // it since, because it waits for delivery before it reopens.
    onBytes(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)), lineBaud());
    std::lock_guard lock(mutex_);
    // Counted after the requests were handled, so a waiter finds their state changes done. The
    // clamp covers a noteNotWritten() that lowered the total meanwhile.
    bytesReceived_ = std::min(bytesReceived_ + counted, bytesWritten_);
    changed_.notify_all();
}

void SimLogger::onBytes(std::span<const std::uint8_t> bytes, int baud) {
    const auto now = SteadyClock::now();
    // An incomplete rest is logged and dropped so that it cannot shift the frames that follow.
    // This happens when the next bytes arrive, not when the gap runs out.
    if (!partial_.empty() && now - lastByteAt_ > kFrameGap) {
        std::lock_guard lock(mutex_);
        frames_.push_back(SimFrame{partial_, baud, FrameOutcome::BadFrame, {}});
        partial_.clear();
    }
    lastByteAt_ = now;
    partial_.insert(partial_.end(), bytes.begin(), bytes.end());
    const bool throttle = [this] {
        std::lock_guard lock(mutex_);
        return throttle_;
    }();
    std::size_t used = 0;
    for (; partial_.size() - used >= kRequestLength; used += kRequestLength) {
        const std::vector<std::uint8_t> frame(partial_.begin() + static_cast<std::ptrdiff_t>(used),
                                              partial_.begin() + static_cast<std::ptrdiff_t>(used + kRequestLength));
        auto reply = handleFrame(frame, baud);
        if (throttle) {
            // Called without a reply too, because the request alone also occupies the line.
            paceReply(std::move(reply), baud);
        } else if (reply) {
            writeLine(*reply);
        }
    }
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(used));
}

std::optional<std::vector<std::uint8_t>> SimLogger::handleFrame(std::span<const std::uint8_t> frame, int baud) {
    std::lock_guard lock(mutex_);
    SimFrame entry{std::vector<std::uint8_t>(frame.begin(), frame.end()), baud, FrameOutcome::BadFrame, {}};
    std::optional<std::vector<std::uint8_t>> toSend;
    // The rate is checked first, so even an all-zero frame at a wrong rate is no wake-up. Zeros
    // come before the CRC test because a request must have bit 7 of its first byte set.
    if (baud != SimBaudRateOfIndex(state_.baudIndex)) {
        entry.outcome = FrameOutcome::WrongSpeed;
    } else if (std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0; })) {
        entry.outcome = FrameOutcome::WakeUp;
    } else if (crcOf(frame) == frame.back() && (frame[0] & 0x80) != 0) {
        toSend = buildReply(frame, entry);
    }
    // Each request is logged once, before its reply is written, so a waiting test may see the
    // frame before the tool has the answer.
    frames_.push_back(std::move(entry));
    changed_.notify_all();
    return toSend;
}

std::optional<std::vector<std::uint8_t>> SimLogger::buildReply(std::span<const std::uint8_t> frame, SimFrame& entry) {
    const std::uint8_t command = frame[0] & 0x7F;
    auto handler = handlers_.find({command, frame[1]});
    // An exact sub-command wins over a kAnySub row.
    if (handler == handlers_.end()) handler = handlers_.find({command, kAnySub});
    if (handler == handlers_.end()) {
        entry.outcome = FrameOutcome::Unknown;
        return std::nullopt;
    }
    // Decided before the handler runs, so the logger keeps its old rate.
    if (command == kCommandAction && frame[1] == kSubBaudrate && faults_.ignoreBaudCommands > 0) {
        --faults_.ignoreBaudCommands;
        entry.outcome = FrameOutcome::Faulted;
        return std::nullopt;
    }
    if (command == faults_.hangUpCommand && ++hangUpCommandCount_ == faults_.hangUpNth) {
        // The loop closes the line when it wakes; nothing more is answered.
        hangUpRequested_ = true;
        wake();
        entry.outcome = FrameOutcome::Faulted;
        return std::nullopt;
    }
    // The handler's changes stand even if a fault then swallows the reply; a repeated request runs
    // it again.
    const auto data = handler->second(state_, frame);
    if (!data) {
        entry.outcome = FrameOutcome::NoReply;
        return std::nullopt;
    }
    // The layout is command without bit 7, data, CRC: 6 data bytes give 8.
    std::vector<std::uint8_t> reply;
    reply.reserve(data->size() + 2);
    reply.push_back(command);
    reply.insert(reply.end(), data->begin(), data->end());
    reply.push_back(0);
    sealReply(reply);
    entry.outcome = FrameOutcome::Replied;
    bool send = true;
    ++repliesBuilt_;
    if (faults_.commandFault.command == command && ++commandFaultCount_ == faults_.commandFault.nth) {
        // Put in front, so it strikes this reply ahead of faults queued earlier.
        replyFaults_.push_front(faults_.commandFault.fault);
    }
    if (faults_.dropPercent > 0 || faults_.corruptPercent > 0) {
        // One draw decides both: with 10 percent drop and 5 percent corrupt, a draw of 12 corrupts
        // and 20 does neither.
        const double draw = std::uniform_real_distribution<double>(0, 100)(random_);
        if (draw < faults_.dropPercent) {
            replyFaults_.push_front(ReplyFault::Drop);
        } else if (draw < faults_.dropPercent + faults_.corruptPercent) {
            replyFaults_.push_front(ReplyFault::CorruptCrc);
        }
    }
    // A reply swallowed here takes no fault from the queue.
    if (faults_.silent || (faults_.dropEveryNth > 0 && repliesBuilt_ % static_cast<unsigned>(faults_.dropEveryNth) == 0)) {
        entry.outcome = FrameOutcome::Faulted;
        send = false;
    } else if (!replyFaults_.empty()) {
        applyFault(reply, entry, send);
    }
    if (!send) return std::nullopt;
    entry.reply = reply;
    return reply;
}

void SimLogger::applyFault(std::vector<std::uint8_t>& reply, SimFrame& entry, bool& send) {
    const ReplyFault fault = replyFaults_.front();
    replyFaults_.pop_front();
    entry.outcome = FrameOutcome::Faulted;
    switch (fault) {
        case ReplyFault::Drop:
            send = false;
            break;
        case ReplyFault::CorruptCrc:
            reply.back() ^= 0xFF;
            break;
        case ReplyFault::AllZero:
            std::fill(reply.begin(), reply.end(), std::uint8_t{0});
            break;
        case ReplyFault::Short:
            reply.pop_back();
            break;
        case ReplyFault::Late:
            pending_.push_back(PendingReply{SteadyClock::now() + faults_.lateBy, reply});
            // Recorded here because buildReply returns before its own recording when send is
            // false.
            entry.reply = reply;
            send = false;
            break;
        case ReplyFault::WrongCommand:
            // Command 2 becomes 3, and the new CRC leaves the command byte as the only sign of the
            // fault.
            reply[0] ^= 0x01;
            sealReply(reply);
            break;
        case ReplyFault::BadData:
            // Changes the first data byte; the size check spares a reply that has only command and
            // CRC.
            if (reply.size() > 2) reply[1] ^= 0xFF;
            sealReply(reply);
            break;
    }
}

void SimLogger::setThrottle(bool on) {
    std::lock_guard lock(mutex_);
    throttle_ = on;
}

void SimLogger::paceReply(std::optional<std::vector<std::uint8_t>> reply, int baud) {
    // An unreadable rate comes as 0 and would divide by zero below.
    if (baud <= 0) baud = SimBaudRateOfIndex(0);
    const auto lineTime = [baud](std::size_t bytes) {
        // Ten bits per byte, with start and stop bit: 8 bytes at 9600 baud take about 8.3 ms.
        return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(bytes * 10.0 / baud));
    };
    // An idle line starts now, a busy one after its last transfer, so replies queue up as on a
    // real wire.
    lineFreeAt_ = std::max(lineFreeAt_, SteadyClock::now()) + lineTime(kRequestLength);
    if (!reply) return;
    lineFreeAt_ += lineTime(reply->size());
    pending_.push_back(PendingReply{lineFreeAt_, std::move(*reply)});
}

void SimLogger::sendDueReplies() {
    const auto now = SteadyClock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        writeLine(it->bytes);
        it = pending_.erase(it);
    }
}

void SimLogger::writeLine(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && masterFd_ >= 0) {
        const ssize_t n = ::write(masterFd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return;
        // The master is non-blocking, so a full buffer is waited for here, up to 100 ms at a time,
        // while the loop handles nothing else.
        pollfd entry{masterFd_, POLLOUT, 0};
        if (::poll(&entry, 1, 100) <= 0) return;  // the tool does not read: drop the rest
    }
}

}  // namespace jov::testsim
