// The mission set-up page in the main frame: Cancel, the limit row rule,
// the masked master PIN and the file it is saved to.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "devicetool/uMissionSetup.h"
#include "platform/inifile.h"
#include "platform/storeupdate.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using namespace jov;
using devicetool::TGUICurView;
using tooltest::Child;
using tooltest::DeviceToolWindow;

// Opens the mission set-up page as a user does, edits its fields and checks three places: the
// widgets, the settings in use in the frame's MissionSetup(), and the settings file read back into
// a fresh object. Edits reach MissionSetup() while the page is still open, so OK has to save them
// and Cancel has to take some of them back. Both buttons lead back to the main view, and open()
// must run again before the page is checked a second time.
class SetupPage : public DeviceToolWindow {
protected:
    // The ASSERT leaves only open(): a test that calls it plainly goes on after a failure, with
    // that failure recorded.
    void open() {
        QTest::mouseClick(&Child<QToolButton>(*frame, "btnConf"), Qt::LeftButton);
        ASSERT_EQ(frame->currentView(), TGUICurView::tgcvSETUP);
    }
    QWidget& page() { return Child<QWidget>(*frame, "pnlMainConfigArea"); }
};

TEST_F(SetupPage, FirstStartShowsTheDesignValues) {
    open();
    EXPECT_EQ(Child<QLineEdit>(page(), "Edit3").text(), QStringLiteral("Mission Name"));
    EXPECT_EQ(Child<QLineEdit>(page(), "Edit4").text(), QStringLiteral("Operator"));
    EXPECT_TRUE(Child<QRadioButton>(page(), "RadioButton2").isChecked());
    EXPECT_EQ(Child<QComboBox>(page(), "cmbLimit").currentText(), QStringLiteral("3"));
    // RadioButton4 stands for StartMode 1, as the Cancel test below confirms.
    EXPECT_TRUE(Child<QRadioButton>(page(), "RadioButton4").isChecked());
    // The suffix completes the names of a row's widgets: "RH" gives tswLimitEnabledRH,
    // cmbLimitModeRH, spnLimitP1RH and spnLimitP2RH. A row that is off shows just its switch.
    for (const char* row : {"T", "RH", "P", "L", "PosX", "PosY", "PosZ"}) {
        SCOPED_TRACE(row);
        const std::string suffix(row);
        EXPECT_TRUE(Child<QCheckBox>(page(), ("tswLimitEnabled" + suffix).c_str()).isVisible());
        EXPECT_FALSE(Child<QComboBox>(page(), ("cmbLimitMode" + suffix).c_str()).isVisible());
        EXPECT_FALSE(Child<QDoubleSpinBox>(page(), ("spnLimitP1" + suffix).c_str()).isVisible());
        EXPECT_FALSE(Child<QDoubleSpinBox>(page(), ("spnLimitP2" + suffix).c_str()).isVisible());
    }
    // The page locks the boxes and hides the actions.
    EXPECT_FALSE(Child<QWidget>(*frame, "pnlMainActions").isVisible());
    EXPECT_FALSE(Child<QWidget>(*frame, "sbUnLockedDevices").isEnabled());
    test::SaveScreenshot(*frame, QStringLiteral("devicetool_setup"));
}

// The open page locks the boxes: "Select all" changes no selection then.
TEST_F(SetupPage, SelectAllLeavesTheTilesAloneWhileThePageIsOpen) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    auto& selectAll = Child<QPushButton>(*frame, "btnSelectAll");
    open();
    EXPECT_FALSE(selectAll.isEnabled());
    QTest::mouseClick(&selectAll, Qt::LeftButton);
    // The disabled button swallows the click above, so the handler is also called directly: it has
    // to refuse by itself while the page is open.
    frame->btnSelectAllClick();
    EXPECT_FALSE(tile()->chain().isChecked);
    EXPECT_EQ(selectAll.text(), QStringLiteral("Select all"));

    QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpOk"), Qt::LeftButton);
    EXPECT_TRUE(selectAll.isEnabled());
    QTest::mouseClick(&selectAll, Qt::LeftButton);
    EXPECT_TRUE(tile()->chain().isChecked);
    EXPECT_EQ(selectAll.text(), QStringLiteral("Deselect all"));

    // Nor does a selection go while the page is open.
    open();
    // The same call with the tile selected. Without the guard it would now act as "Deselect all"
    // and clear the selection.
    frame->btnSelectAllClick();
    EXPECT_TRUE(tile()->chain().isChecked);
}

// Switching limit rows on, or to a mode with two limits, moves no column:
// hidden fields keep their room.
TEST_F(SetupPage, LimitColumnsStayPutWhenRowsChange) {
    open();
    // A widget's own x() is relative to its parent; mapped to the page, positions from different
    // rows can be compared.
    auto left = [&](const char* name) {
        QWidget& widget = Child<QWidget>(page(), name);
        return widget.mapTo(&page(), QPoint(0, 0)).x();
    };
    Child<QCheckBox>(page(), "tswLimitEnabledT").setChecked(true);
    Child<QComboBox>(page(), "cmbLimitModeT").setCurrentIndex(0);  // >L1
    // Layout changes are posted events. They have to be delivered before measuring, or the old
    // positions would be read.
    QCoreApplication::sendPostedEvents();
    const char* const columns[] = {"tswLimitEnabledT", "cmbLimitModeT", "spnLimitP1T"};
    std::vector<int> before;
    for (const char* name : columns) before.push_back(left(name));
    // Taken while row RH is still off, to be compared after it is switched on.
    const int switchColumn = left("tswLimitEnabledRH");

    for (const char* row : {"RH", "P", "L", "PosX", "PosY", "PosZ"}) {
        const std::string suffix(row);
        Child<QCheckBox>(page(), ("tswLimitEnabled" + suffix).c_str()).setChecked(true);
        Child<QComboBox>(page(), ("cmbLimitMode" + suffix).c_str()).setCurrentIndex(3);  // <L1 OR >L2
    }
    // Row T goes from one limit to two only after the baseline was taken, so its second field
    // appears between the two measurements.
    Child<QComboBox>(page(), "cmbLimitModeT").setCurrentIndex(2);  // >L1 AND <L2
    QCoreApplication::sendPostedEvents();
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(columns[i]);
        EXPECT_EQ(left(columns[i]), before[i]);
    }
    EXPECT_EQ(left("tswLimitEnabledRH"), switchColumn);
    // Rows RH and T both use two limits by now, so their second fields must share one column.
    EXPECT_EQ(left("spnLimitP2RH"), left("spnLimitP2T"));
    EXPECT_EQ(left("cmbLimitModePosZ"), left("cmbLimitModeT"));
}

TEST_F(SetupPage, CancelRestoresTheTextsButKeepsTheLimitRows) {
    open();
    Child<QLineEdit>(page(), "Edit3").setText(QStringLiteral("Changed"));
    // Moves the start choice away from RadioButton4, so that StartMode 1 after Cancel proves a
    // restore.
    Child<QRadioButton>(page(), "RadioButton6").setChecked(true);
    Child<QCheckBox>(page(), "tswLimitEnabledRH").setChecked(true);
    QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpCancel"), Qt::LeftButton);
    EXPECT_EQ(frame->currentView(), TGUICurView::tgcvMAIN);
    EXPECT_TRUE(Child<QWidget>(*frame, "pnlMainActions").isVisible());
    EXPECT_EQ(frame->MissionSetup().Title, "Mission Name");
    EXPECT_EQ(frame->MissionSetup().StartMode, 1);
    // The exception to Cancel: a limit row switched on stays on in the settings in use, while
    // title and start mode go back.
    EXPECT_TRUE(frame->MissionSetup().limit(devicetool::TLimitRowKind::RH).enabled);
    // Opened again to show that the widgets agree with the restored settings and do not keep the
    // cancelled edits.
    open();
    EXPECT_EQ(Child<QLineEdit>(page(), "Edit3").text(), QStringLiteral("Mission Name"));
    EXPECT_TRUE(Child<QRadioButton>(page(), "RadioButton4").isChecked());
    EXPECT_TRUE(Child<QCheckBox>(page(), "tswLimitEnabledRH").isChecked());
}

TEST_F(SetupPage, OkKeepsTheEditsAndSavesTheFile) {
    open();
    Child<QLineEdit>(page(), "Edit3").setText(QStringLiteral("Kept"));
    QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpOk"), Qt::LeftButton);
    EXPECT_EQ(frame->currentView(), TGUICurView::tgcvMAIN);
    EXPECT_EQ(frame->MissionSetup().Title, "Kept");
    // A fresh object, so the title "Kept" can come only from the file and not from the frame's
    // memory.
    devicetool::TMissionSetup saved;
    ASSERT_TRUE(devicetool::LoadMissionSetup(devicetool::MissionSetupFileName(), saved, platform::SecretBox()));
    EXPECT_EQ(saved.Title, "Kept");
}

// A save the file's lock holds up (another copy of the program that hangs)
// waits a few seconds, then OK says that the settings could not be saved
// and why; the edits stay in use. A lock on the settings folder (which
// any user can take) holds up nothing.
TEST_F(SetupPage, OkSaysWhyTheSettingsCouldNotBeSaved) {
    using namespace std::chrono_literals;
    const std::string fileName = devicetool::MissionSetupFileName();
    ASSERT_FALSE(fileName.empty());
    const std::string lockFile = platform::StoreLock::LockFileOf(fileName);
    // A flock lock belongs to the open file description, so a second open of the file conflicts
    // with it even within one process. LOCK_NB makes a lock that is already taken a failure
    // instead of a hang. The caller owns the descriptor, and closing it releases the lock.
    auto holdLock = [](const std::string& path, int flags) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "not locked: " << path;
        return fd;
    };
    // Returns the title found in the file, not the one in use, which is checked inside. The two
    // differ when a save fails: "Held up" is in use while "Mission Name" comes back.
    auto saveTitle = [&](const char* title) {
        open();
        Child<QLineEdit>(page(), "Edit3").setText(QString::fromLatin1(title));
        QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpOk"), Qt::LeftButton);
        EXPECT_EQ(frame->currentView(), TGUICurView::tgcvMAIN);
        EXPECT_EQ(frame->MissionSetup().Title, title);
        devicetool::TMissionSetup saved;
        devicetool::LoadMissionSetup(fileName, saved, platform::SecretBox());
        return saved.Title;
    };

    // O_CREAT, because no save may have made the lock file yet.
    const int held = holdLock(lockFile, O_RDWR | O_CREAT);
    const auto sleptBefore = clock.totalSlept();
    EXPECT_EQ(saveTitle("Held up"), "Mission Name");
    ::close(held);
    // Measured as sleep on the fixture's clock: the save has to wait out the full 5 s named in the
    // message before it gives up.
    EXPECT_GE(clock.totalSlept() - sleptBefore, 5s);
    auto messages = dialogs.messageQuestions();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The mission settings could not be saved to " + fileName +
                                    ": another program kept its lock file " + lockFile +
                                    " locked for more than 5 s. They are used until the program ends.");

    // A folder can be opened only for reading, which is enough for flock.
    const int folder = holdLock(std::filesystem::path(fileName).parent_path().string(), O_RDONLY);
    const auto sleptThen = clock.totalSlept();
    EXPECT_EQ(saveTitle("Saved"), "Saved");
    ::close(folder);
    // Equal, not just close: the save must not wait at all for a lock on the folder.
    EXPECT_EQ(clock.totalSlept(), sleptThen);
    // The recorded messages add up over the test, so 1 is still the one from the failed save.
    EXPECT_EQ(dialogs.messageQuestions().size(), 1u) << "nothing more to tell";
}

TEST_F(SetupPage, LimitRowShowsItsFieldsByToggleAndMode) {
    open();
    auto& toggle = Child<QCheckBox>(page(), "tswLimitEnabledT");
    auto& mode = Child<QComboBox>(page(), "cmbLimitModeT");
    auto& l1 = Child<QDoubleSpinBox>(page(), "spnLimitP1T");
    auto& l2 = Child<QDoubleSpinBox>(page(), "spnLimitP2T");
    struct Case {
        bool on;
        int mode;
        bool l1Visible, l2Visible;
    };
    // Modes 0 and 1 use one limit, 2 and 3 use two. The last case switches the row off while it is
    // in mode 3, and the check after the loop relies on that state.
    for (const Case c : {Case{true, 0, true, false}, Case{true, 1, true, false}, Case{true, 2, true, true},
                         Case{true, 3, true, true}, Case{false, 3, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.on << " mode " << c.mode);
        toggle.setChecked(c.on);
        mode.setCurrentIndex(c.mode);
        // The mode box and the first limit appear together, exactly when the row is on, so one
        // expected value serves both.
        EXPECT_EQ(mode.isVisible(), c.l1Visible);
        EXPECT_EQ(l1.isVisible(), c.l1Visible);
        EXPECT_EQ(l2.isVisible(), c.l2Visible);
    }
    // Switched off, the values stay and are used.
    l2.setValue(12.5);
    // The row is off and L2 is hidden here, yet the new value still reaches the settings in use.
    EXPECT_DOUBLE_EQ(frame->MissionSetup().limit(devicetool::TLimitRowKind::T).L2.value, 12.5);
}

TEST_F(SetupPage, MasterPinIsMaskedAndNeverSavedInTheClear) {
    open();
    auto& pin = Child<QLineEdit>(page(), "sedMasterPIN");
    EXPECT_EQ(pin.echoMode(), QLineEdit::Password);
    // Typed as keys, because setText() would bypass an input validator; the x must be dropped and
    // leave 4711.
    QTest::keyClicks(&pin, QStringLiteral("4711x"));
    EXPECT_EQ(pin.text(), QStringLiteral("4711"));
    // The typed PIN is in the settings before OK is clicked.
    EXPECT_EQ(frame->MissionSetup().MasterPIN, 4711);
    QTest::mouseClick(&Child<QPushButton>(page(), "btnSetUpOk"), Qt::LeftButton);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(devicetool::MissionSetupFileName(), text));
    // The whole file is searched, so the PIN may not turn up in plain digits under any key.
    EXPECT_EQ(text.find("4711"), std::string::npos) << text;
    devicetool::TMissionSetup saved;
    ASSERT_TRUE(devicetool::LoadMissionSetup(devicetool::MissionSetupFileName(), saved, platform::SecretBox()));
    // Reading the PIN back shows that it was stored in protected form and not simply left out.
    EXPECT_EQ(saved.MasterPIN, 4711);
}

TEST_F(DeviceToolWindow, SetPinAsksMaskedWithTheMasterPin) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    if (!tile()->chain().PinMenu().setPin) GTEST_SKIP() << "the simulated logger offers no PIN";
    // Set without opening the page: the prompt takes its proposal from this field even while the
    // page is hidden.
    Child<QLineEdit>(*frame, "sedMasterPIN").setText(QStringLiteral("321"));
    // The scripted answer without a value stands for a cancelled prompt, after which no transfer
    // may be running.
    dialogs.script({std::nullopt});
    tile()->findChild<QAction*>(QStringLiteral("itmPinMenuSetPINUser"))->trigger();
    const auto questions = dialogs.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].masked);
    EXPECT_EQ(questions[0].caption, "Set PIN");
    EXPECT_EQ(questions[0].proposed, "321");
    EXPECT_FALSE(tile()->chain().isProcessing());
}

}  // namespace
