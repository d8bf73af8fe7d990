// jovdiag tables: the program run on fixture files, its JSON compared whole.
#include <gtest/gtest.h>

#include "common/ucMisc.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/fixtures/ProgramRunner.h"

namespace jov::viewer {
namespace {

using fixtures::RunJovdiag;
using fixtures::TempDir;

// Two shocks at 1 s and 3 s; temperature and humidity every second from 0 to
// 4 s (humidity missing at 2 s); battery at 0 and 4 s. Temperature alarms
// above 22, humidity below 45.
fixtures::LoggerFileSpec SmallFile() {
    fixtures::LoggerFileSpec fileSpec;
    // Ticks run 1024 to the millisecond here, so 1024 * 1000 is 1 s and 1024 * 3000 is 3 s.
    fileSpec.AddShockEvent(1024 * 1000, 1024, {{0, 0, 3}, {0, 0, 3}});
    fileSpec.AddShockEvent(1024 * 3000, 1024, {{0, 0, 5}, {0, 0, 5}});
    auto temperature = fixtures::MakeChannel(11);
    auto humidity = fixtures::MakeChannel(12);
    for (int s = 0; s <= 4; ++s) {
        // Gives 20.5, 21.5, 22.5, 23.5 and 24.5, so the limit of 22 is first passed at 2 s.
        temperature.Add(1024 * 1000LL * s, 20.5f + static_cast<float>(s));
        // Gives 40, 45, none, 55 and 60. The 45 at 1 s sits exactly on the alarm limit and is
        // expected to raise no alarm, while the 40 at 0 s does. The gap at 2 s makes a row with a
        // temperature and no humidity.
        if (s != 2) humidity.Add(1024 * 1000LL * s, 40.0f + 5.0f * static_cast<float>(s));
    }
    fileSpec.channels.push_back(temperature);
    fileSpec.channels.push_back(humidity);
    // No channel is appended after this one, so the reference stays good while both readings are
    // added.
    auto& battery = fileSpec.channels.emplace_back(fixtures::MakeChannel(10));
    battery.Add(0, 3.6f).Add(1024 * 4000LL, 3.5f);
    std::array<fixtures::FixtureAlarm, 15> alarms{};
    // The second member picks the side of the limit: 1 goes with the alarm above 22, 2 with the
    // one below 45.
    alarms[1] = {true, 1, 22.0f, 0.0f};
    alarms[2] = {true, 2, 45.0f, 0.0f};
    fileSpec.alarms = alarms;
    fileSpec.mission = fixtures::DefaultMission();
    // The mission has to be assigned before its members can be reached through the arrow.
    fileSpec.mission->adxl_level_on = 2;
    fileSpec.mission->adxl_level_off = 2;
    return fileSpec;
}

TEST(JovdiagTables, PrintsTheShownRowsWithTheirAlarms) {
    TempDir dir;
    const std::string path = dir.File("small.j420");
    fixtures::WriteLoggerDataFile(path, SmallFile());
    // The band is in milliseconds and keeps what lies at 1 s and 2 s: one shock and two sensors
    // rows. The shock at 3 s and both battery readings, at 0 and 4 s, fall outside it.
    const auto run = RunJovdiag({"tables", path, "--from", "500", "--to", "2500"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Start 36526 (days); T 21.5 and RH 45 give the dew point 9.06.
    const std::string expected =
        R"({"shocks":[{"ID":0,"Date/Time":36526.00001157408,"Maximum Acceleration":3,"Intensity":2,"DBC":1,)"
        R"("Temperature":21.5,"Humidity":45,"Dew Point":9.06,"Battery":3.6,"alarms":[]}],)"
        R"("sensors":[{"ID":1,"Date/Time":36526.00001157408,"Temperature":21.5,"Humidity":45,"Dew Point":9.06,)"
        R"("alarms":[]},{"ID":2,"Date/Time":36526.000023148146,"Temperature":22.5,"Humidity":null,)"
        R"("Dew Point":null,"alarms":["Temperature"]}],)"
        R"("battery":[]})"
        "\n";
    // Rows keep the IDs of the whole table, so the first sensors row shown has ID 1. The dates are
    // day counts: 1 s adds 1/86400 = 0.00001157408 to 36526. The shock still shows the battery
    // reading of 0 s although the band leaves the battery table empty, and a missing humidity
    // makes the dew point null too.
    EXPECT_EQ(run.out, expected);
}

TEST(JovdiagTables, WithoutABandEveryRowIsShown) {
    TempDir dir;
    const std::string path = dir.File("small.j420");
    fixtures::WriteLoggerDataFile(path, SmallFile());
    const auto run = RunJovdiag({"tables", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(R"("ID":1,"Date/Time")"), std::string::npos);
    EXPECT_NE(run.out.find(R"("battery":[{"ID":0,"Date/Time":36526,"Battery":3.6,"alarms":[]},{"ID":1,)"),
              std::string::npos);
    // Temperature follows the date directly only in a sensors row; in a shocks row the
    // acceleration columns stand between them.
    EXPECT_NE(run.out.find(R"("ID":0,"Date/Time":36526,"Temperature":20.5,"Humidity":40,)"), std::string::npos);
    EXPECT_NE(run.out.find(R"("alarms":["Humidity"])"), std::string::npos);  // 40 < 45
}

// A logger that wrote two records at one tick: the file holds two rows of
// that time, each with its own temperature and humidity, and shocks start
// just before that tick, at it (two) and just after it. Each sensors row
// shows its own reading; a shock takes the nearest: the first reading of
// the tick up to the tick, the second one after it.
TEST(JovdiagTables, TwoReadingsAtOneTickShowInRowsOfTheirOwn) {
    constexpr std::int64_t kSecond = 1024 * 1000;
    // The outer shocks lie 100 ms from the tick and 900 ms from the next reading, so the pair at 1
    // s is the nearest for all four.
    constexpr std::int64_t kShockTicks[] = {kSecond - 100 * 1024, kSecond, kSecond, kSecond + 100 * 1024};
    fixtures::LoggerFileSpec fileSpec;
    auto temperature = fixtures::MakeChannel(11);
    auto humidity = fixtures::MakeChannel(12);
    // The order of adding pairs the readings: 21 belongs with 50 and 23 with 60.
    temperature.Add(0, 20).Add(kSecond, 21).Add(kSecond, 23).Add(2 * kSecond, 22);
    humidity.Add(0, 40).Add(kSecond, 50).Add(kSecond, 60).Add(2 * kSecond, 45);
    // The three axis channels must come first, because the loop below reaches them as elements 0
    // to 2.
    fileSpec.channels = {fixtures::MakeChannel(0), fixtures::MakeChannel(1), fixtures::MakeChannel(2),
                         temperature, humidity};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        auto& channel = fileSpec.channels[axis];
        float g = 3;
        for (const std::int64_t tick : kShockTicks) {
            // The break bits go in ahead of each value, so the two shocks at one tick stay two
            // events. Only the third axis steps g, giving peaks of 3, 4, 5 and 6.
            channel.AddBits(tick, common::SingleEventBreakBits).Add(tick, axis == 2 ? g++ : 0.0f);
        }
    }
    fileSpec.startTick = 0;
    TempDir dir;
    const std::string path = dir.File("pair.j420");
    fixtures::WriteLoggerDataFile(path, fileSpec);
    const auto run = RunJovdiag({"tables", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Cuts one row out of the output, from its ID to the next closing brace; this works because a
    // row holds no nested object. The search starts at the table's key, since IDs begin at 0 in
    // each table. A missing table or row gives an empty string, which fails the check that uses
    // it.
    auto rowOf = [&](const char* table, int id) {
        const std::string key = std::string("\"") + table + "\":[";
        const std::size_t from = run.out.find(key);
        if (from == std::string::npos) return std::string();
        const std::size_t at = run.out.find("{\"ID\":" + std::to_string(id) + ",", from);
        return at == std::string::npos ? std::string() : run.out.substr(at, run.out.find('}', at) - at + 1);
    };
    EXPECT_NE(rowOf("sensors", 1).find(R"("Temperature":21,"Humidity":50,)"), std::string::npos) << run.out;
    EXPECT_NE(rowOf("sensors", 2).find(R"("Temperature":23,"Humidity":60,)"), std::string::npos) << run.out;
    EXPECT_NE(rowOf("sensors", 3).find(R"("Temperature":22,"Humidity":45,)"), std::string::npos) << run.out;
    const char* const shockReadings[] = {R"("Temperature":21,"Humidity":50,)", R"("Temperature":21,"Humidity":50,)",
                                         R"("Temperature":21,"Humidity":50,)", R"("Temperature":23,"Humidity":60,)"};
    for (int shock = 0; shock < 4; ++shock) {
        SCOPED_TRACE(shock);
        EXPECT_NE(rowOf("shocks", shock).find(shockReadings[shock]), std::string::npos) << run.out;
    }
}

TEST(JovdiagTables, ExitStatusTellsShownRejectedAndError) {
    TempDir dir;
    const std::string good = dir.File("good.j420");
    fixtures::WriteLoggerDataFile(good, SmallFile());
    // Only the creator differs from the good file, so the rejection can come from nothing else.
    auto foreign = SmallFile();
    foreign.creator = "other.exe";
    const std::string rejected = dir.File("rejected.j420");
    fixtures::WriteLoggerDataFile(rejected, foreign);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Status 1 is kept for a file that was found but turned down; an absent file and wrong
    // arguments both give 2.
    const Case cases[] = {
        {"shown", {"tables", good}, 0},
        {"rejected", {"tables", rejected}, 1},
        {"missing", {"tables", dir.File("absent.j420")}, 2},
        {"no file", {"tables"}, 2},
        {"from without to", {"tables", good, "--from", "0"}, 2},
        {"not a number", {"tables", good, "--from", "x", "--to", "5"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunJovdiag(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // A run that fails must print no part of a table, only a message on the error stream.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err, "");
        }
    }
}

}  // namespace
}  // namespace jov::viewer
