// The device tool as assistive tools (screen readers, GUI test tools over
// AT-SPI) see it: a tile is a named, described check box that their press
// action selects; a running task's bar names its task; the set-up and
// viewer buttons open their views by their toggle action.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QProgressBar>
#include <QToolButton>

#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using namespace jov;
using devicetool::TDeviceBox;
using devicetool::TGUICurView;
using tooltest::Child;
using tooltest::DeviceToolWindow;

using jov::test::Accessible;

// Drives the tool's widgets through their QAccessibleInterface and compares what it reports with
// the state of the tile's chain and the frame. Each test first connects the simulated logger,
// since there is no tile before the scan, then looks up a widget, checks its name or its offered
// actions, performs an action and checks the effect. That call sits in ASSERT_NO_FATAL_FAILURE
// because a failed ASSERT leaves only the function it is in, and the test would go on without a
// tile.
QStringList Actions(QAccessibleInterface& interface) { return jov::test::AccessibleActions(interface); }

// Adds nothing to the fixture; it gives these tests their own suite name. Each test gets a new
// instance, so no selection or open view carries over.
class AssistiveTools : public DeviceToolWindow {};

TEST_F(AssistiveTools, ATileIsANamedCheckBoxThatTheirPressSelects) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = *tile();
    QAccessibleInterface& interface = Accessible(t);
    EXPECT_EQ(interface.role(), QAccessible::CheckBox);
    // The number is kSimSerial written out, so a change of that constant must be made here too.
    EXPECT_EQ(interface.text(QAccessible::Name), QStringLiteral("Logger 1, SN: 421337"));
    const QString description = interface.text(QAccessible::Description);
    // Only the beginning is compared; what follows it may vary.
    EXPECT_TRUE(description.startsWith(QStringLiteral("Inactive, Unread data"))) << description.toStdString();
    EXPECT_TRUE(interface.state().checkable);
    EXPECT_FALSE(interface.state().checked);
    // Stops the test here if the action is not offered, as the steps below depend on it.
    ASSERT_TRUE(Actions(interface).contains(QAccessibleActionInterface::pressAction()))
        << Actions(interface).join(',').toStdString();

    interface.actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(t.chain().isChecked);
    EXPECT_TRUE(interface.state().checked);
    EXPECT_TRUE(Child<QToolButton>(*frame, "btnRead").isEnabled());
    // Toggling clears the selection again, so the space key below starts from an unselected tile.
    interface.actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(t.chain().isChecked);

    // The keyboard selects as well.
    t.setFocus();
    QTest::keyClick(&t, Qt::Key_Space);
    EXPECT_TRUE(t.chain().isChecked);
}

TEST_F(AssistiveTools, TheViewButtonsOpenTheirViewsByTheirToggleAction) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    QAccessibleInterface& setUp = Accessible(Child<QToolButton>(*frame, "btnConf"));
    EXPECT_EQ(setUp.text(QAccessible::Name), QStringLiteral("Set up mission"));
    ASSERT_TRUE(Actions(setUp).contains(QAccessibleActionInterface::toggleAction()))
        << Actions(setUp).join(',').toStdString();
    setUp.actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(frame->currentView(), TGUICurView::tgcvSETUP);
    EXPECT_TRUE(setUp.state().checked);
    // Leaving the view by its own button must also release the toggle button that opened it.
    QTest::mouseClick(&Child<QPushButton>(*frame, "btnSetUpOk"), Qt::LeftButton);
    EXPECT_EQ(frame->currentView(), TGUICurView::tgcvMAIN);
    EXPECT_FALSE(setUp.state().checked);

    QAccessibleInterface& files = Accessible(Child<QToolButton>(*frame, "btnSV"));
    files.actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(frame->currentView(), TGUICurView::tgcvSHOCKV);
    EXPECT_TRUE(Child<QWidget>(*frame, "pnlMainFiles").isVisible());
    // Here a second toggle closes the view again.
    files.actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(Child<QWidget>(*frame, "pnlMainFiles").isVisible());

    // A mouse click still opens the page once, and a second one keeps it.
    QTest::mouseClick(&Child<QToolButton>(*frame, "btnConf"), Qt::LeftButton);
    EXPECT_EQ(frame->currentView(), TGUICurView::tgcvSETUP);
}

TEST_F(AssistiveTools, ARunningTasksBarNamesItsTask) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = *tile();
    // Set before Execute, which runs the controller's transfer. It ends only when cancelled, so
    // the name and description can be read without racing the end of the task.
    t.chain().controller().setTransfer(std::make_unique<tooltest::UntilCancelled>());
    std::string answer;
    t.Execute(t.chain().controller(), devicetool::TfreTaskKind::tftkSTOP, answer);
    ASSERT_EQ(t.chain().box, TDeviceBox::sbProcessingDevices);

    QAccessibleInterface& bar = Accessible(Child<QProgressBar>(t, "ProgressBar"));
    EXPECT_EQ(bar.text(QAccessible::Name), QStringLiteral("Stop Device"));
    // While the task runs, its text takes the place of the state that an idle tile's description
    // begins with.
    EXPECT_TRUE(Accessible(t).text(QAccessible::Description).startsWith(QStringLiteral("Stop Device")));

    QAccessibleInterface& cancel = Accessible(Child<QToolButton>(t, "imgTerminate"));
    EXPECT_EQ(cancel.text(QAccessible::Name), QStringLiteral("Cancel"));
    cancel.actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The transfer notices the cancellation in its own loop, so the result is awaited with events
    // being processed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return t.chain().FFormatResult == devicetool::TfrmProgressResult::tfprCANCEL; }, tooltest::kWaitMs));
    // The result alone is not enough: this also waits until the controller holds no transfer.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
}

}  // namespace
