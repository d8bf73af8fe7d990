// Whole flows of the device tool over the simulated logger: a mission set
// up on the page and started on the tile reaches the logger; a read-out
// that the line, the logger, the user or the port breaks off leaves no
// file, no file row and an unacknowledged logger; and progress reaches the
// screen through the tile's paint timer only.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/ucExceptions.h"
#include "common/ucExceptionsText.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/uDevices.h"
#include "devicetool/uPortScan.h"
#include "devicetool/ubTransferFile.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/fixtures/ReaderHarness.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/sim/SimCommandSet.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;
using devicetool::TDeviceBox;
using tooltest::Child;
using tooltest::UntilCancelled;
using tooltest::DeviceToolWindow;

constexpr std::uint8_t kCommandReadFlash = 11;
// The default mission is read in about thirty page requests.
constexpr int kHalfWayRequest = 12;

bool AckRequested(const testsim::SimLogger& sim) {
    const auto requests = testsim::ReceivedRequests(sim.frames());
    return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.command == 2 && r.sub == 11; });
}

bool LoggerShowsAcknowledged(const testsim::SimLogger& sim) {
    return (sim.state().state2 & testsim::SimState2Bit::AckReadout) != 0;
}

// Page requests the logger got but did not answer.
std::size_t UnansweredPageRequests(const testsim::SimLogger& sim) {
    const auto frames = sim.frames();
    return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const testsim::SimFrame& f) {
        return !f.bytes.empty() && (f.bytes[0] & 0x7F) == kCommandReadFlash && f.outcome == testsim::FrameOutcome::NoReply;
    }));
}

// The value beside a caption of the device information view.
QString InfoValue(QWidget& view, const char* caption) {
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() != QString::fromLatin1(caption)) continue;
        auto* grid = qobject_cast<QGridLayout*>(label->parentWidget()->layout());
        if (grid == nullptr) break;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        if (auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(row, column + 1)->widget())) return value->text();
    }
    ADD_FAILURE() << "no value beside " << caption;
    return {};
}

class DeviceToolFlow : public DeviceToolWindow {
protected:
    devicetool::TfrmDevice& selectedTile() {
        devicetool::TfrmDevice& t = *tile();
        if (!t.chain().isChecked) QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
        return t;
    }

    void click(const char* button) { QTest::mouseClick(&Child<QToolButton>(*frame, button), Qt::LeftButton); }

    // The logger answers page reads up to the nth, then never again.
    void silenceAfterPageRequest(int nth) { silenceAfterPageRequest(sim, nth); }
    void silenceAfterPageRequest(testsim::SimLogger& logger, int nth) {
        const auto readFlash = readFlashCommand();
        ASSERT_TRUE(readFlash.has_value());
        logger.setHandler(kCommandReadFlash, readFlash->sub,
                       [answer = readFlash->handler, nth, answered = 0](testsim::SimState& state,
                                                                         std::span<const std::uint8_t> request) mutable {
                           return ++answered > nth ? testsim::SimReplyData{} : answer(state, request);
                       });
    }

    // The logger answers every page read again.
    void answerPageRequests() { answerPageRequests(sim); }
    void answerPageRequests(testsim::SimLogger& logger) {
        const auto readFlash = readFlashCommand();
        ASSERT_TRUE(readFlash.has_value());
        logger.setHandler(kCommandReadFlash, readFlash->sub, readFlash->handler);
    }

    static std::optional<testsim::SimCommandEntry> readFlashCommand() {
        const auto commands = testsim::CommandSetCommands();
        const auto readFlash = std::find_if(commands.begin(), commands.end(),
                                            [](const auto& entry) { return entry.command == kCommandReadFlash; });
        if (readFlash == commands.end()) return std::nullopt;
        return *readFlash;
    }

    std::vector<std::string> dataFolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/data")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // What every broken-off read-out leaves: no file anywhere in the data
    // folder (not even a partial one), no row, a logger not told.
    void expectNothingStored() {
        const auto entries = dataFolderEntries();
        EXPECT_TRUE(entries.empty()) << entries.front();
        if (frame) {
            EXPECT_TRUE(frame->fileList().empty());
        }
        EXPECT_FALSE(AckRequested(sim));
        EXPECT_FALSE(LoggerShowsAcknowledged(sim));
    }
};

// ------------------------------------------------------------------ mission set-up

TEST_F(DeviceToolFlow, AMissionSetUpOnThePageReachesTheLogger) {
    simmission::LoadEmptyMemory(sim);
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    ASSERT_EQ(tile()->chain().DeviceInfo.IsReadout, "Yes");

    click("btnConf");
    QWidget& page = Child<QWidget>(*frame, "pnlMainConfigArea");
    Child<QLineEdit>(page, "Edit3").clear();
    QTest::keyClicks(&Child<QLineEdit>(page, "Edit3"), QStringLiteral("Bridge Test"));
    Child<QLineEdit>(page, "Edit4").clear();
    QTest::keyClicks(&Child<QLineEdit>(page, "Edit4"), QStringLiteral("J. Doe"));
    Child<QRadioButton>(page, "RadioButton1").click();  // +/- 100g, 6400 Hz
    Child<QComboBox>(page, "cmbLimit").setCurrentText(QStringLiteral("7"));
    Child<QRadioButton>(page, "RadioButton5").click();  // by push-button
    Child<QCheckBox>(page, "tswLimitEnabledT").click();
    Child<QComboBox>(page, "cmbLimitModeT").setCurrentIndex(2);  // >L1 AND <L2
    Child<QDoubleSpinBox>(page, "spnLimitP1T").setValue(2);
    Child<QDoubleSpinBox>(page, "spnLimitP2T").setValue(8);
    Child<QCheckBox>(page, "tswLimitEnabledRH").click();
    Child<QComboBox>(page, "cmbLimitModeRH").setCurrentIndex(0);  // >L1
    Child<QDoubleSpinBox>(page, "spnLimitP1RH").setValue(85);
    QTest::mouseClick(&Child<QPushButton>(page, "btnSetUpOk"), Qt::LeftButton);
    ASSERT_EQ(frame->currentView(), devicetool::TGUICurView::tgcvMAIN);

    devicetool::TfrmDevice& t = selectedTile();
    click("btnStart");
    EXPECT_TRUE(dialogs.messageQuestions().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().box == TDeviceBox::sbLockedDevices; }, tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());

    // Read back from the logger itself.
    const testsim::SimConfiguration config = sim.state().device.config;
    EXPECT_EQ(config.missionText.substr(0, 11), "Bridge Test");
    EXPECT_EQ(config.missionText.find_first_not_of(' ', 11), std::string::npos) << config.missionText;
    EXPECT_EQ(config.operatorText.substr(0, 6), "J. Doe");
    EXPECT_EQ(config.shockMode, static_cast<std::uint16_t>(devicelink::TShockMode::tSHOCKMODE_ADXL372_HI));
    EXPECT_EQ(config.shockLimit, 7 * 16);  // counts of 0.0625 g
    EXPECT_EQ(config.recCfg & 3, 2);       // by push-button
    EXPECT_EQ(config.recRate, 600);
    EXPECT_EQ(config.alarmCfg, 1);
    EXPECT_NE(config.alarmMask & (1u << 1), 0u) << "T";
    EXPECT_NE(config.alarmMask & (1u << 2), 0u) << "RH";
    EXPECT_EQ(config.alarmMask & (1u << 3), 0u) << "p has no limit";
    EXPECT_EQ(config.alarms[1], (testsim::SimAlarm{3, 2.0f, 8.0f}));
    EXPECT_EQ(config.alarms[2].mode, 1);
    EXPECT_FLOAT_EQ(config.alarms[2].p1, 85.0f);
    EXPECT_NE(sim.state().state2 & testsim::SimState2Bit::RecPrepare, 0u) << "waiting for its push-button";

    // The tile shows the started mission.
    EXPECT_EQ(Child<QLabel>(t, "MissionTitle").text(), QStringLiteral("Bridge Test"));
    EXPECT_EQ(Child<QLabel>(t, "lblActive").text(), QStringLiteral("Standby"));
    EXPECT_EQ(Child<QLabel>(t, "MissionOperator").text(), QStringLiteral("Start by push-button"));
    EXPECT_EQ(t.chain().DeviceInfo.Thershold, "7");
    EXPECT_EQ(t.chain().DeviceInfo.SMode, "+/- 100g, 6400 Hz");
    test::SaveScreenshot(*frame, QStringLiteral("devicetool_mission_started"));
}

// ------------------------------------------------------------------ a logger never left stuck

// A record whose pages hold no reading: the read-out stores a file without
// rows that the viewer's reader loads, tells the logger, says in the status
// line that the record held no samples, and the logger can be started.
TEST_F(DeviceToolFlow, ARecordWithoutSamplesIsReadOutAndTheLoggerStartsAgain) {
    simmission::LoadRecordWithoutSamples(sim, simmission::DefaultMission());
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    ASSERT_EQ(Child<QLabel>(t, "imgStatus").text(), QStringLiteral("Unread data"));

    click("btnRead");
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->fileList().size() == 1 && !t.chain().isProcessing(); },
                                tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(Child<QLabel>(*frame, "lblStatus").text(),
              QStringLiteral("SN: 421337: ") + QString::fromLatin1(devicetool::kNoSamplesText));
    EXPECT_FALSE(Child<QLabel>(*frame, "imgStatusWarning").isHidden());
    EXPECT_TRUE(t.toolTip().isEmpty()) << "no failure";
    EXPECT_EQ(Child<QLabel>(t, "imgStatus").text(), QStringLiteral("No data"));
    EXPECT_TRUE(LoggerShowsAcknowledged(sim));
    const auto loaded = fixtures::LoadWithReader(frame->fileList().front());
    ASSERT_TRUE(loaded.done()) << loaded.code;
    EXPECT_TRUE(loaded.model->eventList.ValidCreator);
    EXPECT_EQ(loaded.model->eventList.Count(), 0);
    test::SaveScreenshot(*frame, QStringLiteral("devicetool_record_without_samples"));

    selectedTile();
    click("btnStart");
    EXPECT_TRUE(dialogs.messageQuestions().empty()) << dialogs.messageQuestions().front().text;
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().box == TDeviceBox::sbLockedDevices; }, tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());
    EXPECT_NE(sim.state().state2 & (testsim::SimState2Bit::RecActive | testsim::SimState2Bit::RecPrepare), 0u);
}

// A start with the master PIN cancelled once the logger took the PIN: the
// tile shows the PIN, its menu offers to remove it, and removing it works
// (the tool unlocks with the PIN it wrote).
TEST_F(DeviceToolFlow, ACancelledStartShowsThePinTheLoggerTook) {
    simmission::LoadEmptyMemory(sim);
    click("btnConf");
    QWidget& page = Child<QWidget>(*frame, "pnlMainConfigArea");
    QTest::keyClicks(&Child<QLineEdit>(page, "sedMasterPIN"), QStringLiteral("4321"));
    Child<QCheckBox>(page, "swtUseMasterOnStart").setChecked(true);
    QTest::mouseClick(&Child<QPushButton>(page, "btnSetUpOk"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    ASSERT_EQ(Child<QLabel>(t, "imgLock").text(), QStringLiteral("No PIN"));

    // The logger takes the PIN, then falls silent at the configuration.
    sim.setHandler(4, 2, [](testsim::SimState&, std::span<const std::uint8_t>) { return testsim::SimReplyData{}; });
    click("btnStart");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.state().device.pin == 4321u; }, tooltest::kWaitMs));
    QTest::mouseClick(&Child<QToolButton>(t, "imgTerminate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().FFormatResult == devicetool::TfrmProgressResult::tfprCANCEL; },
                                tooltest::kWaitMs));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
    EXPECT_EQ(Child<QLabel>(t, "imgLock").text(), QStringLiteral("PIN set"));
    QTest::mouseClick(&t, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_TRUE(t.findChild<QAction*>(QStringLiteral("itmPinMenuRemove"))->isVisible());
    EXPECT_FALSE(t.findChild<QAction*>(QStringLiteral("itmPinMenuSetPINUser"))->isVisible());
    Child<QMenu>(t, "PinMenu").close();

    t.findChild<QAction*>(QStringLiteral("itmPinMenuRemove"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.state().device.pin == 0u && !t.chain().isProcessing(); },
                                tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(Child<QLabel>(t, "imgLock").text(), QStringLiteral("No PIN"));
}

// The device information view of a logger started after its read-out and of
// one started without: both show what the started loggers hold.
TEST_F(DeviceToolFlow, BothStartsEndWithTheValuesTheLoggerHolds) {
    constexpr std::uint32_t kFresh = tooltest::kSimSerial + 1;
    simmission::LoadEmptyMemory(addLogger(kFresh));
    ASSERT_NO_FATAL_FAILURE(connectLoggers());
    devicetool::TfrmDevice& readFirst = *tileOf(tooltest::kSimSerial);
    devicetool::TfrmDevice& fresh = *tileOf(kFresh);
    const auto start = [&](devicetool::TfrmDevice& t, const char* button) {
        QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
        click(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().box == TDeviceBox::sbLockedDevices; }, tooltest::kWaitMs))
            << t.chain().FsAnswer;
        ASSERT_TRUE(waitIdle(t));
    };
    ASSERT_NO_FATAL_FAILURE(start(readFirst, "btnReadStart"));
    ASSERT_NO_FATAL_FAILURE(start(fresh, "btnStart"));

    using Labels = std::vector<QString>;
    const auto shownValues = [&](devicetool::TfrmDevice& t) {
        QTest::mouseClick(&Child<QToolButton>(t, "btnOnlineView"), Qt::LeftButton);
        EXPECT_TRUE(waitIdle(t));
        QWidget& view = Child<QWidget>(*frame, "pnlMainViewClientArea");
        Labels labels{Child<QLabel>(view, "lblOnlineActive").text()};
        for (const char* caption : {"Record:", "RTC time:", "Write access by PIN:", "Start:", "Measure rate:"}) {
            labels.push_back(InfoValue(view, caption));
        }
        return labels;
    };
    const Labels afterReadOut = shownValues(readFirst);
    test::SaveScreenshot(*frame, QStringLiteral("devicetool_started_after_readout_info"));
    const Labels withoutReadOut = shownValues(fresh);
    EXPECT_EQ(afterReadOut, withoutReadOut);
    ASSERT_EQ(afterReadOut.size(), 6u);
    EXPECT_EQ(afterReadOut[1], afterReadOut[0]) << "Record: as the heading";
    EXPECT_NE(afterReadOut[1], QStringLiteral("Inactive"));
    EXPECT_EQ(afterReadOut[2], QStringLiteral("Valid")) << "the start set the clock";
    EXPECT_EQ(afterReadOut[3], QStringLiteral("No"));
}

// A failure's text (a cancelled read-out, a failed save) stays in the
// status line and the tile's hint until a later read-out of the same logger
// succeeds; that success takes only its own logger's text away.
TEST_F(DeviceToolFlow, ALaterSuccessClearsOnlyItsOwnLoggersFailure) {
    constexpr std::uint32_t kOther = tooltest::kSimSerial + 1;
    addLogger(kOther);
    ASSERT_NO_FATAL_FAILURE(connectLoggers());
    devicetool::TfrmDevice& first = *tileOf(tooltest::kSimSerial);
    devicetool::TfrmDevice& second = *tileOf(kOther);
    auto& status = Child<QLabel>(*frame, "lblStatus");
    auto& warning = Child<QLabel>(*frame, "imgStatusWarning");
    const auto readOut = [&](devicetool::TfrmDevice& t) {
        QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
        click("btnRead");
    };
    const auto waitEnd = [&](devicetool::TfrmDevice& t) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().FFormatResult != devicetool::TfrmProgressResult::tfprUNKNOWN; },
                                    tooltest::kWaitMs));
        ASSERT_TRUE(waitIdle(t));
    };

    silenceAfterPageRequest(sim, 0);
    readOut(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return UnansweredPageRequests(sim) > 0; }, tooltest::kWaitMs));
    QTest::mouseClick(&Child<QToolButton>(first, "imgTerminate"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(waitEnd(first));
    const QString firstText = QStringLiteral("SN: 421337: Abbruch durch Anwender");
    EXPECT_EQ(status.text(), firstText);
    EXPECT_TRUE(first.toolTip().contains(firstText.toHtmlEscaped()));

    // A missing folder whose name is no UTF-8: the failure text holds it.
    common::Settings.sRegFileDir = home.path() + "/data/not-there-\xff/";
    readOut(second);
    ASSERT_NO_FATAL_FAILURE(waitEnd(second));
    common::Settings.sRegFileDir = home.path() + "/data/";
    const QString secondText = status.text();
    EXPECT_TRUE(secondText.startsWith(QStringLiteral("SN: 421338: "))) << secondText.toStdString();
    EXPECT_TRUE(second.toolTip().contains(secondText.toHtmlEscaped()));

    answerPageRequests(sim);
    readOut(first);
    ASSERT_NO_FATAL_FAILURE(waitEnd(first));
    ASSERT_EQ(first.chain().FFormatResult, devicetool::TfrmProgressResult::tfprOK) << first.chain().FsAnswer;
    EXPECT_TRUE(first.toolTip().isEmpty());
    EXPECT_EQ(status.text(), secondText) << "the other logger's failure stays";
    EXPECT_FALSE(warning.isHidden());

    readOut(second);
    ASSERT_NO_FATAL_FAILURE(waitEnd(second));
    ASSERT_EQ(second.chain().FFormatResult, devicetool::TfrmProgressResult::tfprOK) << second.chain().FsAnswer;
    EXPECT_TRUE(second.toolTip().isEmpty());
    EXPECT_TRUE(status.text().isEmpty());
    EXPECT_TRUE(warning.isHidden());
    EXPECT_EQ(frame->fileList().size(), 2u);
}

// ------------------------------------------------------------------ broken read-outs

enum class LineFault { HangUp, Silence };
enum class Interruption { None, CloseTool, PortRemoved };

struct BrokenReadoutRow {
    const char* name;
    LineFault fault;  // from the half-way page request on
    Interruption interruption;
    std::int32_t code;  // the code the tile shows; unused when the tile is gone
};

// Test names and failure messages show the row's name.
void PrintTo(const BrokenReadoutRow& row, std::ostream* os) { *os << row.name; }

class BrokenReadout : public DeviceToolFlow, public ::testing::WithParamInterface<BrokenReadoutRow> {
protected:
    void breakLine(LineFault fault) {
        if (fault == LineFault::Silence) {
            silenceAfterPageRequest(kHalfWayRequest);
            return;
        }
        testsim::SimFaults faults;
        faults.hangUpCommand = kCommandReadFlash;
        faults.hangUpNth = kHalfWayRequest;
        sim.setFaults(faults);
    }

    // The read-out waits on a silent logger when the tool closes: every
    // transfer is joined with its controller, nothing is left behind.
    void closeTool() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return UnansweredPageRequests(sim) > 0; }, tooltest::kWaitMs));
        frame.reset();
        EXPECT_EQ(devicetool::ControllerList->Count(), 0);
        EXPECT_EQ(devicetool::DeviceList->Count(), 0);
    }

    // The port leaves the system's list and the port monitor reports it
    // while the read-out runs: the scan waits for the read-out to end, then
    // drops the tile.
    void removePort() {
        ::setenv("JOV_SERIAL_PORTS", (home.path() + "/gone/ttyUSB7").c_str(), 1);
        frame->WMDeviceChange();
        EXPECT_EQ(Child<QLabel>(*frame, "lblStatus").text(), QString::fromLatin1(devicetool::kWaitingText));
        EXPECT_FALSE(Child<QLabel>(*frame, "imgStatusWarning").isHidden());
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->tileCount() == 0; }, tooltest::kWaitMs));
        EXPECT_EQ(devicetool::ControllerList->Count(), 0);
        EXPECT_EQ(devicetool::DeviceList->Count(), 0);
        EXPECT_EQ(Child<QLabel>(*frame, "lblStatus").text(), QString::fromLatin1(devicetool::kNoNewDeviceText));
    }

    // The tile is back in the connected box, unread, with the code's text.
    void expectFailureShown(devicetool::TfrmDevice& t, std::int32_t code) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().FFormatResult == devicetool::TfrmProgressResult::tfprERROR; },
                                    tooltest::kWaitMs));
        ASSERT_TRUE(waitIdle());
        const std::string text = common::GetExceptionText(code);
        EXPECT_EQ(t.chain().FsAnswer, text);
        const QString shown = QString::fromStdString(devicetool::FailureText(t.chain().SerNum, text));
        EXPECT_EQ(Child<QLabel>(*frame, "lblStatus").text(), shown);
        EXPECT_TRUE(t.toolTip().contains(shown.toHtmlEscaped())) << t.toolTip().toStdString();
        EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
        EXPECT_TRUE(t.chain().HasUnreadData);
        EXPECT_EQ(Child<QLabel>(t, "imgStatus").text(), QStringLiteral("Unread data"));
    }
};

TEST_P(BrokenReadout, LeavesNoFileNoRowAndAnUnacknowledgedLogger) {
    const BrokenReadoutRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    ASSERT_TRUE(tile()->chain().HasUnreadData);
    devicetool::TfrmDevice& t = selectedTile();
    // A silent logger costs the reply time-out per attempt: kept short
    // unless the tool is to be closed while it waits.
    if (row.fault == LineFault::Silence && row.interruption == Interruption::None) {
        replyTimeout = 100ms;
        replyPerByte = 0ms;
    }
    breakLine(row.fault);
    sim.clearFrames();
    click("btnRead");
    ASSERT_EQ(t.chain().box, TDeviceBox::sbProcessingDevices);

    switch (row.interruption) {
        case Interruption::None:
            ASSERT_NO_FATAL_FAILURE(expectFailureShown(t, row.code));
            break;
        case Interruption::CloseTool:
            ASSERT_NO_FATAL_FAILURE(closeTool());
            break;
        case Interruption::PortRemoved:
            ASSERT_NO_FATAL_FAILURE(removePort());
            break;
    }
    expectNothingStored();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenReadout,
    ::testing::Values(
        BrokenReadoutRow{"LineHangsUpHalfWay", LineFault::HangUp, Interruption::None, common::JovCode::PortIo},
        BrokenReadoutRow{"LoggerFallsSilent", LineFault::Silence, Interruption::None, common::JovCode::NoAnswer},
        BrokenReadoutRow{"UserClosesTheTool", LineFault::Silence, Interruption::CloseTool, 0},
        BrokenReadoutRow{"PortDisappears", LineFault::HangUp, Interruption::PortRemoved, 0}),
    [](const ::testing::TestParamInfo<BrokenReadoutRow>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ a read-out tried again

enum class FirstAttempt { ReadoutFallsSilent, SaveFails };

struct RetriedReadoutRow {
    const char* name;
    FirstAttempt first;
};

void PrintTo(const RetriedReadoutRow& row, std::ostream* os) { *os << row.name; }

// The blocks of two data files are the same, byte for byte.
void ExpectSameBlocks(const tooltest::FileBlocks& actual, const tooltest::FileBlocks& expected) {
    EXPECT_TRUE(actual.clean);
    ASSERT_EQ(actual.types(), expected.types());
    for (std::size_t i = 0; i < actual.blocks.size(); ++i) {
        SCOPED_TRACE(actual.blocks[i].type);
        EXPECT_EQ(actual.blocks[i].bytes.size(), expected.blocks[i].bytes.size());
        EXPECT_TRUE(actual.blocks[i].bytes == expected.blocks[i].bytes);
    }
}

class RetriedReadout : public DeviceToolFlow, public ::testing::WithParamInterface<RetriedReadoutRow> {
protected:
    // The first attempt breaks off: the read-out half way, or the save.
    void failFirstAttempt(devicetool::TfrmDevice& t, FirstAttempt first) {
        if (first == FirstAttempt::ReadoutFallsSilent) {
            replyTimeout = 100ms;
            replyPerByte = 0ms;
            silenceAfterPageRequest(kHalfWayRequest);
        } else {
            common::Settings.sRegFileDir = home.path() + "/data/not-there/";
        }
        click("btnRead");
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().FFormatResult == devicetool::TfrmProgressResult::tfprERROR; },
                                    tooltest::kWaitMs));
        ASSERT_TRUE(waitIdle());
        if (first == FirstAttempt::ReadoutFallsSilent) {
            EXPECT_EQ(t.chain().FTaskKind, devicetool::TfreTaskKind::tftkREADOUT);
            EXPECT_GT(UnansweredPageRequests(sim), 0u);
            answerPageRequests();
            replyTimeout = 1000ms;
            replyPerByte = 1ms;
        } else {
            EXPECT_EQ(t.chain().FTaskKind, devicetool::TfreTaskKind::tftkSAVEDATA);
            common::Settings.sRegFileDir = home.path() + "/data/";
        }
        EXPECT_TRUE(t.chain().HasUnreadData);
        expectNothingStored();
    }

    // The logger's record read out and stored by a controller that never
    // read anything before, into its own folder.
    std::string freshReadout() {
        const std::string folder = home.path() + "/fresh/";
        std::filesystem::create_directories(folder);
        common::Settings.sRegFileDir = folder;
        devicetool::TControllerServices controllerServices;
        controllerServices.clock = &clock;
        controllerServices.opener = services().opener;
        auto controller = devicetool::TController::Create<devicetool::TControllerJOV420>(controllerServices);
        tooltest::RecordingTile fresh;
        fresh.port = sim.portPath();
        fresh.serial = tooltest::kSimSerial;
        fresh.run = true;
        auto step = [&](auto start) {
            start();
            const tooltest::TaskOutcome outcome = fresh.finish(*controller);
            EXPECT_EQ(outcome.kind, devicelink::THREAD_DONE) << outcome.code << ": " << outcome.errorText;
        };
        step([&] { controller->readDeviceConfiguration(fresh); });
        controller->jov().copyFrom(controller->workJov());
        step([&] { controller->readRecordNumber(fresh); });
        if (controller->getRecInfoList()->Count() == 0) return {};
        controller->getRecInfoList()->getItem(0)->bSelected = true;
        step([&] { controller->readRecordFile(fresh, false); });
        step([&] { EXPECT_TRUE(controller->readSaveFile(fresh, false)) << controller->namingFailure(); });
        return controller->savedFile() ? controller->savedFile()->FileName : std::string();
    }
};

// A read-out that broke off (half way, or in its save) leaves the logger
// unread; the next read-out on the same tile and controller must store
// that read-out alone: never the samples of the broken one in front of it.
TEST_P(RetriedReadout, StoresExactlyOneReadout) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    ASSERT_NO_FATAL_FAILURE(failFirstAttempt(t, GetParam().first));

    selectedTile();
    click("btnRead");
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->fileList().size() == 1 && !t.chain().isProcessing(); },
                                tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(t.chain().HasUnreadData);
    EXPECT_EQ(dataFolderEntries().size(), 1u);
    const std::string retried = frame->fileList().front();

    const std::string reference = freshReadout();
    ASSERT_FALSE(reference.empty());
    ExpectSameBlocks(tooltest::ReadFileBlocks(retried), tooltest::ReadFileBlocks(reference));
}

INSTANTIATE_TEST_SUITE_P(FirstAttempts, RetriedReadout,
                         ::testing::Values(RetriedReadoutRow{"ReadoutFallsSilentHalfWay", FirstAttempt::ReadoutFallsSilent},
                                           RetriedReadoutRow{"SaveFails", FirstAttempt::SaveFails}),
                         [](const ::testing::TestParamInfo<RetriedReadoutRow>& info) {
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ tile numbers

// A box's tiles, top to bottom: serial number and the number shown.
using BoxNumbers = std::vector<std::pair<std::uint32_t, std::string>>;

BoxNumbers NumbersIn(QWidget& frame, const char* box) {
    BoxNumbers numbers;
    QLayout* tiles = Child<QScrollArea>(frame, box).widget()->layout();
    for (int i = 0; i < tiles->count(); ++i) {
        if (auto* t = qobject_cast<devicetool::TfrmDevice*>(tiles->itemAt(i)->widget())) {
            numbers.emplace_back(t->chain().serial, Child<QLabel>(*t, "PosNo").text().toStdString());
        }
    }
    return numbers;
}

class ThreeLoggers : public DeviceToolFlow {
protected:
    static constexpr std::uint32_t kA = tooltest::kSimSerial;
    static constexpr std::uint32_t kB = kA + 1;
    static constexpr std::uint32_t kC = kA + 2;

    ThreeLoggers() {
        simmission::LoadEmptyMemory(addLogger(kB));  // ready to start
        addLogger(kC);
    }

    devicetool::TfrmDevice& select(std::uint32_t serial) {
        devicetool::TfrmDevice& t = *tileOf(serial);
        if (!t.chain().isChecked) QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(t.chain().isChecked);
        return t;
    }

    void expectNumbers(const BoxNumbers& connected, const BoxNumbers& started) {
        EXPECT_EQ(NumbersIn(*frame, "sbUnLockedDevices"), connected);
        EXPECT_EQ(NumbersIn(*frame, "sbLockedDevices"), started);
    }

    std::string shownNumber(std::uint32_t serial) {
        return Child<QLabel>(*tileOf(serial), "PosNo").text().toStdString();
    }
};

// Both boxes count from 1 as they are after a tile moved; a tile in the
// processing box keeps the number it had.
TEST_F(ThreeLoggers, EveryBoxIsNumberedFromOneAfterEachMove) {
    ASSERT_NO_FATAL_FAILURE(connectLoggers());
    expectNumbers({{kA, "1"}, {kB, "2"}, {kC, "3"}}, {});

    {
        SCOPED_TRACE("start B");
        devicetool::TfrmDevice& b = select(kB);
        click("btnStart");
        ASSERT_EQ(b.chain().box, TDeviceBox::sbProcessingDevices);
        expectNumbers({{kA, "1"}, {kC, "2"}}, {});
        EXPECT_EQ(shownNumber(kB), "2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.chain().box == TDeviceBox::sbLockedDevices; }, tooltest::kWaitMs))
            << b.chain().FsAnswer;
        ASSERT_TRUE(waitIdle(b));
        expectNumbers({{kA, "1"}, {kC, "2"}}, {{kB, "1"}});
    }
    {
        SCOPED_TRACE("read out A");
        devicetool::TfrmDevice& a = select(kA);
        click("btnRead");
        ASSERT_EQ(a.chain().box, TDeviceBox::sbProcessingDevices);
        expectNumbers({{kC, "1"}}, {{kB, "1"}});
        EXPECT_EQ(shownNumber(kA), "1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->fileList().size() == 1 && !a.chain().isProcessing(); },
                                    tooltest::kWaitMs))
            << a.chain().FsAnswer;
        ASSERT_TRUE(waitIdle(a));
        expectNumbers({{kC, "1"}, {kA, "2"}}, {{kB, "1"}});
    }
    {
        SCOPED_TRACE("C fails");
        testsim::SimFaults faults;
        faults.hangUpCommand = kCommandReadFlash;
        faults.hangUpNth = 1;
        simOn(tileOf(kC)->chain().ComPort).setFaults(faults);
        devicetool::TfrmDevice& c = select(kC);
        click("btnRead");
        ASSERT_EQ(c.chain().box, TDeviceBox::sbProcessingDevices);
        expectNumbers({{kA, "1"}}, {{kB, "1"}});
        EXPECT_EQ(shownNumber(kC), "1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chain().FFormatResult == devicetool::TfrmProgressResult::tfprERROR; },
                                    tooltest::kWaitMs));
        ASSERT_TRUE(waitIdle(c));
        expectNumbers({{kA, "1"}, {kC, "2"}}, {{kB, "1"}});
    }
    test::SaveScreenshot(*frame, QStringLiteral("devicetool_three_loggers"));
}

// ------------------------------------------------------------------ progress

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The text a tile shows while a task of each kind runs, word for word.
struct ProgressTextRow {
    devicetool::TfreTaskKind kind;
    const char* text;
    bool percent;  // the bar counts percentages; else it runs
};

// Every task kind that runs with the progress bar in view (the PIN tasks
// have no text; kind 0 is never started).
TEST_F(DeviceToolFlow, EveryTaskKindShowsItsTextOnTheTile) {
    using K = devicetool::TfreTaskKind;
    const ProgressTextRow rows[] = {
        {K::tftkREAD, "Read Configuration", false},
        {K::tftkREADRECORDNUMBER, "Read record number", false},
        {K::tftkREADOUT, "Reading record data", true},
        {K::tftkSTART, "Configuring and starting record", false},
        {K::tftkREADOUTSTART, "Reading record data and Starting", true},
        {K::tftkFORMAT, "Formating", false},
        {K::tftkSAVEDATA, "Saving record data", false},
        {K::tftkSAVEDATASTART, "Saving record data and Starting", false},
        {K::tftkSTOP, "Stop Device", false},
        {K::tftkENV, "Read Env. Data", false},
        {K::tftkBAT, "Update Battery", false},
        {K::tftkSTOPREAD, "Stoping Device before Reading record data", false},
        {K::tftkSTOPREADSTART, "Stoping Device before Reading record data and Starting", false},
        {K::tftkSTOPREADCONFUPDATE, "Reading Device Configuration after Stoping", false},
        {K::tftkSTOPREADCONFUPDATEANDSTART, "Reading Device Configuration after Stoping and then Starting again", false},
        {K::tftkSTOPREADCONFUPDATERECNO, "Reading Record Number after Stoping", false},
        {K::tftkSTOPREADCONFUPDATEANDSTARTRECNO, "Reading Record Number after Stoping and then Starting again", false},
        {K::tftkSTOPII, "Reading Configuration after Stoping Device", false},
        {K::tftkSTOPIII, "Updating Record Number after Stoping Device", false},
        {K::tftkACKREADOUT, "Confirming the readout", false},
        {K::tftkACKREADOUTSTART, "Confirming the readout and Starting", false},
        {K::tftkSTARTREAD, "Reading Configuration after Starting", false},
    };
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = *tile();
    auto& text = Child<QLabel>(t, "ProgressText");
    auto& bar = Child<QProgressBar>(t, "ProgressBar");
    for (const ProgressTextRow& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(devicetool::TaskKindInfo(row.kind).progressText, row.text);
        // Tasks after the first of a chain run where the first put the tile.
        t.chain().Device->ChangeParent(TDeviceBox::sbProcessingDevices);
        t.chain().controller().setTransfer(std::make_unique<UntilCancelled>());
        std::string answer;
        t.Execute(t.chain().controller(), row.kind, answer);
        ASSERT_TRUE(t.chain().controller().transfer() != nullptr);

        EXPECT_TRUE(text.isVisible());
        EXPECT_EQ(text.text(), QString::fromLatin1(row.text));
        EXPECT_EQ(text.textFormat(), Qt::PlainText);
        EXPECT_LE(text.fontMetrics().horizontalAdvance(text.text()), text.contentsRect().width())
            << "cut to " << text.contentsRect().width() << " px";
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.maximum() > 0, row.percent) << "a counting or a running bar";
        const QString shot = QStringLiteral("devicetool_progress_%1").arg(static_cast<int>(row.kind));
        if (row.kind == K::tftkSTOP || row.kind == K::tftkREADOUT || row.kind == K::tftkSTOPREADCONFUPDATEANDSTART) {
            EXPECT_FALSE(test::SaveScreenshot(*frame, shot).isEmpty());
        }

        QTest::mouseClick(&Child<QToolButton>(t, "imgTerminate"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return t.chain().FFormatResult == devicetool::TfrmProgressResult::tfprCANCEL; }, tooltest::kWaitMs));
        ASSERT_TRUE(waitIdle());
        // Only the read-back runs on a logger already started.
        EXPECT_EQ(t.chain().box, row.kind == K::tftkSTARTREAD ? TDeviceBox::sbLockedDevices
                                                               : TDeviceBox::sbUnLockedDevices);
    }
}

// A read-out posts one progress message per block it reads (thousands for
// a full memory, from several tiles at once); the screen follows at most 25
// times a second: each message only stores its value, the tile's
// single-shot timer paints the latest.
TEST_F(DeviceToolFlow, ABurstOfProgressReachesTheScreenAtMost25TimesASecond) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    // The logger falls silent at the first page: the tile stays in the
    // processing box with its progress bar shown until cancelled.
    silenceAfterPageRequest(0);
    click("btnRead");
    ASSERT_TRUE(QTest::qWaitFor([&] { return UnansweredPageRequests(sim) > 0; }, tooltest::kWaitMs));
    auto& bar = Child<QProgressBar>(t, "ProgressBar");
    ASSERT_TRUE(bar.isVisible());
    QCoreApplication::sendPostedEvents();

    int valueChanges = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged, &bar, [&] { ++valueChanges; });
    PaintCounter counter(bar);
    constexpr int kMessages = 13800;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread worker([window = t.TransferWindow()] {
        for (int i = 1; i <= kMessages; ++i) {
            platform::PostMessage(window, devicelink::WM_TRANSFER, devicelink::THREAD_PROGRESS, i * 100 / kMessages);
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.value() == 100; }, tooltest::kWaitMs)) << bar.value();
    worker.join();
    // Let a paint that is due happen before counting.
    QTest::qWait(2 * devicetool::TfrmDevice::kProgressPaintMs);
    const qint64 ms = elapsed.elapsed();

    const qint64 allowed = 1 + ms / devicetool::TfrmDevice::kProgressPaintMs;
    EXPECT_GE(valueChanges, 1);
    EXPECT_LE(valueChanges, allowed) << ms << " ms";
    EXPECT_LE(counter.paints, allowed + 1) << ms << " ms";
    EXPECT_LT(valueChanges, 50) << "progress was not coalesced (100 distinct values were posted)";

    QTest::mouseClick(&Child<QToolButton>(t, "imgTerminate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().FFormatResult == devicetool::TfrmProgressResult::tfprCANCEL; },
                                tooltest::kWaitMs));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
    EXPECT_TRUE(t.chain().FsAnswer.empty() || t.chain().FsAnswer == common::GetExceptionText(3));
    expectNothingStored();
}

}  // namespace
