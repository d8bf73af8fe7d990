// A simulated JOV420 logger on a pseudo-terminal pair, for device tests.
//
// The tool under test opens portPath() (the slave side) like any serial
// port. The logger runs in-process on its own thread, on the master side,
// and speaks the logger's view of the protocol: 8-byte requests (command |
// $80, sub-command, five parameters, CRC-8 of bytes 0..6), replies of the
// command byte, data and a CRC-8; wake-up frames (8 zero bytes) are ignored.
//
// Line speed: the logger listens at the rate of its own baud index
// (SimState::baudIndex). On a pseudo-terminal master and slave share one set
// of line settings, so the logger reads the rate the tool set (tcgetattr)
// and ignores every frame sent at another rate, as a real logger hears only
// noise then. The baud command 2/32 switches its own rate, without a reply.
//
// Commands are a table of handlers keyed by (command, sub-command); later
// suites add handlers (setHandler) for the full command set and a memory
// image. Handlers run on the logger thread with the state lock held.
//
// Fault switches make the logger stay silent, withhold every Nth reply,
// damage single replies (CRC, all zero, one byte short, late, other
// command, wrong data), withhold or damage a share of the replies at
// random, ignore baud commands, or hang up the line (at once or at a
// given request).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/serial.h"
#include "tests/sim/SimCommandSetState.h"

namespace jov::testsim {

// The logger family's baud indexes 0..5 (9600 .. 230400); 0 for any other.
int SimBaudRateOfIndex(int index);

// What the simulated logger is and holds; `device` carries what the command
// set reads and writes (configuration, PIN, clocks, memory image).
struct SimState {
    std::uint16_t classId = 26151;
    std::uint16_t version = 0x0102;    // firmware, major x 256 + minor
    std::uint16_t versionPC = 0x0102;  // PC protocol
    std::uint32_t serialNumber = 421337;
    std::string name = "SIM JOV420";
    std::uint16_t state = 0;
    std::uint16_t state2 = 0;
    std::uint16_t error = 0;
    int baudIndex = 0;     // the rate the logger listens and answers at
    int maxBaudIndex = 5;  // the highest index it supports
    SimDevice device;      // what the command set reads and writes
};

// A fault applied to one reply, taken in queue order.
enum class ReplyFault {
    Drop,          // no reply
    CorruptCrc,    // last byte wrong
    AllZero,       // every byte zero (the CRC of zeros matches)
    Short,         // one byte short
    Late,          // sent after SimFaults::lateBy
    WrongCommand,  // byte 0 carries another command number (valid CRC)
    BadData,       // byte 1 altered (valid CRC)
};

// Damages the reply to one request of a command: the nth (counted from 1
// after setFaults) whose command byte is `command`.
struct SimCommandFault {
    int command = -1;  // -1: off
    int nth = 1;
    ReplyFault fault = ReplyFault::Drop;
};

// Switches that hold until changed.
struct SimFaults {
    bool silent = false;                    // acts on frames, never replies
    int dropEveryNth = 0;                   // withholds replies N, 2N, ... (0: off)
    std::chrono::milliseconds lateBy{250};  // delay of a Late reply
    int ignoreBaudCommands = 0;             // baud commands to disregard, counted down
    SimCommandFault commandFault{};
    // Pseudo-random faults, drawn for every reply in turn from a generator
    // seeded with randomSeed by setFaults: the reply is withheld with a
    // chance of dropPercent, else sent with a wrong CRC with a chance of
    // corruptPercent (both percent of all replies).
    double dropPercent = 0;
    double corruptPercent = 0;
    std::uint32_t randomSeed = 1;
    // Hangs up the line, as hangUp does, instead of answering the nth
    // request (counted from 1 after setFaults) of this command (-1: off).
    int hangUpCommand = -1;
    int hangUpNth = 1;
};

enum class FrameOutcome {
    WakeUp,      // 8 zero bytes
    Replied,     // answered as the logger should
    NoReply,     // a command without a reply (baud change)
    Faulted,     // a fault switch withheld, delayed or damaged the reply, or ignored the command
    WrongSpeed,  // sent at another rate than the logger's
    BadFrame,    // CRC wrong, bit 7 clear, or an incomplete frame
    Unknown,     // no handler for the command
};

struct SimFrame {
    std::vector<std::uint8_t> bytes;
    int lineBaud = 0;  // the rate the tool had set when the frame arrived
    FrameOutcome outcome = FrameOutcome::BadFrame;
    std::vector<std::uint8_t> reply;  // the bytes sent (after faults); empty when none
};

// The data bytes of a reply (between the command byte and the CRC), or
// nullopt for no reply.
using SimReplyData = std::optional<std::vector<std::uint8_t>>;
using SimHandler = std::function<SimReplyData(SimState& state, std::span<const std::uint8_t> request)>;
constexpr int kAnySub = -1;

class SimLogger {
public:
    static constexpr std::size_t kRequestLength = 8;

    explicit SimLogger(SimState initial = {});
    ~SimLogger();  // stops and joins the logger thread
    SimLogger(const SimLogger&) = delete;
    SimLogger& operator=(const SimLogger&) = delete;

    // The device path the tool opens.
    const std::string& portPath() const { return slavePath_; }

    // Handles (command, sub) or, with kAnySub, every sub-command without a
    // handler of its own. Replaces an earlier handler.
    void setHandler(std::uint8_t command, int sub, SimHandler handler);

    SimState state() const;
    void updateState(const std::function<void(SimState&)>& change);
    void setFaults(const SimFaults& faults);
    void queueReplyFaults(std::initializer_list<ReplyFault> faults);
    // Closes the line as a logger unplugged; waits until it is closed.
    void hangUp();
    // Paces the replies to the line speed, as a real line carries the bytes:
    // a reply leaves when its request (8 bytes) and the reply itself would
    // have crossed the line at 10 bits a byte, one frame after the other.
    // Off by default (replies leave at once).
    void setThrottle(bool on);

    std::vector<SimFrame> frames() const;
    std::vector<FrameOutcome> outcomes() const;
    void clearFrames();
    // Waits until at least `count` frames are logged.
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;

    // Wraps the tool's port on this logger's line so that, before it purges
    // or closes, every byte written has reached the logger: the time a real
    // line needs to carry them. Without it a reopen at another rate could
    // overtake a frame still on its way. The logger must outlive the port.
    // Link every port a test opens on the line, scans included: bytes of an
    // unlinked port are not counted, so they cannot cut a linked port's wait
    // short, but while they are still on their way they are not waited for
    // either.
    std::unique_ptr<platform::SerialPort> linkPort(std::unique_ptr<platform::SerialPort> toolPort);

private:
    friend class SimLinkedPort;
    struct PendingReply {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };

    void run();
    // Time until the next queued reply is due; nothing when none is queued.
    std::optional<std::chrono::nanoseconds> pollTimeout() const;
    void readLine();
    void onBytes(std::span<const std::uint8_t> bytes, int lineBaud);
    // Handles one frame under the lock; the reply to send, if any.
    std::optional<std::vector<std::uint8_t>> handleFrame(std::span<const std::uint8_t> frame, int lineBaud);
    std::optional<std::vector<std::uint8_t>> buildReply(std::span<const std::uint8_t> frame, SimFrame& entry);
    void applyFault(std::vector<std::uint8_t>& reply, SimFrame& entry, bool& send);
    void sendDueReplies();
    // Queues a reply (or only the request's line time) when throttled.
    void paceReply(std::optional<std::vector<std::uint8_t>> reply, int lineBaud);
    void writeLine(std::span<const std::uint8_t> bytes);
    int lineBaud() const;
    void closeLine();
    void wake();
    void noteWritten(std::size_t count);
    // Takes back bytes noted but not written (a short or failed write).
    void noteNotWritten(std::size_t count);
    bool waitDelivered(std::chrono::milliseconds timeout);

    std::string slavePath_;
    int masterFd_ = -1;  // the logger's end; read and written by the logger thread only
    int slaveFd_ = -1;   // kept open so the line survives the tool's reopen
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    // Logger thread only:
    std::vector<PendingReply> pending_;  // late replies
    std::vector<std::uint8_t> partial_;  // bytes of a frame not yet complete
    std::chrono::steady_clock::time_point lastByteAt_{};
    std::chrono::steady_clock::time_point lineFreeAt_{};  // end of the last paced frame

    mutable std::mutex mutex_;  // guards every field below
    mutable std::condition_variable changed_;
    SimState state_;
    SimFaults faults_;
    std::deque<ReplyFault> replyFaults_;
    std::map<std::pair<int, int>, SimHandler> handlers_;
    std::vector<SimFrame> frames_;
    std::uint64_t repliesBuilt_ = 0;
    int commandFaultCount_ = 0;  // replies to faults_.commandFault.command since setFaults
    int hangUpCommandCount_ = 0;  // requests of faults_.hangUpCommand since setFaults
    std::mt19937 random_;         // the random faults' generator
    std::uint64_t bytesWritten_ = 0;   // by the tool, through linked ports
    std::uint64_t bytesReceived_ = 0;  // of those, by the logger, fully handled (never above bytesWritten_)
    bool stop_ = false;
    bool hangUpRequested_ = false;
    bool hungUp_ = false;
    bool throttle_ = false;

    std::thread thread_;  // last: starts after every field is ready
};

}  // namespace jov::testsim
