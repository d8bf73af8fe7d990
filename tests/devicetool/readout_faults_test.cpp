// A long readout over a bad line: a record of 500 pages read from the
// simulated logger while a share of its replies is withheld or damaged (at
// random, with a fixed seed), once with the line hung up half way. The
// device tool's chain is played as the tile plays it: readout, the file
// writer only after a finished readout, the acknowledgement only after a
// finished writer. Whatever the line does, the readout either delivers
// exactly what a readout over a clean line delivers or ends with an error
// code; it ends within the retry bound, leaves no data file behind when it
// fails, and the logger is never told its data was read out unless the
// file is complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/ucConvert.h"
#include "common/ucExceptions.h"
#include "common/ucJovDateTime.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubRecInfo.h"
#include "devicelink/ubTransferCom.h"
#include "devicelink/ucRS232.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "tests/devicetool/TileHarness.h"
#include "tests/devicetool/WriterHarness.h"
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
using tooltest::TaskOutcome;

constexpr std::uint32_t kSerial = 12345;
constexpr std::size_t kRecordPages = 500;
constexpr std::uint8_t kCommandReadFlash = 11;
constexpr int kMaxAttempts = devicelink::TTransferCom::kMaxExchangeAttempts;

std::uint32_t RecordStartSeconds() {
    return static_cast<std::uint32_t>(common::DateTimeToSec2000(platform::EncodeDateTime(2022, 3, 4, 5, 6, 7)));
}

testsim::SimState Logger() {
    testsim::SimState state;
    state.version = 0x0103;
    state.versionPC = 0x0102;
    state.serialNumber = kSerial;
    for (int ch = 0; ch < 4; ++ch) state.device.gain[static_cast<std::size_t>(ch)] = 1.0f / 64;
    state.device.config.recRate = 60;
    return state;
}

// 100 rounds of an environment page, an ADXL345 page and an ADXL372 event
// over three pages: 500 pages of one record, times rising.
std::vector<fixtures::LoggerPage> BuildRecord(const devicelink::TJOV420& model) {
    fixtures::RecordBuilder record(0);
    const std::uint32_t start = RecordStartSeconds();
    for (std::uint32_t round = 0; record.pages().size() < kRecordPages; ++round) {
        const std::uint32_t t = start + round * 600;
        fixtures::EnvironmentPage environment;
        environment.header.time = t;
        environment.mask = 0x000F;
        for (std::uint16_t i = 0; i < 5; ++i) {
            const double k = round + i / 8.0;
            environment.records.push_back({60, i,
                                           {fixtures::EnvironmentRaw(model, 0, 3.5 + k / 64),
                                            fixtures::EnvironmentRaw(model, 1, 20.0 + k / 4),
                                            fixtures::EnvironmentRaw(model, 2, 40.0 + k / 2),
                                            fixtures::EnvironmentRaw(model, 3, 990.0 + k)}});
        }
        fixtures::ShockEvent adxl345;
        adxl345.time = t + 100;
        adxl345.adxl345 = true;
        fixtures::ShockEvent adxl372;
        adxl372.time = t + 300;
        adxl372.rate = fixtures::ADXL372Rate::Hz1600;
        for (std::uint32_t i = 0; i < 120; ++i) {
            const double v = 0.2 * ((i + round) % 25);
            if (i < 42) adxl345.samples.push_back({v, -0.4, 1.0});
            adxl372.samples.push_back({-v, 0.2, 1.0 + v});
        }
        record.environment(environment).shockEvent(adxl345).shockEvent(adxl372);
    }
    std::vector<fixtures::LoggerPage> pages = record.pages();
    pages.resize(kRecordPages);
    return pages;
}

// What a readout left in the controller's sample buffers, bit for bit.
struct ChannelSamples {
    std::uint32_t channel = 0;
    std::string name;
    std::string unit;
    std::uint32_t serial = 0;
    std::vector<std::int64_t> times;
    std::vector<std::uint32_t> bits;
    bool operator==(const ChannelSamples&) const = default;
};

std::vector<ChannelSamples> Snapshot(TControllerJOV420& controller) {
    std::vector<ChannelSamples> result;
    auto* list = dynamic_cast<devicelink::TBufferDataMemList*>(controller.getBufferDataList());
    if (list == nullptr) return result;
    for (int i = 0; list->getItem(i) != nullptr; ++i) {
        const auto& buffer = *list->getItem(i);
        result.push_back({buffer.Channel(), buffer.sName, buffer.sUnit, buffer.SN,
                          {buffer.times().begin(), buffer.times().end()},
                          {buffer.valueBits().begin(), buffer.valueBits().end()}});
    }
    return result;
}

std::size_t SampleCount(const std::vector<ChannelSamples>& channels) {
    std::size_t count = 0;
    for (const auto& c : channels) count += c.times.size();
    return count;
}

bool AckRequested(const testsim::SimLogger& sim) {
    const auto requests = testsim::ReceivedRequests(sim.frames());
    return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.command == 2 && r.sub == 11; });
}

bool LoggerShowsAcknowledged(const testsim::SimLogger& sim) {
    return (sim.state().state2 & testsim::SimState2Bit::AckReadout) != 0;
}

// The longest run of one request sent again and again: the attempts of one
// exchange (wake-ups and frames at another rate in between do not count).
std::size_t LongestRepeat(const std::vector<testsim::SimFrame>& frames) {
    std::size_t longest = 0;
    std::size_t run = 0;
    const std::vector<std::uint8_t>* last = nullptr;
    for (const auto& frame : frames) {
        if (frame.outcome == testsim::FrameOutcome::WakeUp || frame.outcome == testsim::FrameOutcome::WrongSpeed) {
            continue;
        }
        run = last != nullptr && *last == frame.bytes ? run + 1 : 1;
        last = &frame.bytes;
        longest = std::max(longest, run);
    }
    return longest;
}

std::size_t FaultedReplies(const std::vector<testsim::SimFrame>& frames) {
    return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const auto& f) {
        return f.outcome == testsim::FrameOutcome::Faulted;
    }));
}

// How a chain of readout, writer and acknowledgement went.
struct ChainResult {
    TaskOutcome readout;
    std::optional<TaskOutcome> writer;
    std::optional<TaskOutcome> acknowledgement;
    std::vector<ChannelSamples> samples;  // right after the readout
    bool fileCompleteAtAck = false;
    std::chrono::nanoseconds slept{};  // by the readout, on the fake clock
};

// One logger on its own line and a controller talking to it, with the tile
// running each task to its end.
class Session {
public:
    Session() {
        common::Settings.sRegFileDir = folder.path() + "/";
        common::Settings.sJOV = "JOV420_";
        common::ReaderSettings.FileMode = 1;
        tile.port = sim.portPath();
        tile.serial = kSerial;
        tile.run = true;
    }

    // Configuration, then the memory written from the model's scale
    // factors, then the record list with its record selected.
    void connect() {
        controller->readDeviceConfiguration(tile);
        ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkREAD));
        controller->jov().copyFrom(controller->workJov());
        const auto pages = BuildRecord(controller->jov());
        const auto image = fixtures::MemoryImage(pages);
        sim.updateState([&](testsim::SimState& s) {
            s.device.flash = image;
            s.device.recPage = static_cast<std::uint16_t>(pages.size() - 1);
        });
        controller->readRecordNumber(tile);
        ASSERT_NO_FATAL_FAILURE(expectDone(K::tftkREADRECORDNUMBER));
        ASSERT_EQ(controller->getRecInfoList()->Count(), 1);
        controller->getRecInfoList()->getItem(0)->bSelected = true;
    }

    // The readout, then each next step only when the one before finished.
    ChainResult readOutAndStore() {
        ChainResult result;
        const auto sleptBefore = clock.totalSlept();
        controller->readRecordFile(tile, false);
        result.readout = tile.finish(*controller);
        result.slept = clock.totalSlept() - sleptBefore;
        result.samples = Snapshot(*controller);
        if (result.readout.kind != THREAD_DONE) return result;

        if (!controller->readSaveFile(tile, false)) {
            ADD_FAILURE() << "no data file name: " << controller->namingFailure();
            return result;
        }
        result.writer = tile.finish(*controller);
        if (result.writer->kind != THREAD_DONE) return result;

        tile.beforeStart = [&](const tooltest::TileCall& call) {
            if (call.kind != K::tftkACKREADOUT || !controller->savedFile()) return;
            result.fileCompleteAtAck = tooltest::ReadFileBlocks(controller->savedFile()->FileName).clean;
        };
        controller->acknowledgeReadout(tile, false);
        result.acknowledgement = tile.finish(*controller);
        tile.beforeStart = nullptr;
        return result;
    }

    std::vector<std::string> filesInDataFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    tooltest::SettingsScope settingsScope;
    tooltest::TempFolder folder;
    testsim::SimLogger sim{Logger()};
    platform::FakeClock clock{platform::EncodeDateTime(2022, 6, 1, 12, 0, 0)};
    tooltest::ScriptedQuestions questions;
    tooltest::RecordingTile tile;
    std::unique_ptr<TControllerJOV420> controller = makeController();

private:
    devicelink::TTransferCom::PortOpener simOpener() {
        return [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            auto port = devicelink::OpenComPort(name, baud, mode, clock);
            if (!port) return nullptr;
            // No time per byte: the simulated line carries a page at once,
            // and each of the many unanswered attempts below costs only the
            // constant part.
            port->setTimeouts({0ms, 100ms, 0ms, 100ms});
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

    void expectDone(K kind) {
        ASSERT_FALSE(tile.calls.empty());
        EXPECT_EQ(tile.calls.back().kind, kind);
        const TaskOutcome outcome = tile.finish(*controller);
        ASSERT_EQ(outcome.kind, THREAD_DONE) << "task " << static_cast<int>(kind) << " code " << outcome.code << ": "
                                             << outcome.errorText;
    }
};

// The samples of a readout over a clean line.
std::vector<ChannelSamples> CleanReadout() {
    Session clean;
    [&] { ASSERT_NO_FATAL_FAILURE(clean.connect()); }();
    clean.controller->readRecordFile(clean.tile, false);
    const TaskOutcome outcome = clean.tile.finish(*clean.controller);
    EXPECT_EQ(outcome.kind, THREAD_DONE) << outcome.code << ": " << outcome.errorText;
    return Snapshot(*clean.controller);
}

testsim::SimFaults BadLine(std::uint32_t seed) {
    testsim::SimFaults faults;
    faults.dropPercent = 2;
    faults.corruptPercent = 1;
    faults.randomSeed = seed;
    return faults;
}

class ReadoutOverABadLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clean_ = std::make_unique<std::vector<ChannelSamples>>(CleanReadout()); }
    static void TearDownTestSuite() { clean_.reset(); }

    const std::vector<ChannelSamples>& clean() const { return *clean_; }

    static std::unique_ptr<std::vector<ChannelSamples>> clean_;
};

std::unique_ptr<std::vector<ChannelSamples>> ReadoutOverABadLine::clean_;

TEST_F(ReadoutOverABadLine, TheCleanReadoutHoldsTheWholeRecord) {
    // 100 rounds: 5 environment records of state and four channels, 42
    // ADXL345 and 120 ADXL372 triples.
    EXPECT_GE(SampleCount(clean()), 100u * (5 * 5 + 3 * (42 + 120)));
}

// Lost and damaged replies cost retries, nothing else: the data is the
// clean readout's, the file is written, and only then is the logger told.
TEST_F(ReadoutOverABadLine, DroppedAndCorruptedRepliesStillGiveTheCleanData) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Session session;
        ASSERT_NO_FATAL_FAILURE(session.connect());
        session.sim.clearFrames();
        session.sim.setFaults(BadLine(seed));

        const ChainResult result = session.readOutAndStore();
        ASSERT_EQ(result.readout.kind, THREAD_DONE) << result.readout.code << ": " << result.readout.errorText;
        EXPECT_TRUE(result.samples == clean()) << "the readout differs from the clean one";
        const auto frames = session.sim.frames();
        EXPECT_GT(FaultedReplies(frames), 5u) << "the line was not bad";
        EXPECT_LT(LongestRepeat(frames), static_cast<std::size_t>(kMaxAttempts));

        ASSERT_TRUE(result.writer.has_value());
        ASSERT_EQ(result.writer->kind, THREAD_DONE) << result.writer->errorText;
        ASSERT_TRUE(result.acknowledgement.has_value());
        EXPECT_EQ(result.acknowledgement->kind, THREAD_DONE) << result.acknowledgement->errorText;
        EXPECT_TRUE(result.fileCompleteAtAck);
        EXPECT_TRUE(LoggerShowsAcknowledged(session.sim));
        EXPECT_EQ(session.filesInDataFolder().size(), 1u);
    }
}

// The logger goes away half way through the readout: the readout ends with
// the port error, the writer never starts, no file appears, and the logger
// is not acknowledged.
TEST_F(ReadoutOverABadLine, AHangUpHalfWayEndsWithAnErrorAndNoFile) {
    for (const std::uint32_t seed : {1u, 7u}) {
        SCOPED_TRACE(seed);
        Session session;
        ASSERT_NO_FATAL_FAILURE(session.connect());
        session.sim.clearFrames();
        testsim::SimFaults faults = BadLine(seed);
        faults.hangUpCommand = kCommandReadFlash;
        faults.hangUpNth = 120;  // of about 250 page requests
        session.sim.setFaults(faults);

        const ChainResult result = session.readOutAndStore();
        ASSERT_EQ(result.readout.kind, THREAD_ERROR);
        EXPECT_EQ(result.readout.code, common::JovCode::PortIo) << result.readout.errorText;
        EXPECT_FALSE(result.readout.errorText.empty());
        EXPECT_FALSE(result.writer.has_value());
        EXPECT_FALSE(result.acknowledgement.has_value());
        EXPECT_TRUE(session.filesInDataFolder().empty());
        EXPECT_FALSE(AckRequested(session.sim));
        EXPECT_FALSE(LoggerShowsAcknowledged(session.sim));

        const auto frames = session.sim.frames();
        EXPECT_LT(LongestRepeat(frames), static_cast<std::size_t>(kMaxAttempts));
        EXPECT_LT(SampleCount(result.samples), SampleCount(clean())) << "the hang-up came after the last page";
        // Waits on the clock: baud changes and fallbacks, never a retry loop.
        EXPECT_LT(result.slept, std::chrono::seconds(30));
    }
}

// The logger stays connected but stops answering page reads half way: the
// readout gives up after the retry bound with code 12, and the logger,
// still listening, is neither sent a file's worth of trust nor acknowledged.
TEST_F(ReadoutOverABadLine, ALoggerFallingSilentHalfWayEndsWithNoAnswerAndNoFile) {
    Session session;
    ASSERT_NO_FATAL_FAILURE(session.connect());
    const auto commands = testsim::CommandSetCommands();
    const auto readFlash = std::find_if(commands.begin(), commands.end(),
                                        [](const auto& entry) { return entry.command == kCommandReadFlash; });
    ASSERT_NE(readFlash, commands.end());
    int answered = 0;
    session.sim.setHandler(kCommandReadFlash, readFlash->sub,
                           [answer = readFlash->handler, answered](testsim::SimState& state,
                                                                   std::span<const std::uint8_t> request) mutable {
                               return ++answered > 120 ? testsim::SimReplyData{} : answer(state, request);
                           });
    session.sim.clearFrames();
    session.sim.setFaults(BadLine(5));

    const ChainResult result = session.readOutAndStore();
    ASSERT_EQ(result.readout.kind, THREAD_ERROR);
    EXPECT_EQ(result.readout.code, devicelink::kCodeNoAnswer) << result.readout.errorText;
    EXPECT_FALSE(result.writer.has_value());
    EXPECT_TRUE(session.filesInDataFolder().empty());
    EXPECT_FALSE(AckRequested(session.sim));
    EXPECT_FALSE(LoggerShowsAcknowledged(session.sim));

    // Every page request left unanswered belongs to the one exchange that
    // gave up, at whatever rate it was sent.
    const auto frames = session.sim.frames();
    const auto unanswered = std::count_if(frames.begin(), frames.end(), [](const testsim::SimFrame& f) {
        return !f.bytes.empty() && (f.bytes[0] & 0x7F) == kCommandReadFlash &&
               (f.outcome == testsim::FrameOutcome::NoReply || f.outcome == testsim::FrameOutcome::WrongSpeed);
    });
    EXPECT_GT(unanswered, 0);
    EXPECT_LE(unanswered, kMaxAttempts);
    EXPECT_LT(SampleCount(result.samples), SampleCount(clean()));
}

}  // namespace
