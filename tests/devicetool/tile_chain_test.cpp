// The tile's task chains on the real JOV420 controller: every task runs
// through its real transfer thread against the simulated logger; a
// recording tile forwards to the chain engine and a recording frame shows
// what reached the main frame. Failures are injected by replacing a task's
// final message (after its transfer really ended) with a failure code.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/ucExceptions.h"
#include "common/ucExceptionsText.h"
#include "common/ucConvert.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/uTileChain.h"
#include "devicetool/ubTransferFile.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "tests/devicetool/TileHarness.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/fixtures/ReaderHarness.h"
#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimMemory.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;
using devicetool::TDeviceBox;
using devicetool::TStatusPicture;
using devicetool::TTileChain;
using K = devicetool::TfreTaskKind;
using Kinds = std::vector<K>;

// Several expectations spell this number out as text, such as "12345", "SN: 12345" and the file
// name JOV420_12345_..., so a new value has to be carried into those strings too.
constexpr std::uint32_t kSerial = 12345;

// Stands in for the main frame and keeps what the chain sends it. StatusText answers from the same
// history that SetStatus fills, so a test that clears statuses also empties the status line the
// chain can read back.
class RecordingFrame : public devicetool::TMainFrameLink {
public:
    std::vector<std::pair<TStatusPicture, std::string>> statuses;
    std::vector<devicetool::TRecordFileEntry> rows;
    std::vector<std::string> messages;
    std::vector<std::string> fatal;
    std::vector<devicetool::TEnvironmentRow> environment;
    int loadingBack = 0;
    int commandUpdates = 0;
    std::string shownDevice;
    std::string onlineActive;
    // MissionSetup hands out a reference to this member, so a test fills in the title or master
    // PIN here before it starts the mission.
    devicetool::TMissionSetup setup;

    void SetStatus(TStatusPicture picture, const std::string& text) override { statuses.emplace_back(picture, text); }
    std::string StatusText() const override { return statuses.empty() ? std::string() : statuses.back().second; }
    void ProcessingListGUIChanged() override {}
    void UpdateDevicesNumbering() override {}
    void UpdateMainCommandButtons() override { ++commandUpdates; }
    void AddFileRow(const devicetool::TRecordFileEntry& file, const std::string&) override { rows.push_back(file); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool ShowsDevice(const std::string& serNum) const override { return serNum == shownDevice; }
    void SetOnlineActive(const std::string& text, devicetool::TStateColour) override { onlineActive = text; }
    // The parameter carries a trailing underscore because rows is already the member that holds
    // the file rows; without it the parameter would hide that member.
    void ShowEnvironment(const std::vector<devicetool::TEnvironmentRow>& rows_) override {
        environment = rows_;
        ++loadingBack;
    }
    void SendLoadingPanelBack() override { ++loadingBack; }
    const devicetool::TMissionSetup& MissionSetup() const override { return setup; }
    void FatalError(const std::string& text) override { fatal.push_back(text); }
};

// The tile widget's part: forwards to its chain, records the task kinds.
class ChainTile : public devicetool::TDeviceTile {
public:
    // The chain is built with a reference to this tile, so the pointer can be set only once both
    // exist. The overrides below dereference it unchecked, so it must be set before the first task
    // starts.
    TTileChain* chain = nullptr;
    Kinds kinds;
    std::function<void(K)> beforeExecute;
    // Must stay declared before registration: members are initialised in declaration order, and
    // registration is built from this receiver. On destruction the order turns round, so the
    // registration goes first.
    std::shared_ptr<platform::QueueReceiver> window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration{window};

    std::string ComPort() const override { return chain->ComPort; }
    std::uint32_t SerialNumber() const override { return chain->serial; }
    void SetMissionOperatorDisabledColorBlack() override {}
    platform::WindowHandle TransferWindow() const override { return registration.handle(); }
    void ShowConfiguration(const devicetool::TConfigurationTexts& texts) override { chain->ApplyConfiguration(texts); }
    devicetool::TfrmProgressResult Execute(devicelink::TBaseController& controller, K sTask,
                                           std::string& sAnswer) override {
        // The kind is noted and the hook called before the engine gets the task. A hook therefore
        // sees the logger and the files as the previous task left them, and a task that fails to
        // start is still in the list.
        kinds.push_back(sTask);
        if (beforeExecute) beforeExecute(sTask);
        return chain->Execute(controller, sTask, sAnswer);
    }
};

// Builds the simulated logger's starting state. Without a record the flash and the record page
// keep their defaults, which the tile is expected to show as nothing unread; with one, the flash
// holds four environment readings.
testsim::SimState Logger(bool recording, bool withRecord) {
    testsim::SimState state;
    state.version = 0x0103;
    state.versionPC = 0x0102;
    state.serialNumber = kSerial;
    if (recording) state.state2 |= testsim::SimState2Bit::RecActive;
    if (!withRecord) return state;
    devicelink::TJOV420 model;
    fixtures::EnvironmentPage page;
    // This start time comes back in the data file's name: 2021-05-06 07:08:09 becomes the
    // 210506_070809 that the readout tests expect.
    page.header.time = static_cast<std::uint32_t>(common::DateTimeToSec2000(platform::EncodeDateTime(2021, 5, 6, 7, 8, 9)));
    page.mask = 0x0003;  // BAT, T
    for (std::uint16_t i = 0; i < 4; ++i) {
        // Each reading carries two raw values, one for each bit set in the mask, encoded with the
        // scale factors of a default model. The second channel runs 20, 21, 22, 23, the first
        // stays at 3.5.
        page.records.push_back({60, i, {fixtures::EnvironmentRaw(model, 0, 3.5), fixtures::EnvironmentRaw(model, 1, 20.0 + i)}});
    }
    fixtures::RecordBuilder record(0);
    record.environment(page);
    state.device.flash = fixtures::MemoryImage(record.pages());
    // An index, not a count: a record of one page gives 0. The cast relies on the page list not
    // being empty, since 0 - 1 would wrap to 65535.
    state.device.recPage = static_cast<std::uint16_t>(record.pages().size() - 1);
    return state;
}

// Public: the failure tables build one per case.
class TileChainTest : public ::testing::Test {
public:
    // The global settings are written in the body, when settingsScope and folder, declared first,
    // already exist. FileMode 1 lets the file be named without a dialog; one test switches to 2 to
    // get the question.
    explicit TileChainTest(bool recording = false, bool withRecord = true) : sim(Logger(recording, withRecord)) {
        common::Settings.sRegFileDir = folder.path() + "/";
        common::Settings.sJOV = "JOV420_";
        common::ReaderSettings.FileMode = 1;
        devicetool::TControllerServices services;
        services.clock = &clock;
        services.dialogs = &questions;
        // Runs later, when a transfer opens the port, and reaches sim and clock through this. Both
        // are therefore declared ahead of the controller that holds the opener, so they outlive
        // it.
        services.opener = [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
            auto port = devicelink::OpenComPort(name, baud, mode, clock);
            if (!port) return nullptr;
            port->setTimeouts({1ms, 100ms, 0ms, 100ms});
            return sim.linkPort(std::move(port));
        };
        controller = devicetool::TController::Create<devicetool::TControllerJOV420>(services);
        device = devices.Add(std::make_unique<devicetool::TDevice>());
        chain = std::make_unique<TTileChain>(tile, *controller, frame, kSerial, sim.portPath());
        tile.chain = chain.get();
        // Chain and device point at each other, and both links are set before the move into the
        // box. ChangeParent alters the tile's state, such as box, isLocked and isChecked, so it
        // needs DeviceFrame to be in place.
        chain->Device = device;
        device->DeviceFrame = chain.get();
        device->ChangeParent(TDeviceBox::sbUnLockedDevices);
    }

    // Delivers the transfer messages until the chain starts no further task;
    // the final message of task `failAt` becomes a failure with `code`.
    void pump(std::optional<K> failAt = std::nullopt, std::intptr_t code = 0) {
        // Runs the chain on the test's own thread: WMTransfer handles a final message and may
        // start the next task, which gives the controller a new transfer. The loop ends once no
        // transfer is left, so one call plays a whole chain.
        platform::Message message;
        while (controller->transfer() != nullptr) {
            // The time limit turns a stuck transfer into a failure instead of a hang. ASSERT
            // leaves just this function, so callers wrap pump in ASSERT_NO_FATAL_FAILURE to stop
            // as well.
            ASSERT_TRUE(tile.window->waitNext(message, 60s)) << "no message";
            if (message.msg != devicelink::WM_TRANSFER) continue;
            const bool final = message.wParam == devicelink::THREAD_DONE || message.wParam == devicelink::THREAD_ERROR;
            // Progress messages pass unchanged; only the closing message of the chosen kind is
            // swapped. The transfer has really run by then, so its effects on the simulated logger
            // stay: after pump(K::tftkSETPIN, 5) the tile sees a failure while the logger has the
            // PIN.
            if (final && failAt && chain->FTaskKind == *failAt) {
                chain->WMTransfer(devicelink::THREAD_ERROR, code);
            } else {
                chain->WMTransfer(message.wParam, message.lParam);
            }
        }
    }

    // Brings the tile to its connected state, then drops the kinds and statuses collected on the
    // way, so that a test compares the tasks and texts of its own chain alone. Messages and file
    // rows are not cleared.
    void connect() {
        chain->Connect();
        ASSERT_NO_FATAL_FAILURE(pump());
        ASSERT_TRUE(chain->visible) << chain->FsAnswer;
        tile.kinds.clear();
        frame.statuses.clear();
    }

    // Asks the simulated logger rather than the tile. The failure tests depend on the difference,
    // as tile and logger can disagree after an injected failure.
    bool simRecording() const { return (sim.state().state2 & testsim::SimState2Bit::RecActive) != 0; }
    bool simAcknowledged() const { return (sim.state().state2 & testsim::SimState2Bit::AckReadout) != 0; }

    // The order of these members matters, because they are destroyed from the bottom up. The chain
    // holds references to tile, controller and frame and so goes first; the controller holds
    // pointers to clock and questions and goes before them.
    tooltest::SettingsScope settingsScope;
    tooltest::TempFolder folder;
    testsim::SimLogger sim;
    platform::FakeClock clock{platform::EncodeDateTime(2021, 6, 1, 12, 0, 0)};
    tooltest::ScriptedQuestions questions;
    // The data file name dialog goes through the global dialog object.
    tooltest::JovDlgScope jovDlg{&questions};
    std::unique_ptr<devicetool::TControllerJOV420> controller;
    RecordingFrame frame;
    devicetool::TDeviceList devices;
    devicetool::TDevice* device = nullptr;
    ChainTile tile;
    std::unique_ptr<TTileChain> chain;
};

// What a started logger shows once its configuration was read back: the
// same whether the start followed a readout or not. The start mode of the
// set-up page is "immediately".
void ExpectStartedValues(const TTileChain& chain, const std::string& title) {
    EXPECT_EQ(chain.DeviceInfo.DRecord, "Active");
    EXPECT_EQ(chain.look.activeText, "Active");
    EXPECT_EQ(chain.DeviceInfo.RTCTime, "Valid") << "the start set the logger's clock";
    // Holds for a start without the master PIN. After a start with it the same field reads
    // "Allowed", so this helper does not fit those tests.
    EXPECT_EQ(chain.DeviceInfo.WAPin, "No");
    EXPECT_EQ(chain.DeviceInfo.Start, "Immediately");
    EXPECT_EQ(chain.DeviceInfo.Mission, title);
    EXPECT_EQ(chain.DeviceInfo.IsReadout, "No") << "the new record is not read out";
    EXPECT_TRUE(chain.FisActive);
    EXPECT_FALSE(chain.HasUnreadData);
}

class RecordingLoggerChain : public TileChainTest {
protected:
    // TEST_F needs a fixture it can build without arguments, so the two flags are fixed in small
    // subclasses: here a logger that is recording and already holds a record.
    RecordingLoggerChain() : TileChainTest(true, true) {}
};

class EmptyLoggerChain : public TileChainTest {
protected:
    EmptyLoggerChain() : TileChainTest(false, false) {}
};

// ---------------------------------------------------------------- success chains

TEST_F(TileChainTest, ConnectShowsTheTileWithUnreadData) {
    // Calls Connect directly instead of the fixture's connect(), which would clear the kinds and
    // statuses examined below.
    chain->Connect();
    // Checked before any message is delivered: the device counts as busy from the moment the chain
    // starts, not from the first answer.
    EXPECT_TRUE(device->isProcessing);
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADPIN, K::tftkREAD, K::tftkREADRECORDNUMBER}));
    EXPECT_TRUE(chain->visible);
    EXPECT_FALSE(device->isProcessing);
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_TRUE(chain->HasUnreadData);
    EXPECT_EQ(chain->filePicture, 1);
    EXPECT_EQ(chain->DeviceInfo.SN, "12345");
    EXPECT_EQ(chain->DeviceInfo.IsReadout, "No");
    EXPECT_EQ(chain->look.activeText, "Inactive");
    // Connecting selects the record by itself, so a readout can follow without any step by the
    // user. The other tests rely on this when they call ReadOut right after connect().
    EXPECT_TRUE(controller->getRecInfoList()->getItem(0)->bSelected);
    ASSERT_FALSE(frame.statuses.empty());
    EXPECT_EQ(frame.statuses.back(), std::pair(TStatusPicture::None, std::string(devicetool::kAddedText)));
    EXPECT_TRUE(frame.fatal.empty());
}

TEST_F(TileChainTest, ReadWritesTheFileBeforeTheAcknowledgement) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // Put together from the sJOV prefix, the serial number and the start time of the record
    // written in Logger(), not from the fake clock, which stands at 1 June 2021.
    const std::string path = folder.path() + "/JOV420_12345_210506_070809.j420";
    bool completeAtAck = false;
    // Starts with the failing value, as completeAtAck does. If the acknowledgement task never
    // started, the hook would not set them and both expectations would fail rather than pass
    // unnoticed.
    bool ackedEarly = true;
    tile.beforeExecute = [&](K kind) {
        if (kind != K::tftkACKREADOUT) return;
        // Taken just before the acknowledgement goes out: by then the file must read back without
        // damage and its row must have reached the main frame. Afterwards the logger may count its
        // data as read, so a later check would prove nothing about the order.
        completeAtAck = tooltest::ReadFileBlocks(path).clean && frame.rows.size() == 1;
        ackedEarly = simAcknowledged();
    };
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUT, K::tftkSAVEDATA, K::tftkACKREADOUT}));
    EXPECT_TRUE(completeAtAck);
    EXPECT_FALSE(ackedEarly);
    EXPECT_TRUE(simAcknowledged());
    ASSERT_EQ(frame.rows.size(), 1u);
    EXPECT_EQ(frame.rows[0].FileName, path);
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(chain->HasUnreadData);
    EXPECT_EQ(chain->DeviceInfo.IsReadout, "Yes");
    EXPECT_EQ(chain->look.activeText, "Inactive");
    EXPECT_EQ(chain->FFormatResult, devicetool::TfrmProgressResult::tfprOK);
    // A second look at the file, this time through the reader, so the test covers that the stored
    // file can be loaded and not just that its blocks are whole.
    const auto loaded = fixtures::LoadWithReader(path);
    EXPECT_TRUE(loaded.done()) << "code " << loaded.code;
}

TEST_F(TileChainTest, ReadAndStartEndsInTheStartedBox) {
    ASSERT_NO_FATAL_FAILURE(connect());
    frame.setup.Title = "Next";
    ASSERT_TRUE(chain->ReadOut(true));
    ASSERT_NO_FATAL_FAILURE(pump());
    // The kinds differ from those of the plain read from the first task on. The last one reads the
    // configuration back, and the started values checked below are what the tile shows after it.
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUTSTART, K::tftkSAVEDATASTART, K::tftkACKREADOUTSTART, K::tftkSTART,
                                 K::tftkSTARTREAD}));
    EXPECT_EQ(frame.rows.size(), 1u);
    EXPECT_EQ(chain->box, TDeviceBox::sbLockedDevices);
    EXPECT_TRUE(chain->FisActive);
    EXPECT_FALSE(chain->HasUnreadData);
    EXPECT_EQ(chain->look.missionTitle, "Next");
    EXPECT_EQ(chain->look.numberColour, devicetool::TStateColour::Orange);
    EXPECT_TRUE(simRecording());
    ExpectStartedValues(*chain, "Next");
}

TEST_F(RecordingLoggerChain, ReadStopsFirstAndTakesTheNewestRecord) {
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_TRUE(chain->FisActive);
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    // A recording logger puts three tasks in front of the plain read chain. The record list is
    // read again among them, since stopping closes the record; the newest one must be selected
    // before READOUT begins.
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSTOPREAD, K::tftkSTOPREADCONFUPDATE, K::tftkSTOPREADCONFUPDATERECNO,
                                 K::tftkREADOUT, K::tftkSAVEDATA, K::tftkACKREADOUT}));
    EXPECT_FALSE(simRecording());
    EXPECT_TRUE(simAcknowledged());
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(chain->FisActive);
    EXPECT_FALSE(chain->HasUnreadData);
    EXPECT_TRUE(controller->getRecInfoList()->getItem(0)->bSelected);
}

TEST_F(RecordingLoggerChain, ReadAndStartStopsReadsAndStarts) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(chain->ReadOut(true));
    ASSERT_NO_FATAL_FAILURE(pump());
    // Read-and-start has its own kinds already for the stop steps. A test that injects a failure
    // must name these: pump(K::tftkSTOPREAD, 3) would match nothing here, and the chain would run
    // through without a failure.
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSTOPREADSTART, K::tftkSTOPREADCONFUPDATEANDSTART,
                                 K::tftkSTOPREADCONFUPDATEANDSTARTRECNO, K::tftkREADOUTSTART, K::tftkSAVEDATASTART,
                                 K::tftkACKREADOUTSTART, K::tftkSTART, K::tftkSTARTREAD}));
    EXPECT_EQ(chain->box, TDeviceBox::sbLockedDevices);
    EXPECT_TRUE(simRecording());
}

TEST_F(RecordingLoggerChain, StopEndsInactiveWithTheDataStillUnread) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(chain->StopMission());
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSTOP, K::tftkSTOPII, K::tftkSTOPIII}));
    EXPECT_FALSE(simRecording());
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(chain->FisActive);
    EXPECT_EQ(chain->look.activeText, "Inactive");
    // Stopping leaves the data alone, so the unread flag has to survive the two steps that follow
    // the stop itself.
    EXPECT_TRUE(chain->HasUnreadData);
    EXPECT_EQ(chain->DeviceInfo.IsReadout, "No") << "stopped is not read out";
}

TEST_F(EmptyLoggerChain, StartOnAReadOutLogger) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // The simulated state sets no acknowledgement bit, yet the tile says "Yes": with no record in
    // memory there is nothing left to read out.
    EXPECT_EQ(chain->DeviceInfo.IsReadout, "Yes");
    EXPECT_FALSE(chain->HasUnreadData);
    EXPECT_EQ(devicetool::CheckStart(devices), devicetool::TStartCheck::Start);
    ASSERT_TRUE(chain->ReadOut(true)) << "nothing unread: read and start only starts";
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSTART, K::tftkSTARTREAD}));
    EXPECT_EQ(chain->box, TDeviceBox::sbLockedDevices);
    EXPECT_TRUE(chain->isLocked);
    EXPECT_TRUE(simRecording());
    ExpectStartedValues(*chain, frame.setup.Title);
    EXPECT_FALSE(chain->ReadOut(false)) << "busy? no: nothing unread";
}

// A record whose pages hold no reading: stored as a file without rows,
// acknowledged, said in the status line; the logger can then be started,
// by itself or chained to the readout.
class RecordWithoutSamplesChain : public TileChainTest {
protected:
    // Builds on the empty logger and loads the image in the body, after sim exists and before a
    // test connects. The record has the same start time as the one in Logger(), so the expected
    // file name is the same.
    RecordWithoutSamplesChain() : TileChainTest(false, false) {
        testsim::SimMemoryImage image(2);
        image.writeRecord(0, 2, static_cast<std::uint32_t>(common::DateTimeToSec2000(
                                    platform::EncodeDateTime(2021, 5, 6, 7, 8, 9))));
        testsim::LoadMemory(sim, image);
    }

    void expectStoredAndAcknowledged() {
        const std::string path = folder.path() + "/JOV420_12345_210506_070809.j420";
        ASSERT_EQ(frame.rows.size(), 1u);
        EXPECT_EQ(frame.rows[0].FileName, path);
        EXPECT_TRUE(frame.rows[0].withoutSamples);
        // Looks for the acknowledgement among the requests the logger received instead of asking
        // simAcknowledged(). This helper also runs after a read-and-start, and there the start has
        // cleared the acknowledgement bit again.
        const auto requests = testsim::ReceivedRequests(sim.frames());
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                [](const auto& r) { return r.command == 2 && r.sub == 11; }))
            << "the readout was acknowledged";
        EXPECT_FALSE(chain->HasUnreadData);
        // The first status since connect(), which emptied the list. The note about missing samples
        // must come before whatever the rest of the chain reports.
        EXPECT_EQ(frame.statuses.front(),
                  std::pair(TStatusPicture::Warning, std::string("SN: 12345: ") + devicetool::kNoSamplesText));
        EXPECT_TRUE(chain->toolTip.empty()) << "no failure";
        const auto loaded = fixtures::LoadWithReader(path);
        ASSERT_TRUE(loaded.done()) << "code " << loaded.code;
        // A valid creator together with zero events and zero sensors tells a complete file without
        // rows from one that was cut off or could not be read.
        EXPECT_TRUE(loaded.model->eventList.ValidCreator);
        EXPECT_EQ(loaded.model->eventList.Count(), 0);
        EXPECT_EQ(loaded.model->sensorList.Count(), 0);
    }
};

TEST_F(RecordWithoutSamplesChain, ReadOutThenStart) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(chain->HasUnreadData);
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUT, K::tftkSAVEDATA, K::tftkACKREADOUT}));
    ASSERT_NO_FATAL_FAILURE(expectStoredAndAcknowledged());
    // Has to be asked before StartMission below, because starting a new record clears the bit on
    // the logger.
    EXPECT_TRUE(simAcknowledged());
    EXPECT_EQ(chain->DeviceInfo.IsReadout, "Yes");
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);

    chain->Click();
    EXPECT_EQ(devicetool::CheckStart(devices), devicetool::TStartCheck::Start);
    tile.kinds.clear();
    ASSERT_TRUE(chain->StartMission());
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSTART, K::tftkSTARTREAD}));
    EXPECT_EQ(chain->box, TDeviceBox::sbLockedDevices);
    EXPECT_TRUE(simRecording());
}

TEST_F(RecordWithoutSamplesChain, ReadOutAndStart) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(chain->ReadOut(true));
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUTSTART, K::tftkSAVEDATASTART, K::tftkACKREADOUTSTART, K::tftkSTART,
                                 K::tftkSTARTREAD}));
    ASSERT_NO_FATAL_FAILURE(expectStoredAndAcknowledged());
    EXPECT_EQ(chain->box, TDeviceBox::sbLockedDevices);
    EXPECT_TRUE(simRecording());
    // The first entry is the note about missing samples, so equal texts mean that a successful
    // start did not wipe it from the status line.
    EXPECT_EQ(frame.statuses.back().second, frame.statuses.front().second) << "the note stays after the start";
}

TEST_F(TileChainTest, BatteryAndEnvironmentStayInTheirBox) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // The return value is the number of tiles a battery read was started for: 1 here, and 0 in the
    // tests where the tile is hidden or locked by a PIN.
    EXPECT_EQ(devicetool::BatTimerTimer(devices), 1);
    EXPECT_TRUE(device->isProcessing);
    ASSERT_NO_FATAL_FAILURE(pump());
    ASSERT_TRUE(chain->ReadEnvironment());
    ASSERT_NO_FATAL_FAILURE(pump());
    // Both tasks appear because kinds keeps growing over the two pump calls. Each runs as a chain
    // of one task and leaves the tile in the box it was in.
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkBAT, K::tftkENV}));
    EXPECT_FALSE(device->isProcessing);
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(frame.environment.empty());
}

TEST_F(TileChainTest, SetAndRemovePin) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(chain->isSupportingPIN);
    EXPECT_TRUE(chain->PinMenu().setPin);
    // Queues the answer for the PIN question that SetPin asks. It must be in place before the
    // call, since the question is answered from this list.
    questions.textAnswers.push_back("1234");
    ASSERT_TRUE(chain->SetPin(0).started);
    EXPECT_TRUE(device->isProcessing) << "a PIN task keeps other tasks away";
    EXPECT_FALSE(chain->PinMenu().open);
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_FALSE(device->isProcessing);
    EXPECT_EQ(frame.messages, std::vector<std::string>{"PIN assigned to the Device!"});
    EXPECT_TRUE(chain->FHasPin);
    // The tests in this file expect three pictures: 0 for a PIN that is set and unlocked, 1 for no
    // PIN, and 2 for a logger still locked by its PIN.
    EXPECT_EQ(chain->lockPicture, 0);
    EXPECT_TRUE(chain->PinMenu().removePin);
    ASSERT_TRUE(chain->RemovePin());
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(frame.messages.back(), "PIN removed from Device!");
    EXPECT_FALSE(chain->FHasPin);
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSETPIN, K::tftkREMOVEPIN}));

    // A negative number is turned down before a task begins: started stays false, the device is
    // not marked busy, and the user gets a message instead.
    questions.textAnswers.push_back("-3");
    EXPECT_FALSE(chain->SetPin(0).started);
    EXPECT_FALSE(device->isProcessing);
    EXPECT_EQ(frame.messages.back(), "The PIN must not be negative.");
}

TEST_F(TileChainTest, PinMenuOnlyOnAnIdleTile) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // Set by hand rather than by a running task, so the refusals below can come from this flag
    // alone.
    device->isProcessing = true;
    EXPECT_FALSE(chain->PinMenu().open);
    EXPECT_FALSE(chain->UnlockPin());
    EXPECT_FALSE(chain->RemovePin());
    EXPECT_FALSE(chain->SetPin(0).started);
    // Not even a question was asked: each PIN action looks at the busy flag before it opens a
    // dialog, and no task was handed to the tile.
    EXPECT_TRUE(questions.textQuestions.empty());
    EXPECT_TRUE(tile.kinds.empty());
}

// ---------------------------------------------------------------- failures

struct FailureCase {
    K step;
    // Has the type of the message's lParam, where the code travels. Two values get special
    // treatment in CheckFailure: 3 counts as a cancel, and 30 adds the firmware message.
    std::intptr_t code;
};

// The failures below are posted for the task, not raised by a transfer, so
// no transfer text follows the code's text: in particular not the process's
// last failure text ("disk full"), which belongs to some other worker.
std::string ExpectedText(std::intptr_t code) {
    return devicetool::FailureText("SN: 12345", common::GetExceptionText(static_cast<std::int32_t>(code)));
}

void CheckFailure(TileChainTest& test, const FailureCase& c, const RecordingFrame& frame, const TTileChain& chain,
                  const ChainTile& tile, bool rowExpected, bool unreadExpected = true) {
    (void)test;
    // The end state shared by failures before a start has succeeded: the tile is back in the
    // unlocked box, idle, with the failure's text in both hint and status line. A failed read back
    // after a start ends in the locked box and is tested separately.
    EXPECT_EQ(chain.box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(chain.isLocked);
    EXPECT_FALSE(chain.Device->isProcessing);
    EXPECT_EQ(chain.HasUnreadData, unreadExpected) << "unread until the logger acknowledged the readout";
    EXPECT_EQ(frame.rows.size(), rowExpected ? 1u : 0u);
    ASSERT_FALSE(tile.kinds.empty());
    // The failed step must be the last one handed to the tile. A chain that carried on, say from a
    // failed writer to the acknowledgement, would show a later kind here.
    EXPECT_EQ(tile.kinds.back(), c.step) << "nothing started after the failure";
    EXPECT_EQ(chain.FFormatResult, c.code == 3 ? devicetool::TfrmProgressResult::tfprCANCEL
                                               : devicetool::TfrmProgressResult::tfprERROR);
    const std::string text = ExpectedText(c.code);
    EXPECT_EQ(chain.toolTip, text);
    ASSERT_FALSE(frame.statuses.empty());
    EXPECT_EQ(frame.statuses.back(), std::pair(TStatusPicture::Warning, text));
    // Compared in both directions below: the firmware message must be there for code 30 and must
    // be absent for the other codes.
    const bool firmware = std::find(frame.messages.begin(), frame.messages.end(), devicetool::kFirmwareText) !=
                          frame.messages.end();
    EXPECT_EQ(firmware, c.code == 30);
    EXPECT_TRUE(frame.fatal.empty());
}

// 0 is in the list because a failure is told by the message's wParam and not by its code:
// THREAD_ERROR with code 0 still has to end as an error with a text.
const std::intptr_t kCodes[] = {0, 2, 3, 6, 7, 12, 20, 30, 31, 42};

// One read-and-start whose task `step` fails with `code`.
struct ReadStartFailure : TileChainTest {
    // The whole chain runs inside the constructor, so a case is at its end state as soon as the
    // object exists and the caller has only to look at it.
    ReadStartFailure(bool recording, K step, std::intptr_t code) : TileChainTest(recording, true) {
        connect();
        // Plants an unrelated text as the process's last failure, after connecting and before the
        // chain starts. If the chain appended it, the exact comparison with ExpectedText would
        // fail.
        common::SetLastErrorText("disk full");
        EXPECT_TRUE(chain->ReadOut(true));
        pump(step, code);
    }
    // TestBody is pure virtual in the test base class. The empty override lets a plain TEST create
    // the fixture as a local object, with a fresh logger, folder and tile for each case.
    void TestBody() override {}
};

TEST(TileChainFailures, EachStepOfReadOutAndStartForEachCode) {
    // Four steps times ten codes make 40 fixtures. The read back after the start is left out,
    // since its failure leaves a started tile and not the state CheckFailure expects.
    const K steps[] = {K::tftkREADOUTSTART, K::tftkSAVEDATASTART, K::tftkACKREADOUTSTART, K::tftkSTART};
    for (K step : steps) {
        for (std::intptr_t code : kCodes) {
            SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step) << " code " << code);
            ReadStartFailure test(false, step, code);
            // The row goes with the writer's success message, not with the file. A failure put in
            // place of SAVEDATASTART's last message therefore leaves no row, although the writer
            // has ended; failures at the two later steps find the row already there.
            const bool row = step == K::tftkACKREADOUTSTART || step == K::tftkSTART;
            // The unread flag falls when the tile sees the acknowledgement succeed. With
            // ACKREADOUTSTART the logger has taken it but the tile is told otherwise and keeps the
            // flag; with START the step before went well, so the flag is already gone.
            CheckFailure(test, {step, code}, test.frame, *test.chain, test.tile, row, step != K::tftkSTART);
            // The acknowledgement ran; a start that ran clears it on the logger.
            EXPECT_EQ(test.simAcknowledged(), step == K::tftkACKREADOUTSTART);
            EXPECT_FALSE(test.chain->FisActive) << "the last view showed an idle logger";
        }
    }
}

TEST(TileChainFailures, RecordingLoggerRestoresItsLastViewOnFailure) {
    const K steps[] = {K::tftkSTOPREADSTART, K::tftkSTOPREADCONFUPDATEANDSTART, K::tftkSTOPREADCONFUPDATEANDSTARTRECNO};
    for (K step : steps) {
        for (std::intptr_t code : {std::intptr_t{3}, std::intptr_t{5}}) {
            SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step) << " code " << code);
            ReadStartFailure test(true, step, code);
            // No row is expected, since all three steps lie before the readout and the writer has
            // not been started.
            CheckFailure(test, {step, code}, test.frame, *test.chain, test.tile, false);
            // The stop request really ran before its result was replaced. The tile still goes back
            // to the view it showed before the chain, so that the user can try to stop again.
            EXPECT_TRUE(test.chain->FisActive);
            EXPECT_EQ(test.chain->look.activeText, "Active");
            // The command buttons depend on the selected tile, so the tile has to be selected
            // before the Stop button can be judged.
            test.chain->Click();
            EXPECT_TRUE(devicetool::MainCommandButtons(test.devices).stop) << "Stop stays possible";
        }
    }
}

// The start itself succeeded; only the configuration read after it failed
// or was cancelled: the logger records, so the tile is a started one, with
// the failure's text.
TEST(TileChainFailures, AFailedReadBackAfterAStartLeavesTheTileStarted) {
    for (std::intptr_t code : {std::intptr_t{3}, std::intptr_t{5}}) {
        SCOPED_TRACE(code);
        ReadStartFailure test(false, K::tftkSTARTREAD, code);
        const TTileChain& chain = *test.chain;
        EXPECT_EQ(test.tile.kinds.back(), K::tftkSTARTREAD);
        // The base for the checks below: the logger is recording whatever happened to the read
        // back, so the tile belongs in the locked box and has nothing unread.
        EXPECT_TRUE(test.simRecording());
        EXPECT_EQ(chain.box, TDeviceBox::sbLockedDevices);
        EXPECT_FALSE(chain.Device->isProcessing);
        EXPECT_TRUE(chain.FisActive);
        EXPECT_FALSE(chain.HasUnreadData);
        EXPECT_EQ(chain.look.numberColour, devicetool::TStateColour::Orange);
        EXPECT_EQ(chain.toolTip, ExpectedText(code));
        EXPECT_EQ(test.frame.statuses.back(), std::pair(TStatusPicture::Warning, ExpectedText(code)));
    }
}

// An empty logger, for the tables that build one per case.
struct EmptyLoggerCase : TileChainTest {
    EmptyLoggerCase() : TileChainTest(false, false) {}
    void TestBody() override {}
};

// A start with the master PIN that fails or is cancelled once the logger
// took the PIN: the tile shows the PIN, its menu offers to remove it, and
// the next task unlocks with it. One that fails earlier leaves no PIN.
TEST(TileChainFailures, AFailedStartKeepsThePinTheLoggerTook) {
    struct Row {
        const char* name;
        // Without a value nothing is injected, and the code 3 passed to pump goes unused.
        std::optional<K> failAt;
        std::uint32_t loggerPin;
    };
    const Row rows[] = {
        {"cancelled after the start's PIN", K::tftkSTART, 4321},
        {"read back cancelled", K::tftkSTARTREAD, 4321},
        {"no failure", std::nullopt, 4321},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmptyLoggerCase test;
        test.connect();
        test.frame.setup.UseMasterOnStart = true;
        test.frame.setup.MasterPIN = 4321;
        TTileChain& chain = *test.chain;
        ASSERT_TRUE(chain.StartMission());
        test.pump(row.failAt, 3);
        // Makes sure the PIN reached the logger although the task was reported as cancelled.
        // Without that the checks on the tile below would mean nothing, hence an ASSERT.
        ASSERT_EQ(test.sim.state().device.pin, row.loggerPin);
        EXPECT_TRUE(chain.FHasPin);
        EXPECT_EQ(chain.lockPicture, 0);
        EXPECT_EQ(chain.DeviceInfo.WAPin, "Allowed");
        EXPECT_TRUE(chain.PinMenu().removePin);
        EXPECT_FALSE(chain.PinMenu().setPin);

        test.tile.kinds.clear();
        // No answer is scripted for this step, so the removal has to work with the PIN kept from
        // the start. A pin of 0 on the logger afterwards means none is set.
        ASSERT_TRUE(chain.RemovePin());
        test.pump();
        EXPECT_EQ(test.tile.kinds, (Kinds{K::tftkREMOVEPIN}));
        EXPECT_EQ(chain.FFormatResult, devicetool::TfrmProgressResult::tfprOK) << chain.FsAnswer;
        EXPECT_EQ(test.sim.state().device.pin, 0u);
        EXPECT_FALSE(chain.FHasPin);
        EXPECT_EQ(chain.lockPicture, 1);
    }
}

// A mission started with the master PIN on a logger without one: every
// later chain unlocks with that PIN, also after the configuration reads
// that copy the work model over the device model.
TEST_F(EmptyLoggerChain, AfterAStartWithTheMasterPinTheStopChainUnlocksWithIt) {
    ASSERT_NO_FATAL_FAILURE(connect());
    frame.setup.UseMasterOnStart = true;
    frame.setup.MasterPIN = 4321;
    ASSERT_TRUE(chain->StartMission());
    ASSERT_NO_FATAL_FAILURE(pump());
    // Confirms that the logger now carries the PIN; otherwise the stop chain would succeed without
    // having to unlock anything.
    ASSERT_EQ(sim.state().device.pin, 4321u);
    ASSERT_TRUE(simRecording());
    tile.kinds.clear();
    ASSERT_TRUE(chain->StopMission());
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkSTOP, K::tftkSTOPII, K::tftkSTOPIII}));
    EXPECT_EQ(chain->FFormatResult, devicetool::TfrmProgressResult::tfprOK) << chain->FsAnswer;
    EXPECT_FALSE(simRecording());
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_EQ(chain->lockPicture, 0);
}

// Setting a PIN whose session ends in a failure after the logger took it:
// the tile shows that PIN and the device model unlocks with it.
TEST_F(TileChainTest, AFailedPinTaskKeepsThePinTheLoggerTook) {
    ASSERT_NO_FATAL_FAILURE(connect());
    questions.textAnswers.push_back("2468");
    ASSERT_TRUE(chain->SetPin(0).started);
    // The PIN transfer runs to its end against the logger and only its closing message turns into
    // a failure, so from here on the logger has a PIN that the user was never told is assigned.
    ASSERT_NO_FATAL_FAILURE(pump(K::tftkSETPIN, 5));
    ASSERT_EQ(sim.state().device.pin, 2468u);
    EXPECT_TRUE(frame.messages.empty()) << "no \"PIN assigned\" after a failure";
    EXPECT_TRUE(chain->FHasPin);
    EXPECT_EQ(chain->lockPicture, 0);
    EXPECT_TRUE(chain->PinMenu().removePin);
    EXPECT_FALSE(device->isProcessing);

    chain->Click();
    tile.kinds.clear();
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUT, K::tftkSAVEDATA, K::tftkACKREADOUT})) << chain->FsAnswer;
    EXPECT_TRUE(simAcknowledged()) << "unlocked with the PIN the logger took";
}

// A failure's text stays in the status line and the tile's hint until a
// later action of the same logger ends well; then it goes from both, but
// the status line keeps another logger's text. A battery read is no action.
TEST_F(TileChainTest, ASuccessClearsOnlyThisLoggersEarlierFailure) {
    ASSERT_NO_FATAL_FAILURE(connect());
    const std::pair shownFailure(TStatusPicture::Warning, ExpectedText(5));
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump(K::tftkREADOUT, 5));
    ASSERT_EQ(frame.statuses.back(), shownFailure);

    // The battery read succeeds, but the timer starts it and not the user, so the failure's text
    // must outlast it in the status line as well as in the hint.
    EXPECT_EQ(devicetool::BatTimerTimer(devices), 1);
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(frame.statuses.back(), shownFailure);
    EXPECT_EQ(chain->toolTip, shownFailure.second);

    const std::pair othersFailure(TStatusPicture::Warning, std::string("SN: 777: Abbruch durch Anwender"));
    // Written straight into the frame to play a second logger reporting after this one. The coming
    // success may clear this tile's hint, but the status line now shows a text beginning with SN:
    // 777 and must keep it.
    frame.SetStatus(othersFailure.first, othersFailure.second);
    chain->Click();
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    ASSERT_EQ(chain->FFormatResult, devicetool::TfrmProgressResult::tfprOK) << chain->FsAnswer;
    EXPECT_TRUE(chain->toolTip.empty());
    EXPECT_EQ(frame.statuses.back(), othersFailure);

    ASSERT_TRUE(chain->ReadEnvironment());
    // The counterpart: this time the status line shows this logger's own text, so the successful
    // environment read that follows replaces it with an empty status.
    ASSERT_NO_FATAL_FAILURE(pump(K::tftkENV, 3));
    EXPECT_EQ(frame.statuses.back(), std::pair(TStatusPicture::Warning, ExpectedText(3)));
    ASSERT_TRUE(chain->ReadEnvironment());
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(frame.statuses.back(), std::pair(TStatusPicture::None, std::string()));
    EXPECT_TRUE(chain->toolTip.empty());
}

TEST_F(TileChainTest, NamingFailureShowsWhyAndCancelledDialogShowsNothing) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // Without a folder the readout itself still succeeds, and the chain ends when the file is to
    // be named. So READOUT stays the only task, nothing is acknowledged, and the data remains
    // unread.
    common::Settings.sRegFileDir.clear();
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUT}));
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(device->isProcessing);
    EXPECT_TRUE(chain->HasUnreadData);
    EXPECT_TRUE(frame.rows.empty());
    EXPECT_FALSE(simAcknowledged());
    EXPECT_EQ(chain->toolTip, "SN: 12345: There is no folder for data files.");
    ASSERT_FALSE(frame.statuses.empty());
    EXPECT_EQ(frame.statuses.back().first, TStatusPicture::Warning);

    // FileMode 2 and the dialog cancelled: nothing shown.
    common::ReaderSettings.FileMode = 2;
    frame.statuses.clear();
    // Emptied by hand, as the naming failure above left its text here. An empty hint at the end
    // then means that the cancelled dialog added none.
    chain->toolTip.clear();
    tile.kinds.clear();
    ASSERT_TRUE(chain->ReadOut(false));
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUT}));
    // One question in all: the dialog did open in this mode, and the first half of the test, with
    // FileMode 1, asked nothing.
    EXPECT_EQ(questions.saveQuestions.size(), 1u);
    EXPECT_TRUE(frame.statuses.empty());
    EXPECT_TRUE(chain->toolTip.empty());
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_TRUE(chain->HasUnreadData);
}

TEST_F(TileChainTest, CancelDuringTheReadout) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // Slows the simulated line down so that the readout is still under way when Cancel is called;
    // at full speed it might already be over.
    sim.setThrottle(true);
    ASSERT_TRUE(chain->ReadOut(false));
    EXPECT_EQ(chain->box, TDeviceBox::sbProcessingDevices);
    chain->Cancel();
    // Nothing is injected here: the cancel result and its text come from the transfer thread
    // itself.
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADOUT}));
    EXPECT_EQ(chain->FFormatResult, devicetool::TfrmProgressResult::tfprCANCEL);
    EXPECT_EQ(chain->toolTip, "SN: 12345: Abbruch durch Anwender");
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_TRUE(chain->HasUnreadData);
}

// ---------------------------------------------------------------- hidden tiles

TEST_F(TileChainTest, HiddenTilesAreSkippedBySelectAllBatteryAndActions) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // A second logger whose connect failed: hidden in the connected box.
    ChainTile hiddenTile;
    auto* hiddenDevice = devices.Add(std::make_unique<devicetool::TDevice>());
    // Never connected, so visible stays false, though the device sits in the same box as the
    // visible tile. It can share the controller because no task is started for it.
    TTileChain hidden(hiddenTile, *controller, frame, 777, "/dev/none");
    hiddenTile.chain = &hidden;
    hidden.Device = hiddenDevice;
    hiddenDevice->DeviceFrame = &hidden;
    hiddenDevice->ChangeParent(TDeviceBox::sbUnLockedDevices);
    // Rules out the other reason for a refusal: with unread data, ReadOut(false) below can turn
    // the tile down only because it is hidden.
    hidden.HasUnreadData = true;

    // Works as a toggle. The first call finds an unselected tile, selects it and returns false;
    // the second finds them all selected, clears them and returns true. If the hidden tile
    // counted, the second call could not return true.
    EXPECT_FALSE(devicetool::SelectAll(devices)) << "not all were selected";
    EXPECT_TRUE(chain->isChecked);
    EXPECT_FALSE(hidden.isChecked);
    EXPECT_TRUE(devicetool::SelectAll(devices));
    EXPECT_FALSE(chain->isChecked);

    hidden.Click();
    EXPECT_FALSE(hidden.isChecked);
    EXPECT_FALSE(hidden.ReadOut(false));
    EXPECT_FALSE(hidden.StopMission());
    EXPECT_FALSE(hidden.PinMenu().open);
    EXPECT_EQ(devicetool::BatTimerTimer(devices), 1);
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_TRUE(hiddenTile.kinds.empty());
    EXPECT_FALSE(hiddenDevice->isProcessing);
}

TEST_F(TileChainTest, ConnectFailureLeavesTheTileHidden) {
    chain->Connect();
    // The second connect task fails, so the record list is not read. The tile stays in the
    // unlocked box but hidden, which is the state the previous test builds by hand.
    ASSERT_NO_FATAL_FAILURE(pump(K::tftkREAD, 5));
    EXPECT_FALSE(chain->visible);
    EXPECT_FALSE(device->isProcessing);
    EXPECT_EQ(chain->box, TDeviceBox::sbUnLockedDevices);
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADPIN, K::tftkREAD}));
    EXPECT_EQ(devicetool::BatTimerTimer(devices), 0);
}

TEST(TileChainSelection, ButtonsFollowTheLastSelectedTile) {
    RecordingFrame frame;
    devicetool::TDeviceList devices;
    ChainTile tiles[2];
    // Created without services, as no transfer runs in this test: selection, buttons and start
    // check work on the tiles' fields alone.
    auto controller = devicetool::TController::Create<devicetool::TControllerJOV420>();
    std::vector<std::unique_ptr<TTileChain>> chains;
    for (int i = 0; i < 2; ++i) {
        auto* device = devices.Add(std::make_unique<devicetool::TDevice>());
        chains.push_back(std::make_unique<TTileChain>(tiles[i], *controller, frame, 10u + i, "/dev/x"));
        tiles[i].chain = chains.back().get();
        chains.back()->Device = device;
        chains.back()->visible = true;
        device->DeviceFrame = chains.back().get();
        device->ChangeParent(TDeviceBox::sbUnLockedDevices);
    }
    // No tile is selected yet, so Start is not offered even though two visible tiles are in the
    // box.
    EXPECT_FALSE(devicetool::MainCommandButtons(devices).start);
    chains[0]->HasUnreadData = true;
    chains[0]->Click();
    chains[1]->Click();
    auto buttons = devicetool::MainCommandButtons(devices);
    EXPECT_TRUE(buttons.start);
    EXPECT_FALSE(buttons.read) << "the later tile has nothing unread";
    // The buttons go by the tile clicked last, but the start check takes in the earlier one too:
    // tile 0, not read out, leads to Refuse. Once its IsReadout is "Yes" the answer becomes
    // Confirm, while tile 1 has not changed.
    EXPECT_EQ(devicetool::CheckStart(devices), devicetool::TStartCheck::Refuse);
    chains[0]->DeviceInfo.IsReadout = "Yes";
    EXPECT_EQ(devicetool::CheckStart(devices), devicetool::TStartCheck::Confirm);

    // A tile moved into another box loses its selection; into its own box keeps it.
    chains[1]->Device->ChangeParent(TDeviceBox::sbUnLockedDevices);
    EXPECT_TRUE(chains[1]->isChecked);
    chains[1]->Device->ChangeParent(TDeviceBox::sbLockedDevices);
    EXPECT_FALSE(chains[1]->isChecked);
    EXPECT_TRUE(chains[1]->isLocked);
    chains[1]->Click();
    EXPECT_FALSE(chains[1]->isChecked) << "a started tile cannot be selected";
}

TEST(TileChainText, FailureTextShowsLineBreaksAsBlanks) {
    EXPECT_EQ(devicetool::FailureText("SN: 5", common::GetExceptionText(7)),
              "SN: 5: Record ist aktiv ! Bitte zuerst den Record beenden.");
    // Code 0 gets the general sentence with the number in it, so the user sees a text for it as
    // well.
    EXPECT_EQ(devicetool::FailureText("SN: 5", common::GetExceptionText(0)), "SN: 5: Es ist die Exception 0 aufgetreten !");
}

}  // namespace

namespace {

class PinLockedChain : public TileChainTest {
public:
    PinLockedChain() : TileChainTest(false, true) {
        // Set after the base class has built the logger and before a test connects, so the very
        // first task already meets a locked logger.
        sim.updateState([](testsim::SimState& s) { s.device.pin = 4321; });
    }
};

TEST_F(PinLockedChain, LockedLoggerShowsTheCrossedLockAndUnlocksByItsPin) {
    chain->Connect();
    ASSERT_NO_FATAL_FAILURE(pump());
    // The chain ends after the PIN check, since configuration and record list wait for the
    // unlocking. Unlike a failed connect, the tile becomes visible, so that its menu can offer
    // Unlock.
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkREADPIN}));
    EXPECT_TRUE(chain->visible);
    EXPECT_TRUE(chain->isPinLocked);
    EXPECT_EQ(chain->lockPicture, 2);
    EXPECT_FALSE(device->isProcessing);
    EXPECT_FALSE(chain->isSelectable());
    ASSERT_FALSE(frame.statuses.empty());
    EXPECT_EQ(frame.statuses.back(), std::pair(TStatusPicture::Warning, std::string(devicetool::kAddedLockedText)));
    const auto menu = chain->PinMenu();
    EXPECT_TRUE(menu.open);
    EXPECT_TRUE(menu.unlock);
    EXPECT_FALSE(menu.setPin);
    EXPECT_FALSE(menu.removePin);
    EXPECT_EQ(devicetool::BatTimerTimer(devices), 0) << "a PIN-locked tile takes no battery task";

    // Three wrong PINs: still locked, the message, the menu offers Unlock again.
    questions.textAnswers = {"1", "2", "3"};
    // One call uses up all three scripted answers: the question is repeated after a wrong PIN, and
    // the message comes after the third.
    ASSERT_TRUE(chain->UnlockPin());
    ASSERT_NO_FATAL_FAILURE(pump());
    EXPECT_TRUE(chain->isPinLocked);
    EXPECT_EQ(frame.messages, std::vector<std::string>{"You entered the wrong PIN 3 times!"});
    EXPECT_FALSE(device->isProcessing);
    EXPECT_TRUE(chain->PinMenu().unlock);

    questions.textAnswers = {"4321"};
    tile.kinds.clear();
    ASSERT_TRUE(chain->UnlockPin());
    ASSERT_NO_FATAL_FAILURE(pump());
    // Unlocking goes on with the two tasks that the locked connect left out, so the tile ends as
    // after a normal connect.
    EXPECT_EQ(tile.kinds, (Kinds{K::tftkUNLOCKPIN, K::tftkREAD, K::tftkREADRECORDNUMBER}));
    EXPECT_FALSE(chain->isPinLocked);
    EXPECT_EQ(chain->lockPicture, 0) << "PIN set, unlocked";
    EXPECT_TRUE(chain->isSelectable());
    EXPECT_TRUE(frame.fatal.empty());
}

// ---------------------------------------------------------------- views

TEST(DeviceInfoView, TextsOfTheModel) {
    devicelink::TJOV420 jov;
    jov.SN = 77;
    jov.REC_RATE = 600;
    // The deviation is kept in days: 2.4 s divided by the 86400 s of a day. It is shown in whole
    // seconds, hence "2 s" below.
    jov.TIME_DIFF = {true, 2.4 / 86400.0};
    // Formatting and formatted are set together, a contradiction that the view answers with "State
    // Unknown". With formatting taken out further down, the formatted item decides the text.
    jov.STATE.include(devicelink::TStateItem::tSTATE_FORMATTING);
    jov.STATE.include(devicelink::TStateItem::tSTATE_FORMATTED);
    jov.STATE.include(devicelink::TStateItem::tSTATE_ALARM);
    jov.STATE.include(devicelink::TStateItem::tSTATE_CHARGING);
    jov.STATE2.include(devicelink::TState2Item::tSTATE2_PIN_DEVICE);
    jov.SHOCK_MODE = devicelink::TShockMode::tSHOCKMODE_ADXL345_2;
    jov.SHOCK_LEVEL = 2.5;
    auto info = devicetool::DeviceInfoOf(jov);
    EXPECT_EQ(info.SN, "77");
    EXPECT_EQ(info.Rate, "Every 10 minutes");
    EXPECT_EQ(info.RTCTime, "Valid");
    EXPECT_EQ(info.TimeDeviation, "2 s");
    EXPECT_EQ(info.ConfTime, "Invalid");
    EXPECT_EQ(info.Format, "State Unknown");
    EXPECT_EQ(info.Alarm, "Yes");
    EXPECT_EQ(info.PowerUp, "No");
    // A PIN is set and nothing has unlocked it. The tile tests show the other two texts: "No"
    // without a PIN and "Allowed" once the logger was started with one.
    EXPECT_EQ(info.WAPin, "Forbidden");
    EXPECT_EQ(info.SMode, "Unknown");
    EXPECT_EQ(info.Thershold, "2.5");
    EXPECT_EQ(info.DRecord, "Inactive");
    EXPECT_EQ(info.Start, "Immediately");
    EXPECT_FALSE(devicetool::BatteryChargedOf(jov));

    // 300 s is a whole five minutes but is still shown in seconds, while 600 became "Every 10
    // minutes": the minute wording does not simply follow from the rate being divisible by 60.
    jov.REC_RATE = 300;
    jov.TIME_DIFF.bValid = false;
    jov.STATE.exclude(devicelink::TStateItem::tSTATE_FORMATTING);
    jov.STATE2.include(devicelink::TState2Item::tSTATE2_REC_PREPARE);
    jov.STATE2.include(devicelink::TState2Item::tSTATE2_ACK_READOUT);
    jov.REC_START = devicelink::TRecStart::tRECSTART_BY_KEY;
    info = devicetool::DeviceInfoOf(jov);
    EXPECT_EQ(info.Rate, "Every 300 s");
    EXPECT_EQ(info.TimeDeviation, "Invalid");
    EXPECT_EQ(info.Format, "Succesful");
    EXPECT_EQ(info.DRecord, "Standby");
    EXPECT_EQ(info.IsReadout, "Yes");
    EXPECT_EQ(info.Start, "Start by push-button");
    const auto look = devicetool::StateLookOf(jov, info);
    EXPECT_TRUE(look.active);
    EXPECT_EQ(look.activeText, "Standby");
    EXPECT_EQ(look.activeColour, devicetool::TStateColour::Orange);
    EXPECT_EQ(look.missionOperator, "Start by push-button");

    jov.STATE2.exclude(devicelink::TState2Item::tSTATE2_REC_PREPARE);
    // info is passed on unchanged and still says "Standby" in DRecord. The result "Inactive"
    // therefore shows that activeText is taken from the model's state and not from the prepared
    // texts.
    const auto idle = devicetool::StateLookOf(jov, info);
    EXPECT_FALSE(idle.active);
    EXPECT_EQ(idle.activeText, "Inactive");
    EXPECT_EQ(idle.missionOperatorColour, devicetool::TStateColour::Black);
}

}  // namespace
