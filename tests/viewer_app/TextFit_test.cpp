// Every view and page of the viewer at a common screen size and at the
// smallest size its window allows, on a file with every sensor and many
// shock events: no text of any label, button, group box, tab, combo box,
// dock title, grid header, chart title, axis or legend entry is cut.
#include <QAction>
#include <QCheckBox>
#include <QLayout>
#include <QTabBar>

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

constexpr std::int64_t kTicksPerSecond = 1024 * 1000;
// 2025-03-14 09:35:00 in logger ticks since 1899-12-30.
constexpr std::int64_t kMissionStart = (45730LL * 86400 + 9 * 3600 + 35 * 60) * kTicksPerSecond;

// Every environment sensor a logger has, a reading a minute for a day, and
// 60 shock events of growing strength spread over that day.
fixtures::LoggerFileSpec EverySensorFile() {
    fixtures::LoggerFileSpec fileSpec;
    constexpr int kEvents = 60;
    constexpr int kMinutes = 24 * 60;
    for (int event = 0; event < kEvents; ++event) {
        const float g = 1.5f + 0.25f * static_cast<float>(event);
        std::vector<std::array<float, 3>> samples;
        for (int sample = 0; sample < 40; ++sample) {
            const float wave = (sample % 8 < 4 ? 1.0f : -1.0f) * g / static_cast<float>(1 + sample / 8);
            samples.push_back({wave, -0.5f * wave, 0.25f * wave});
        }
        // Starts at whole seconds and at milliseconds of one to three digits.
        const std::int64_t start = kTicksPerSecond * (600 + event * 1380LL) + fixtures::kTicksPerMs * (event * 37 % 1000);
        fileSpec.AddShockEvent(kMissionStart + start, 1024, samples);
    }
    // Battery, temperature, humidity, pressure, light, the three positions,
    // the temperatures of the humidity and pressure sensors: a value near
    // each one's usual reading and its swing.
    struct Reading {
        std::uint16_t source;
        float base;
        float swing;
    };
    for (const Reading reading : {Reading{10, 3.6f, 0.1f}, Reading{11, 21.5f, 12.0f}, Reading{12, 45.0f, 30.0f},
                                  Reading{13, 1013.0f, 25.0f}, Reading{14, 350.0f, 900.0f}, Reading{16, -0.98f, 0.04f},
                                  Reading{17, 0.02f, 0.03f}, Reading{18, 0.11f, 0.05f}, Reading{19, 21.0f, 11.0f},
                                  Reading{20, 22.0f, 10.0f}}) {
        auto& channel = fileSpec.channels.emplace_back(fixtures::MakeChannel(reading.source));
        for (int minute = 0; minute <= kMinutes; ++minute) {
            const float phase = static_cast<float>((minute * (reading.source + 3)) % 97) / 97.0f;
            channel.Add(kMissionStart + kTicksPerSecond * 60 * minute, reading.base + reading.swing * (phase - 0.5f));
        }
    }
    std::array<fixtures::FixtureAlarm, 15> alarms{};
    alarms[1] = {true, 1, 25.0f, 0.0f};   // temperature above 25 °C
    alarms[2] = {true, 3, 55.0f, 35.0f};  // humidity outside [35, 55] %rH
    fileSpec.alarms = alarms;
    fileSpec.mission = fixtures::DefaultMission();
    fileSpec.mission->adxl_level_on = 6;
    return fileSpec;
}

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

    void showTab(const char* tab) { ASSERT_TRUE(window->Ribbon()->setCurrentTab(tab)) << tab; }

    std::unique_ptr<TJovMainForm> window;
};

TEST_P(TextFitsEveryViewerView, NoTextIsCut) {
    const std::string path = WriteFile("data/every sensor.j420", EverySensorFile());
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
