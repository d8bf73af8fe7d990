// jovdiag event: the selected-event view run on fixture files.
#include <gtest/gtest.h>

#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/fixtures/ProgramRunner.h"

namespace jov::datafile {
namespace {

using fixtures::RunJovdiag;
using fixtures::TempDir;

// Event 0 starts at 1 ms with three samples that differ in axis and sign; event 1 starts at tick
// 10240000, which is 10 s, with four equal samples on x. The different sample counts show which
// event a run picked.
fixtures::LoggerFileSpec TwoEvents() {
    fixtures::LoggerFileSpec fileSpec;
    // Ticks: 1024 per millisecond; samples 0.5 ms apart.
    fileSpec.AddShockEvent(1024, 512, {{0, 0, 7}, {0, -7, 0}, {0.5f, 0, 0}});
    fileSpec.AddShockEvent(10240000, 512, {{8, 0, 0}, {8, 0, 0}, {8, 0, 0}, {8, 0, 0}});
    auto mission = fixtures::DefaultMission();
    mission.adxl_level_on = 6;
    mission.adxl_level_off = 6;
    fileSpec.mission = mission;
    return fileSpec;
}

TEST(JovdiagEvent, PrintsTheSelectedEventAndItsSpectrum) {
    TempDir dir;
    const std::string path = dir.File("events.j420");
    fixtures::WriteLoggerDataFile(path, TwoEvents());
    // Without --index the first event is shown, and without --window the rectangle, number 0.
    const auto run = RunJovdiag({"event", path, "--type", "5", "--curves"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string head =
        R"({"result":"done","code":0,"text":"","event":0,"samples":3,"sample_interval":0.000625,"spectrum_size":128,)"
        R"("hp_filter":false,"type":5,"type_text":"Real Spec","window":0,"window_text":"Rectangle",)"
        R"("dbc":1,"intensity":3,"info_line":["Event ID: 0 ","Start Date/Time: 00-01-01 00:00:00 ",)"
        R"("DBC: 1 msec","Intensity: 3"],"lines":[[3,37.5,)";
    EXPECT_EQ(run.out.substr(0, head.size()), head);
    // A row holds the time since the event's start in ms, then x, y, z and the magnitude: (0, -7,
    // 0) gives 7. The closing brackets show that no further row follows.
    EXPECT_NE(run.out.find(R"("curves":[[0,0,0,7,7],[0.5,0,-7,0,7],[1,0.5,0,0,0.5]]})"), std::string::npos);
    // 62 lines, 3..64.
    EXPECT_NE(run.out.find(R"([64,800,)"), std::string::npos);
}

TEST(JovdiagEvent, HighPassShowsPowerFromLine1) {
    TempDir dir;
    const std::string path = dir.File("events.j420");
    fixtures::WriteLoggerDataFile(path, TwoEvents());
    // Indexes count from 0, so 1 is the second event; without --type the view is number 0, the
    // magnitude.
    const auto run = RunJovdiag({"event", path, "--index", "1", "--hp", "--window", "2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(R"("event":1,"samples":4,)"), std::string::npos);
    EXPECT_NE(run.out.find(R"("hp_filter":true,"type":0,"type_text":"Magnitude","window":2,"window_text":"Cos2")"),
              std::string::npos);
    EXPECT_NE(run.out.find(R"("lines":[[1,12.5,)"), std::string::npos);
    EXPECT_EQ(run.out.find("curves"), std::string::npos);
}

// A run that shows no event is never reported as done: "result", "code" and
// "text" say what failed, as jovdiag's other failures do, and the exit
// status is not 0.
TEST(JovdiagEvent, ExitStatusForIndexesRejectedFilesAndBadArguments) {
    TempDir dir;
    const std::string good = dir.File("good.j420");
    fixtures::WriteLoggerDataFile(good, TwoEvents());
    auto foreign = TwoEvents();
    foreign.creator = "other.exe";
    const std::string rejected = dir.File("rejected.j420");
    fixtures::WriteLoggerDataFile(rejected, foreign);
    // A file with a mission but no events still loads; the failure comes from having nothing to
    // select.
    fixtures::LoggerFileSpec none;
    none.mission = fixtures::DefaultMission();
    const std::string empty = dir.File("empty.j420");
    fixtures::WriteLoggerDataFile(empty, none);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* contains;
    };
    // Status 1 means that the file was read but shows no event, be it a wrong index, an empty list
    // or a rejection. Status 2 stands for a file that cannot be read and for bad arguments. With
    // two events, index 2 is the first one past the list, and the message names the range that
    // would work.
    const Case cases[] = {
        {"index past the list", {"event", good, "--index", "2"}, 1,
         R"({"result":"error","code":0,"text":"there is no event 2: the file holds events 0 to 1","event":2,"samples":0,)"},
        {"negative index", {"event", good, "--index", "-1"}, 1,
         R"({"result":"error","code":0,"text":"there is no event -1: the file holds events 0 to 1","event":-1,)"},
        {"file without events", {"event", empty}, 1, R"({"result":"error","code":0,"text":"the file holds no events",)"},
        {"rejected file", {"event", rejected}, 1, R"({"result":"rejected","code":0,"text":"This file has been rejected!)"},
        {"missing file", {"event", dir.File("absent.j420")}, 2, R"({"result":"error","code":1000,"text":"The file could not be read!)"},
        {"type out of range", {"event", good, "--type", "7"}, 2, ""},
        {"window out of range", {"event", good, "--window", "8"}, 2, ""},
        {"index not a number", {"event", good, "--index", "x"}, 2, ""},
        {"no file", {"event"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunJovdiag(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // An empty `contains` is found in whatever was printed, so the bad-argument rows rest on
        // the exit status.
        EXPECT_NE(run.out.find(c.contains), std::string::npos) << run.out;
        if (c.exitCode == 1 && std::string(c.name).find("event") != std::string::npos) {
            EXPECT_NE(run.err.find("jovdiag: "), std::string::npos) << "a failure is told on stderr too";
        }
    }
}

}  // namespace
}  // namespace jov::datafile
