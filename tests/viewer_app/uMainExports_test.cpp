// The main window's exports on a file loaded through the real pipeline:
// menus, dialogs and default names, the window while a file is written
// (grids, loading panel, disabled window), the view afterwards, failures in
// an error box, and the pictures of the charts.
#include "viewer/app/uMainExports.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QToolButton>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/ui/Chart.h"
#include "platform/ui/ChartSeries.h"
#include "platform/ui/MemTableModel.h"
#include "platform/ui/MemTableView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

// Answers the save and folder dialogs from scripts (an empty script
// cancels), message boxes with OK, and records every question.
class ExportDialogs final : public platform::DialogService {
public:
    // Text questions and open-file dialogs come back as cancelled at once and are not recorded.
    // Each answer is a future that is already fulfilled, so the code under test runs on without
    // waiting for anyone.
    std::future<platform::TextAnswer> inputQuery(const platform::TextQuery&) override {
        return platform::ReadyAnswer<platform::TextAnswer>(std::nullopt);
    }
    std::future<platform::TextAnswer> openFileDialog(const platform::OpenFileQuery&) override {
        return platform::ReadyAnswer<platform::TextAnswer>(std::nullopt);
    }
    std::future<platform::TextAnswer> saveFileDialog(const platform::SaveFileQuery& query) override {
        // The query is stored before the script is asked, so a cancelled dialog is counted too.
        saveQueries.push_back(query);
        return platform::ReadyAnswer(Next(saveAnswers));
    }
    std::future<platform::TextAnswer> folderDialog(const platform::FolderQuery& query) override {
        folderQueries.push_back(query);
        return platform::ReadyAnswer(Next(folderAnswers));
    }
    std::future<platform::MessageAnswer> messageBox(const platform::MessageQuery& query) override {
        messages.push_back(query);
        return platform::ReadyAnswer<platform::MessageAnswer>(platform::MessageButton::Ok);
    }

    // Scripts and records are public: a test pushes its answers before it triggers a command, one
    // per dialog, and reads the queries and messages afterwards. Messages pile up over several
    // commands unless the test clears them.
    std::deque<platform::TextAnswer> saveAnswers;
    std::deque<platform::TextAnswer> folderAnswers;
    std::vector<platform::SaveFileQuery> saveQueries;
    std::vector<platform::FolderQuery> folderQueries;
    std::vector<platform::MessageQuery> messages;

private:
    // Takes the oldest answer, so several dialogs are served in the order of the pushes; the empty
    // optional from an empty script means that the user cancelled. The copy is made before
    // pop_front destroys the element.
    static platform::TextAnswer Next(std::deque<platform::TextAnswer>& answers) {
        if (answers.empty()) return std::nullopt;
        platform::TextAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// ThreeShocks, a fourth and strongest event (the selected one after the
// load) swinging on all axes, and a humidity sensor so the sensor grid has
// rows.
fixtures::LoggerFileSpec WithHumidity() {
    fixtures::LoggerFileSpec fileSpec = fixtures::ThreeShockFile();
    std::vector<std::array<float, 3>> swing;
    for (int i = 0; i < 40; ++i) {
        const auto decay = static_cast<float>(std::exp(-i / 15.0));
        // X swings up to nearly 10 at i = 3, where the decay is 0.82 and the sine close to 1; Y
        // starts at -6 and Z at 3.
        swing.push_back({12.0f * decay * static_cast<float>(std::sin(i * 0.5)),
                         -6.0f * decay * static_cast<float>(std::cos(i * 0.3)), 3.0f * decay});
    }
    // As the fourth event it gets index 3, the number in the "ID-3" of the proposed names.
    fileSpec.AddShockEvent(1024 * 15000, 8, swing);
    auto& humidity = fileSpec.channels.emplace_back(fixtures::MakeChannel(12));
    for (int i = 0; i <= 20; ++i) humidity.Add(1024 * 1000LL * i, 40.0f + static_cast<float>(i));
    return fileSpec;
}

// The mission's name as the exports use it: a part of the proposed file names, and the name of the
// folder that the CSV files of the single events go into.
const std::string kMission = "Mission-4711-2024-05-06-07-08-09";

// Each test starts with the file loaded and shown, event 3 selected and a fresh folder "out" as
// the last used directory. Commands are reached through the menus by object name, and their
// outcome is read from the recorded dialogs, the folder and the window.
class MainExportsTest : public MainLoadTest {
protected:
    void SetUp() override {
        MainLoadTest::SetUp();
        const std::string path = WriteFile("data/three.j420", WithHumidity());
        auto scripted = std::make_unique<ExportDialogs>();
        // The window takes ownership of the dialogs with the move, so the plain pointer is fetched
        // before it and is good only while the window lives.
        dialogs = scripted.get();
        window = std::make_unique<TJovMainForm>(QStringList{QString::fromStdString(path)}, std::move(scripted));
        ShowAtSize(*window, QSize(1400, 900));
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
        exports = window->Exports();
        tables = window->Tables();
        window->State().SelectEvent(3);
        // canonicalPath resolves symbolic links in the home path, so the paths built by Out can be
        // compared as text with those the dialogs report.
        outFolder = QDir(home.path()).canonicalPath().toStdString() + "/out";
        std::filesystem::create_directories(outFolder);
        // This is a global that outlives a test, so each test sets it anew, after the load; the
        // proposed file names start with this folder.
        datafile::LastFileDir = outFolder;
    }
    void TearDown() override { window.reset(); }

    // A menu's item by name, in its sub-menus too.
    static QAction* Item(QMenu* menu, const char* name) {
        // findChild searches by object name through the whole tree below the menu, which is how
        // items of a sub-menu are found. A wrong name is reported with ADD_FAILURE, which marks
        // the test as failed without ending it, and the result is null.
        if (auto* action = menu->findChild<QAction*>(name)) return action;
        ADD_FAILURE() << "no menu item " << name;
        return nullptr;
    }
    std::string Out(const std::string& name) const { return outFolder + "/" + name; }
    int CurrentRow(TTableGrid grid) const { return tables->Model(grid)->cursorRow(); }

    std::unique_ptr<TJovMainForm> window;
    ExportDialogs* dialogs = nullptr;
    TMainExports* exports = nullptr;
    TTablesPanel* tables = nullptr;
    std::string outFolder;
};

std::vector<QString> Captions(QMenu* menu) {
    std::vector<QString> captions;
    for (QAction* action : menu->actions()) captions.push_back(action->text());
    return captions;
}

TEST_F(MainExportsTest, MenusOfferTheCommandsUnderTheirCaptions) {
    using Texts = std::vector<QString>;
    EXPECT_EQ(Captions(exports->EventsCopyChartMenu()),
              (Texts{"Copy to Clipboard", "Save as Image", "Export CSV", "Export XLSX"}));
    const QList<QAction*> events = exports->EventsCopyChartMenu()->actions();
    // Entries 2 and 3 are the CSV and XLSX items, so the sub-menus are reached by position and
    // depend on the order checked just above.
    EXPECT_EQ(Captions(events[2]->menu()), (Texts{"Peaks Visible CSV Export", "Peaks CSV Export",
                                                  "Export all to CSV", "Export visible to CSV"}));
    EXPECT_EQ(Captions(events[3]->menu()), (Texts{"Export visible to XLSX", "Export all to XLSX"}));
    EXPECT_EQ(Captions(exports->SelectedShockCopyChartMenu()),
              (Texts{"Copy to Clipboard", "Save Chart as Image", "Export to CSV", "Export to XLSX"}));
    EXPECT_EQ(Captions(exports->SensorsCopyChartMenu()),
              (Texts{"Save as Image", "Copy to Clipboard", "Export To XLSX"}));
    for (TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors, TTableGrid::Battery}) {
        SCOPED_TRACE(static_cast<int>(grid));
        EXPECT_EQ(Captions(exports->TablesExportMenu(grid)), (Texts{"Export to CSV", "Export to XLSX"}));
        EXPECT_EQ(exports->ExportTableAction(grid)->text(), "Export to CSV");
        EXPECT_EQ(tables->ExportTableButton(grid)->toolTip(), "Export Table");
    }
    // The two shock grids share a single menu object, while the right-click menu of the filtered
    // grid holds just the CSV action made for that grid.
    EXPECT_EQ(exports->TablesExportMenu(TTableGrid::Shocks), exports->TablesExportMenu(TTableGrid::FilteredShocks));
    EXPECT_EQ(exports->FilteredShocksGridMenu()->actions(),
              QList<QAction*>{exports->ExportTableAction(TTableGrid::FilteredShocks)});
    // The filter is switched on to bring up the filtered grid for the right click and switched off
    // again below, so the rest of the test runs with the filter as it was.
    tables->FilterActiveAction()->trigger();
    platform::ui::MemTableView* filtered = tables->View(TTableGrid::FilteredShocks);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), filtered->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(filtered->viewport(), &rightClick);
    EXPECT_TRUE(QTest::qWaitFor([this] { return exports->FilteredShocksGridMenu()->isVisible(); }, 2000));
    exports->FilteredShocksGridMenu()->hide();
    tables->FilterActiveAction()->trigger();
    const auto* eventsButton = window->findChild<QToolButton*>("cxButtonEventsCopyChart");
    ASSERT_NE(eventsButton, nullptr);
    EXPECT_EQ(eventsButton->toolTip(), "Copy Chart");
    EXPECT_EQ(eventsButton->menu(), exports->EventsCopyChartMenu());
    const auto* selectedButton = window->findChild<QToolButton*>("cxButtonSelectedShockCopyChart");
    ASSERT_NE(selectedButton, nullptr);
    EXPECT_EQ(selectedButton->menu(), exports->SelectedShockCopyChartMenu());
    jov::test::SaveScreenshot(*window, "export_shock_view");
    window->actSetViewOverviewExecute();
    jov::test::SaveScreenshot(*window, "export_overview");
}

// ------------------------------------------------------------ pictures

TEST_F(MainExportsTest, ChartImageIsAJpegOfTheChartsSizeOnWhiteWithTheCurveColours) {
    TShockEventCharts* shock = window->Charts()->SelectedEventCharts();
    platform::ui::Chart* chart2 = shock->Chart2();
    ASSERT_TRUE(chart2->isVisible());
    const std::string file = Out("picture.jpg");
    // The answer is queued first because the dialog is asked and answered within trigger().
    dialogs->saveAnswers.push_back(file);
    Item(exports->SelectedShockCopyChartMenu(), "barbtnShockSaveChartAsImage")->trigger();

    ASSERT_EQ(dialogs->saveQueries.size(), 1U);
    const platform::SaveFileQuery& query = dialogs->saveQueries[0];
    EXPECT_EQ(query.title, "Save the chart image");
    EXPECT_EQ(query.filter, "JPG|*.jpg");
    EXPECT_EQ(query.defaultExt, "jpg");
    // The proposal is made of the last folder, the mission and the selected event's index, with no
    // extension; that travels separately in defaultExt.
    EXPECT_EQ(query.proposedFile, Out(kMission + " ID-3"));
    EXPECT_FALSE(query.confirmOverwrite);
    EXPECT_TRUE(dialogs->messages.empty());

    QImageReader reader(QString::fromStdString(file));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), chart2->size());
    image.save(jov::test::ScreenshotFolder() + "/export_chart_image.png");
    // JPEG is lossy, so even plain white is compared with a tolerance of 12, and the thin line of
    // the curve with 40. The clipboard test gets by with 4 for its bars.
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(1, 1), Qt::white, 12));
    const QColor xColour = shock->Curve(0)->color();
    bool found = false;
    for (int y = 0; y < image.height() && !found; y += 2)
        for (int x = 0; x < image.width() && !found; x += 2) found = jov::test::ColorNear(image.pixelColor(x, y), xColour, 40);
    EXPECT_TRUE(found) << "no pixel of the X curve's colour";
    EXPECT_EQ(datafile::LastFileDir, outFolder);
}

TEST_F(MainExportsTest, ClipboardGetsThePictureOfTheShownChartOnly) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emptied first, so a picture left from another test cannot pass for this one.
    clipboard->clear();
    TShockEventCharts* shock = window->Charts()->SelectedEventCharts();
    // With the switch on, the spectrum chart is the one in front, so the picture must have its
    // size and its bar colours instead of those of Chart2.
    shock->SpectrumSwitch()->setChecked(true);
    Item(exports->SelectedShockCopyChartMenu(), "barbtnShockCopyChartToClipboard")->trigger();
    const QImage image = clipboard->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), shock->ChartSpecAnalysis()->size());
    // A device pixel ratio of 1 means that the picture's size counts plain pixels, so it can be
    // compared with the widget's size directly.
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_TRUE(jov::test::ColorNear(image.pixelColor(1, 1), Qt::white));
    EXPECT_FALSE(clipboard->mimeData()->hasText());
    bool found = false;
    const QColor xColour = shock->Bars(0)->color();
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) found = jov::test::ColorNear(image.pixelColor(x, y), xColour, 4);
    EXPECT_TRUE(found) << "no bar of the X spectrum's colour";

    Item(exports->EventsCopyChartMenu(), "barbtnEventsCopyChartToClipboard")->trigger();
    EXPECT_EQ(clipboard->image().size(), window->Charts()->EventsChart()->Chart1()->size());
}

TEST_F(MainExportsTest, ImageThatCannotBeWrittenEndsInAnErrorBox) {
    // The folder "missing" does not exist below outFolder, which makes the write fail after the
    // dialog was answered.
    dialogs->saveAnswers.push_back(Out("missing/picture.jpg"));
    Item(exports->EventsCopyChartMenu(), "barbtnEventsSaveChartasJPG")->trigger();
    ASSERT_EQ(dialogs->saveQueries.size(), 1U);
    EXPECT_EQ(dialogs->saveQueries[0].proposedFile, Out(kMission));
    ASSERT_EQ(dialogs->messages.size(), 1U);
    EXPECT_EQ(dialogs->messages[0].icon, platform::MessageIcon::Error);
    EXPECT_NE(dialogs->messages[0].text.find("picture.jpg"), std::string::npos) << dialogs->messages[0].text;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Out("missing/picture.jpg"))));
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(MainExportsTest, CancelledImageDialogWritesNothing) {
    // No answer is queued, so the dialog comes back as cancelled. An empty folder is proof enough,
    // as SetUp made it and put nothing into it.
    Item(exports->EventsCopyChartMenu(), "barbtnEventsSaveChartasJPG")->trigger();
    EXPECT_EQ(dialogs->saveQueries.size(), 1U);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(outFolder));
}

// ------------------------------------------------------------ folder exports

// What the window looked like when the export started writing.
struct WritingState {
    // The start values are the opposite of what a running export should give, so a check cannot
    // pass merely because the signal never came.
    bool seen = false;
    bool windowEnabled = true;
    bool loadingShown = false;
    bool panelsOpen = true;
    QString target;
};

// Adds the two halves of one check: WatchWriting, called before the command, records the window at
// the moment writing starts, and ExpectRestored, called after it, tests that the window, its
// panels and its view are back.
class FolderExportTest : public MainExportsTest {
protected:
    void WatchWriting() {
        // The slot runs inside the emit when sender and receiver live in the same thread, so it
        // sees the window just as the export has prepared it. Using the window as context ends the
        // connection together with the window.
        QObject::connect(exports, &TMainExports::writingStarted, window.get(), [this](const QString& target) {
            writing.seen = true;
            writing.target = target;
            writing.windowEnabled = window->isEnabled();
            writing.loadingShown = window->findChild<QFrame*>("pnlLoading")->isVisible();
            writing.panelsOpen = window->findChild<QDockWidget*>("dxDockPanelNavigator")->isVisible();
        });
    }
    void ExpectRestored(TActiveView view) {
        EXPECT_TRUE(window->isEnabled());
        EXPECT_FALSE(window->findChild<QFrame*>("pnlLoading")->isVisible());
        EXPECT_EQ(window->ActiveView(), view);
        EXPECT_TRUE(window->findChild<QDockWidget*>("dxDockPanelNavigator")->isVisible());
        EXPECT_EQ(datafile::LastFileDir, outFolder);
    }
    WritingState writing;
};

TEST_F(FolderExportTest, ConfirmedFolderGetsOneFilePerEventWhileTheWindowIsBusy) {
    WatchWriting();
    dialogs->folderAnswers.push_back(outFolder);
    Item(exports->EventsCopyChartMenu(), "barbtnEventsCSVAllShocks")->trigger();

    ASSERT_EQ(dialogs->folderQueries.size(), 1U);
    EXPECT_EQ(dialogs->folderQueries[0].startFolder, outFolder);
    // The text after << is evaluated only when the check fails, that is, when there is a
    // messages[0] to read.
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages[0].text;
    ASSERT_TRUE(writing.seen);
    EXPECT_EQ(writing.target.toStdString(), outFolder);
    EXPECT_FALSE(writing.windowEnabled);
    EXPECT_TRUE(writing.loadingShown);
    EXPECT_FALSE(writing.panelsOpen);
    // The three events of the base file and the added one have the indices 0 to 3, with one file
    // each in a folder named after the mission.
    for (int id = 0; id < 4; ++id) {
        const std::string file = Out(kMission + "/ID-" + std::to_string(id) + ".csv");
        SCOPED_TRACE(file);
        // The 14 characters are the quoted first heading with its comma: 11 for Time (msec), 2
        // quotes and 1 comma.
        EXPECT_EQ(ReadWholeFile(file).substr(0, 14), "\"Time (msec)\",");
    }
    // The bar's range ends at the last index, 3, and not at the number of events, 4.
    EXPECT_EQ(window->findChild<QProgressBar*>("cxProgressBar1")->maximum(), 3);
    ExpectRestored(TActiveView::Shock);
}

TEST_F(FolderExportTest, CancelledFolderChoiceWritesNothingAndKeepsTheView) {
    // The load ends in the Shock view, so the overview is chosen here: a cancel that fell back to
    // the Shock view would be noticed.
    window->actSetViewOverviewExecute();
    WatchWriting();
    Item(exports->EventsCopyChartMenu(), "barbtnEventsCSVCalibration")->trigger();
    EXPECT_EQ(dialogs->folderQueries.size(), 1U);
    EXPECT_FALSE(writing.seen);
    EXPECT_TRUE(std::filesystem::is_empty(outFolder));
    EXPECT_TRUE(dialogs->messages.empty());
    ExpectRestored(TActiveView::Overview);
}

// The export's folder cannot be made where a file holds its name.
TEST_F(FolderExportTest, FailureShowsTheMessageAndRestoresThePreviousView) {
    for (TActiveView before : {TActiveView::Overview, TActiveView::Shock}) {
        SCOPED_TRACE(static_cast<int>(before));
        dialogs->messages.clear();
        if (before == TActiveView::Overview) {
            window->actSetViewOverviewExecute();
        } else {
            window->actSetViewShockExecute();
        }
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the export tries to create a folder of the same name. Its text is compared
        // afterwards to prove that it was left alone.
        std::ofstream(Out(kMission)) << "in the way";
        dialogs->folderAnswers.push_back(outFolder);
        Item(exports->EventsCopyChartMenu(), "barbtnEventsCSVVisibleShocks")->trigger();
        ASSERT_EQ(dialogs->messages.size(), 1U);
        EXPECT_EQ(dialogs->messages[0].icon, platform::MessageIcon::Error);
        EXPECT_NE(dialogs->messages[0].text.find(kMission), std::string::npos) << dialogs->messages[0].text;
        EXPECT_EQ(ReadWholeFile(Out(kMission)), "in the way");
        ExpectRestored(before);
    }
}

// ------------------------------------------------------------ tables

class TableExportTest : public FolderExportTest {
protected:
    // Listens to the same signal as WatchWriting but takes no argument, which Qt allows for a slot
    // with fewer parameters. The flags start as true, the value that would be wrong, so an export
    // that never reaches the signal fails the checks.
    void WatchGrid(TTableGrid grid) {
        QObject::connect(exports, &TMainExports::writingStarted, window.get(), [this, grid] {
            gridShownWhileWriting = tables->View(grid)->isVisible();
            gridEnabledWhileWriting = tables->View(grid)->isEnabled();
        });
    }
    bool gridShownWhileWriting = true;
    bool gridEnabledWhileWriting = true;
};

TEST_F(TableExportTest, GridHidesWhileItsTableIsWrittenAndComesBackAfterAFailureToo) {
    window->actSetViewOverviewExecute();
    platform::ui::MemTableView* grid = tables->View(TTableGrid::Sensors);
    ASSERT_TRUE(grid->isVisible());
    // Moves the cursor off the first row, since a grid that was reset to row 0 would otherwise
    // look unchanged.
    tables->Actions().SensorNext();
    const int row = CurrentRow(TTableGrid::Sensors);
    ASSERT_GT(row, 0);
    WatchGrid(TTableGrid::Sensors);

    struct Case {
        const char* name;
        std::string file;
        bool fails;
    };
    const Case cases[] = {{"written", Out("sensors.csv"), false}, {"failing", Out("missing/sensors.csv"), true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        dialogs->messages.clear();
        // The first round leaves both flags false; without this reset the failing round would pass
        // on old values.
        gridShownWhileWriting = gridEnabledWhileWriting = true;
        dialogs->saveAnswers.push_back(each.file);
        QTest::mouseClick(tables->ExportTableButton(TTableGrid::Sensors), Qt::LeftButton);
        QMenu* menu = exports->TablesExportMenu(TTableGrid::Sensors);
        // The click is there to prove that the button opens its menu; the item is then triggered
        // from code, after the menu is closed.
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        menu->hide();
        Item(menu, "barbtnTablesExportCSVSensors")->trigger();

        EXPECT_FALSE(gridShownWhileWriting);
        EXPECT_FALSE(gridEnabledWhileWriting);
        EXPECT_TRUE(grid->isVisible());
        EXPECT_TRUE(grid->isEnabled());
        EXPECT_EQ(CurrentRow(TTableGrid::Sensors), row);
        EXPECT_EQ(window->ActiveView(), TActiveView::Overview);
        EXPECT_EQ(dialogs->messages.size(), each.fails ? 1U : 0U);
        EXPECT_EQ(std::filesystem::exists(each.file), !each.fails);
    }
    const platform::SaveFileQuery& query = dialogs->saveQueries.back();
    EXPECT_EQ(query.title, "Save the Sensors Grid to CSV file");
    EXPECT_EQ(query.filter, "CSV file|*.csv");
    EXPECT_EQ(query.proposedFile, Out("Sensors " + kMission));
    EXPECT_EQ(ReadWholeFile(Out("sensors.csv")).substr(0, 5), "\"ID\",");
}

TEST_F(TableExportTest, WorkbookOfTheShockTableEndsWithExcelSheetCreated) {
    WatchGrid(TTableGrid::Shocks);
    const int row = CurrentRow(TTableGrid::Shocks);
    dialogs->saveAnswers.push_back(Out("shocks.xlsx"));
    Item(exports->TablesExportMenu(TTableGrid::Shocks), "barbtnTablesExportXLSX")->trigger();
    ASSERT_EQ(dialogs->saveQueries.size(), 1U);
    EXPECT_EQ(dialogs->saveQueries[0].title, "Save the Shocks Grid to XLSX file");
    EXPECT_EQ(dialogs->saveQueries[0].proposedFile, Out("Shocks of " + kMission));
    EXPECT_FALSE(gridShownWhileWriting);
    ASSERT_EQ(dialogs->messages.size(), 1U);
    // A workbook ends with an information box on success, whereas the CSV export of a table stays
    // silent when it works.
    EXPECT_EQ(dialogs->messages[0].text, "Excel sheet created");
    EXPECT_EQ(dialogs->messages[0].icon, platform::MessageIcon::Information);
    // An XLSX file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(ReadWholeFile(Out("shocks.xlsx")).substr(0, 2), "PK");
    EXPECT_EQ(CurrentRow(TTableGrid::Shocks), row);
    EXPECT_TRUE(tables->View(TTableGrid::Shocks)->isVisible());
    ExpectRestored(TActiveView::Shock);
}

TEST_F(TableExportTest, SelectedEventExportsDoNothingWithoutASelectedEvent) {
    // -1 clears the selection that SetUp made; both commands then end before they open a dialog.
    window->State().SelectEvent(-1);
    Item(exports->SelectedShockCopyChartMenu(), "actExportShockToCSV")->trigger();
    Item(exports->SelectedShockCopyChartMenu(), "barbtnShockSaveChartAsXLSX")->trigger();
    EXPECT_TRUE(dialogs->saveQueries.empty());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(TableExportTest, SelectedEventCsvNamesTheSpectrumType) {
    TShockEventCharts* shock = window->Charts()->SelectedEventCharts();
    // With the spectrum in front the CSV holds the spectrum: its first heading is HZ instead of
    // the time, and the type from the list is added to the proposed name.
    shock->SpectrumSwitch()->setChecked(true);
    dialogs->saveAnswers.push_back(Out("spectrum.csv"));
    Item(exports->SelectedShockCopyChartMenu(), "actExportShockToCSV")->trigger();
    ASSERT_EQ(dialogs->saveQueries.size(), 1U);
    EXPECT_EQ(dialogs->saveQueries[0].title, "Save the Shock Event CSV file");
    EXPECT_EQ(dialogs->saveQueries[0].proposedFile,
              Out(kMission + " ID-3 " + shock->SpecTypeCombo()->currentText().toStdString()));
    EXPECT_EQ(ReadWholeFile(Out("spectrum.csv")).substr(0, 5), "\"HZ\",");
    EXPECT_TRUE(dialogs->messages.empty());
}

// ------------------------------------------------------------ sensors chart

// The sensors chart attaches itself; a chart of one green line stands in.
TEST_F(TableExportTest, SensorsChartCommandsUseTheSensorsChart) {
    window->actSetViewOverviewExecute();
    platform::ui::Chart* chart = window->SensorsChart()->ChartAllSensors();
    auto* copyButton = window->SensorsChart()->findChild<QToolButton*>("btnToolsSensorsChartCopy");
    ASSERT_NE(copyButton, nullptr);
    EXPECT_TRUE(copyButton->isEnabled());
    EXPECT_EQ(copyButton->text(), "Copy Chart");

    dialogs->saveAnswers.push_back(Out("sensors.jpg"));
    Item(exports->SensorsCopyChartMenu(), "barbtnSensorsSaveAsJPG")->trigger();
    ASSERT_EQ(dialogs->saveQueries.size(), 1U);
    EXPECT_EQ(dialogs->saveQueries[0].proposedFile, Out(kMission));
    const QImage image(QString::fromStdString(Out("sensors.jpg")));
    EXPECT_EQ(image.size(), chart->size());
    EXPECT_FALSE(image.isNull());

    Item(exports->SensorsCopyChartMenu(), "barbtnSensorsCopyChartToClipboard")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), chart->size());

    bool batteryShownWhileWriting = true;
    QObject::connect(exports, &TMainExports::writingStarted, window.get(), [&] {
        // isVisibleTo leaves aside whether the window itself is on screen and tells if the table
        // has been hidden inside it.
        batteryShownWhileWriting = tables->View(TTableGrid::Battery)->isVisibleTo(window.get());
    });
    WatchGrid(TTableGrid::Sensors);
    dialogs->saveAnswers.push_back(Out("sensors.xlsx"));
    Item(exports->SensorsCopyChartMenu(), "barbtnSensorsExportToXLSX")->trigger();
    ASSERT_EQ(dialogs->saveQueries.size(), 2U);
    EXPECT_EQ(dialogs->saveQueries[1].title, "Save the Sensor Measurments to XLSX file");
    EXPECT_FALSE(gridEnabledWhileWriting);
    EXPECT_FALSE(batteryShownWhileWriting);
    EXPECT_EQ(dialogs->messages.back().text, "Excel sheet created");
    EXPECT_TRUE(tables->View(TTableGrid::Sensors)->isVisible());
    EXPECT_TRUE(tables->View(TTableGrid::Battery)->isVisible());
    ExpectRestored(TActiveView::Overview);
}

// ------------------------------------------------------------ loading panel

// The export is over within the 40 ms between paints, so the first text
// is the one painted.
TEST_F(FolderExportTest, LoadingPanelShowsTheWorkbookProgressReadably) {
    QFrame* panel = window->findChild<QFrame*>("pnlLoading");
    QLabel* message = window->findChild<QLabel*>("PnlLoadingMsg");
    std::vector<QString> texts;
    QImage grab;
    bool textFits = false;
    QObject::connect(window->Load(), &TMainLoad::progressPainted, window.get(), [&] {
        texts.push_back(message->text());
        // Texts are collected on each paint, but the picture is taken just once, at the first, so
        // it belongs to texts.front().
        if (!grab.isNull()) return;
        grab = panel->grab().toImage();
        // The text fits when the label is at least as wide as its text needs and ends above the
        // progress bar.
        textFits = message->sizeHint().width() <= message->width() && message->geometry().bottom() <
                                                                         window->findChild<QProgressBar*>()->y();
        jov::test::SaveScreenshot(*panel, "export_loading_panel");
        jov::test::SaveScreenshot(*window, "export_window_busy");
    });
    QTest::qWait(50);  // the last paint of the load is older than 40 ms
    dialogs->saveAnswers.push_back(Out("all.xlsx"));
    Item(exports->EventsCopyChartMenu(), "barbtnEventsXLSXAllShocks")->trigger();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Creating XLSX File...");
    ASSERT_FALSE(grab.isNull());
    EXPECT_EQ(grab.size(), panel->size());
    EXPECT_TRUE(textFits);
    // The window is disabled, the panel's text still dark (not greyed out).
    int darkest = 255;
    const QRect text = message->geometry();
    // Searches the label's rectangle for its darkest pixel, starting from 255, pure white. Text
    // greyed out with the disabled window would stay lighter; dark text gets below 80.
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) darkest = std::min(darkest, grab.pixelColor(x, y).lightness());
    EXPECT_LT(darkest, 80);
    EXPECT_EQ(dialogs->messages.back().text, "Excel sheet created");
    ExpectRestored(TActiveView::Shock);
}

}  // namespace
}  // namespace jov::viewer::app::test
