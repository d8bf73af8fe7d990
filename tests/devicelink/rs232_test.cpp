// Port access: the open modes, the baud table, the check sums, and the
// serial port layer on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "devicelink/ucRS232.h"
#include "platform/serial.h"
#include "tests/sim/FakeSerialPort.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;
using devicelink::BaudRateOfCode;
using devicelink::CalcCrc16;

TEST(ComPort, BaudIndexTable) {
    const struct {
        int code, baud;
    } rows[] = {{0, 9600},     {1, 19200},  {2, 38400}, {3, 57600}, {4, 115200},
                {5, 230400},   {6, 9600},   {-1, 9600}, {255, 9600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(BaudRateOfCode(row.code), row.baud);
        EXPECT_TRUE(platform::TermiosSpeedOfBaudRate(row.baud).has_value());
    }
}

TEST(ComPort, CheckSums) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(CalcCrc16(bytes, 9), 0x4B37);  // CRC-16/MODBUS check value
    EXPECT_EQ(CalcCrc16(bytes, 0), 0xFFFF);
    EXPECT_EQ(devicelink::CalcCrc8(bytes, 9), 0xA1);
    EXPECT_EQ(devicelink::CalcCrc8(bytes, 0), 0);
    const std::uint8_t frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(CalcCrc16(frame), 0x0A84);  // a MODBUS read request, sent as 84 0A
}

TEST(ComPort, OpenModes) {
    using testsim::ModemLine;
    const struct {
        std::uint8_t mode;
        std::size_t buffers;
        std::chrono::milliseconds tenBytes;  // read time-out of a 10-byte read
        bool rts;
        std::chrono::milliseconds wait;
    } rows[] = {{0, 2000, 1000ms, true, 500ms}, {1, 1600, 510ms, false, 0ms},
                {2, 2000, 1000ms, true, 500ms}, {3, 1600, 510ms, false, 0ms}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.mode));
        const auto mode = devicelink::ComPortModeOf(row.mode);
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->bufferIn, row.buffers);
        EXPECT_EQ(mode->bufferOut, row.buffers);
        EXPECT_EQ(platform::TotalTimeout(mode->timeouts.readPerByte, mode->timeouts.readConstant, 10), row.tenBytes);
        EXPECT_EQ(platform::TotalTimeout(mode->timeouts.writePerByte, mode->timeouts.writeConstant, 8), 100ms);
        EXPECT_EQ(mode->raiseRts, row.rts);

        auto line = std::make_shared<testsim::FakeLine>();
        platform::FakeClock clock;
        auto port = devicelink::ConfigureComPort(std::make_unique<testsim::FakeSerialPort>(line), 115200, row.mode, clock);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(line->baudRate, 115200);
        EXPECT_EQ(line->timeouts, mode->timeouts);
        EXPECT_EQ(clock.totalSlept(), row.wait);
        // Both lines are set in every mode: DTR raised, RTS as the mode says
        // (lowered, not left as the driver raised it on open).
        EXPECT_EQ(line->modemLineCalls,
                  (std::vector<testsim::ModemLineCall>{{ModemLine::Dtr, true}, {ModemLine::Rts, row.rts}}));
    }
    EXPECT_FALSE(devicelink::ComPortModeOf(4));
}

TEST(ComPort, AFailedSetUpStepClosesThePort) {
    const struct {
        const char* name;
        bool testsim::FakeLine::*fails;
        std::uint8_t mode;
    } rows[] = {
        {"line settings", &testsim::FakeLine::failLineSettings, 1},
        {"time-outs", &testsim::FakeLine::failTimeouts, 1},
        {"DTR", &testsim::FakeLine::failDtr, 3},
        {"RTS raised", &testsim::FakeLine::failRts, 2},
        {"RTS lowered", &testsim::FakeLine::failRts, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto line = std::make_shared<testsim::FakeLine>();
        (*line).*row.fails = true;
        platform::FakeClock clock;
        EXPECT_EQ(devicelink::ConfigureComPort(std::make_unique<testsim::FakeSerialPort>(line), 9600, row.mode, clock),
                  nullptr);
        EXPECT_EQ(line->closes, 1);
    }
    auto line = std::make_shared<testsim::FakeLine>();
    EXPECT_EQ(devicelink::ConfigureComPort(std::make_unique<testsim::FakeSerialPort>(line), 9600, 9), nullptr);
    EXPECT_EQ(line->closes, 1);
}

TEST(ComPort, PortsThatCannotBeOpened) {
    EXPECT_EQ(devicelink::OpenComPort("", 9600, 1), nullptr);
    EXPECT_EQ(devicelink::OpenComPort("/dev/jov-no-such-port", 9600, 1), nullptr);
    EXPECT_EQ(platform::OpenSerialDevice("/dev/null"), -1);  // not a terminal
    devicelink::TComHandle none;
    EXPECT_FALSE(devicelink::CloseComPort(none));
    EXPECT_EQ(none, nullptr);
}

// A pseudo-terminal pair: the test plays the device on the master side.
class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    void hangUp() {
        ::close(master);
        ::close(slave);
        master = slave = -1;
    }
    // Waits until the descriptor has bytes to read (bounded, normally at once).
    static bool readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, 2000) == 1;
    }
    // The slave's exclusive flag; nullopt where the system does not answer
    // TIOCGEXCL (an emulator).
    std::optional<bool> exclusiveFlag() const {
        int exclusive = 0;
        if (::ioctl(slave, TIOCGEXCL, &exclusive) != 0) return std::nullopt;
        return exclusive != 0;
    }
    int masterSpeed() const {
        termios settings{};
        ::tcgetattr(master, &settings);
        return platform::BaudRateOfTermiosSpeed(static_cast<unsigned>(::cfgetospeed(&settings)));
    }

    int master = -1;
    int slave = -1;
    std::string path;
};

TEST_F(PseudoTerminal, ASecondOpenFailsUntilTheFirstIsClosed) {
    const int first = platform::OpenSerialDevice(path);
    ASSERT_GE(first, 0);
    EXPECT_EQ(platform::OpenSerialDevice(path), -1);
    auto port = devicelink::OpenComPort(path, 9600, 1);
    EXPECT_EQ(port, nullptr);
    EXPECT_TRUE(platform::CloseSerialDevice(first));
    port = devicelink::OpenComPort(path, 9600, 1);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(devicelink::OpenComPort(path, 9600, 3), nullptr);
    EXPECT_TRUE(devicelink::CloseComPort(port));
    EXPECT_EQ(port, nullptr);
    EXPECT_NE(devicelink::OpenComPort(path, 9600, 3), nullptr);
}

// Another process that opened the port and set its exclusive flag (as a
// terminal program does) holds it: the open is refused at once, the code 2
// path, until that process lets go. A user other than root is refused by
// the system (EBUSY); root, which the flag does not stop, by the flag read
// back before the port is taken.
TEST_F(PseudoTerminal, APortAnotherProcessHoldsExclusivelyIsRefused) {
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        const char held = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t io = ::write(ready[1], &held, 1);
        if (held != 'y') ::_exit(1);
        // Holds the port until the test closes its end of the pipe.
        char byte = 0;
        io = ::read(release[0], &byte, 1);
        ::ioctl(fd, TIOCNXCL);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // On every way out of the test (a failed assertion too) the holder is
    // let go and reaped, so a failure never leaves it waiting.
    struct HolderGuard {
        pid_t pid;
        int readyFd;
        int releaseFd;
        bool reaped = false;
        bool letGo() {
            if (reaped) return true;
            reaped = true;
            // Closing (not writing: the holder may be gone already, and a
            // write would raise SIGPIPE here) ends the holder's read.
            ::close(releaseFd);
            ::close(readyFd);
            int status = 0;
            return ::waitpid(pid, &status, 0) == pid;
        }
        ~HolderGuard() { letGo(); }
    } guard{holder, ready[0], release[1]};
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    const bool flagReadable = exclusiveFlag().has_value();
    const int wronglyOpened = platform::OpenSerialDevice(path);
    if (wronglyOpened >= 0) platform::CloseSerialDevice(wronglyOpened);
    const bool refused = wronglyOpened < 0 && devicelink::OpenComPort(path, 9600, 1) == nullptr;
    ASSERT_TRUE(guard.letGo());
    if (::geteuid() == 0 && !flagReadable) GTEST_SKIP() << "root, and the exclusive flag cannot be read back here";
    EXPECT_TRUE(refused);
    EXPECT_NE(devicelink::OpenComPort(path, 9600, 1), nullptr) << "the holder let go";
}

// While our port is open its exclusive flag is set, so another user's open
// fails (EBUSY); the close clears it, which a pseudo-terminal would
// otherwise keep after the close.
TEST_F(PseudoTerminal, AnOpenPortIsExclusiveUntilItIsClosed) {
    // The open another user would try: in a child that is that user when
    // we are root (who passes the flag), else right here.
    auto otherUsersOpenError = [this]() -> int {
        if (::geteuid() != 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0) return errno;
            ::close(fd);
            return 0;
        }
        ::chmod(path.c_str(), 0666);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
            ::_exit(fd < 0 ? errno : 0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    };
    auto port = devicelink::OpenComPort(path, 9600, 1);
    ASSERT_NE(port, nullptr);
    if (const auto flag = exclusiveFlag()) {
        EXPECT_TRUE(*flag);
    }
    EXPECT_EQ(otherUsersOpenError(), EBUSY);
    EXPECT_TRUE(devicelink::CloseComPort(port));
    if (const auto flag = exclusiveFlag()) {
        EXPECT_FALSE(*flag);
    }
    EXPECT_EQ(otherUsersOpenError(), 0);
}

// A pseudo-terminal has no modem lines: raising or lowering either one is
// no failure there, so every open mode opens it.
TEST_F(PseudoTerminal, ModemLinesOfEveryModeAreNoFailure) {
    auto port = platform::OpenSerialPort(path);
    ASSERT_NE(port, nullptr);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        EXPECT_TRUE(port->setDtr(on));
        EXPECT_TRUE(port->setRts(on));
    }
    port.reset();
    for (std::uint8_t mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(int(mode));
        platform::FakeClock clock;
        EXPECT_NE(devicelink::OpenComPort(path, 9600, mode, clock), nullptr);
    }
}

TEST_F(PseudoTerminal, TheRateSetOnThePortIsWhatTheOtherSideSees) {
    for (int code = 0; code <= 5; ++code) {
        SCOPED_TRACE(code);
        auto port = devicelink::OpenComPort(path, BaudRateOfCode(code), 1);
        ASSERT_NE(port, nullptr);  // DTR on a pseudo-terminal is no failure
        EXPECT_EQ(masterSpeed(), BaudRateOfCode(code));
    }
    platform::FakeClock clock;
    auto port = devicelink::OpenComPort(path, 115200, 0, clock);  // raises RTS too
    EXPECT_NE(port, nullptr);
    EXPECT_FALSE(port->setLineSettings(12345));
}

TEST_F(PseudoTerminal, AReadReturnsWhatArrivedWhenTheTimeOutEnds) {
    auto port = platform::OpenSerialPort(path);
    ASSERT_NE(port, nullptr);
    port->setTimeouts({0ms, 20ms, 0ms, 100ms});
    const std::uint8_t sent[] = {1, 2, 3};
    ASSERT_EQ(::write(master, sent, sizeof sent), 3);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(port->read(buffer), 3u);
    EXPECT_EQ(buffer[2], 3);

    const std::uint8_t all[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(::write(master, all, sizeof all), 8);
    EXPECT_EQ(port->read(buffer), 8u);

    // Purge drops what was received and not read.
    ASSERT_EQ(::write(master, sent, sizeof sent), 3);
    ASSERT_TRUE(readable(slave));  // arrived on the port's side
    EXPECT_TRUE(port->purge());
    EXPECT_EQ(port->read(buffer), 0u);
}

TEST_F(PseudoTerminal, WritesReachTheOtherSideRaw) {
    auto port = devicelink::OpenComPort(path, 9600, 1);
    ASSERT_NE(port, nullptr);
    const std::uint8_t frame[] = {0x0D, 0x0A, 0x00, 0x11, 0x13, 0x7F, 0xFF, 0x03};  // CR LF NUL XON XOFF DEL
    EXPECT_EQ(port->write(frame), 8u);
    std::uint8_t received[16] = {};
    ASSERT_TRUE(readable(master));
    ASSERT_EQ(::read(master, received, sizeof received), 8);
    EXPECT_EQ(std::memcmp(received, frame, 8), 0);
}

TEST_F(PseudoTerminal, AfterAHangUpEveryTransferFails) {
    auto port = platform::OpenSerialPort(path);
    ASSERT_NE(port, nullptr);
    port->setTimeouts({0ms, 20ms, 0ms, 100ms});
    hangUp();
    const std::uint8_t frame[8] = {};
    std::uint8_t buffer[8] = {};
    EXPECT_FALSE(port->write(frame));
    EXPECT_FALSE(port->read(buffer));
    EXPECT_TRUE(port->close());
    EXPECT_FALSE(port->close());
    EXPECT_FALSE(port->clearErrors());
    EXPECT_FALSE(port->purge());
    EXPECT_FALSE(port->setDtr(true));
}

}  // namespace
