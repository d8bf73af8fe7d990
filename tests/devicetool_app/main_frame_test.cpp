// The main frame with the simulated logger: the scan shows a tile, a click
// and the read button write a data file that the viewer's reader loads and
// the file list shows, and a failure reaches the status line and tooltip.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

#include "devicelink/ubTransfer.h"
#include "devicetool/uDevices.h"
#include "platform/messages.h"
#include "devicetool/uPortScan.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/fixtures/ReaderHarness.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using namespace jov;
using devicetool::TDeviceBox;
using tooltest::DeviceToolWindow;
using test::SaveScreenshot;

// Drives the main window by mouse clicks, direct timer calls and posted messages against a
// simulated logger, then reads back labels, tile state, stored files, dialogs and launches.
// Widgets are found by object name, so a renamed widget shows up only when the tests run. A test
// connects the logger first, because the tile and its chain come from that scan. Results of a
// transfer arrive through the event loop, so checks on them wait for the chain to finish, while
// checks placed straight after a click pin down what the click handler does itself.
QString Text(QWidget& parent, const char* name) {
    auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name));
    // A label that is not found gives a text with its name, so the comparison fails with "<missing
    // PosNo>" instead of crashing on a null pointer.
    return label != nullptr ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Gives null for an unknown name, and the callers dereference the result at once: a renamed button
// ends the test run, not just one check.
QToolButton* Button(QWidget& parent, const char* name) {
    return parent.findChild<QToolButton*>(QString::fromLatin1(name));
}

// More than a handful of colours: the grab shows something.
bool NotBlank(const QImage& image) {
    // Every fourth pixel in both directions is enough: a 100 x 40 image gives 25 x 10 = 250
    // samples. An empty image gives none and counts as blank.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    }
    return colours.size() > 8;
}

TEST_F(DeviceToolWindow, ScanShowsTheLoggerAsATile) {
    frame->Timer1Timer();
    // Read before connectLogger(), which ends with the "added" text in the same label.
    EXPECT_EQ(Text(*frame, "lblStatus"), QString::fromLatin1(devicetool::kSearchingText));
    // A failed ASSERT inside the helper leaves only the helper. The macro ends the test here as
    // well, before tile() is dereferenced.
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = *tile();
    EXPECT_EQ(t.objectName(), QStringLiteral("csDevice421337"));
    EXPECT_EQ(Text(t, "SerNum"), QStringLiteral("SN: 421337"));
    // The chain's SerNum already carries the "SN: " prefix; the tile shows it unchanged.
    EXPECT_EQ(Text(t, "SerNum").toStdString(), t.chain().SerNum);
    EXPECT_TRUE(t.isVisible());
    EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
    EXPECT_EQ(Text(t, "PosNo"), QStringLiteral("1"));
    EXPECT_EQ(Text(t, "imgStatus"), QStringLiteral("Unread data"));
    EXPECT_EQ(Text(*frame, "lblStatus"), QString::fromLatin1(devicetool::kAddedText));
    EXPECT_FALSE(frame->findChild<QLabel*>(QStringLiteral("imgStatusWarning"))->isVisible());
    // Nothing selected: no action but the set-up and viewer buttons.
    EXPECT_FALSE(Button(*frame, "btnRead")->isEnabled());
    EXPECT_FALSE(Button(*frame, "btnStart")->isEnabled());
    EXPECT_TRUE(Button(*frame, "btnConf")->isEnabled());
}

TEST_F(DeviceToolWindow, ASecondScanKeepsTheTile) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    frame->Timer1Timer();
    // The count below proves something only once the second scan has ended; checked at once, it
    // would be 1 whatever the scan did later.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return frame->findChild<QLabel*>(QStringLiteral("lblStatus"))->text() ==
                        QString::fromLatin1(devicetool::kNoNewDeviceText); },
        tooltest::kWaitMs));
    EXPECT_EQ(frame->tileCount(), 1);
}

TEST_F(DeviceToolWindow, ClickAndReadWritesTheFileTheListShows) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = *tile();
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
    // The buttons follow the selection: btnRead was disabled with nothing selected and must be
    // enabled after this click.
    ASSERT_TRUE(t.chain().isChecked);
    EXPECT_TRUE(Button(*frame, "btnRead")->isEnabled());
    EXPECT_TRUE(Button(*frame, "btnReadStart")->isEnabled());
    EXPECT_FALSE(Button(*frame, "btnStop")->isEnabled());

    QTest::mouseClick(Button(*frame, "btnRead"), Qt::LeftButton);
    // No event loop turn lies between the click and this check, so the tile has to change boxes in
    // the click handler, not when the transfer first reports.
    EXPECT_EQ(t.chain().box, TDeviceBox::sbProcessingDevices);
    // Both conditions are needed: the file in the list shows that it was stored, and the chain
    // must also have finished before its box and labels are read. On a timeout the chain's answer
    // is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->fileList().size() == 1 && !t.chain().isProcessing(); },
                                tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());

    const std::string file = frame->fileList().front();
    EXPECT_TRUE(std::filesystem::exists(file));
    // Existence alone would accept a truncated file, so it is loaded as well.
    const fixtures::LoadOutcome loaded = fixtures::LoadWithReader(file);
    EXPECT_TRUE(loaded.done()) << loaded.code;

    EXPECT_EQ(t.chain().box, TDeviceBox::sbUnLockedDevices);
    EXPECT_EQ(Text(t, "lblActive"), QStringLiteral("Inactive"));
    // This label said "Unread data" after connecting; the read-out changes it together with
    // IsReadout.
    EXPECT_EQ(Text(t, "imgStatus"), QStringLiteral("No data"));
    EXPECT_EQ(t.chain().DeviceInfo.IsReadout, "Yes");

    QTest::mouseClick(Button(*frame, "btnSV"), Qt::LeftButton);
    auto* list = frame->findChild<QTreeView*>(QStringLiteral("vstRecordList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    QAbstractItemModel& model = *list->model();
    // Asserted first, because the indexes below are valid only if row 0 exists. Column 0 holds the
    // running number and the check mark, 1 the serial number, 2 the date and 3 the full path.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("SN: 421337"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString().toStdString(), file);
    EXPECT_FALSE(model.data(model.index(0, 2)).toString().isEmpty());
    // No row has been clicked yet: the file just read is already the one to open.
    EXPECT_EQ(frame->openFileName(), file);
    // The columns are fitted to their texts: no serial number or date cut off.
    for (int column = 1; column <= 2; ++column) {
        const QString text = model.data(model.index(0, column)).toString();
        // Strictly greater, since a cell also needs some margin around its text.
        EXPECT_GT(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text)) << column;
    }

    // Double click: the report program on that file; the button: the viewer.
    const QPoint cell = list->visualRect(model.index(0, 1)).center();
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates too; sent to the tree itself, the clicks would miss the cell.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("btnOpenFileSV")), Qt::LeftButton);
    // Only the first and the last launch are compared, so the number is a lower bound. The flag is
    // false for the report program and true for the viewer.
    ASSERT_GE(launches.size(), 2u);
    EXPECT_EQ(launches.front(), std::make_pair(file, false));
    EXPECT_EQ(launches.back(), std::make_pair(file, true));

    QTest::mouseClick(Button(*frame, "btnSV"), Qt::LeftButton);
    const QString shot = SaveScreenshot(*frame, QStringLiteral("devicetool_main_after_read"));
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(DeviceToolWindow, StartIsRefusedForALoggerWithDataNeverReadOut) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    QTest::mouseClick(tile(), Qt::LeftButton, {}, QPoint(20, 20));
    // The precondition of the refusal; without unread data the start would have no such reason to
    // be turned down.
    ASSERT_TRUE(tile()->chain().HasUnreadData);
    QTest::mouseClick(Button(*frame, "btnStart"), Qt::LeftButton);
    const auto boxes = dialogs.messageQuestions();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, devicetool::kStartRefusedText);
    // No transfer object means that the refusal came before anything was sent to the logger, not
    // after a start that was broken off.
    EXPECT_EQ(tile()->chain().controller().transfer(), nullptr);
    EXPECT_EQ(tile()->chain().box, TDeviceBox::sbUnLockedDevices);
}

TEST_F(DeviceToolWindow, ReadAndStartEndsInTheStartedBox) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TfrmDevice& t = *tile();
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(Button(*frame, "btnReadStart"), Qt::LeftButton);
    // One click chains the read-out and the start. Waiting for the final box covers both steps,
    // and the file list below shows that the first was not skipped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.chain().box == TDeviceBox::sbLockedDevices; }, tooltest::kWaitMs))
        << t.chain().FsAnswer;
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(frame->fileList().size(), 1u);
    EXPECT_EQ(Text(t, "PosNo"), QStringLiteral("1"));
    EXPECT_TRUE(t.findChild<QLabel*>(QStringLiteral("imgCheckbox"))->isVisible());
    // The selection is dropped on the way to the new box, although the tile's check box stays
    // visible.
    EXPECT_FALSE(t.chain().isChecked);
    SaveScreenshot(*frame, QStringLiteral("devicetool_started"));
}

// A readout posts progress far more often than a screen can show it: the
// tile keeps the latest value and paints it from one timer.
TEST_F(DeviceToolWindow, ProgressReachesTheTileOnlyThroughItsPaintTimer) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    devicetool::TTileChain& chain = tile()->chain();
    const int before = chain.progressPosition;
    // Sixty messages are queued before any is handled, as in a fast readout; the last one carries
    // 60.
    for (int percent = 1; percent <= 60; ++percent) {
        ASSERT_TRUE(platform::PostMessage(tile()->TransferWindow(), devicelink::WM_TRANSFER,
                                          devicelink::THREAD_PROGRESS, percent));
    }
    // Delivers the queued messages but fires no timer, so the tile has received all sixty values
    // and must still show the old position.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(chain.progressPosition, before);
    // Waiting runs the event loop, which lets the paint timer fire; it has one second to bring the
    // position to 60.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chain.progressPosition == 60; }, 1000)) << chain.progressPosition;
}

TEST_F(DeviceToolWindow, AFailureGoesToTheStatusLineAndTheTooltip) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    // Both changes come after connecting, because a silent logger would not answer the scan. The
    // short timeout keeps the failing request from holding up the test.
    replyTimeout = std::chrono::milliseconds(100);
    sim.setFaults({.silent = true});
    ASSERT_EQ(devicetool::BatTimerTimer(*devicetool::DeviceList), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return tile()->chain().FFormatResult == devicetool::TfrmProgressResult::tfprERROR; },
                                tooltest::kWaitMs));
    ASSERT_TRUE(waitIdle());
    const QString status = Text(*frame, "lblStatus");
    // The serial number in front tells which logger failed when several tiles are shown.
    EXPECT_TRUE(status.startsWith(QStringLiteral("SN: 421337: "))) << status.toStdString();
    EXPECT_FALSE(status.contains(QLatin1Char('\n')));
    EXPECT_FALSE(status.contains(QLatin1Char('\r')));
    EXPECT_TRUE(frame->findChild<QLabel*>(QStringLiteral("imgStatusWarning"))->isVisible());
    // With plain text, characters such as < in an error message are shown and not taken as markup.
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("lblStatus"))->textFormat(), Qt::PlainText);
    // A tooltip may be rendered as rich text, so it must hold the escaped form: "a<b" in the
    // status line is "a&lt;b" here.
    EXPECT_TRUE(tile()->toolTip().contains(status.toHtmlEscaped())) << tile()->toolTip().toStdString();
}

TEST_F(DeviceToolWindow, GrabOfATileShowsIt) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    const QImage image = tile()->grab().toImage();
    EXPECT_TRUE(NotBlank(image));
    EXPECT_FALSE(SaveScreenshot(*tile(), QStringLiteral("devicetool_tile")).isEmpty());
    EXPECT_FALSE(SaveScreenshot(*frame, QStringLiteral("devicetool_main")).isEmpty());
    EXPECT_TRUE(NotBlank(frame->grab().toImage()));
}

TEST_F(DeviceToolWindow, TheOnlineButtonShowsTheLoggersValues) {
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    QTest::mouseClick(tile()->findChild<QToolButton*>(QStringLiteral("btnOnlineView")), Qt::LeftButton);
    // The view and the serial number change with the click, before any value has arrived; the
    // loading panel is checked only after the transfer is idle.
    EXPECT_EQ(frame->currentView(), devicetool::TGUICurView::tgcvDEVINFO);
    EXPECT_EQ(Text(*frame, "SerNumOnline"), QStringLiteral("SN: 421337"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(frame->findChild<QLabel*>(QStringLiteral("pnlEnvDataLoading"))->isVisible());
    // The mission's logger measures BAT, T, RH and p.
    QStringList shown;
    // A hidden label is still found in the group, so only visible ones count as shown.
    for (const QLabel* label : frame->findChild<QWidget*>(QStringLiteral("grbEnvData"))->findChildren<QLabel*>()) {
        if (label->isVisible()) shown << label->text();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Temperature:"))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Humidity:"))) << shown.join(QLatin1Char('|')).toStdString();
    SaveScreenshot(*frame, QStringLiteral("devicetool_device_info"));
    QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("cxImage4")), Qt::LeftButton);
    EXPECT_EQ(frame->currentView(), devicetool::TGUICurView::tgcvMAIN);
}

// The values of the environment group, as shown.
QStringList ShownEnvironment(QWidget& frame) {
    QStringList shown;
    auto* group = frame.findChild<QWidget*>(QStringLiteral("grbEnvData"));
    for (const QLabel* label : group->findChildren<QLabel*>()) {
        // The loading panel is a QLabel too; counted as a value, it would keep the list from being
        // empty while values load.
        if (label->isVisible() && label->objectName() != QStringLiteral("pnlEnvDataLoading")) shown << label->text();
    }
    return shown;
}

// Opening another logger's values brings the loading panel to the front:
// the values of the logger viewed before are gone until the new ones came.
TEST_F(DeviceToolWindow, AnotherLoggersValuesHideTheOldOnesUntilTheyArrive) {
    testsim::SimLogger& second = addLogger(tooltest::kSimSerial + 1);
    // Gives the second logger a reading of its own before it connects. With equal readings, the
    // last check could not tell new values from those left over from the first logger.
    second.updateState([](testsim::SimState& s) { s.device.raw[1] = 2500; });
    ASSERT_NO_FATAL_FAILURE(connectLoggers());
    auto* loading = frame->findChild<QLabel*>(QStringLiteral("pnlEnvDataLoading"));
    auto openValues = [&](devicetool::TfrmDevice& t) {
        QTest::mouseClick(t.findChild<QToolButton*>(QStringLiteral("btnOnlineView")), Qt::LeftButton);
    };

    devicetool::TfrmDevice& first = *tileOf(tooltest::kSimSerial);
    openValues(first);
    ASSERT_TRUE(waitIdle(first));
    const QStringList firstValues = ShownEnvironment(*frame);
    ASSERT_TRUE(firstValues.contains(QStringLiteral("Temperature:"))) << firstValues.join('|').toStdString();
    EXPECT_FALSE(loading->isVisible());

    devicetool::TfrmDevice& other = *tileOf(tooltest::kSimSerial + 1);
    openValues(other);
    EXPECT_EQ(Text(*frame, "SerNumOnline"), QStringLiteral("SN: %1").arg(tooltest::kSimSerial + 1));
    // Checked before the event loop runs again: the click itself must raise the panel and hide the
    // old values, or they would stand under the new serial number for a moment.
    EXPECT_TRUE(loading->isVisible());
    EXPECT_TRUE(ShownEnvironment(*frame).isEmpty()) << ShownEnvironment(*frame).join('|').toStdString();
    SaveScreenshot(*frame, QStringLiteral("devicetool_device_info_loading"));

    ASSERT_TRUE(waitIdle(other));
    EXPECT_FALSE(loading->isVisible());
    const QStringList otherValues = ShownEnvironment(*frame);
    EXPECT_TRUE(otherValues.contains(QStringLiteral("Temperature:"))) << otherValues.join('|').toStdString();
    EXPECT_NE(otherValues, firstValues);
}

}  // namespace
