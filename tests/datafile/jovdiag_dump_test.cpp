// jovdiag dump: the program run on fixture files, its JSON compared whole.
#include <gtest/gtest.h>

#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/fixtures/ProgramRunner.h"

namespace jov::datafile {
namespace {

using fixtures::TempDir;
using fixtures::RunJovdiag;

// Both tests build on this read-out. Its one event starts at tick 1024, which is 1 ms, and has a
// sample each 512 ticks, so the dump lists times 1, 1.5 and 2 ms.
fixtures::LoggerFileSpec SmallReadOut() {
    fixtures::LoggerFileSpec fileSpec;
    // Ticks: 1024 per millisecond.
    fileSpec.AddShockEvent(1024, 512, {{0, 0, 7}, {0, -7, 0}, {0.5f, 0, 0}});
    fileSpec.channels.push_back(fixtures::MakeChannel(11));
    // 61440000 ticks / 1024 = 60000 ms, the time of the second temperature value in the JSON.
    fileSpec.channels.back().Add(0, 21.5f).Add(61440000, 22.25f);
    std::array<fixtures::FixtureAlarm, 15> alarms{};
    // Slot 1 is the one that comes out with the temperature sensor, as alarm_mode 1, p1 30 and p2
    // 0.
    alarms[1] = {true, 1, 30.0f, 0.0f};
    fileSpec.alarms = alarms;
    auto mission = fixtures::DefaultMission();
    mission.adxl_level_on = 6;
    mission.adxl_level_off = 6;
    // The quotes check that the dump escapes text; unescaped, they would end the JSON string
    // early.
    mission.sTitle = "Say \"hi\"";
    fileSpec.mission = mission;
    return fileSpec;
}

TEST(JovdiagDump, PrintsTheLoadedFileAsJson) {
    TempDir dir;
    const std::string path = dir.File("small.j420");
    fixtures::WriteLoggerDataFile(path, SmallReadOut());
    const auto run = RunJovdiag({"dump", path, "--samples"});
    EXPECT_EQ(run.exitCode, 0);
    // Dates are day counts in which 36526 is 2000-01-01. The mission's 45418.29732638889 is
    // 2024-05-06 07:08:09, the moment its id spells out: 0.29732638889 of a day is 25689 seconds.
    const std::string expected =
        R"({"result":"done","code":0,"valid_creator":true,"start_time":36526,)"
        R"("mission":{"valid":true,"file_version":0,"version":0,"jov_type":"JOV420","jov_version":"1.3",)"
        R"("id":"4711-2024-05-06-07-08-09","title":"Say \"hi\"","operator":"Jörg",)"
        R"("rec_starttime":45418.29732638889,"rec_endtime":0,"rec_ctrl":128,"options":0,)"
        R"("rec_startmode":1,"rec_stopmode":1,"rtc_starttime":0,"rtc_stoptime":0,)"
        R"("adxl_level_on":6,"adxl_level_off":6,"rec_fast_rate":0.000625,"buffer_pre_cnts":0,)"
        R"("buffer_post_cnts":0,"rec_std_mask":417,"tb_meas_rate":60},)"
        R"("events":[{"id":0,"samples":3,"start_ms":1,"max":7,"max_axis":"Z-pos","duration":1,)"
        R"("intensity":3,"values":[[1,0,0,7],[1.5,0,-7,0],[2,0.5,0,0]]}],)"
        R"("sensors":[{"name":"Temperature","samples":2,"alarm_mode":1,"p1":30,"p2":0,)"
        R"("values":[[0,21.5],[60000,22.25]]}]})"
        "\n";
    // Comparing the whole text pins key order, number format and the final newline, so a new field
    // in the dump has to be added here too.
    EXPECT_EQ(run.out, expected);
}

TEST(JovdiagDump, ExitStatusTellsDoneRejectedAndError) {
    TempDir dir;
    const std::string good = dir.File("good.j420");
    fixtures::WriteLoggerDataFile(good, SmallReadOut());
    auto foreign = SmallReadOut();
    // A foreign creator alone makes a rejection, which keeps code 0 and has its own exit status,
    // 1.
    foreign.creator = "other.exe";
    const std::string rejected = dir.File("rejected.j420");
    fixtures::WriteLoggerDataFile(rejected, foreign);
    const std::string damaged = dir.File("damaged.j420");
    const auto bytes = fixtures::ReadBytes(good);
    // Three bytes less cut into the four-byte checksum at the end of the zlib stream, so the file
    // counts as damaged although its data is whole.
    fixtures::WriteBytes(damaged, fixtures::Truncated(bytes, bytes.size() - 3));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* start;
    };
    const Case cases[] = {
        {"done", {"dump", good}, 0, R"({"result":"done","code":0,)"},
        {"rejected", {"dump", rejected}, 1, R"({"result":"rejected","code":0,"valid_creator":false,)"},
        {"damaged", {"dump", damaged}, 2, R"({"result":"error","code":1001,)"},
        {"missing", {"dump", dir.File("absent.j420")}, 2, R"({"result":"error","code":1000,)"},
        {"no file named", {"dump"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunJovdiag(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // An empty `start` compares nothing, so the row without a file name checks the exit status
        // alone.
        EXPECT_EQ(run.out.substr(0, std::string_view(c.start).size()), c.start);
        if (std::string_view(c.name) == "done") {
            // Sample values are printed on request only; this run has no --samples.
            EXPECT_EQ(run.out.find("values"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace jov::datafile
