// jovdiag scan as a program: its JSON for simulated loggers on
// pseudo-terminals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/ProgramRunner.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimProtocolA.h"

namespace {

using jov::fixtures::ProgramResult;
using jov::fixtures::RunJovdiag;

using namespace jov;

// Scans several simulated loggers in one run and compares the whole output with the expected JSON.
// MakeLogger takes its state by value and installs protocol A before handing the logger over, so a
// logger can answer before its path reaches jovdiag. The loggers must stay alive until the run has
// ended.
std::unique_ptr<testsim::SimLogger> MakeLogger(testsim::SimState state) {
    auto logger = std::make_unique<testsim::SimLogger>(std::move(state));
    testsim::InstallProtocolA(*logger);
    return logger;
}

TEST(JovdiagScan, PrintsEveryPortWithItsState) {
    testsim::SimState plain;
    testsim::SimState quoted;
    // The blanks at both ends are trimmed in the output, quotes and backslash are escaped, and the
    // ü stays as it is.
    quoted.name = R"( "Zug" \ Süd )";
    quoted.serialNumber = 77;
    quoted.versionPC = 0x0201;
    testsim::SimState foreign;
    // A foreign class still reports its class and version_pc, but serial number 0 and an empty
    // name.
    foreign.classId = 4711;
    auto first = MakeLogger(plain);
    auto second = MakeLogger(quoted);
    auto third = MakeLogger(foreign);

    // The missing port becomes an entry with state jpePORT and does not change the exit code.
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
