// The master PIN from the set-up page to the logger: the PIN typed on the
// page, or loaded with the page's file at start-up, is what the PIN status
// read at connect tries and what the unlock prompt proposes. A stored PIN
// that cannot be read is said on the page, kept in the file, and never
// started with.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <fstream>

#include "devicelink/uTransferComPXNJOV420.h"
#include "devicetool/uMissionSetup.h"
#include "platform/inifile.h"
#include "platform/secretbox.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/sim/SimCommandSet.h"
#include "tools/jovsim/SimMission.h"

namespace {

using namespace jov;
using devicetool::TDeviceBox;
using tooltest::Child;

class MasterPin : public tooltest::DeviceToolWindow {
protected:
    MasterPin() { simmission::LoadEmptyMemory(sim); }

    void lockLogger(std::uint32_t pin) {
        sim.updateState([pin](testsim::SimState& s) {
            s.device.pin = pin;
            s.device.unlocked = false;
        });
    }

    QWidget& page() { return Child<QWidget>(*frame, "pnlMainConfigArea"); }

    void typeMasterPin(const QString& pin) {
        QTest::mouseClick(&Child<QToolButton>(*frame, "btnConf"), Qt::LeftButton);
        auto& field = Child<QLineEdit>(page(), "sedMasterPIN");
        field.clear();
        QTest::keyClicks(&field, pin);
        QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpOk"), Qt::LeftButton);
    }

    // The program starts again with this set-up file.
    void restartWith(const std::string& setupFile) {
        frame.reset();
        const std::string name = devicetool::MissionSetupFileName();
        ASSERT_FALSE(name.empty());
        std::ofstream(name, std::ios::binary) << setupFile;
        frame = std::make_unique<devicetool::TMainAppFramePXNJOV420>(services());
        frame->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        frame->findChild<QTimer*>(QStringLiteral("BatTimer"))->stop();
        frame->resize(1600, 900);
        frame->show();
    }

    devicetool::TfrmDevice& selectedTile() {
        devicetool::TfrmDevice& t = *tile();
        if (!t.chain().isChecked) QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
        return t;
    }

    bool configurationWritten() const {
        const auto requests = testsim::ReceivedRequests(sim.frames());
        return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.command == 4; });
    }
};

TEST_F(MasterPin, TypedOnThePageItUnlocksALoggerWithThatPin) {
    lockLogger(4321);
    typeMasterPin(QStringLiteral("4321"));
    EXPECT_EQ(devicelink::MasterPIN.load(), 4321u);
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    EXPECT_FALSE(tile()->chain().isPinLocked);
    EXPECT_EQ(tile()->chain().controller().jov().Password, 4321u);
    EXPECT_TRUE(tile()->chain().isSelectable());
}

TEST_F(MasterPin, LoadedAtStartUpItUnlocksALoggerWithThatPin) {
    lockLogger(4321);
    const auto stored = platform::SecretBox().Protect("4321");
    ASSERT_TRUE(stored.has_value());
    ASSERT_NO_FATAL_FAILURE(restartWith("[Security Options]\nMaster PIN=" + *stored + "\n"));
    EXPECT_EQ(devicelink::MasterPIN.load(), 4321u);
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    EXPECT_FALSE(tile()->chain().isPinLocked);
}

TEST_F(MasterPin, TheUnlockPromptProposesIt) {
    lockLogger(4711);
    typeMasterPin(QStringLiteral("4321"));
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    ASSERT_TRUE(tile()->chain().isPinLocked) << "another PIN than the master PIN";
    dialogs.script({"4711"});
    tile()->findChild<QAction*>(QStringLiteral("itmPinMenuUnlock"))->trigger();
    ASSERT_TRUE(waitIdle());
    const auto questions = dialogs.questions();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front().caption, "Unlock Device");
    EXPECT_EQ(questions.front().proposed, "4321");
    EXPECT_TRUE(questions.front().masked);
    EXPECT_FALSE(tile()->chain().isPinLocked);
}

// A PIN stored under another key cannot be read: the page says so and the
// field stays empty; "Use Master PIN" does not start a mission with PIN 0;
// the stored value survives the end of the run. A PIN typed then is used.
TEST_F(MasterPin, AStoredPinThatCannotBeReadIsNeverStartedWith) {
    const std::string foreign = *platform::SecretBox(home.path() + "/other.key").Protect("4321");
    ASSERT_NO_FATAL_FAILURE(restartWith("[Security Options]\nMaster PIN=" + foreign + "\nUse Master PIN on Start=1\n"));
    EXPECT_EQ(devicelink::MasterPIN.load(), 0u);
    QTest::mouseClick(&Child<QToolButton>(*frame, "btnConf"), Qt::LeftButton);
    EXPECT_TRUE(Child<QLineEdit>(page(), "sedMasterPIN").text().isEmpty());
    const QLabel& note = Child<QLabel>(page(), "lblMasterPinProblem");
    EXPECT_TRUE(note.isVisible());
    EXPECT_TRUE(note.text().contains(QStringLiteral("could not be read"))) << note.text().toStdString();
    test::SaveScreenshot(*frame, QStringLiteral("devicetool_master_pin_unreadable"));
    QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpOk"), Qt::LeftButton);

    // A logger with a record to read, so that both start buttons are offered.
    simmission::LoadMission(sim, simmission::DefaultMission());
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    ASSERT_TRUE(Child<QToolButton>(*frame, "btnReadStart").isEnabled());
    for (const char* button : {"btnStart", "btnReadStart"}) {
        SCOPED_TRACE(button);
        const std::size_t boxes = dialogs.messageQuestions().size();
        QTest::mouseClick(&Child<QToolButton>(*frame, button), Qt::LeftButton);
        const auto asked = dialogs.messageQuestions();
        ASSERT_EQ(asked.size(), boxes + 1);
        EXPECT_NE(asked.back().text.find("could not be read"), std::string::npos) << asked.back().text;
        EXPECT_FALSE(t.chain().isProcessing());
        EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(configurationWritten());

    // The run ends: the stored PIN is still there, byte for byte.
    frame.reset();
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(devicetool::MissionSetupFileName(), text));
    EXPECT_NE(text.find("Master PIN=" + foreign + "\n"), std::string::npos) << text;
}

// "Use Master PIN" switched on while a read-out runs: the start the
// read-out chains is refused as well; the read-out itself is kept.
TEST_F(MasterPin, AStartChainedToAReadOutIsRefusedToo) {
    const std::string foreign = *platform::SecretBox(home.path() + "/other.key").Protect("4321");
    ASSERT_NO_FATAL_FAILURE(restartWith("[Security Options]\nMaster PIN=" + foreign + "\nUse Master PIN on Start=0\n"));
    simmission::LoadMission(sim, simmission::DefaultMission());
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    QTest::mouseClick(&Child<QToolButton>(*frame, "btnReadStart"), Qt::LeftButton);
    ASSERT_TRUE(t.chain().isProcessing()) << "the read-out runs";
    Child<QCheckBox>(page(), "swtUseMasterOnStart").setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.chain().isProcessing(); }, tooltest::kWaitMs));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(frame->fileList().size(), 1u) << "the read-out was stored";
    EXPECT_NE(t.chain().FsAnswer.find("could not be read"), std::string::npos) << t.chain().FsAnswer;
    EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
    EXPECT_FALSE(configurationWritten());
}

TEST_F(MasterPin, AfterAnUnreadablePinATypedOneStartsTheMission) {
    const std::string foreign = *platform::SecretBox(home.path() + "/other.key").Protect("4321");
    ASSERT_NO_FATAL_FAILURE(restartWith("[Security Options]\nMaster PIN=" + foreign + "\nUse Master PIN on Start=1\n"));
    typeMasterPin(QStringLiteral("2468"));
    EXPECT_FALSE(Child<QLabel>(page(), "lblMasterPinProblem").isVisibleTo(&page()));
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = selectedTile();
    QTest::mouseClick(&Child<QToolButton>(*frame, "btnStart"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messageQuestions().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().box == TDeviceBox::sbLockedDevices; }, tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(sim.state().device.pin, 2468u) << "the mission started with the typed master PIN";
}

}  // namespace
