// jovdiag scan as a program: its JSON for simulated loggers on
// pseudo-terminals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/sim/SimLogger.h"
#include "tests/sim/SimProtocolA.h"

extern char** environ;

namespace {

using namespace jov;

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs jovdiag with `args`, collecting both output streams (small enough
// that reading one after the other cannot block the program).
ProgramResult RunJovdiag(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argvText{JOVDIAG_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, JOVDIAG_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    ProgramResult result;
    if (spawned == 0) {
        result.out = ReadAll(out[0]);
        result.err = ReadAll(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    return result;
}

std::unique_ptr<testsim::SimLogger> MakeLogger(testsim::SimState state) {
    auto logger = std::make_unique<testsim::SimLogger>(std::move(state));
    testsim::InstallProtocolA(*logger);
    return logger;
}

TEST(JovdiagScan, PrintsEveryPortWithItsState) {
    testsim::SimState plain;
    testsim::SimState quoted;
    quoted.name = R"( "Zug" \ Süd )";
    quoted.serialNumber = 77;
    quoted.versionPC = 0x0201;
    testsim::SimState foreign;
    foreign.classId = 4711;
    auto first = MakeLogger(plain);
    auto second = MakeLogger(quoted);
    auto third = MakeLogger(foreign);

    const auto result = RunJovdiag({"scan", first->portPath(), second->portPath(), third->portPath(), "/dev/jov-missing"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string expected =
        R"({"ports": [)"
        R"({"port": ")" + first->portPath() + R"(", "state": "jpeOK", "class": 26151, "version_pc": 258, "sn": 421337, "name": "SIM JOV420"}, )"
        R"({"port": ")" + second->portPath() + R"(", "state": "jpeOK", "class": 26151, "version_pc": 513, "sn": 77, "name": "\"Zug\" \\ Süd"}, )"
        R"({"port": ")" + third->portPath() + R"(", "state": "jpeCLASS", "class": 4711, "version_pc": 258, "sn": 0, "name": ""}, )"
        R"({"port": "/dev/jov-missing", "state": "jpePORT", "class": 0, "version_pc": 0, "sn": 0, "name": ""}]})"
        "\n";
    EXPECT_EQ(result.out, expected);
}

TEST(JovdiagScan, UsageNamesTheScan) {
    const auto result = RunJovdiag({"help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("scan [PORT...]"), std::string::npos);
}

}  // namespace
