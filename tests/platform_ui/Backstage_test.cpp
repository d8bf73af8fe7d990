/*
 * Drives the backstage page with synthetic mouse and key input and reads back which pane, items,
 * focus and tool tips result. The fixture shows the window, fills the recent documents gallery and
 * then opens the page, so a test starts with three items on the first location. Items are
 * addressed by index while their signals carry the hint, so expectations compare against a freshly
 * built list of the same documents. Signal spies count what the page and its gallery report. After
 * a resize, posted events are flushed before geometry or tool tips are read, because Qt delivers
 * layout requests as posted events.
 */
#include "platform/ui/Backstage.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/platform_ui/RibbonTestWindow.h"

namespace jov::platform::ui {
namespace {

using test::letterIcon;
using test::RibbonTestWindow;

// Built anew on each call, so expected values stay independent of what the gallery did with its
// own items. The pin tests rely on the first entry being pinned and the second not; the elision
// test needs the descriptions to be longer than a 420 pixel window can show.
QVector<BackstageItem> recentDocuments() {
    const QIcon file = letterIcon(QColor(40, 110, 200), 'J');
    return {
        {"M0042.j420", "/home/anna/JOV/data/M0042.j420", "home » anna » JOV » data » M0042.j420", file, true},
        {"Transport Hamburg-München.j420", "/home/anna/JOV/data/Transporte/Transport Hamburg-München.j420",
         "home » anna » JOV » data » Transporte » Transport Hamburg-München.j420", file, false},
        {"shock.jshock", "/mnt/share/Prüfstand/2026/Dezember/Woche 51/Versuchsreihe mit einem sehr langen Namen/shock.jshock",
         "mnt » share » Prüfstand » 2026 » Dezember » Woche 51 » Versuchsreihe mit einem sehr langen Namen » shock.jshock", file,
         false},
    };
}

// Googletest builds a new fixture object for each test, so pins, items and locations changed by
// one test do not reach the next.
class BackstageTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the bodies may use the gallery
    // and its three items without checking again.
    void SetUp() override {
        ui.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui.window));
        ASSERT_TRUE(ui.backstage->setItems("bvgcRecentDocuments", recentDocuments()));
        ui.backstage->open();
        // Delivers the layout requests that filling and opening the page posted; the clicks below
        // aim at item geometry that must be settled by then.
        QApplication::sendPostedEvents();
    }

    BackstageGallery* documents() const { return ui.backstage->gallery("bvgcRecentDocuments"); }

    RibbonTestWindow ui;
};

// Goes through the three ways to change the location: mouse, keyboard and call. Row 1 is the
// computer pane, and Key_Up from there returns to row 0.
TEST_F(BackstageTest, LocationsSwitchPanes) {
    QSignalSpy changed(ui.backstage, &Backstage::locationChanged);
    EXPECT_EQ(ui.backstage->currentLocation(), "bvgcLocationsRecentFiles");
    EXPECT_TRUE(documents()->isVisible());

    QListWidget* locations = ui.backstage->locationList();
    // The click goes to the viewport because an item view takes its mouse input there, and
    // visualItemRect is given in viewport coordinates.
    QTest::mouseClick(locations->viewport(), Qt::LeftButton, {}, locations->visualItemRect(locations->item(1)).center());
    EXPECT_EQ(ui.backstage->currentLocation(), "bvgcLocationsComputer");
    EXPECT_FALSE(documents()->isVisible());
    EXPECT_TRUE(ui.backstage->gallery("bvgcCurrentFolder")->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "bvgcLocationsComputer");

    QTest::keyClick(locations, Qt::Key_Up);
    EXPECT_EQ(ui.backstage->currentLocation(), "bvgcLocationsRecentFiles");
    EXPECT_TRUE(ui.backstage->setCurrentLocation("bvgcLocationsComputer"));
    // An unknown location name is refused and leaves the current one selected, as the next line
    // confirms.
    EXPECT_FALSE(ui.backstage->setCurrentLocation("bvgcLocationsCloud"));
    EXPECT_EQ(ui.backstage->currentLocation(), "bvgcLocationsComputer");
}

TEST_F(BackstageTest, ItemsAreShownAsGivenAndReplacedAsAWhole) {
    ASSERT_EQ(documents()->count(), 3);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const BackstageItem& shown = documents()->itemButton(index)->item();
        EXPECT_EQ(shown.hint, recentDocuments()[index].hint);
        EXPECT_EQ(shown.caption, recentDocuments()[index].caption);
        EXPECT_EQ(documents()->itemButton(index)->pinButton()->isChecked(), recentDocuments()[index].pinned);
    }
    // Replacing does not append: three items become one, index 1 then yields null instead of a
    // stale button, and an unknown gallery name is reported as false.
    ASSERT_TRUE(ui.backstage->setItems("bvgcRecentDocuments", {recentDocuments()[2]}));
    ASSERT_EQ(documents()->count(), 1);
    EXPECT_EQ(documents()->itemButton(0)->item().hint, recentDocuments()[2].hint);
    EXPECT_EQ(documents()->itemButton(1), nullptr);
    EXPECT_FALSE(ui.backstage->setItems("bvgcNoSuchGallery", {}));
}

TEST_F(BackstageTest, ClickingAnItemReportsItsHint) {
    QSignalSpy clicked(documents(), &BackstageGallery::itemClicked);
    QTest::mouseClick(documents()->itemButton(1), Qt::LeftButton);
    // Return on the focused item must report just like a click, hence two signals in the order 1,
    // 2.
    documents()->itemButton(2)->setFocus();
    QTest::keyClick(documents()->itemButton(2), Qt::Key_Return);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toString(), recentDocuments()[1].hint);
    EXPECT_EQ(clicked.at(1).at(0).toString(), recentDocuments()[2].hint);
}

TEST_F(BackstageTest, AClickHandlerMayReplaceTheItems) {
    // A window removes an entry whose file is gone from inside the click.
    QObject::connect(documents(), &BackstageGallery::itemClicked, documents(), [this](const QString&) {
        documents()->setItems({recentDocuments()[0]});
    });
    QTest::mouseClick(documents()->itemButton(1), Qt::LeftButton);
    // Objects given to deleteLater are otherwise destroyed only once control returns to an event
    // loop. Forcing it here makes a button replaced inside its own click go away within the test,
    // where a late access would show.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(documents()->count(), 1);
}

// The pin button lies inside the item, so a press on it must not count as a click on the item too.
// Item 1 starts unpinned and reports true; item 0 starts pinned and reports false.
TEST_F(BackstageTest, PinToggleReportsHintAndStateWithoutClickingTheItem) {
    QSignalSpy pinned(documents(), &BackstageGallery::pinToggled);
    QSignalSpy clicked(documents(), &BackstageGallery::itemClicked);
    QTest::mouseClick(documents()->itemButton(1)->pinButton(), Qt::LeftButton);
    QTest::mouseClick(documents()->itemButton(0)->pinButton(), Qt::LeftButton);
    ASSERT_EQ(pinned.count(), 2);
    EXPECT_EQ(pinned.at(0).at(0).toString(), recentDocuments()[1].hint);
    EXPECT_TRUE(pinned.at(0).at(1).toBool());
    EXPECT_EQ(pinned.at(1).at(0).toString(), recentDocuments()[0].hint);
    EXPECT_FALSE(pinned.at(1).at(1).toBool());
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(BackstageTest, BrowseButtonIsReported) {
    QSignalSpy browse(ui.backstage, &Backstage::browseClicked);
    // The button has to be on the visible pane before it can be clicked. It is looked up by type
    // alone, so the text check confirms that the right button was found.
    ui.backstage->setCurrentLocation("bvgcLocationsComputer");
    auto* button = ui.backstage->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Browse");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(browse.count(), 1);
}

// Leaves by Escape in the location list, by Escape on an item and by the back button. Leaving
// hides the page, so it is opened again in between, and each way out must emit dismissed once:
// three in total.
TEST_F(BackstageTest, EscapeAndTheBackButtonLeave) {
    QSignalSpy dismissed(ui.backstage, &Backstage::dismissed);
    ASSERT_TRUE(ui.backstage->isVisible());
    QTest::keyClick(ui.backstage->locationList(), Qt::Key_Escape);
    EXPECT_FALSE(ui.backstage->isVisible());

    ui.backstage->open();
    documents()->itemButton(0)->setFocus();
    QTest::keyClick(documents()->itemButton(0), Qt::Key_Escape);
    EXPECT_FALSE(ui.backstage->isVisible());

    ui.backstage->open();
    QTest::mouseClick(ui.backstage->backButton(), Qt::LeftButton);
    EXPECT_FALSE(ui.backstage->isVisible());
    EXPECT_EQ(dismissed.count(), 3);
}

TEST_F(BackstageTest, TabKeepsTheFocusOnThePage) {
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // loop below sends its keys to that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.window));
    ui.backstage->locationList()->setFocus();
    QSet<QWidget*> reached;
    for (Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
        for (int press = 0; press < 12; ++press) {
            // The receiver is looked up again for each press, since the press before moved the
            // focus. Going both forwards and backwards would reveal an exit at either end of the
            // tab chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, direction);
            ASSERT_TRUE(ui.backstage->isAncestorOf(QApplication::focusWidget())) << press;
            reached.insert(QApplication::focusWidget());
        }
    }
    EXPECT_TRUE(reached.contains(documents()->itemButton(2)));
    EXPECT_TRUE(reached.contains(documents()->itemButton(2)->pinButton()));
}

TEST_F(BackstageTest, LongTextsAreElidedWithTheFullTextAsToolTip) {
    // Wide enough for the longest description, so no tool tip may be set; at 420 pixels further
    // down, all three descriptions are cut and must be in the tool tip in full.
    ui.window.resize(2000, 600);
    QApplication::sendPostedEvents();
    for (int index = 0; index < 3; ++index) {
        EXPECT_TRUE(documents()->itemButton(index)->toolTip().isEmpty()) << "an entry shown in full needs no tool tip";
    }

    ui.window.resize(420, 600);
    QApplication::sendPostedEvents();
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const BackstageItemButton* item = documents()->itemButton(index);
        EXPECT_TRUE(item->toolTip().contains(item->item().description));
        // The pin button stays inside the item, visible at the right.
        EXPECT_TRUE(item->rect().contains(item->pinButton()->geometry()));
    }
}

// Saves the page at normal width, on the computer pane and in a narrow window for viewing. The
// test itself checks only that each picture could be saved.
TEST_F(BackstageTest, Screenshot) {
    ui.window.resize(1000, 560);
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(ui.window, "backstage").isEmpty());
    ui.backstage->setItems("bvgcCurrentFolder", {{"data", "/home/anna/JOV/data", "home » anna » JOV » data",
                                                  letterIcon(QColor(220, 170, 40), 'F'), false}});
    ui.backstage->setCurrentLocation("bvgcLocationsComputer");
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(ui.window, "backstage_computer").isEmpty());
    ui.backstage->setCurrentLocation("bvgcLocationsRecentFiles");
    ui.window.resize(460, 400);
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(ui.window, "backstage_narrow").isEmpty());
}

}  // namespace
}  // namespace jov::platform::ui
