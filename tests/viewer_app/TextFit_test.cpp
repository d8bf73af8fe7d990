// Every view and page of the viewer at a common screen size and at the
// smallest size its window allows, on a file with every sensor and many
// shock events: no text of any label, button, group box, tab, combo box,
// dock title, grid header, chart title, axis, legend entry or chart tool is
// cut, and no tool-bar button folded away.
#include <QAction>
#include <QCheckBox>
#include <QLayout>
#include <QTabBar>
#include <QToolButton>
#include <set>

#include "platform/ui/Backstage.h"
#include "platform/ui/MemTableView.h"
#include "platform/ui/Ribbon.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/TextFit.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

QString SizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

class TextFitsEveryViewerView : public MainLoadTest, public ::testing::WithParamInterface<QSize> {
protected:
    void TearDown() override { window.reset(); }

    void expectNothingCut(const char* view) {
        SCOPED_TRACE(view);
        // Queued layout, column widths and replots first, as a user would see them.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(window->size(), GetParam()) << "the view made the window grow";
        const QSize needed = window->layout()->totalMinimumSize();
        EXPECT_TRUE(needed.width() <= window->width() && needed.height() <= window->height())
            << "the view needs " << needed.width() << "x" << needed.height() << ": its parts overlap";
        const auto cut = jov::test::FindCutTexts(*window);
        EXPECT_TRUE(cut.empty()) << jov::test::Describe(cut);
        jov::test::SaveScreenshot(
            *window, QStringLiteral("viewer_fit_%1_%2").arg(QString::fromLatin1(view), SizeName(GetParam())));
    }

    // At a common screen size the docks show each row's ID, date and first
    // value without a scroll.
    void expectLeadingColumnsInView() {
        for (const TTableGrid grid : {TTableGrid::Shocks, TTableGrid::Sensors, TTableGrid::Battery}) {
            const QTableView& view = *window->Tables()->View(grid);
            SCOPED_TRACE(view.objectName().toStdString());
            for (int column = 0; column < 3; ++column) {
                EXPECT_LE(view.columnViewportPosition(column) + view.columnWidth(column), view.viewport()->width())
                    << "column " << column << " is out of view";
            }
        }
    }

    // Every button of the sensors chart's tool row in view, none folded
    // away or cut by the row's edge; a narrow chart takes a second row.
    void expectSensorsToolsInView() {
        const QWidget* bar = window->findChild<QWidget*>("pnlSensorsChartTools");
        ASSERT_NE(bar, nullptr);
        std::set<int> rows;
        for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
            if (button->objectName() == "btnToolsSensorsChartColors") continue;  // not offered
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(bar->rect().contains(button->geometry()));
            rows.insert(button->geometry().center().y());
        }
        EXPECT_LE(rows.size(), 2U);
    }

    void showTab(const char* tab) { ASSERT_TRUE(window->Ribbon()->setCurrentTab(tab)) << tab; }

    std::unique_ptr<TJovMainForm> window;
};

TEST_P(TextFitsEveryViewerView, NoTextIsCut) {
    const std::string path = WriteFile("data/every sensor.j420", fixtures::EverySensorFile());
    window = NewScriptedWindow();
    ShowAtSize(*window, GetParam());
    ASSERT_EQ(window->size(), GetParam()) << "the window does not allow this size";
    window->resize(1, 1);
    EXPECT_EQ(window->size(), QSize(TJovMainForm::kMinWidth, TJovMainForm::kMinHeight));
    window->resize(GetParam());
    expectNothingCut("welcome");

    window->OpenFromEntry(path);
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    expectNothingCut("shock");
    showTab("tabShockTools");
    expectNothingCut("shock_tools");
    showTab("tabHome");

    TShockEventCharts* selected = window->Charts()->SelectedEventCharts();
    window->ChartAction("actShockShowTable")->trigger();
    selected->SpectrumSwitch()->setChecked(true);
    expectNothingCut("shock_spectrum");
    selected->SpectrumSwitch()->setChecked(false);
    expectNothingCut("shock_table");

    window->Tables()->FilterActiveAction()->trigger();
    expectNothingCut("shock_filtered");
    window->Tables()->FilterActiveAction()->trigger();

    window->actSetViewOverviewExecute();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, TSensorItem::Temp);
    window->AssignSensorToAxis(TSensorAxis::LeftOuter, TSensorItem::RH);
    window->AssignSensorToAxis(TSensorAxis::RightInner, TSensorItem::Pressure);
    window->AssignSensorToAxis(TSensorAxis::RightOuter, TSensorItem::A1);
    expectNothingCut("overview");
    expectSensorsToolsInView();
    if (GetParam().width() >= 1600) expectLeadingColumnsInView();

    platform::ui::Backstage* backstage = window->Backstage();
    backstage->open();
    for (const char* location : {"bvgcLocationsRecentFiles", "bvgcLocationsComputer", "bvgcLocationsOptions"}) {
        ASSERT_TRUE(backstage->setCurrentLocation(location));
        expectNothingCut(location);
    }
    backstage->dismiss();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, TextFitsEveryViewerView,
                         ::testing::Values(QSize(1600, 1000), QSize(TJovMainForm::kMinWidth, TJovMainForm::kMinHeight)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return SizeName(info.param).toStdString();
                         });

}  // namespace
}  // namespace jov::viewer::app::test
