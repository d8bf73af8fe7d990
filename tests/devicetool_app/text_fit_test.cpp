// Every view of the device tool at a common screen size and at the smallest
// size its window allows, with a simulated logger: no text of any label,
// button, group box, combo box or list header is cut.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include "devicetool/app/uMain.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/TextFit.h"

namespace {

using namespace jov;
using devicetool::TGUICurView;
using tooltest::Child;
using tooltest::DeviceToolWindow;

// The main window's client area is the frame: it has no menu, no status
// bar and no margins around the frame.
class TextFitsEveryView : public DeviceToolWindow, public ::testing::WithParamInterface<QSize> {
protected:
    void expectNothingCut(const char* view) {
        SCOPED_TRACE(view);
        QCoreApplication::sendPostedEvents();
        const auto cut = test::FindCutTexts(*frame);
        EXPECT_TRUE(cut.empty()) << test::Describe(cut);
        const QSize size = GetParam();
        test::SaveScreenshot(*frame, QStringLiteral("devicetool_fit_%1_%2x%3")
                                         .arg(QString::fromLatin1(view))
                                         .arg(size.width())
                                         .arg(size.height()));
    }

    void click(QWidget& parent, const char* name) { QTest::mouseClick(&Child<QAbstractButton>(parent, name), Qt::LeftButton); }
};

TEST_P(TextFitsEveryView, NoTextIsCut) {
    frame->resize(GetParam());
    ASSERT_NO_FATAL_FAILURE(connectLogger());
    expectNothingCut("idle");

    // The device information of the logger, with its environment values.
    click(*tile(), "btnOnlineView");
    ASSERT_EQ(frame->currentView(), TGUICurView::tgcvDEVINFO);
    ASSERT_TRUE(waitIdle());
    expectNothingCut("device_information");
    click(*frame, "cxImage4");

    // The set-up page with every limit row on, in a mode with two limits.
    click(*frame, "btnConf");
    ASSERT_EQ(frame->currentView(), TGUICurView::tgcvSETUP);
    QWidget& page = Child<QWidget>(*frame, "pnlMainConfigArea");
    for (const char* row : {"T", "RH", "P", "L", "PosX", "PosY", "PosZ"}) {
        const std::string suffix(row);
        Child<QCheckBox>(page, ("tswLimitEnabled" + suffix).c_str()).setChecked(true);
        Child<QComboBox>(page, ("cmbLimitMode" + suffix).c_str()).setCurrentIndex(2);  // >L1 AND <L2
    }
    expectNothingCut("setup");
    click(page, "btnSetUpCancel");

    // The file list with the file of a read-out.
    QTest::mouseClick(tile(), Qt::LeftButton, {}, QPoint(20, 20));
    click(*frame, "btnRead");
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame->fileList().size() == 1; }, tooltest::kWaitMs));
    ASSERT_TRUE(waitIdle());
    click(*frame, "btnSV");
    ASSERT_TRUE(Child<QWidget>(*frame, "pnlMainFiles").isVisible());
    expectNothingCut("files");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, TextFitsEveryView,
                         ::testing::Values(QSize(1600, 1000),
                                           QSize(devicetool::TMainForm::kMinWidth, devicetool::TMainForm::kMinHeight)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
