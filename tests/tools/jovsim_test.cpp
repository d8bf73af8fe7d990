// The jovsim program as a user runs it: it prints the paths of its loggers,
// jovdiag finds them and reads the mission out into a data file that holds
// what the mission was built from, it answers at the pace of the line
// unless told not to, and it ends when its input closes or on SIGTERM.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ucCheck.h"
#include "platform/serial.h"
#include "tests/fixtures/ProgramRunner.h"
#include "tools/jovsim/SimMission.h"

namespace {

using namespace jov;

// jovsim running as a child process, its standard input a pipe we hold.
class JovsimProcess {
public:
    explicit JovsimProcess(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            // A cross build's programs run under its emulator.
            const std::string emulator = JOV_TEST_EMULATOR;
            std::vector<char*> argv;
            if (!emulator.empty()) argv.push_back(const_cast<char*>(emulator.c_str()));
            argv.push_back(const_cast<char*>(JOVSIM_PATH));
            for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv.front(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = fdopen(out[0], "r");
    }
    ~JovsimProcess() {
        if (pid_ > 0 && exitCode_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) close(input_);
        if (output_) fclose(output_);
    }

    std::string readLine() {
        char line[512];
        if (!output_ || !fgets(line, sizeof line, output_)) return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    void closeInput() {
        close(input_);
        input_ = -1;
    }
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode_;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
    int exitCode_ = -1;
};

TEST(Jovsim, TwoLoggersAreFoundAndTheMissionReadsOutAsBuilt) {
    JovsimProcess sim({"--sn", "5001", "--name", "Truck", "--count", "2", "--no-throttle"});
    const std::string first = sim.readLine();
    const std::string second = sim.readLine();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    const auto scan = fixtures::RunJovdiag({"scan", first, second});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_NE(scan.out.find("\"sn\": 5001, \"name\": \"Truck 1\""), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find("\"sn\": 5002, \"name\": \"Truck 2\""), std::string::npos) << scan.out;

    const std::string file = std::filesystem::temp_directory_path() / ("jovsim-" + std::to_string(getpid()) + ".j420");
    std::filesystem::remove(file);
    const auto readout = fixtures::RunJovdiag({"op", "12", "--port", first, "--out", file});
    ASSERT_EQ(readout.exitCode, 0) << readout.out << readout.err;

    const auto dump = fixtures::RunJovdiag({"dump", file});
    std::filesystem::remove(file);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto mission = simmission::DefaultMission();
    std::size_t events = 0;
    for (std::size_t at = dump.out.find("{\"id\":"); at != std::string::npos; at = dump.out.find("{\"id\":", at + 1)) {
        ++events;
    }
    EXPECT_EQ(events, mission.events.size());
    for (const char* sensor : {"\"Battery\"", "\"Temperature\"", "\"RH\"", "\"Pressure\""}) {
        EXPECT_NE(dump.out.find(std::string("\"name\":") + sensor), std::string::npos) << sensor;
    }

    sim.closeInput();
    EXPECT_EQ(sim.wait(), 0);
}

// --no-samples: the logger's one record holds no sample. jovdiag reads it
// out, stores it as a file without rows and acknowledges it, as the device
// tool does (the device tool's flows start the logger again afterwards).
TEST(Jovsim, ARecordWithoutSamplesIsReadOutStoredAndAcknowledged) {
    JovsimProcess sim({"--no-samples", "--no-throttle"});
    const std::string port = sim.readLine();
    ASSERT_FALSE(port.empty());
    const auto contains = [](const fixtures::ProgramResult& result, const std::string& part) {
        return result.out.find(part) != std::string::npos;
    };

    const std::string file =
        std::filesystem::temp_directory_path() / ("jovsim-empty-" + std::to_string(getpid()) + ".j420");
    std::filesystem::remove(file);
    const auto readout = fixtures::RunJovdiag({"op", "12", "--port", port, "--out", file});
    ASSERT_EQ(readout.exitCode, 0) << readout.out << readout.err;
    EXPECT_TRUE(contains(readout, "\"text\":\"The record held no samples; its data file holds no values.\""))
        << readout.out;
    EXPECT_TRUE(contains(readout, "\"ack\":{\"result\":\"done\"")) << readout.out;
    const auto dump = fixtures::RunJovdiag({"dump", file});
    std::filesystem::remove(file);
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_TRUE(contains(dump, "\"events\":[],\"sensors\":[]")) << dump.out;

    sim.closeInput();
    EXPECT_EQ(sim.wait(), 0);
}

// Echo requests sent back to back at 9600 baud, as a tool would send them;
// the replies in order, and the time from the write to the last reply.
struct EchoRun {
    std::vector<std::uint8_t> replies;
    std::chrono::duration<double> took{};
};

EchoRun SendEchoes(const std::string& port, int requests) {
    EchoRun run;
    auto line = platform::OpenSerialPort(port);
    if (!line || !line->setLineSettings(9600) ||
        !line->setTimeouts({std::chrono::milliseconds(1), std::chrono::milliseconds(5000), {}, {}})) {
        return run;
    }
    std::vector<std::uint8_t> frames;
    for (int i = 0; i < requests; ++i) {
        std::uint8_t frame[8] = {0x80, static_cast<std::uint8_t>(i), 1, 2, 3, 4, 5, 0};
        frame[7] = common::CalcCrc8(frame, 7);
        frames.insert(frames.end(), frame, frame + 8);
    }
    const auto begin = std::chrono::steady_clock::now();
    if (line->write(frames) != frames.size()) return run;
    run.replies.resize(frames.size());
    std::size_t got = 0;
    while (got < run.replies.size()) {
        const auto n = line->read(std::span(run.replies).subspan(got));
        if (!n || *n == 0) break;
        got += *n;
    }
    run.took = std::chrono::steady_clock::now() - begin;
    run.replies.resize(got);
    return run;
}

// A request and its reply take 16 bytes of 10 bits on the line: a logger
// that answers at the line's pace needs at least that long for each. Only
// this lower bound is checked (a busy machine makes any run slower, never
// faster), and --no-throttle gives the same replies.
TEST(Jovsim, AnswersAtTheLinesPaceUnlessToldNotTo) {
    constexpr int kRequests = 20;
    constexpr double kWireSeconds = kRequests * 16 * 10 / 9600.0;
    std::vector<std::uint8_t> paced;
    for (const bool throttled : {true, false}) {
        SCOPED_TRACE(throttled ? "default" : "--no-throttle");
        JovsimProcess sim(throttled ? std::vector<std::string>{"--empty"}
                                    : std::vector<std::string>{"--empty", "--no-throttle"});
        const std::string port = sim.readLine();
        ASSERT_FALSE(port.empty());
        const EchoRun run = SendEchoes(port, kRequests);
        ASSERT_EQ(run.replies.size(), static_cast<std::size_t>(kRequests * 8));
        for (int i = 0; i < kRequests; ++i) {
            EXPECT_EQ(run.replies[static_cast<std::size_t>(i) * 8 + 1], i + 1);  // echoed test byte plus one
        }
        if (throttled) {
            EXPECT_GE(run.took.count(), kWireSeconds);
            paced = run.replies;
        } else {
            EXPECT_EQ(run.replies, paced);
        }
        sim.closeInput();
        EXPECT_EQ(sim.wait(), 0);
    }
}

TEST(Jovsim, EndsOnSigtermAndRefusesBadOptions) {
    {
        JovsimProcess sim({"--empty"});
        ASSERT_FALSE(sim.readLine().empty());
        kill(sim.pid(), SIGTERM);
        EXPECT_EQ(sim.wait(), 0);
    }
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--count", "0"}, {"--sn", "abc"}, {"--faults", "drop=150"}, {"--faults", "jam=1"}, {"--bogus"},
             {"--empty", "--no-samples"}}) {
        SCOPED_TRACE(bad.front() + " " + (bad.size() > 1 ? bad[1] : ""));
        std::vector<std::string> argv{JOVSIM_PATH};
        argv.insert(argv.end(), bad.begin(), bad.end());
        const auto result = fixtures::RunProgram(argv);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
    }
}

}  // namespace
