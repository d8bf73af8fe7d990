// jovdiag against hostile environment variables and arguments: PINs that
// are no numbers, paths that are no UTF-8. Each row checks the exit code,
// the output and that the logger saw nothing it should not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/ProgramRunner.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimLogger.h"

namespace {

using jov::fixtures::RunJovdiag;

using namespace jov;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

testsim::SimState LoggerWithPin(std::uint32_t pin) {
    testsim::SimState state;
    state.version = 0x0103;
    state.device.pin = pin;
    return state;
}

// Every PIN variable is checked before a port is opened: a refused value
// ends the program with exit code 2 and a message that names the variable
// but not the value, and the logger hears nothing.
TEST(JovdiagHostile, PinVariablesAreCheckedBeforeTheLoggerIsContacted) {
    const struct {
        const char* name;
        std::string variable;
        std::string value;
        const char* op;
    } rows[] = {
        {"letters", "JOV_PIN", "abc", "4"},
        {"digits and letters", "JOV_MASTER_PIN", "12x34", "15"},
        {"above 32 bits", "JOV_NEW_PIN", "99999999999", "17"},
        {"above 2147483647", "JOV_NEW_PIN", "2147483648", "3"},
        {"negative", "JOV_NEW_PIN", "-7", "17"},
        {"plus sign", "JOV_PIN", "+5", "1"},
        {"blank around", "JOV_PIN", " 12", "1"},
        {"hexadecimal", "JOV_NEW_PIN", "$1F", "17"},
        {"exponent", "JOV_MASTER_PIN", "1e3", "15"},
        {"bytes that are not UTF-8", "JOV_PIN", "\xFF\xFE", "4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsim::SimLogger sim(LoggerWithPin(4711));
        const auto result = RunJovdiag({"op", row.op, "--port", sim.portPath()}, {row.variable + "=" + row.value});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        const std::string message = result.err.substr(0, result.err.find('\n'));  // the usage text follows
        EXPECT_TRUE(Contains(message, "bad " + row.variable)) << message;
        EXPECT_FALSE(Contains(message, row.value)) << message;
        EXPECT_TRUE(sim.frames().empty());
        EXPECT_EQ(sim.state().device.pin, 4711u);
    }
}

TEST(JovdiagHostile, PinsAtTheEdgesOfTheRangeAreWritten) {
    const struct {
        const char* name;
        std::string value;
        std::uint32_t written;
    } rows[] = {
        {"largest", "2147483647", 2147483647u},
        {"leading zeros", "0004711", 4711u},
        {"zero removes the PIN", "0", 0u},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsim::SimLogger sim(LoggerWithPin(0));
        const auto result = RunJovdiag({"op", "17", "--port", sim.portPath()}, {"JOV_NEW_PIN=" + row.value, "JOV_PIN="});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(sim.state().device.pin, row.written);
    }
}

// Starting a mission writes the PIN the set-up page gives (JOV_NEW_PIN),
// else the logger's current one: the PIN never goes away unasked.
TEST(JovdiagHostile, StartingAMissionKeepsThePinUnlessANewOneIsGiven) {
    const struct {
        const char* name;
        std::vector<std::string> env;
        std::uint32_t pinAfter;
    } rows[] = {
        {"no new PIN", {"JOV_PIN=4711"}, 4711u},
        {"new PIN", {"JOV_PIN=4711", "JOV_NEW_PIN=1234"}, 1234u},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsim::SimLogger sim(LoggerWithPin(4711));
        const auto result = RunJovdiag({"op", "3", "--port", sim.portPath(), "--title", "Kept"}, row.env);
        ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
        EXPECT_EQ(sim.state().device.pin, row.pinAfter);
        EXPECT_EQ(sim.state().device.config.missionText.substr(0, 4), "Kept");
    }
}

// Paths are printed as valid UTF-8 whatever bytes they hold: each byte that
// is not part of a well-formed sequence becomes U+FFFD.
TEST(JovdiagHostile, PathsThatAreNotUtf8PrintAsValidJson) {
    const std::string badPort = "/dev/jov-\xFF\xC0-port";
    auto result = RunJovdiag({"scan", badPort});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "\"port\": \"/dev/jov-\xEF\xBF\xBD\xEF\xBF\xBD-port\"")) << result.out;

    const std::string badFile = "/nonexistent/jov-\xED\xA0\x80.j420";
    result = RunJovdiag({"op", "12", "--port", badPort, "--out", badFile});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Contains(result.out, "\"path\":\"/nonexistent/jov-\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.j420\"")) << result.out;
}

}  // namespace
