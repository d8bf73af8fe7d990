// Flows through the real main window over files read by the real pipeline:
// every view follows the window's state as a user changes it (the event
// marker lines, the date and number formats, the selection of the first
// Shock view), the A names keep clear of the tables' field names, a file
// without shock channels opens without its Shock view, a failed open leaves
// the window as a fresh one, an open during a load changes nothing, and the
// axis menus and panel switches follow the shown file and the view.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "platform/format.h"
#include "platform/ui/Backstage.h"
#include "platform/ui/DockLayout.h"
#include "platform/ui/MemTableModel.h"
#include "platform/ui/MemTableView.h"
#include "platform/ui/Ribbon.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

constexpr std::int64_t kTicksPerSecond = 1024 * 1000;

// The three-shock file with humidity and the analogue input A1 ("Pos x")
// every second from 0 to 20 s beside its temperature and battery.
fixtures::LoggerFileSpec ShocksAndSensors() {
    fixtures::LoggerFileSpec fileSpec = fixtures::ThreeShockFile();
    auto& humidity = fileSpec.channels.emplace_back(fixtures::MakeChannel(12));
    auto& a1 = fileSpec.channels.emplace_back(fixtures::MakeChannel(16));
    for (int i = 0; i <= 20; ++i) {
        humidity.Add(kTicksPerSecond * i, 40.0f + static_cast<float>(i));
        a1.Add(kTicksPerSecond * i, 0.5f);
    }
    return fileSpec;
}

fixtures::LoggerFileSpec Without(fixtures::LoggerFileSpec fileSpec, std::uint16_t source) {
    std::erase_if(fileSpec.channels, [source](const fixtures::FixtureChannel& c) { return c.source == source; });
    return fileSpec;
}

// What a user sees of the window's frame.
struct WindowLook {
    QString centralPanel;
    bool loadingPanel = false;
    bool shockTools = false;
    bool overviewTools = false;
    std::array<bool, 4> groups{};  // navigator, view, layout, shock
    std::array<bool, 4> docks{};   // navigator, mission details, sensors, battery
    TActiveView view = TActiveView::None;
    bool openEnabled = false;
    QString caption;  // the window of no file reads the same, whatever happened before
    bool operator==(const WindowLook&) const = default;
};

WindowLook LookOf(const TJovMainForm& window) {
    WindowLook look;
    look.centralPanel = window.findChild<QStackedWidget*>("pnlCentral")->currentWidget()->objectName();
    look.loadingPanel = window.findChild<QFrame*>("pnlLoading")->isVisible();
    look.shockTools = window.Ribbon()->isContextualTabGroupVisible("Shock Tools");
    look.overviewTools = window.Ribbon()->isContextualTabGroupVisible("Overview Tools");
    const char* groups[] = {"btngrpNavigator", "btngrpView", "btngrpLayout", "btngrpShock"};
    for (std::size_t g = 0; g < 4; ++g) look.groups[g] = window.Ribbon()->group(groups[g])->isVisible();
    const char* docks[] = {"dxDockPanelNavigator", "dxDockPanelMissionDetails", "dxDockPanelSensorGridTemp",
                           "dxDockPanelSensorGridBattery"};
    for (std::size_t d = 0; d < 4; ++d) look.docks[d] = window.findChild<platform::ui::DockPanel*>(docks[d])->isOpen();
    look.view = window.ActiveView();
    look.openEnabled = window.findChild<QAction*>("actFileOpen")->isEnabled();
    look.caption = window.windowTitle();
    return look;
}

class ShownFileFlowTest : public MainLoadTest {
protected:
    void TearDown() override { window.reset(); }
    // A window on `fileSpec`, shown at a desktop's size, the load done.
    void OpenShown(const fixtures::LoggerFileSpec& fileSpec, const std::string& name = "data/shown.j420") {
        const std::string path = WriteFile(name, fileSpec);
        window = NewScriptedWindow({QString::fromStdString(path)});
        ShowAtSize(*window, QSize(1600, 900));
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown)
            << (script->messages.empty() ? "" : script->messages[0].text);
    }
    TViewerState& State() const { return window->State(); }
    const TChartData& Data() const { return window->Load()->Pipeline().Chart(); }
    // A click on the row of event `id` in the shock grid (after the band
    // took in the whole file).
    void ClickShockRow(int id) {
        window->Navigator()->Action("actNavSetIntAll")->trigger();
        platform::ui::MemTableView* grid = window->Tables()->View(TTableGrid::Shocks);
        const platform::MemTable& table = window->Tables()->Model(TTableGrid::Shocks)->table();
        const int idField = table.FieldByName("ID");
        for (std::size_t row = 0; row < table.RecordCount(); ++row) {
            if (table.IntegerAt(table.ViewRow(row), idField) != id) continue;
            const QModelIndex cell = grid->model()->index(static_cast<int>(row), 1);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
            return;
        }
        ADD_FAILURE() << "no row of event " << id;
    }
    // The three event marker lines at `time` and drawn.
    void ExpectMarkerLinesAt(double time) const {
        const platform::ui::ColourLine* lines[] = {window->SensorsChart()->ChartLineOV(),
                                                   window->Navigator()->ChartLineNav(),
                                                   window->Charts()->EventsChart()->ChartLineShock()};
        for (const platform::ui::ColourLine* line : lines) {
            SCOPED_TRACE(lines[0] == line ? "sensors chart" : lines[1] == line ? "navigator" : "events chart");
            EXPECT_DOUBLE_EQ(line->value(), time);
            EXPECT_TRUE(line->active());
        }
    }

    std::unique_ptr<TJovMainForm> window;
};

TEST_F(ShownFileFlowTest, SelectingAnEventMovesTheMarkerLinesOfAllThreeCharts) {
    OpenShown(ShocksAndSensors());
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    ASSERT_EQ(State().SelectedEvent(), 1);  // the strongest
    ExpectMarkerLinesAt(Data().Shocks.x[1]);

    ClickShockRow(2);
    EXPECT_EQ(State().SelectedEvent(), 2);
    ExpectMarkerLinesAt(Data().Shocks.x[2]);
    window->actSetViewOverviewExecute();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, TSensorItem::Temp);
    EXPECT_TRUE(window->SensorsChart()->ChartLineOV()->active());
    jov::test::SaveScreenshot(*window, "viewer_overview_selected_event_line");
}

TEST_F(ShownFileFlowTest, AClickInTheSensorsChartMovesAllThreeMarkerLines) {
    OpenShown(ShocksAndSensors());
    window->actSetViewOverviewExecute();
    window->AssignSensorToAxis(TSensorAxis::LeftInner, TSensorItem::Temp);
    platform::ui::Chart* plot = window->SensorsChart()->ChartAllSensors();
    plot->replot();
    const QPoint inside = plot->plotRect().center() + QPoint(60, 0);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, inside);
    const double clicked = plot->xAxis->pixelToCoord(inside.x());
    EXPECT_NE(clicked, Data().Shocks.x[1]);
    ExpectMarkerLinesAt(clicked);
    EXPECT_EQ(State().SelectedEvent(), 1);  // the click selects nothing
}

TEST_F(ShownFileFlowTest, ADateFormatChangeReachesTheGridsOfTheShownFile) {
    // The second window starts with the first one's format: each row picks
    // another.
    const struct {
        const char* name;
        fixtures::LoggerFileSpec fileSpec;
        std::vector<TTableGrid> grids;
        int formatIndex;
        std::string format;
    } rows[] = {
        {"with a battery", ShocksAndSensors(),
         {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors, TTableGrid::Battery}, 10, "dd.mm.yy"},
        {"without a battery", Without(ShocksAndSensors(), 10),
         {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors}, 7, "yyyy.mm.dd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenShown(row.fileSpec);
        // The whole file as the window: every grid has a first row.
        window->Navigator()->Action("actNavSetIntAll")->trigger();
        window->findChild<QComboBox*>("cmbSettingsDateTimeFormat")->setCurrentIndex(row.formatIndex);
        for (const TTableGrid grid : row.grids) {
            SCOPED_TRACE(static_cast<int>(grid));
            const platform::ui::MemTableModel* model = window->Tables()->Model(grid);
            const platform::MemTable& table = model->table();
            const int field = table.FieldByName("Date/Time");
            const std::string expected =
                platform::FormatDateTime(row.format + " hh:nn:ss.z", table.DateTimeAt(table.ViewRow(0), field));
            EXPECT_EQ(model->data(model->index(0, field)).toString().toStdString(), expected);
        }
        jov::test::SaveScreenshot(*window->findChild<QWidget*>("dxDockPanelMissionDetails"),
                                  QString("viewer_shock_grid_date_format_%1").arg(row.formatIndex));
        // The tables the exports and the cards read follow as well.
        const TJovTables& tables = window->Load()->Pipeline().Tables();
        EXPECT_EQ(tables.ClientDataSet1.FieldDef(tables.ClientDataSet1.FieldByName("Date/Time")).DisplayFormat,
                  row.format + " hh:nn:ss");
        EXPECT_EQ(tables.ClientDataSet2.FieldDef(tables.ClientDataSet2.FieldByName("Date and Time")).DisplayFormat,
                  row.format + " hh:nn:ss");
        window->close();
    }
}

TEST_F(ShownFileFlowTest, ADbcOrIntensityFormatChangeRelabelsTheShockPoints) {
    OpenShown(ShocksAndSensors());
    TShockEventsChart* events = window->Charts()->EventsChart();
    // Event 1: 9 g for 0.5 ms above the alarm level, 4 g ms.
    ASSERT_EQ(events->Series1()->label(1), "1 - 4");
    const struct {
        const char* control;
        int index;
        const char* label;
    } rows[] = {{"cmbSettingsDBCDec", 8, "0.50 - 4"}, {"cmbSettingsIntDec", 10, "0.50 - 4.0000"},
                {"cmbSettingsTempDec", 0, "0.50 - 4.0000"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        window->findChild<QComboBox*>(row.control)->setCurrentIndex(row.index);
        EXPECT_EQ(events->Series1()->label(1).toStdString(), row.label);
        for (int e = 0; e < events->Series1()->pointCount(); ++e) {
            const auto slot = static_cast<std::size_t>(e);
            EXPECT_EQ(events->Series1()->label(e).toStdString(),
                      ShockLabel(Data().ShockDurations[slot], Data().ShockIntensities[slot], window->Settings()));
        }
    }
    jov::test::SaveScreenshot(*events, "viewer_shock_events_relabelled");
    // The readout shows the point's new texts.
    events->ValueCursor()->setX(Data().Shocks.x[1] + 1.0 / 86400);
    events->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_GE(events->LastReadout().size(), 5u);
    EXPECT_EQ(events->LastReadout()[3].text, "DBC: 0.50 msec ");
    EXPECT_EQ(events->LastReadout()[4].text, "Intensity: 4.0000");
}

TEST_F(ShownFileFlowTest, AnANameThatNamesATableFieldReturnsToItsTextAndFilesKeepOpening) {
    window = NewScriptedWindow();
    ShowAndWait(*window);
    auto* a1 = window->findChild<QLineEdit*>("tedA1Name");
    for (const char* typed : {"Humidity", "HUMIDITY", "humidity", "Dew Point", "date/time", "Position y"}) {
        SCOPED_TRACE(typed);
        a1->setText(typed);
        emit a1->editingFinished();
        EXPECT_EQ(a1->text(), "Position X");
        EXPECT_EQ(window->Settings().ANames[0], "Position X");
    }
    a1->setText("Hub");
    emit a1->editingFinished();
    EXPECT_EQ(window->Settings().ANames[0], "Hub");

    window->OpenFromEntry(WriteFile("data/humid.j420", ShocksAndSensors()));
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown)
        << (script->messages.empty() ? "" : script->messages[0].text);
    const platform::MemTable& shocks = window->Load()->Pipeline().Tables().CLDS;
    EXPECT_GE(shocks.FindField("Humidity"), 0);
    EXPECT_GE(shocks.FindField("Hub"), 0);
    EXPECT_EQ(State().ANames()[0], "Hub");
}

TEST_F(ShownFileFlowTest, AFileWithoutAllAccelerationChannelsOpensInTheOverviewWithTheShockViewOff) {
    OpenShown(Without(ShocksAndSensors(), 2));  // no "ACC z"
    EXPECT_TRUE(State().NoShockChannels());
    EXPECT_EQ(window->ActiveView(), TActiveView::Overview);
    QAction* shockView = window->findChild<QAction*>("actSetViewShock");
    EXPECT_FALSE(shockView->isEnabled());
    EXPECT_FALSE(window->Ribbon()->item("dxBarLargeShockView")->isEnabled());
    shockView->trigger();
    EXPECT_EQ(window->ActiveView(), TActiveView::Overview);
    EXPECT_FALSE(window->Ribbon()->isContextualTabGroupVisible("Shock Tools"));
    // Nothing is selected: no event's markers on the charts.
    EXPECT_FALSE(State().SelectionShown());
    EXPECT_FALSE(window->SensorsChart()->ChartLineOV()->active());

    // The next file with all three channels brings the Shock view back.
    window->OpenFromEntry(WriteFile("data/all.j420", ShocksAndSensors()));
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_TRUE(shockView->isEnabled());
    EXPECT_EQ(window->ActiveView(), TActiveView::Shock);
}

// After a rejected, damaged or unreadable file the window is the window of
// no file, as a fresh one is: no contextual tab acts on charts that show
// nothing. It is so already while the box that says why stands over it.
TEST_F(ShownFileFlowTest, AFailedOpenLeavesTheWindowAsAFreshOne) {
    fixtures::LoggerFileSpec foreign = ShocksAndSensors();
    foreign.creator = "other.exe";
    const std::string rejected = WriteFile("data/foreign.j420", foreign);
    const std::string good = WriteFile("data/good.j420", ShocksAndSensors());
    const auto bytes = fixtures::ReadBytes(good);
    const std::string damaged = MakeFile("data/damaged.j420");
    fixtures::WriteBytes(damaged, fixtures::Truncated(bytes, bytes.size() - 3));
    const std::string missing = MakeFile("data/gone.j420");
    std::filesystem::remove(missing);
    const std::string folder = std::filesystem::path(MakeFile("data/folder.j420/inside")).parent_path().string();

    window = NewScriptedWindow();
    ShowAtSize(*window, QSize(1600, 900));
    const WindowLook fresh = LookOf(*window);
    std::vector<std::pair<WindowLook, QString>> underTheBox;
    script->whileBoxShows = [&](const platform::MessageQuery& box) {
        underTheBox.emplace_back(LookOf(*window), window->windowTitle());
        if (box.text == RejectedFileText()) jov::test::SaveScreenshot(*window, "viewer_under_the_rejected_box");
    };
    const std::pair<const char*, std::string> failures[] = {
        {"rejected", rejected}, {"damaged", damaged}, {"missing", missing}, {"a folder", folder}};
    for (const auto& [name, path] : failures) {
        SCOPED_TRACE(name);
        window->OpenFromEntry(good);
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_TRUE(window->Ribbon()->isContextualTabGroupVisible("Shock Tools"));
        underTheBox.clear();
        window->OpenFromEntry(path);
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_EQ(underTheBox.size(), 1u);
        EXPECT_EQ(underTheBox[0].first, fresh);
        EXPECT_FALSE(underTheBox[0].second.contains('[')) << underTheBox[0].second.toStdString();  // no file named
        EXPECT_EQ(LookOf(*window), fresh);
        EXPECT_FALSE(State().FileShown());
        EXPECT_EQ(State().CurrentFileName(), "None");
        EXPECT_FALSE(window->findChild<QAction*>("actSetViewShock")->isEnabled());
    }
}

// Every open entry is refused while a file loads: the recent lists, the
// backstage and the load in progress stay as they are, and nothing asks.
TEST_F(ShownFileFlowTest, AnOpenWhileAFileLoadsIsRefusedAndChangesNothing) {
    fixtures::LoggerFileSpec big = fixtures::ThreeShockFile();
    auto& many = big.channels.emplace_back(fixtures::MakeChannel(12));
    for (int i = 0; i < 200000; ++i) many.Add(1024LL * i, 50.0f);
    const std::string bigPath = WriteFile("data/big.j420", big);
    const std::string other = WriteFile("data/other.j420", fixtures::ThreeShockFile());
    const std::string gone = WriteFile("gone/gone.j420", fixtures::ThreeShockFile());
    window = NewScriptedWindow();
    ShowAndWait(*window);
    for (const std::string& path : {gone, other}) {
        window->OpenFromEntry(path);
        ASSERT_TRUE(WaitForLoad(*window));
    }
    std::filesystem::remove_all(std::filesystem::path(gone).parent_path());

    // No event is handled from here on, so the big file is still being read.
    window->OpenFromEntry(bigPath);
    ASSERT_TRUE(State().IsLoading());
    window->Backstage()->open();
    const auto galleryHints = [this] {
        std::vector<QString> hints;
        for (const char* name : {"bvgcRecentDocuments", "bvgcRecentPaths", "bvgcCurrentFolder"}) {
            const platform::ui::BackstageGallery* gallery = window->Backstage()->gallery(name);
            for (int i = 0; i < gallery->count(); ++i) hints.push_back(gallery->itemButton(i)->item().hint);
        }
        return hints;
    };
    const std::vector<QString> hintsBefore = galleryHints();
    const QString titleBefore = window->windowTitle();
    script->fileToOpen = other;
    platform::ui::BackstageGallery* documents = window->Backstage()->gallery("bvgcRecentDocuments");
    const auto documentButton = [&](const std::string& hint) -> QAbstractButton* {
        for (int i = 0; i < documents->count(); ++i)
            if (documents->itemButton(i)->item().hint.toStdString() == hint) return documents->itemButton(i);
        return nullptr;
    };
    const struct {
        const char* name;
        std::function<void()> open;
    } entries[] = {
        {"a recent document", [&] { documentButton(other)->click(); }},
        {"a recent document that is gone", [&] { documentButton(gone)->click(); }},
        {"a recent folder", [&] { window->Backstage()->gallery("bvgcRecentPaths")->itemButton(0)->click(); }},
        {"browse", [&] { window->findChild<QAbstractButton*>("btnBrowsePath")->click(); }},
        {"open file", [&] { window->Load()->actFileOpenExecute(); }},
        {"an entry's file", [&] { window->OpenFromEntry(other); }},
        {"the open routine", [&] { EXPECT_FALSE(window->OpenDataFile(other)); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        entry.open();
        EXPECT_EQ(galleryHints(), hintsBefore);
        EXPECT_TRUE(window->Backstage()->isVisible());
        EXPECT_TRUE(script->openQueries.empty());
        EXPECT_TRUE(script->messages.empty());
        EXPECT_EQ(window->windowTitle(), titleBefore);
        EXPECT_EQ(State().CurrentFileName(), "big.j420");
        EXPECT_TRUE(State().IsLoading());
    }
    window->Backstage()->dismiss();
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
    EXPECT_EQ(State().CurrentFileName(), "big.j420");
}

// The strongest event is selected when the Shock view shows for the first
// time after a load, and only then.
TEST_F(ShownFileFlowTest, TheStrongestEventIsSelectedWhenTheShockViewFirstShows) {
    window = NewScriptedWindow();
    ShowAtSize(*window, QSize(1600, 900));
    std::vector<std::pair<int, TActiveView>> selections;
    const auto watch = State().Subscribe([&](TStateChanges changes) {
        if (changes.Has(TStateChange::Selection)) selections.emplace_back(State().SelectedEvent(), window->ActiveView());
    });
    // Humidity on to 40 s: the loaded band, a quarter of the data around the
    // strongest event (at 5 s), also holds the first one, which the window
    // selects as its first event while the file loads.
    fixtures::LoggerFileSpec fileSpec = ShocksAndSensors();
    const auto humidity = std::find_if(fileSpec.channels.begin(), fileSpec.channels.end(),
                                       [](const fixtures::FixtureChannel& channel) { return channel.source == 12; });
    ASSERT_NE(humidity, fileSpec.channels.end());
    humidity->Add(kTicksPerSecond * 40, 60.0f);
    window->OpenFromEntry(WriteFile("data/three.j420", fileSpec));
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), std::pair(1, TActiveView::Shock));
    for (const auto& [event, view] : selections) {
        if (event == 1) {
            EXPECT_EQ(view, TActiveView::Shock) << "the strongest selected before the Shock view";
        }
    }

    ClickShockRow(0);
    ASSERT_EQ(State().SelectedEvent(), 0);
    window->actSetViewOverviewExecute();
    window->actSetViewShockExecute();
    EXPECT_EQ(State().SelectedEvent(), 0);  // a later Shock view keeps the user's event
    ExpectMarkerLinesAt(Data().Shocks.x[0]);
}

// The sensors chart's axis menus offer the sensors of the shown file: each
// file of a row is opened after the one before, so what one enabled the
// next disables again. "None" is always there; the "Position" sub-menu is
// there while any analogue input is.
TEST_F(ShownFileFlowTest, TheAxisMenusOfferTheSensorsOfTheShownFile) {
    using enum TSensorItem;
    fixtures::LoggerFileSpec others = fixtures::ThreeShockFile();
    for (const std::uint16_t source : {13, 14, 17, 19}) {  // pressure, light, "Pos y", "T(RH)"
        auto& channel = others.channels.emplace_back(fixtures::MakeChannel(source));
        for (int i = 0; i <= 20; ++i) channel.Add(kTicksPerSecond * i, 1.0f);
    }
    const struct {
        const char* name;
        fixtures::LoggerFileSpec file;
        std::vector<TSensorItem> present;
        bool position;
    } rows[] = {
        {"temperature, humidity, battery and A1", ShocksAndSensors(), {Temp, RH, Battery, A1}, true},
        {"pressure, light, A2 and the humidity sensor's temperature", others,
         {Temp, TempRH, Pressure, Light, Battery, A2}, true},
        {"temperature and battery", fixtures::ThreeShockFile(), {Temp, Battery}, false},
    };
    window = NewScriptedWindow();
    ShowAtSize(*window, QSize(1600, 900));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->OpenFromEntry(WriteFile(std::string("data/") + row.name + ".j420", row.file));
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_TRUE(State().FileShown());
        for (const TSensorAxis axis : kSensorAxes) {
            QMenu* menu = window->SensorsChart()->AssignmentMenu(axis);
            SCOPED_TRACE(menu->objectName().toStdString());
            for (int i = 0; i < kSensorItemCount; ++i) {
                const auto item = static_cast<TSensorItem>(i);
                const QString name = QStringLiteral("To%1").arg(ToQString(SensorInfoOf(item).namePart));
                QAction* button = nullptr;
                for (QAction* each : menu->findChildren<QAction*>()) {
                    if (each->objectName().startsWith("barbtnSensorsSet") && each->objectName().endsWith(name))
                        button = each;
                }
                ASSERT_NE(button, nullptr) << name.toStdString();
                const bool present = item == None || std::ranges::count(row.present, item) > 0;
                EXPECT_EQ(button->isEnabled(), present) << button->objectName().toStdString();
            }
            auto* position = menu->findChild<QMenu*>(menu->objectName() + "Position");
            ASSERT_NE(position, nullptr);
            EXPECT_EQ(position->menuAction()->isEnabled(), row.position);
        }
    }
    window->actSetViewOverviewExecute();
    QMenu* left = window->SensorsChart()->AssignmentMenu(TSensorAxis::LeftInner);
    left->popup(window->mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(left));
    EXPECT_FALSE(jov::test::SaveScreenshot(*left, "viewer-axis-menu-temperature-battery").isEmpty());
    left->hide();
}

// The panel switches of the ribbon: the sensor and battery panels are the
// Overview view's own and have no switch in either view; the shocks panel's
// switch is captioned by what it shows and is off for a file without shock
// channels. The window offers no menu of its own that would open a panel.
TEST_F(ShownFileFlowTest, ThePanelSwitchesFollowTheViewAndTheFile) {
    OpenShown(ShocksAndSensors(), "data/sensors.j420");
    platform::ui::Ribbon& ribbon = *window->Ribbon();
    QToolButton* shocks = ribbon.item("dxBarShocksShowHide");
    auto* shocksDock = window->findChild<platform::ui::DockPanel*>("dxDockPanelMissionDetails");
    ASSERT_NE(shocks, nullptr);
    EXPECT_EQ(shocks->text(), "Shocks");
    EXPECT_EQ(shocksDock->windowTitle(), "Shocks");
    EXPECT_EQ(window->createPopupMenu(), nullptr);

    // The ribbon as a user sees it once the view's layout has settled.
    const auto screenshot = [&](const char* name) {
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(jov::test::SaveScreenshot(*window, name).isEmpty());
    };
    const auto expectSensorSwitchesHidden = [&] {
        for (const char* name : {"dxBarSensorsShowHide", "dxBarBatteryShowHide"}) {
            SCOPED_TRACE(name);
            ASSERT_NE(ribbon.item(name), nullptr);
            EXPECT_FALSE(ribbon.item(name)->isVisible());
        }
        EXPECT_TRUE(ribbon.item("dxBarNavigatorShowHide")->isVisible());
        EXPECT_TRUE(shocks->isVisible());
    };
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    expectSensorSwitchesHidden();
    EXPECT_EQ(ribbon.itemVisibility("dxBarSensorsShowHide"), platform::ui::RibbonItemVisibility::Never);
    screenshot("viewer-ribbon-shock-view");
    // The switch closes and shows the shocks panel.
    QTest::mouseClick(shocks, Qt::LeftButton);
    EXPECT_FALSE(shocksDock->isOpen());
    QTest::mouseClick(shocks, Qt::LeftButton);
    EXPECT_TRUE(shocksDock->isOpen());

    window->actSetViewOverviewExecute();
    expectSensorSwitchesHidden();
    EXPECT_EQ(ribbon.itemVisibility("dxBarBatteryShowHide"), platform::ui::RibbonItemVisibility::OnlyWhileCustomizing);
    EXPECT_TRUE(shocks->isEnabled());
    screenshot("viewer-ribbon-overview");

    window->OpenFromEntry(WriteFile("data/no z.j420", Without(ShocksAndSensors(), 2)));
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->ActiveView(), TActiveView::Overview);
    expectSensorSwitchesHidden();
    EXPECT_FALSE(shocks->isEnabled());
    EXPECT_FALSE(shocksDock->isOpen());
    QTest::mouseClick(shocks, Qt::LeftButton);
    EXPECT_FALSE(shocksDock->isOpen());
    screenshot("viewer-ribbon-overview-no-shock-channels");

    // Shocks without sensors: the Shock view only, its shocks switch back on.
    window->OpenFromEntry(WriteFile("data/shocks only.j420", Without(Without(fixtures::ThreeShockFile(), 11), 10)));
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    EXPECT_FALSE(ribbon.item("dxBarOverview")->isEnabled());
    expectSensorSwitchesHidden();
    EXPECT_TRUE(shocks->isEnabled());
    screenshot("viewer-ribbon-shock-view-no-sensors");
}

}  // namespace
}  // namespace jov::viewer::app::test
