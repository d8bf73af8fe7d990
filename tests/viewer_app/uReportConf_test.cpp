// The report configuration dialog: each activation offers exactly the
// sections the loaded file has, whatever the user ticked before.
#include "viewer/app/uReportConf.h"

#include <QCheckBox>
#include <QEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "datafile/uGlobalSharedVariables.h"

namespace jov::viewer::app {
namespace {

// Holds the address of the flag, not its value, so a row always reads what the global says at that
// moment.
struct FlagBox {
    bool* flag;
    const char* box;
};

// The shock box is missing here because its flag, NoShockChannels, has the opposite sense; the
// tests check it separately.
const FlagBox kFlagBoxes[] = {
    {&datafile::HasTemperature, "chkReportConfShowTSummary"},
    {&datafile::HasTemperatureP, "chkReportConfShowTPSummary"},
    {&datafile::HasTemperatureRH, "chkReportConfShowTRHSummary"},
    {&datafile::HasPressure, "chkReportConfShowPSummary"},
    {&datafile::HasRH, "chkReportConfShowRHSummary"},
    {&datafile::HasLight, "chkReportConfShowLSummary"},
    {&datafile::HasA1, "chkReportConfShowA1Summary"},
    {&datafile::HasA2, "chkReportConfShowA2Summary"},
    {&datafile::HasA3, "chkReportConfShowA3Summary"},
    {&datafile::HasA4, "chkReportConfShowA4Summary"},
};

// Delivers the event directly, so the dialog refreshes its boxes without being shown or getting
// real focus. sendEvent() returns after handling it, so a local event is enough.
void Activate(QDialog& dialog) {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&dialog, &activate);
}

void SetAllFlags(bool present) {
    for (const auto& row : kFlagBoxes) *row.flag = present;
    // Inverted: this flag is true when the shock section is absent.
    datafile::NoShockChannels = !present;
}

TEST(ReportConf, FlagsOffClearAndDisableBoxesTheUserTicked) {
    QMainWindow owner;
    TfrmReportConf dialog(&owner);
    EXPECT_EQ(dialog.windowTitle(), "Report configuration");
    EXPECT_TRUE(dialog.isModal());

    SetAllFlags(true);
    Activate(dialog);
    EXPECT_TRUE(dialog.chkReportConfShowShockSummary->isEnabled());
    EXPECT_TRUE(dialog.chkReportConfShowShockSummary->isChecked());
    for (const auto& row : kFlagBoxes) {
        SCOPED_TRACE(row.box);
        auto* box = dialog.findChild<QCheckBox*>(row.box);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(box->isChecked());
    }

    // The user unticks the logo and ticks everything else; a file without
    // these sections arrives.
    dialog.chkReportConfShowLogo->setChecked(false);
    SetAllFlags(false);
    // One section stays present, so the loop below expects Light enabled and ticked and the other
    // nine cleared. A dialog that simply switched everything off would fail.
    datafile::HasLight = true;
    Activate(dialog);
    EXPECT_TRUE(dialog.chkReportConfShowLogo->isChecked());
    EXPECT_TRUE(dialog.chkReportConfShowLogo->isEnabled());
    EXPECT_FALSE(dialog.chkReportConfShowShockSummary->isEnabled());
    EXPECT_FALSE(dialog.chkReportConfShowShockSummary->isChecked());
    for (const auto& row : kFlagBoxes) {
        SCOPED_TRACE(row.box);
        auto* box = dialog.findChild<QCheckBox*>(row.box);
        EXPECT_EQ(box->isEnabled(), *row.flag);
        EXPECT_EQ(box->isChecked(), *row.flag);
    }
    // The flags are globals shared with other tests. SetAllFlags(false) leaves NoShockChannels
    // true, so it has to be put back afterwards.
    SetAllFlags(false);
    datafile::NoShockChannels = false;
}

TEST(ReportConf, FixedSizeCentredOnItsWindowAndClosedByItsButtons) {
    QMainWindow owner;
    owner.setGeometry(100, 100, 900, 700);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TfrmReportConf dialog(&owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // Centres are whole pixels, so odd and even sizes can round apart; up to two pixels in total
    // are allowed.
    EXPECT_LE((dialog.geometry().center() - owner.geometry().center()).manhattanLength(), 2);
    dialog.btnReportConfigOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The same dialog is used again, so its result has to change from Accepted to Rejected.
    dialog.show();
    dialog.cxReportConfigCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace jov::viewer::app
