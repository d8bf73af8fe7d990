// jovdiag op as a program: device operations against the simulated logger
// on a pseudo-terminal, the JSON they print and the exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fixtures/ProgramRunner.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimMemory.h"

namespace {

using jov::fixtures::ProgramResult;
using jov::fixtures::RunJovdiag;

using namespace jov;

// Drives jovdiag op against a simulated logger and checks the exit code, the JSON on standard
// output and the state the simulator is left in. Logger() supplies the starting state, and the
// SimLogger built from it gives the path passed to --port. The simulator outlives the single runs,
// so what one run changes is what the next one meets. Exit code 0 goes with a finished operation,
// 1 with a failed one that still prints its JSON, and 2 with refused arguments and empty output.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The values set here come back converted in the tests: version 0x0103 prints as 259, shockLimit
// 48 as shock_level 3 (48 / 16), and the mission text loses its padding blanks.
testsim::SimState Logger() {
    testsim::SimState state;
    state.version = 0x0103;
    state.device.config.missionText = "Rail freight            ";
    state.device.config.shockLimit = 48;
    return state;
}

TEST(JovdiagOp, ReadingTheConfigurationPrintsTheWorkModel) {
    testsim::SimLogger sim(Logger());
    const auto result = RunJovdiag({"op", "1", "--port", sim.portPath()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto& out = result.out;
    // Fragments are searched for one by one, so fields between them may change without breaking
    // the test; the order of the fragments is not checked either.
    for (const char* part : {"{\"op\":1,\"result\":\"done\",\"code\":0,\"text\":\"\",\"model\":{\"sn\":421337,",
                             "\"class\":26151,\"version\":259,\"version_pc\":258,",
                             "\"tSTATE_PIN_DEVICE_OK\"", "\"shock_mode\":\"tSHOCKMODE_ADXL345_1\"",
                             "\"rec_start\":\"tRECSTART_IMMEDIATELY\"", "\"shock_level\":3,",
                             "\"mission_text\":\"Rail freight\"", "\"has_pin\":false,\"pin_locked\":false",
                             "{\"channel\":1,\"fitted\":true,\"name\":\"T\",\"unit\":\"°C\",",
                             "{\"channel\":15,\"fitted\":false,\"name\":\"?\""}) {
        EXPECT_TRUE(Contains(out, part)) << part << "\n" << out;
    }
}

TEST(JovdiagOp, StartingAMissionTakesTheOptionsOnTopOfTheReadConfiguration) {
    testsim::SimLogger sim(Logger());
    const auto result = RunJovdiag({"op", "3", "--port", sim.portPath(), "--title", "Test run", "--operator", "QA",
                                    "--threshold", "2.5", "--start", "at=2030-01-02T03:04:05"});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    const auto config = sim.state().device.config;
    EXPECT_EQ(config.missionText, "Test run                ");
    EXPECT_EQ(config.operatorText, "QA                      ");
    // The limit is held in sixteenths: 2.5 * 16 = 40, which replaces the 48 set by Logger().
    EXPECT_EQ(config.shockLimit, 40);
    EXPECT_EQ(config.recCfg, 1);
    const auto start = sim.state().device.rtcStart;
    // Second, minute and hour come first; day and month count from zero, so 2 January gives 1 and
    // 0, and the year 2030 is held as 30.
    EXPECT_EQ(start, (testsim::SimCalendar{5, 4, 3, 1, 0, 30}));
    EXPECT_NE(sim.state().state2 & testsim::SimState2Bit::RecPrepare, 0);
}

TEST(JovdiagOp, PinsComeFromTheEnvironment) {
    testsim::SimLogger sim(Logger());
    auto result = RunJovdiag({"op", "17", "--port", sim.portPath()}, {"JOV_NEW_PIN=4711"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(sim.state().device.pin, 4711u);

    // The simulator keeps its lock state between runs. Locking it again makes the next run depend
    // on the PIN it is given.
    sim.updateState([](testsim::SimState& s) { s.device.unlocked = false; });
    result = RunJovdiag({"op", "15", "--port", sim.portPath()}, {"JOV_MASTER_PIN=4711"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "\"has_pin\":true,\"pin_locked\":false")) << result.out;

    // Without the PIN the logger refuses the write.
    sim.updateState([](testsim::SimState& s) { s.device.unlocked = false; });
    result = RunJovdiag({"op", "4", "--port", sim.portPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.out, "\"result\":\"error\",\"code\":31,")) << result.out;

    // The refused run left the logger locked, so the same operation succeeds here because of
    // JOV_PIN alone.
    result = RunJovdiag({"op", "4", "--port", sim.portPath()}, {"JOV_PIN=4711"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
}

TEST(JovdiagOp, TheRecordListIsPrintedInListOrderAndTheNewestIsRead) {
    testsim::SimLogger sim(Logger());
    // Two records fill pages 0 to 9 and 10 to 14. Their times appear in the JSON multiplied by
    // 1024000, so 1000 becomes 1024000000.
    testsim::SimMemoryImage image(20);
    image.writeRecord(0, 10, 1000);
    image.writeRecord(10, 5, 2000);
    testsim::LoadMemory(sim, image);
    auto result = RunJovdiag({"op", "11", "--port", sim.portPath()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out,
                         "\"records\":[{\"first_page\":10,\"last_page\":14,\"start_page\":10,\"start_time\":2048000000,"
                         "\"page_count\":5},{\"first_page\":0,\"last_page\":9,\"start_page\":0,\"start_time\":1024000000,"
                         "\"page_count\":10}]}"))
        << result.out;

    // Drops the frames of operation 11, so that the loop below sees the traffic of operation 12
    // alone.
    sim.clearFrames();
    result = RunJovdiag({"op", "12", "--port", sim.portPath()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<int> pagesRead;
    for (const auto& frame : sim.frames()) {
        if (frame.bytes.size() < 8) continue;
        // The length is a 16-bit value with its low byte first. The size check above keeps these
        // indexes inside the frame.
        const int count = frame.bytes[5] | frame.bytes[6] << 8;
        // The mask removes the top bit before the command number is compared. Reads of 8 bytes are
        // left out, which leaves the larger page reads.
        if ((frame.bytes[0] & 0x7F) == 11 && count != 8) pagesRead.push_back(frame.bytes[3]);
    }
    // The five pages of the newer record take three reads, starting at 10, 12 and 14; no read
    // touches the older record in pages 0 to 9.
    EXPECT_EQ(pagesRead, (std::vector<int>{10, 12, 14}));
}

TEST(JovdiagOp, AFailedOperationPrintsItsCodeAndText) {
    auto state = Logger();
    // One above the 258 that the simulator reports by default, which is enough for the operation
    // to fail with code 30.
    state.versionPC = 0x0103;
    testsim::SimLogger sim(state);
    const auto result = RunJovdiag({"op", "1", "--port", sim.portPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.out, "{\"op\":1,\"result\":\"error\",\"code\":30,\"text\":\"")) << result.out;
    EXPECT_FALSE(result.err.empty());
}

TEST(JovdiagOp, RefusedArguments) {
    // No simulator is needed, as these rows must fail on their arguments. The first row has to
    // stay first, because the last check runs it again for its message.
    const std::vector<std::vector<std::string>> rows{
        {"op", "1", "--port", "/dev/null", "--out", "record.j420"},
        {"op", "16", "--port", "/dev/null"},
        {"op", "1"},
        {"op", "3", "--port", "/dev/null", "--start", "tomorrow"},
        {"op", "x", "--port", "/dev/null"},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args[1] + " " + args.back());
        const auto result = RunJovdiag(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_TRUE(Contains(RunJovdiag(rows[0]).err, "operation 12 only"));
}

}  // namespace
