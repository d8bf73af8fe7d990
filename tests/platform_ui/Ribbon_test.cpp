/*
 * Drives a ribbon in a real, shown window with simulated clicks and key presses, then reads the
 * result back from the ribbon, its tab bar, its buttons and the actions behind them. Tabs are
 * looked up by caption in the tab bar, while groups and items are looked up by the names given
 * when the window was built. Signal spies count what a step emitted, so they are created before
 * the step they watch. Some tests also check painted pixels and geometry, and the last one saves
 * pictures of the window.
 */
#include "platform/ui/Ribbon.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/platform_ui/RibbonTestWindow.h"

namespace jov::platform::ui {
namespace {

using test::RibbonTestWindow;

// Compares the caption exactly, ampersand included, so "&Events" is found and "Events" gives -1.
// Hidden tabs are found too, because they keep their index; the first match wins.
int tabIndexOf(const QTabBar* tabs, const QString& caption) {
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->tabText(index) == caption) return index;
    }
    return -1;
}

// GoogleTest builds a new fixture object for each test, so every test starts with a fresh window,
// and hidden groups, checked actions or a changed tab do not carry over.
class RibbonTest : public ::testing::Test {
protected:
    // The window must be on screen first, because isVisible() is false for any widget in a window
    // that is not shown. A failed wait here skips the test body. Activation is merely requested,
    // so tests that depend on it wait for it themselves.
    void SetUp() override {
        ui.window.show();
        ui.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.window));
    }

    // The assertion stops an unknown caption before -1 reaches tabRect(). It leaves this helper
    // but not the calling test, which goes on with the old tab. The tab has to be shown for the
    // click to land on it.
    void clickTab(const QString& caption) {
        QTabBar* tabs = ui.ribbon->tabBar();
        const int index = tabIndexOf(tabs, caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    RibbonTestWindow ui;
};

TEST_F(RibbonTest, TabsSwitchByMouseAndKeyboard) {
    EXPECT_EQ(ui.ribbon->currentTab(), "tabHome");
    EXPECT_TRUE(ui.ribbon->item("dxBarOpenNewFile")->isVisible());
    QSignalSpy changed(ui.ribbon, &Ribbon::currentTabChanged);

    clickTab("&View");
    EXPECT_EQ(ui.ribbon->currentTab(), "tabView");
    // The button itself was not hidden; it stops being visible because the page it sits on is no
    // longer shown.
    EXPECT_FALSE(ui.ribbon->item("dxBarOpenNewFile")->isVisible());

    QTabBar* tabs = ui.ribbon->tabBar();
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(ui.ribbon->currentTab(), "tabHome");
    EXPECT_TRUE(ui.ribbon->item("dxBarOpenNewFile")->isVisible());
    // The contextual tabs are hidden, so the arrow stays on the last shown tab.
    QTest::keyClick(tabs, Qt::Key_Right);
    // A second press is needed to test the end of the row: the first goes from Home to View, and
    // this one would reach the hidden tab at index 2 if hidden tabs were not skipped.
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(ui.ribbon->currentTab(), "tabView");

    QTest::keyClick(&ui.window, Qt::Key_H, Qt::AltModifier);  // the mnemonic of "&Home"
    EXPECT_EQ(ui.ribbon->currentTab(), "tabHome");
    QTest::keyClick(&ui.window, Qt::Key_E, Qt::AltModifier);  // "&Events" is hidden
    EXPECT_EQ(ui.ribbon->currentTab(), "tabHome");

    // The four changes are the click on View, Left to Home, Right to View and Alt+H to Home. The
    // second Right and Alt+E add none, so the signal is emitted for real changes alone.
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.at(0).at(0).toString(), "tabView");
    EXPECT_EQ(changed.at(3).at(0).toString(), "tabHome");
    EXPECT_FALSE(ui.ribbon->setCurrentTab("tabShock")) << "a hidden contextual tab cannot become current";
    EXPECT_FALSE(ui.ribbon->setCurrentTab("no such tab"));
    EXPECT_EQ(ui.ribbon->currentTab(), "tabHome");
}

TEST_F(RibbonTest, ActionShortcutsWorkWhateverTabIsCurrent) {
    // Qt matches shortcuts against the active window, so without this wait the key press could go
    // unnoticed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.window));
    QSignalSpy opened(ui.openFile, &QAction::triggered);
    // With the View tab current, the Open File button is out of sight, so the shortcut has to work
    // without its button being visible.
    ASSERT_TRUE(ui.ribbon->setCurrentTab("tabView"));
    QTest::keyClick(ui.window.centralWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened.count(), 1);

    ui.openFile->setEnabled(false);
    QTest::keyClick(ui.window.centralWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened.count(), 1) << "a disabled action ignores its shortcut";
}

TEST_F(RibbonTest, GroupsAreShownAndHiddenByName) {
    EXPECT_TRUE(ui.ribbon->setGroupVisible("btngrpLayout", false));
    EXPECT_FALSE(ui.ribbon->group("btngrpLayout")->isVisible());
    EXPECT_FALSE(ui.ribbon->item("dxBarSaveUserLayout")->isVisible());
    EXPECT_TRUE(ui.ribbon->group("btngrpView")->isVisible());

    EXPECT_TRUE(ui.ribbon->setGroupVisible("btngrpLayout", true));
    EXPECT_TRUE(ui.ribbon->item("dxBarSaveUserLayout")->isVisible());

    // A group on a tab that is not current keeps its own state for later.
    EXPECT_TRUE(ui.ribbon->setGroupVisible("btngrpShock", false));
    // isHidden() reads the widget's own state. isVisible() would prove nothing here, as it is
    // false for any group on a page that is not current.
    EXPECT_TRUE(ui.ribbon->group("btngrpShock")->isHidden());
    EXPECT_FALSE(ui.ribbon->setGroupVisible("btngrpNoSuchGroup", false));
}

TEST_F(RibbonTest, ContextualGroupsShowTheirTabsMarkedWithTheirColour) {
    QTabBar* tabs = ui.ribbon->tabBar();
    const int shock = tabIndexOf(tabs, "Shock");
    const int events = tabIndexOf(tabs, "&Events");
    const int sensors = tabIndexOf(tabs, "Sensors Chart");
    EXPECT_FALSE(tabs->isTabVisible(shock));
    EXPECT_FALSE(tabs->isTabVisible(sensors));

    ui.ribbon->beginUpdate();
    EXPECT_TRUE(ui.ribbon->setContextualTabGroupVisible("Shock Tools", true));
    ui.ribbon->endUpdate();
    EXPECT_TRUE(ui.ribbon->isContextualTabGroupVisible("Shock Tools"));
    EXPECT_TRUE(tabs->isTabVisible(shock));
    EXPECT_TRUE(tabs->isTabVisible(events));
    EXPECT_FALSE(tabs->isTabVisible(sensors));
    EXPECT_FALSE(ui.ribbon->setContextualTabGroupVisible("Chart Tools", true));
    EXPECT_FALSE(ui.ribbon->addTab("tabChart", "Chart", "Chart Tools")) << "an undeclared group";
    EXPECT_FALSE(ui.ribbon->addTab("tabShock", "Shock again")) << "a name used twice";
    // Both refused calls must leave the bar as the constructor filled it, with five tabs, hidden
    // ones counted.
    EXPECT_EQ(tabs->count(), 5);

    // The band in the group's colour sits above its tabs, and nowhere else.
    QApplication::sendPostedEvents();  // the tab bar grows with its shown tabs
    // The grabbed image is measured in device pixels while widget positions are in logical ones,
    // so tab rectangles are first moved to ribbon coordinates and then multiplied by the scale.
    const QImage image = ui.ribbon->grab().toImage();
    const QPoint tabsOrigin = tabs->mapTo(ui.ribbon, QPoint(0, 0));
    const QRect shockTab = tabs->tabRect(shock).translated(tabsOrigin);
    const QRect homeTab = tabs->tabRect(tabIndexOf(tabs, "&Home")).translated(tabsOrigin);
    const qreal scale = image.devicePixelRatio();
    // Samples the row two logical pixels above the tabs. With a tab top of 24 and a scale of 2
    // this is (24 - 2) * 2 = 44.
    const int bandLine = qRound((shockTab.top() - 2) * scale);
    EXPECT_TRUE(jov::test::HasColorNear(image, qRound(shockTab.center().x() * scale), bandLine, QColor(200, 90, 0), 1));
    EXPECT_FALSE(jov::test::HasColorNear(image, qRound(homeTab.center().x() * scale), bandLine, QColor(200, 90, 0), 1, 40));
    // Its caption is a label over the band, shown whole (assistive tools read it).
    const auto* caption = ui.ribbon->findChild<QLabel*>("contextCaption Shock Tools");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), "Shock Tools");
    // A label narrower than its text would cut the caption off, so its width is compared with the
    // width the font needs.
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    // Shock is the first tab of its group, so the caption has to start at that tab's left edge.
    EXPECT_EQ(caption->mapTo(ui.ribbon, QPoint(0, 0)).x(), shockTab.left());

    clickTab("&Events");
    EXPECT_EQ(ui.ribbon->currentTab(), "tabEvents");
    EXPECT_TRUE(ui.ribbon->setContextualTabGroupVisible("Shock Tools", false));
    EXPECT_FALSE(tabs->isTabVisible(events));
    EXPECT_FALSE(caption->isVisible());
    // Overview Tools was never shown in this test, so once Shock Tools is hidden, Home at 0 and
    // View at 1 are the tabs left to fall back to.
    const int current = tabs->currentIndex();
    EXPECT_TRUE(tabs->isTabVisible(current)) << "hiding the current tab falls back to a shown tab";
    EXPECT_TRUE(current == 0 || current == 1) << current;
}

// Checks the link in both directions: clicks on the button change the action, and a change made on
// the action in code shows on the button.
TEST_F(RibbonTest, CheckableActionTogglesThroughItsButtonAndTheButtonFollows) {
    QToolButton* button = ui.ribbon->item("dxBarOverview");
    ASSERT_TRUE(button->isCheckable());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ui.viewSensors->isChecked());
    EXPECT_TRUE(button->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(ui.viewSensors->isChecked());

    ui.viewSensors->setChecked(true);
    EXPECT_TRUE(button->isChecked());
}

TEST_F(RibbonTest, EnabledStateFollowsTheAction) {
    QToolButton* button = ui.ribbon->item("dxBarLargeShockView");
    QSignalSpy triggered(ui.viewShock, &QAction::triggered);
    // The state is set on the action alone; the button has to follow it, and a click on the
    // disabled button must not reach the action.
    ui.viewShock->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 0);

    ui.viewShock->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(RibbonTest, MenuButtonOpensItsMenuWithoutTriggeringItsAction) {
    QToolButton* button = ui.ribbon->item("barbtnlrgPrint");
    EXPECT_EQ(button->menu(), ui.printMenu);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    QSignalSpy buttonAction(ui.print, &QAction::triggered);
    QSignalSpy chosen(ui.printMenu, &QMenu::triggered);

    bool menuWasOpen = false;
    // The menu runs its own loop; the timer acts inside it.
    QTimer::singleShot(0, ui.printMenu, [&] {
        menuWasOpen = ui.printMenu->isVisible();
        QTest::keyClick(ui.printMenu, Qt::Key_Down);
        QTest::keyClick(ui.printMenu, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_TRUE(menuWasOpen);
    EXPECT_FALSE(ui.printMenu->isVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QAction*>()->text(), "Report");
    // Choosing an entry triggers that entry's action and leaves the one shown on the button alone.
    EXPECT_EQ(buttonAction.count(), 0);

    ui.print->setEnabled(false);
    EXPECT_FALSE(button->isEnabled()) << "a disabled sub-menu cannot open";
}

TEST_F(RibbonTest, ItemVisibilityAlwaysNeverAndOnlyWhileCustomising) {
    struct Row {
        const char* name;
        RibbonItemVisibility visibility;
        bool shown;
    };
    // "Always" comes last on purpose of order: the item has been hidden by the two rows before it,
    // so this row proves that it comes back. Nothing here turns customising on, so the middle row
    // expects a hidden item.
    const Row rows[] = {
        {"never", RibbonItemVisibility::Never, false},
        {"only while customising", RibbonItemVisibility::OnlyWhileCustomizing, false},
        {"always", RibbonItemVisibility::Always, true},
    };
    QToolButton* button = ui.ribbon->item("barbtnlrgExport");
    EXPECT_EQ(ui.ribbon->itemVisibility("barbtnlrgExport"), RibbonItemVisibility::Always);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ui.ribbon->setItemVisibility("barbtnlrgExport", row.visibility));
        EXPECT_EQ(ui.ribbon->itemVisibility("barbtnlrgExport"), row.visibility);
        EXPECT_EQ(button->isVisible(), row.shown);
    }
    EXPECT_FALSE(ui.ribbon->setItemVisibility("noSuchItem", RibbonItemVisibility::Never));
}

// Calls to beginUpdate and endUpdate nest: two begins need two ends, and painting stays off after
// the first end. Changes made in between still take effect, which the isHidden() checks confirm
// afterwards.
TEST_F(RibbonTest, UpdatesAreSuspendedUntilTheOutermostEnd) {
    ui.ribbon->beginUpdate();
    ui.ribbon->beginUpdate();
    EXPECT_TRUE(ui.ribbon->isUpdating());
    EXPECT_FALSE(ui.ribbon->updatesEnabled());
    ui.ribbon->setGroupVisible("btngrpView", false);
    ui.ribbon->setItemVisibility("barbtnlrgPrint", RibbonItemVisibility::OnlyWhileCustomizing);
    ui.ribbon->endUpdate();
    EXPECT_FALSE(ui.ribbon->updatesEnabled());
    ui.ribbon->endUpdate();
    EXPECT_FALSE(ui.ribbon->isUpdating());
    EXPECT_TRUE(ui.ribbon->updatesEnabled());
    EXPECT_TRUE(ui.ribbon->group("btngrpView")->isHidden());
    EXPECT_TRUE(ui.ribbon->item("barbtnlrgPrint")->isHidden());

    // Guards the nesting count against going below zero. If this call took it to -1, the next
    // beginUpdate would bring it to 0 and painting would not be suspended.
    ui.ribbon->endUpdate();  // one end too many changes nothing
    ui.ribbon->beginUpdate();
    EXPECT_FALSE(ui.ribbon->updatesEnabled());
    ui.ribbon->endUpdate();
    EXPECT_TRUE(ui.ribbon->updatesEnabled());
}

TEST_F(RibbonTest, ApplicationButtonOpensTheBackstageAndATabLeavesIt) {
    QSignalSpy clicked(ui.ribbon, &Ribbon::applicationButtonClicked);
    QTest::mouseClick(ui.ribbon->applicationButton(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_TRUE(ui.backstage->isVisible());
    // It covers the window below the tab row, ribbon groups included.
    const QRect covered = ui.backstage->geometry();
    const QWidget* groups = ui.ribbon->group("btngrpFile");
    EXPECT_TRUE(covered.contains(groups->mapTo(&ui.window, groups->rect().center())));
    EXPECT_TRUE(covered.contains(ui.window.centralWidget()->geometry()));
    EXPECT_EQ(covered.bottom(), ui.window.rect().bottom());
    const QTabBar* tabs = ui.ribbon->tabBar();
    EXPECT_LE(tabs->mapTo(&ui.window, QPoint(0, tabs->height())).y(), covered.top());

    // The open page has to follow the window's size. QRect::bottom() is top + height - 1, so a
    // page reaching the lower edge of a window 500 high ends at 499.
    ui.window.resize(800, 500);
    EXPECT_EQ(ui.backstage->width(), 800);
    EXPECT_EQ(ui.backstage->geometry().bottom(), 499);

    clickTab("&View");
    EXPECT_FALSE(ui.backstage->isVisible());
    EXPECT_EQ(ui.ribbon->currentTab(), "tabView");
}

TEST_F(RibbonTest, KeyboardOpensAndLeavesTheBackstage) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.window));
    // The ampersand gives the application button its Alt+F mnemonic, which the key press below
    // relies on.
    ui.ribbon->setApplicationButtonText("&File");
    // Gives the focus a known starting place, so that the check after Escape can tell whether it
    // came back.
    ui.window.centralWidget()->setFocus();
    QTest::keyClick(ui.window.centralWidget(), Qt::Key_F, Qt::AltModifier);
    // A mnemonic clicks the button with a short animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.backstage->isVisible(); }, 2000));
    // Opening has to move the focus into the page; the Escape press that follows is sent to
    // whichever widget holds it.
    EXPECT_TRUE(ui.backstage->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(ui.backstage->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), ui.window.centralWidget()) << "focus returns where it was";

    ui.backstage->open();
    ui.ribbon->setCurrentTab("tabHome");
    EXPECT_TRUE(ui.backstage->isVisible()) << "only the user's choice of a tab leaves the backstage";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);  // the "&View" tab
    EXPECT_FALSE(ui.backstage->isVisible());
    EXPECT_EQ(ui.ribbon->currentTab(), "tabView");
}

TEST_F(RibbonTest, ResizingNeverSqueezesButtonsAndANarrowPageScrolls) {
    // Showing both contextual groups puts all five tabs in the row, the widest case for the tab
    // bar.
    ui.ribbon->setContextualTabGroupVisible("Shock Tools", true);
    ui.ribbon->setContextualTabGroupVisible("Overview Tools", true);
    const int heightBefore = ui.ribbon->height();
    const QWidget* layoutGroup = ui.ribbon->group("btngrpLayout");
    for (int width : {1400, 700, 200}) {
        SCOPED_TRACE(width);
        ui.window.resize(width, 500);
        QApplication::sendPostedEvents();
        EXPECT_EQ(ui.ribbon->height(), heightBefore) << "the ribbon keeps its height";
        for (QToolButton* button : ui.ribbon->findChildren<QToolButton*>()) {
            if (!button->isVisible()) continue;
            // At 1400 and 700 no visible button may belong to the tab bar. At 200 the second half
            // is true, so its scroll buttons are allowed, and the next line leaves them out of the
            // size checks.
            SCOPED_TRACE(button->objectName().toStdString());
            // QTabBar's own scroll buttons appear only when the window is too narrow for the tabs.
            EXPECT_TRUE(button->parentWidget() != ui.ribbon->tabBar() || width < 700);
            if (button->parentWidget() == ui.ribbon->tabBar()) continue;
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_GE(button->height(), button->sizeHint().height());
            // The button's lower edge, in ribbon coordinates, must not pass the ribbon's own, or
            // the button would be cut off.
            EXPECT_LE(button->mapTo(ui.ribbon, QPoint(0, button->height())).y(), ui.ribbon->height());
        }
        // The page scrolls with the arrow at its right edge until the last group shows in full.
        for (int click = 0; click < 100; ++click) {
            QToolButton* arrow = nullptr;
            for (QToolButton* button : ui.ribbon->findChildren<QToolButton*>()) {
                if (button->arrowType() == Qt::RightArrow && button->isVisible()) arrow = button;
            }
            if (!arrow) break;
            QTest::mouseClick(arrow, Qt::LeftButton);
        }
        // Layout is the last group on the Home page. Its right edge must lie within the ribbon,
        // and above 0, so that the page has not been scrolled past it.
        const int right = layoutGroup->mapTo(ui.ribbon, QPoint(layoutGroup->width(), 0)).x();
        EXPECT_LE(right, ui.ribbon->width());
        EXPECT_GT(right, 0);
    }
}

TEST_F(RibbonTest, Screenshot) {
    // The first picture shows the Home tab with one checked and one disabled button, beside a
    // visible contextual group.
    ui.ribbon->setContextualTabGroupVisible("Shock Tools", true);
    ui.viewShock->setChecked(true);
    ui.openDemo->setEnabled(false);
    ui.window.resize(1000, 360);
    ui.window.centralWidget()->setFocus();
    // Handles pending layout and resize events before the picture is taken; the later pictures
    // need the same after their changes.
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(ui.window, "ribbon").isEmpty());
    ui.ribbon->setContextualTabGroupVisible("Overview Tools", true);
    ui.ribbon->setCurrentTab("tabShock");
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(ui.window, "ribbon_contextual").isEmpty());
    ui.ribbon->setContextualTabGroupVisible("Overview Tools", false);
    ui.ribbon->setCurrentTab("tabHome");
    // The last picture is of a window narrower than the ribbon's content, with Shock Tools still
    // shown.
    ui.window.resize(380, 200);
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(ui.window, "ribbon_narrow").isEmpty());
}

}  // namespace
}  // namespace jov::platform::ui
