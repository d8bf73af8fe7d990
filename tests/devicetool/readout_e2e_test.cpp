// A whole readout, end to end: the JOV420 controller's operations run
// through the real transfer threads against the simulated logger, whose
// memory holds one record built by the page builder (environment pages and
// one ADXL345 and one ADXL372 shock event). The tile's chain is played as
// the device tool plays it: configuration, record list, readout, data file,
// and only then the readout acknowledgement. The file is then loaded with
// the viewer's reader thread and compared with what the pages were made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ucConvert.h"
#include "common/ucJovDateTime.h"
#include "devicelink/ubRecInfo.h"
#include "devicelink/ucRS232.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "tests/devicetool/TileHarness.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/fixtures/ReaderHarness.h"
#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimLogger.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicetool::TControllerJOV420;
using K = devicetool::TfreTaskKind;
using tooltest::RecordingTile;
using tooltest::TaskOutcome;

constexpr std::uint32_t kSerial = 12345;
constexpr std::int64_t kTicks = common::kTicksPerSecond;
constexpr std::int64_t kADXL1600HzTicks = kTicks / 1600;  // 640

// Channel scale factors the logger reports for BAT, T, RH and p: powers of
// two, so every value below survives the raw words exactly.
constexpr float kGains[4] = {1.0f / 1024, 1.0f / 64, 1.0f / 32, 1.0f / 8};

std::uint32_t RecordStartSeconds() {
    return static_cast<std::uint32_t>(common::DateTimeToSec2000(platform::EncodeDateTime(2021, 5, 6, 7, 8, 9)));
}

// One environment reading: BAT, T, RH, p.
struct Reading {
    std::uint32_t second;  // since the record start
    double bat, t, rh, p;
};

std::vector<Reading> Readings(std::uint32_t firstSecond, int count) {
    std::vector<Reading> readings;
    for (int i = 0; i < count; ++i) {
        const double k = i + firstSecond / 100.0;
        readings.push_back({firstSecond + 60u * static_cast<std::uint32_t>(i), 3.5 + 0.0625 * k, 20.0 + 0.5 * k,
                            40.0 + 1.25 * k, 1000.0 + 0.125 * k});
    }
    return readings;
}

struct ShockSpec {
    std::uint32_t second;
    bool adxl345;
    std::vector<fixtures::ShockTriple> samples;
};

// Multiples of 0.2 g: whole raw steps of both sensors.
std::vector<fixtures::ShockTriple> Ramp(std::size_t count, bool xNegative) {
    std::vector<fixtures::ShockTriple> samples;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = 0.2 * static_cast<double>(i % 30);
        samples.push_back(xNegative ? fixtures::ShockTriple{-v, 0.2, 1.0} : fixtures::ShockTriple{0.4, -v, 1.0 + v});
    }
    return samples;
}

// What the record holds, as the page builder was told.
struct RecordSpec {
    std::uint32_t start = RecordStartSeconds();
    std::vector<Reading> firstPage = Readings(0, 5);
    std::vector<Reading> lastPage = Readings(400, 3);
    // An ADXL345 page holds exactly 42 triples; the ADXL372 event runs over
    // three pages.
    ShockSpec adxl345{100, true, Ramp(42, false)};
    ShockSpec adxl372{200, false, Ramp(100, true)};
};

fixtures::EnvironmentPage EnvironmentPageOf(const devicelink::TJOV420& model, std::uint32_t start,
                                            const std::vector<Reading>& readings) {
    fixtures::EnvironmentPage page;
    page.header.time = start + readings.front().second;
    page.mask = 0x000F;  // BAT, T, RH, p
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        page.records.push_back({60, static_cast<std::uint16_t>(i),
                                {fixtures::EnvironmentRaw(model, 0, r.bat), fixtures::EnvironmentRaw(model, 1, r.t),
                                 fixtures::EnvironmentRaw(model, 2, r.rh), fixtures::EnvironmentRaw(model, 3, r.p)}});
    }
    return page;
}

fixtures::ShockEvent ShockEventOf(std::uint32_t start, const ShockSpec& fileSpec) {
    fixtures::ShockEvent event;
    event.time = start + fileSpec.second;
    event.adxl345 = fileSpec.adxl345;
    event.rate = fixtures::ADXL372Rate::Hz1600;
    event.samples = fileSpec.samples;
    return event;
}

std::vector<fixtures::LoggerPage> BuildRecord(const devicelink::TJOV420& model, const RecordSpec& fileSpec) {
    fixtures::RecordBuilder record(0);
    record.environment(EnvironmentPageOf(model, fileSpec.start, fileSpec.firstPage))
        .shockEvent(ShockEventOf(fileSpec.start, fileSpec.adxl345))
        .shockEvent(ShockEventOf(fileSpec.start, fileSpec.adxl372))
        .environment(EnvironmentPageOf(model, fileSpec.start, fileSpec.lastPage));
    return record.pages();
}

testsim::SimState Logger() {
    testsim::SimState state;
    state.version = 0x0103;
    state.versionPC = 0x0102;
    state.serialNumber = kSerial;
    auto& d = state.device;
    for (int ch = 0; ch < 4; ++ch) d.gain[static_cast<std::size_t>(ch)] = kGains[ch];
    d.usr2 = 0x0101;  // the alarm configuration is present
    d.config.recRate = 60;
    d.config.alarmCfg = 1;
    d.config.alarmMask = 0x0006;  // T and RH
    d.config.alarms[1] = {1, 30.0f, 0.0f};
    d.config.alarms[2] = {3, 20.0f, 80.0f};
    return state;
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool AckRequested(const testsim::SimLogger& sim) {
    const auto requests = testsim::ReceivedRequests(sim.frames());
    return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.command == 2 && r.sub == 11; });
}

bool LoggerShowsAcknowledged(const testsim::SimLogger& sim) {
    return (sim.state().state2 & testsim::SimState2Bit::AckReadout) != 0;
}

class ReadoutEndToEnd : public ::testing::Test {
protected:
    ReadoutEndToEnd() {
        common::Settings.sRegFileDir = folder.path() + "/";
        common::Settings.sJOV = "JOV420_";
        common::ReaderSettings.FileMode = 1;
        tile.port = sim.portPath();
        tile.serial = kSerial;
        tile.run = true;
    }

    devicelink::TTransferCom::PortOpener simOpener() {
        return [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            auto port = devicelink::OpenComPort(name, baud, mode, clock);
            if (!port) return nullptr;
            port->setTimeouts({1ms, 100ms, 0ms, 100ms});
            return sim.linkPort(std::move(port));
        };
    }

    std::unique_ptr<TControllerJOV420> makeController() {
        devicetool::TControllerServices services;
        services.clock = &clock;
        services.opener = simOpener();
        services.dialogs = &questions;
        return devicetool::TController::Create<TControllerJOV420>(services);
    }

    // Runs one task to its end and expects it to succeed.
    void expectDone(K kind) {
        ASSERT_FALSE(tile.calls.empty());
        EXPECT_EQ(tile.calls.back().kind, kind);
        const TaskOutcome outcome = tile.finish(*controller);
        ASSERT_EQ(outcome.kind, THREAD_DONE) << "task " << static_cast<int>(kind) << " code " << outcome.code
                                             << ": " << outcome.errorText;
    }

    // The connect and readout chain up to the readout's end: configuration
    // (then the model takes the work model's values), record list (its first
    // record selected), readout.
    void readOut() {
        controller->readDeviceConfiguration(tile);
        ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkREAD));
        controller->jov().copyFrom(controller->workJov());
        // The memory is written now that the model knows the logger's scale
        // factors, so the pages hold what the readings mean.
        pages = BuildRecord(controller->jov(), fileSpec);
        const auto image = fixtures::MemoryImage(pages);
        sim.updateState([&](testsim::SimState& s) {
            s.device.flash = image;
            s.device.recPage = static_cast<std::uint16_t>(pages.size() - 1);
        });

        controller->readRecordNumber(tile);
        ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkREADRECORDNUMBER));
        ASSERT_EQ(controller->getRecInfoList()->Count(), 1);
        controller->getRecInfoList()->getItem(0)->bSelected = true;

        controller->readRecordFile(tile, false);
        ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkREADOUT));
    }

    tooltest::SettingsScope settingsScope;
    tooltest::TempFolder folder;
    testsim::SimLogger sim{Logger()};
    platform::FakeClock clock{platform::EncodeDateTime(2021, 6, 1, 12, 0, 0)};
    tooltest::ScriptedQuestions questions;
    RecordingTile tile;
    std::unique_ptr<TControllerJOV420> controller = makeController();
    RecordSpec fileSpec;
    std::vector<fixtures::LoggerPage> pages;
};

TEST_F(ReadoutEndToEnd, RecordReachesTheViewerAndIsAcknowledgedAfterTheFileExists) {
    ASSERT_NO_FATAL_FAILURE(readOut());
    EXPECT_FALSE(AckRequested(sim));

    // The file: named from prefix, serial number and record start.
    const std::string path = folder.path() + "/JOV420_12345_210506_070809.j420";
    bool fileCompleteAtAck = false;
    bool ackedBeforeItsTask = true;
    tile.beforeStart = [&](const tooltest::TileCall& call) {
        if (call.kind != K::tftkACKREADOUT) return;
        fileCompleteAtAck = FileExists(path) && tooltest::ReadFileBlocks(path).clean;
        ackedBeforeItsTask = AckRequested(sim) || LoggerShowsAcknowledged(sim);
    };
    ASSERT_TRUE(controller->readSaveFile(tile, false)) << controller->namingFailure();
    ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkSAVEDATA));
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(controller->savedFile()->FileName, path);
    EXPECT_EQ(controller->getBufferDataList()->Count(), 0) << "the written readout is given up";
    EXPECT_FALSE(LoggerShowsAcknowledged(sim)) << "nothing acknowledged while the file was written";

    controller->acknowledgeReadout(tile, false);
    ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkACKREADOUT));
    EXPECT_TRUE(fileCompleteAtAck);
    EXPECT_FALSE(ackedBeforeItsTask);
    EXPECT_TRUE(AckRequested(sim));
    EXPECT_TRUE(LoggerShowsAcknowledged(sim));

    // Block 2 is the first sample's day; block 6 lists the channels in the
    // order the readout first met them.
    const auto blocks = tooltest::ReadFileBlocks(path);
    ASSERT_TRUE(blocks.clean);
    tooltest::PayloadReader block2(blocks.find(2)->bytes);
    EXPECT_EQ(block2.dbl(), common::TicksToDays(std::int64_t{fileSpec.start} * kTicks));
    tooltest::PayloadReader block6(blocks.find(6)->bytes);
    std::vector<std::string> names;
    while (block6.remaining() > 0) names.push_back(block6.string());
    EXPECT_EQ(names, (std::vector<std::string>{"state", "BAT", "T", "RH", "p", "ACC x", "ACC y", "ACC z", "ADXL372",
                                               "Sync"}));

    // The viewer's reader thread.
    const auto loaded = fixtures::LoadWithReader(path);
    ASSERT_TRUE(loaded.done()) << "code " << loaded.code;
    const auto& events = loaded.model->eventList;
    const auto& sensors = loaded.model->sensorList;
    EXPECT_TRUE(events.ValidCreator);
    EXPECT_TRUE(loaded.model->missionData.bValid);
    EXPECT_EQ(loaded.model->missionData.sID, "12345-2021-05-06-07-08-09");

    // Events: count, samples at their times, maxima and axes.
    ASSERT_EQ(events.Count(), 2);
    const ShockSpec* shocks[] = {&fileSpec.adxl345, &fileSpec.adxl372};
    const char* axes[] = {"Z-pos", "X-neg"};
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        const auto& event = events.GetItem(e);
        const auto& given = shocks[e]->samples;
        ASSERT_EQ(event.Count(), static_cast<int>(given.size()));
        float max = 0;
        for (std::size_t i = 0; i < given.size(); ++i) {
            const auto value = event.GetItem(static_cast<int>(i));
            const double ms = shocks[e]->second * 1000.0 + static_cast<double>(i * kADXL1600HzTicks) / 1024.0;
            EXPECT_NEAR(value.time, ms, 1e-6) << i;
            EXPECT_NEAR(value.xvalue, given[i].x, 1e-5) << i;
            EXPECT_NEAR(value.yvalue, given[i].y, 1e-5) << i;
            EXPECT_NEAR(value.zvalue, given[i].z, 1e-5) << i;
            for (double v : {given[i].x, given[i].y, given[i].z}) max = std::max(max, static_cast<float>(std::fabs(v)));
        }
        EXPECT_NEAR(event.Max, max, 1e-5);
        EXPECT_EQ(event.MaxAxis(), axes[e]);
    }

    // Sensors: names, values at their times, alarm limits.
    struct Expected {
        const char* name;
        double Reading::*value;
        int mode;
        float p1, p2;
    };
    const Expected expected[] = {
        {"Battery", &Reading::bat, 0, 0, 0},
        {"Temperature", &Reading::t, 1, 30, 0},
        {"RH", &Reading::rh, 3, 20, 80},
        {"Pressure", &Reading::p, 0, 0, 0},
    };
    std::vector<Reading> readings = fileSpec.firstPage;
    readings.insert(readings.end(), fileSpec.lastPage.begin(), fileSpec.lastPage.end());
    EXPECT_EQ(sensors.Count(), 4);
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        const auto found = std::find_if(sensors.Items().begin(), sensors.Items().end(),
                                        [&](const auto& s) { return s.Name == row.name; });
        ASSERT_NE(found, sensors.Items().end());
        ASSERT_EQ(found->Count(), static_cast<int>(readings.size()));
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const auto value = found->GetItem(static_cast<int>(i));
            EXPECT_NEAR(value.time, readings[i].second * 1000.0, 1e-6) << i;
            EXPECT_EQ(value.xvalue, static_cast<float>(readings[i].*row.value)) << i;
        }
        EXPECT_EQ(found->AlarmMode, row.mode);
        EXPECT_EQ(found->P1, row.p1);
        EXPECT_EQ(found->P2, row.p2);
    }
}

// Another program takes the chosen name between the naming and the
// writer's create: the writer fails cleanly, the other file stays as it
// was, the samples stay for another try, and the logger is not told.
TEST_F(ReadoutEndToEnd, NameTakenBeforeTheWriterStartsEndsInACleanFailure) {
    ASSERT_NO_FATAL_FAILURE(readOut());
    const std::string path = folder.path() + "/JOV420_12345_210506_070809.j420";
    tile.beforeStart = [&](const tooltest::TileCall& call) {
        if (call.kind == K::tftkSAVEDATA) std::ofstream(path, std::ios::binary) << "another program's file";
    };
    ASSERT_TRUE(controller->readSaveFile(tile, false));
    const TaskOutcome outcome = tile.finish(*controller);
    EXPECT_EQ(outcome.kind, THREAD_ERROR);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.errorText.find("exists"), std::string::npos) << outcome.errorText;
    EXPECT_EQ(FileText(path), "another program's file");
    EXPECT_EQ(controller->getBufferDataList()->Count(), 0) << "no samples outlive the failed writer";
    EXPECT_FALSE(AckRequested(sim));
    EXPECT_FALSE(LoggerShowsAcknowledged(sim));

    // A second attempt reads the unacknowledged record again and stores it
    // under the next free name.
    tile.beforeStart = nullptr;
    controller->readRecordFile(tile, false);
    ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkREADOUT));
    ASSERT_TRUE(controller->readSaveFile(tile, false));
    ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkSAVEDATA));
    EXPECT_EQ(controller->savedFile()->FileName, folder.path() + "/JOV420_12345_210506_070809_1.j420");
    EXPECT_TRUE(tooltest::ReadFileBlocks(controller->savedFile()->FileName).clean);
}

}  // namespace
