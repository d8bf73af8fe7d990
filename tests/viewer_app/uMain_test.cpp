// The viewer's main window on the offscreen platform: a first start in an
// empty home, settings and recent lists across a restart, the command line,
// the layout buttons, and screenshots of the start window and the backstage.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/ucWinTools.h"
#include "platform/folders.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/storeupdate.h"
#include "platform/ui/Backstage.h"
#include "platform/ui/DockLayout.h"
#include "platform/ui/Ribbon.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/ViewerWindowTest.h"

namespace jov::viewer::app::test {
namespace {

using platform::ui::DockPanel;

// Object names that Panel() looks up with findChild. A panel renamed in the window must be renamed
// here too, or the lookup returns null.
constexpr const char* kDockPanels[] = {"dxDockPanelNavigator", "dxDockPanelMissionDetails",
                                       "dxDockPanelSensorGridTemp", "dxDockPanelSensorGridBattery"};

// Needs a pnlCentral that holds a page, since neither pointer is checked on the way to the page's
// object name.
QString CurrentCentralPanel(const TJovMainForm& window) {
    return window.findChild<QStackedWidget*>("pnlCentral")->currentWidget()->objectName();
}

// Returns null when no DockPanel has that object name. FirstStartInAnEmptyHome asserts that the
// four names resolve; the other tests use the result directly.
DockPanel* Panel(const TJovMainForm& window, const char* name) { return window.findChild<DockPanel*>(name); }

// A copied snapshot of one gallery item, so that it can be kept after the window it came from is
// gone. The defaulted equality lets whole vectors be compared with EXPECT_EQ.
struct GalleryEntry {
    std::string hint;
    bool pinned;
    bool operator==(const GalleryEntry&) const = default;
};

// Keeps the gallery's order, so comparing two results checks the sequence as well as the hints and
// pins.
std::vector<GalleryEntry> Entries(const TRecentGallery& gallery) {
    std::vector<GalleryEntry> entries;
    for (const auto& item : gallery.Items()) entries.push_back({item.Hint, item.Pinned});
    return entries;
}

TEST_F(ViewerWindowTest, FirstStartInAnEmptyHome) {
    auto window = NewWindow();
    EXPECT_EQ(window->windowTitle().toStdString(),
              "JOV420 Joltscope v" + common::GetFileVersionText(platform::ProgramPath()));
    // The comparison above would also hold if the version lookup gave zeros on both sides; this
    // rules that out.
    EXPECT_FALSE(window->windowTitle().endsWith("0.00.00"));
    EXPECT_EQ(window->SettingsFolder(), SettingsFolder());
    ShowAndWait(*window);

    EXPECT_EQ(CurrentCentralPanel(*window), "WellcomePanel");
    EXPECT_TRUE(window->findChild<QWidget*>("WellcomePanel")->isVisible());
    for (const char* name : kDockPanels) {
        SCOPED_TRACE(name);
        ASSERT_NE(Panel(*window, name), nullptr);
        EXPECT_FALSE(Panel(*window, name)->isOpen());
        // isVisible() is also false for a widget whose parent is hidden, so it is checked after
        // the window is shown and next to the panel's own open state.
        EXPECT_FALSE(Panel(*window, name)->isVisible());
    }
    for (const char* name : {"btngrpNavigator", "btngrpView", "btngrpLayout", "btngrpShock"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(window->Ribbon()->group(name)->isVisible());
    }
    EXPECT_TRUE(window->Ribbon()->group("btngrpFile")->isVisible());
    EXPECT_FALSE(window->Ribbon()->isContextualTabGroupVisible("Overview Tools"));
    EXPECT_FALSE(window->Ribbon()->isContextualTabGroupVisible("Shock Tools"));
    EXPECT_FALSE(window->findChild<QWidget*>("pnlLoading")->isVisible());
    // Already there while the window is open: the default layout is stored at the start and not at
    // the close.
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder() + "jov420-default-layout.ini"));
    EXPECT_EQ(window->Backstage()->currentLocation(), "bvgcLocationsRecentFiles");
    // No file has been opened, yet the current folder list holds one entry, the program's own
    // folder.
    ASSERT_EQ(window->RecentDocuments().CurrentFolder().Count(), 1);
    EXPECT_EQ(window->RecentDocuments().CurrentFolder().Item(0).Hint, platform::ProgramFolder());
    EXPECT_EQ(datafile::DateFormat, "yy-mm-dd");

    // Every chart switch of the settings table exists by name, in its designed state.
    for (const TSettingSpec& keySpec : SettingsTable()) {
        if (!IsChartAction(keySpec)) continue;
        // Built from pointer and length, so the control name does not have to end in a null
        // character.
        const QString name = QString::fromUtf8(keySpec.control.data(), static_cast<qsizetype>(keySpec.control.size()));
        SCOPED_TRACE(name.toStdString());
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        // Both ways of reaching the switch must give the same object; a second action of the same
        // name would leave the settings and the ribbon out of step.
        EXPECT_EQ(action, window->ChartAction(name));
        EXPECT_TRUE(action->isCheckable());
        EXPECT_EQ(action->isChecked(), keySpec.defaultValue != 0);
    }

    window->close();
    // The whole text is compared with the fixture, so a changed default, key, order or spacing in
    // the written settings needs the fixture changed as well.
    EXPECT_EQ(ReadWholeFile(SettingsFolder() + "settings.ini"),
              ReadWholeFile(JOV_VIEWER_FIXTURES "/settings-defaults.ini"));
    // With no document opened, the close creates no recent documents file, although the current
    // folder list has its one entry.
    EXPECT_FALSE(std::filesystem::exists(SettingsFolder() + "jov420-recentdocuments.ini"));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(ViewerWindowTest, DockTogglesFollowTheirPanels) {
    auto window = NewWindow();
    ShowAndWait(*window);
    // Each panel with the action that has to mirror it. The link is tested in both directions:
    // from panel to action, then from action to panel.
    const std::pair<const char*, const char*> pairs[] = {
        {"dxDockPanelNavigator", "actNavEnable"},
        {"dxDockPanelMissionDetails", "actNavShocksEnable"},
        {"dxDockPanelSensorGridTemp", "actNavSensorsEnable"},
        {"dxDockPanelSensorGridBattery", "actNavBatteryEnable"},
    };
    for (const auto& [panelName, toggleName] : pairs) {
        SCOPED_TRACE(panelName);
        DockPanel* panel = Panel(*window, panelName);
        auto* toggle = window->findChild<QAction*>(toggleName);
        ASSERT_NE(toggle, nullptr);
        EXPECT_FALSE(toggle->isChecked());
        // The panel is shown and closed directly, without its action, so the toggle can only be
        // right if it listens to the panel.
        panel->show();
        EXPECT_TRUE(toggle->isChecked());
        panel->close();
        EXPECT_FALSE(toggle->isChecked());
        toggle->trigger();  // the user's click shows the panel
        EXPECT_TRUE(panel->isOpen());
    }
}

TEST_F(ViewerWindowTest, SettingsSurviveARestartButTheHighPassSwitchStartsOff) {
    {
        auto window = NewWindow();
        ShowAndWait(*window);
        // Set up before the first change so that none is missed, and declared after the window so
        // that it is destroyed before the state it watches.
        const StateChangesSeen seen(window->State());
        QSignalSpy colorChanged(window.get(), &TJovMainForm::colorChanged);
        // Index 6 stands for "yy.mm.dd"; the file stores the index, so "6" is what the written
        // settings are checked for below.
        window->findChild<QComboBox*>("cmbSettingsDateTimeFormat")->setCurrentIndex(6);
        ASSERT_EQ(seen.Count(TStateChange::DateFormat), 1);
        EXPECT_EQ(window->State().DateFormat(), "yy.mm.dd");
        EXPECT_EQ(datafile::DateFormat, "yy.mm.dd");
        // The switch starts on, so one trigger turns it off, and the file gets "0" for it.
        window->ChartAction("actShockShowX")->trigger();
        EXPECT_FALSE(window->Settings().ShockXVisible);
        auto* temperature = window->findChild<QComboBox*>("ccmbSensorsTemp");
        // findData() gives -1 for a colour that is not in the list, and setting that index would
        // clear the selection instead of choosing teal.
        temperature->setCurrentIndex(temperature->findData(platform::clTeal));
        ASSERT_EQ(colorChanged.count(), 1);
        EXPECT_EQ(colorChanged.at(0).at(0).toString(), "Temperature");
        // Set in the settings themselves, so that the close has a 1 to write and the next start
        // has something to ignore.
        window->Settings().HPFiltering = true;
        // Any user can open the settings folder and lock it: the close
        // saves all the same, at once, and has nothing to tell.
        const int folder = ::open(SettingsFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The lock is on the folder itself, not on a store's lock file as in
        // ClosingTellsWhatCouldNotBeSaved, which is why this close succeeds and that one does not.
        ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        window->close();
        ::close(folder);
        EXPECT_TRUE(dialogs->messages.empty());
    }
    // Read after the inner scope has destroyed the first window, so these values come from the
    // file alone.
    platform::TIniFile written(SettingsFolder() + "settings.ini");
    EXPECT_EQ(written.ReadString("Date", "Date Format", ""), "6");
    EXPECT_EQ(written.ReadString("Selected Shock Event Chart", "X Series Visibility", ""), "0");
    EXPECT_EQ(written.ReadString("Selected Shock Event Chart", "HP Filtering", ""), "1");
    EXPECT_EQ(written.ReadString("Colors", "Temperature", ""), "clTeal");

    // This global outlives the first window. Without the reset, the "yy.mm.dd" expected below
    // would be left over from before and prove nothing about reading the file.
    datafile::DateFormat = "yy-mm-dd";
    auto window = NewWindow();
    EXPECT_EQ(window->findChild<QComboBox*>("cmbSettingsDateTimeFormat")->currentIndex(), 6);
    EXPECT_EQ(datafile::DateFormat, "yy.mm.dd");
    EXPECT_FALSE(window->ChartAction("actShockShowX")->isChecked());
    EXPECT_FALSE(window->Settings().ShockXVisible);
    // The neighbouring switch was not touched, so only X may come back off.
    EXPECT_TRUE(window->ChartAction("actShockShowY")->isChecked());
    auto* temperature = window->findChild<QComboBox*>("ccmbSensorsTemp");
    EXPECT_EQ(temperature->currentData().toInt(), platform::clTeal);
    EXPECT_EQ(window->Settings().TemperatureColor, platform::clTeal);
    // The file still says 1 at this point; the start overrides it, and the switch on the ribbon
    // has to agree with the setting.
    EXPECT_FALSE(window->Settings().HPFiltering);
    EXPECT_FALSE(window->findChild<QAction*>("swtHPFilter")->isChecked());
    window->close();

    // The second close writes the state of the second window: X stays at 0 because it was read
    // back, while HP Filtering goes from 1 to 0.
    platform::TIniFile again(SettingsFolder() + "settings.ini");
    EXPECT_EQ(again.ReadString("Selected Shock Event Chart", "X Series Visibility", ""), "0");
    EXPECT_EQ(again.ReadString("Selected Shock Event Chart", "HP Filtering", ""), "0");
}

// The stores' own locks kept by another program past the bounded wait: the
// close tells the user in one error box naming both stores, after one wait
// in all, and leaves the stores as they were.
TEST_F(ViewerWindowTest, ClosingTellsWhatCouldNotBeSaved) {
    auto window = NewWindow();
    // Lets the wait for the locks pass as counted sleep instead of real time, and makes its length
    // checkable at the end.
    platform::FakeClock clock;
    window->SetStoreClock(clock);
    ShowAndWait(*window);
    // Gives the recent documents something to save; a close without any opened file writes no such
    // store, as FirstStartInAnEmptyHome shows.
    window->RecentDocuments().AddToRecentLists(MakeFile("data/M0042.j420"));
    window->Settings().HPFiltering = true;
    std::vector<int> held;
    for (const char* store : {SettingsFileName, RecentDocumentsFileName}) {
        const std::string lockFile = platform::StoreLock::LockFileOf(SettingsFolder() + store);
        // The lock file may not exist yet, hence O_CREAT. If the open fails, flock() gets -1 and
        // fails too, so the assertion below covers both calls.
        held.push_back(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        // flock() ties a lock to the open file description, so a lock taken here also shuts out a
        // separate open of the same file within this process.
        ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
    }
    const std::string settingsBefore = ReadWholeFile(SettingsFolder() + SettingsFileName);
    window->close();
    // Closing the descriptors gives up the locks. This has to come after the window's close, which
    // must find them held throughout.
    for (const int fd : held) ::close(fd);

    ASSERT_EQ(dialogs->messages.size(), 1u);
    const platform::MessageQuery& box = dialogs->messages[0];
    EXPECT_EQ(box.caption, kBoxCaption);
    EXPECT_EQ(box.icon, platform::MessageIcon::Error);
    // A find() result of 0 means that the box begins with this sentence; the recent documents may
    // follow anywhere after it.
    EXPECT_EQ(box.text.find("The settings could not be saved to " + SettingsFolder() + SettingsFileName +
                            ": another program kept its lock file "),
              0u)
        << box.text;
    EXPECT_NE(box.text.find("The recent documents could not be saved to "), std::string::npos) << box.text;
    // Two locked stores waited for one after the other would add up to twice kStoreLockWait.
    // Equality shows that they share one limit.
    EXPECT_EQ(clock.totalSlept(), platform::kStoreLockWait);
    EXPECT_EQ(ReadWholeFile(SettingsFolder() + SettingsFileName), settingsBefore);
    EXPECT_FALSE(std::filesystem::exists(SettingsFolder() + RecentDocumentsFileName));
}

TEST_F(ViewerWindowTest, BadStoredColourComesBackAsItsDefault) {
    // An ofstream does not create missing folders, and no window has run yet that could have made
    // this one.
    std::filesystem::create_directories(SettingsFolder());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the window reads it. Humidity gets a name that is not accepted, Light a valid number without
    // a name.
    std::ofstream(SettingsFolder() + "settings.ini") << "[Colors]\nHumidity=clBtnFace\nLight=$00123456\n";
    auto window = NewWindow();
    EXPECT_EQ(window->findChild<QComboBox*>("ccmbSensorsRH")->currentData().toInt(), platform::clBlue);
    // A colour without a name is offered as an item of its own.
    auto* light = window->findChild<QComboBox*>("ccmbSensorsLight");
    EXPECT_EQ(light->currentData().toInt(), 0x123456);
    EXPECT_EQ(light->currentText(), "$00123456");
    window->close();
    // The close replaces clBtnFace with the default that was used instead, while the unnamed
    // colour is written back in the form it was read.
    platform::TIniFile written(SettingsFolder() + "settings.ini");
    EXPECT_EQ(written.ReadString("Colors", "Humidity", ""), "clBlue");
    EXPECT_EQ(written.ReadString("Colors", "Light", ""), "$00123456");
}

TEST_F(ViewerWindowTest, RecentGalleriesSurviveARestart) {
    // Three files in three different folders: data, data/Woche 51 and the home itself. That is why
    // three folder entries are expected below.
    const std::string files[] = {MakeFile("data/M0042.j420"), MakeFile("data/Woche 51/shock.jshock"),
                                 MakeFile("M0043.j420")};
    std::vector<GalleryEntry> documents, folders, current;
    {
        auto window = NewWindow();
        ShowAndWait(*window);
        // An empty name is refused and leaves no entry, or the gallery would not count exactly
        // three documents afterwards.
        EXPECT_FALSE(window->OpenDataFile(""));
        for (const auto& file : files) {
            // True says that the load was started, not that the file could be read; a file that
            // turns out damaged still keeps its place in the lists.
            EXPECT_TRUE(window->OpenDataFile(file));
            // One load at a time: each of these files ends as damaged.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->State().IsLoading(); }, 20000));
        }
        auto* gallery = window->Backstage()->gallery("bvgcRecentDocuments");
        ASSERT_EQ(gallery->count(), 3);
        // The list runs from newest to oldest: files[2], files[1], files[0]. Pinning the middle
        // one leaves it at index 1, as the next lines check.
        gallery->itemButton(1)->pinButton()->click();
        ASSERT_TRUE(window->RecentDocuments().Documents().Item(1).Pinned);
        EXPECT_EQ(window->RecentDocuments().Documents().Item(1).Hint, files[1]);
        // Copies, since the window and its galleries are destroyed at the end of this scope.
        documents = Entries(window->RecentDocuments().Documents());
        folders = Entries(window->RecentDocuments().Folders());
        current = Entries(window->RecentDocuments().CurrentFolder());
        ASSERT_EQ(folders.size(), 3u);
        // The current folder follows the file opened last and replaces the earlier entry, so the
        // count stays at one.
        EXPECT_EQ(current, (std::vector<GalleryEntry>{{FolderOfFile(files[2]), false}}));
        window->close();
    }
    auto window = NewWindow();
    EXPECT_EQ(Entries(window->RecentDocuments().Documents()), documents);
    EXPECT_EQ(Entries(window->RecentDocuments().Folders()), folders);
    // The current folder starts from LastFileDir, as at every start.
    EXPECT_EQ(Entries(window->RecentDocuments().CurrentFolder()),
              (std::vector<GalleryEntry>{{platform::ProgramFolder(), false}}));
    // The lists were compared above; this checks that the buttons of the new backstage were built
    // from them, pin and order included.
    auto* gallery = window->Backstage()->gallery("bvgcRecentDocuments");
    ASSERT_EQ(gallery->count(), 3);
    EXPECT_TRUE(gallery->itemButton(1)->item().pinned);
    EXPECT_EQ(gallery->itemButton(0)->item().hint.toStdString(), files[2]);
}

TEST_F(ViewerWindowTest, CommandLineFileOpensOnceAbsoluteAfterShow) {
    const std::string file = MakeFile("data/M0042.j420");
    // The argument below is a bare file name, which leads to the file only from this folder. The
    // expected result is the absolute path.
    ASSERT_TRUE(QDir::setCurrent(home.path() + "/data"));
    // The first argument is opened; the second must leave no trace in the opened names or the
    // recent documents.
    auto window = NewWindow({"M0042.j420", "ignored.j420"});
    std::vector<std::string> opened;
    int prepared = 0;
    // Can be set after construction because the file is opened when the window is shown, which the
    // empty list below confirms.
    window->SetOpenDataFileSteps({.PrepareLoading = [&] { ++prepared; },
                                  .AfterRecentLists = [&](const std::string& name) { opened.push_back(name); }});
    EXPECT_TRUE(opened.empty());
    ShowAndWait(*window);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_EQ(prepared, 1);
    // Showing the window again must not open the command line file a second time.
    window->hide();
    ShowAndWait(*window);
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(window->RecentDocuments().Documents().Count(), 1);
    EXPECT_EQ(window->RecentDocuments().Documents().Item(0).Hint, file);
}

// An argument that is present but empty has to behave like none at all: no load, no recent entry,
// and the welcome page stays.
TEST_F(ViewerWindowTest, EmptyCommandLineArgumentLeavesTheWindowIdle) {
    auto window = NewWindow({""});
    // Both steps raise the same counter, so zero shows that neither of them ran.
    int steps = 0;
    window->SetOpenDataFileSteps({.PrepareLoading = [&] { ++steps; },
                                  .AfterRecentLists = [&](const std::string&) { ++steps; }});
    ShowAndWait(*window);
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(window->RecentDocuments().Documents().Empty());
    EXPECT_EQ(CurrentCentralPanel(*window), "WellcomePanel");
}

TEST_F(ViewerWindowTest, LoadWithoutAUserLayoutOnlyTellsSo) {
    auto window = NewWindow();
    ShowAndWait(*window);
    window->dxBarLoadUserLayoutClick();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "Sorry but no user layout has been saved yet!");
    EXPECT_EQ(dialogs->messages[0].buttons, platform::MessageButtons(platform::MessageButton::Ok));
    for (const char* name : kDockPanels) EXPECT_FALSE(Panel(*window, name)->isOpen()) << name;
    // The failed load must not create the file it was looking for.
    EXPECT_FALSE(std::filesystem::exists(SettingsFolder() + "jov420-user-layout.ini"));
}

TEST_F(ViewerWindowTest, LoadRestoresTheSavedLayout) {
    auto window = NewWindow();
    ShowAndWait(*window);
    // The panels start closed; this view opens the navigator, so that there is a dock position to
    // save.
    window->actSetViewOverviewExecute();
    DockPanel* navigator = Panel(*window, "dxDockPanelNavigator");
    ASSERT_TRUE(navigator->isOpen());
    EXPECT_EQ(window->dockWidgetArea(navigator), Qt::BottomDockWidgetArea);
    window->dxBarSaveUserLayoutClick();
    ASSERT_TRUE(std::filesystem::exists(SettingsFolder() + "jov420-user-layout.ini"));

    // Moved away from the saved place first. Without this, and the check after it, the load could
    // do nothing and the test would still pass.
    window->addDockWidget(Qt::TopDockWidgetArea, navigator);
    ASSERT_EQ(window->dockWidgetArea(navigator), Qt::TopDockWidgetArea);
    window->dxBarLoadUserLayoutClick();
    EXPECT_EQ(window->dockWidgetArea(navigator), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(dialogs->messages.empty());
    // The Overview view shows all four panels after a load.
    for (const char* name : kDockPanels) EXPECT_TRUE(Panel(*window, name)->isOpen()) << name;

    // The designed layout, saved at the first start, has all four closed.
    window->dxBarLoadDefaultLayoutClick();
    EXPECT_EQ(window->dockWidgetArea(navigator), Qt::BottomDockWidgetArea);
    // The loaded layout has the panels closed, yet they end up open: the active view has the last
    // word on which panels show.
    for (const char* name : kDockPanels) EXPECT_TRUE(Panel(*window, name)->isOpen()) << name;
}

TEST_F(ViewerWindowTest, WithoutASettingsFolderNothingIsReadOrWritten) {
    // A documents "folder" that is a file: no settings folder can be made.
    const std::string documents = MakeFile("not-a-folder");
    // Set before the window is created, which is when its settings folder is worked out. A folder
    // cannot be made below a regular file, whatever the user's rights.
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(documents));
    auto window = NewWindow();
    EXPECT_EQ(window->SettingsFolder(), "");
    ShowAndWait(*window);
    window->dxBarSaveUserLayoutClick();
    // With a settings folder but no saved layout this button shows a message; without a folder it
    // has to stay silent, as do the other two.
    window->dxBarLoadUserLayoutClick();
    window->dxBarLoadDefaultLayoutClick();
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(window->RecentDocuments().CurrentFolder().Count(), 1);
    window->close();
    // The file made above must be the one entry in the home. Hidden entries would not be listed,
    // since QDir::Hidden is not given.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"not-a-folder"});
}

TEST_F(ViewerWindowTest, ViewsSwitchPanelsGroupsAndContexts) {
    auto window = NewWindow();
    ShowAndWait(*window);
    int firstShockViews = 0;
    int shockRepaints = 0;
    // RepaintOverview is left empty on purpose of the switch to Overview further down, which has
    // to cope with a hook that is not set.
    window->SetViewHooks({.FirstShockView = [&] { ++firstShockViews; },
                          .RepaintOverview = {},
                          .RepaintShock = [&] { ++shockRepaints; }});
    // A global that the first switch to Shock uses up: it calls FirstShockView and clears the
    // flag. The second switch only repaints, so the counts end at 1 and 2.
    datafile::FirstShockView = true;
    window->actSetViewShockExecute();
    EXPECT_EQ(window->ActiveView(), TActiveView::Shock);
    EXPECT_EQ(window->findChild<QStackedWidget*>("MainPanel")->currentWidget()->objectName(), "MainShockPanel");
    EXPECT_TRUE(window->Ribbon()->isContextualTabGroupVisible("Shock Tools"));
    EXPECT_TRUE(window->Ribbon()->group("btngrpShock")->isVisible());
    EXPECT_TRUE(Panel(*window, "dxDockPanelNavigator")->isOpen());
    EXPECT_TRUE(Panel(*window, "dxDockPanelMissionDetails")->isOpen());
    EXPECT_FALSE(Panel(*window, "dxDockPanelSensorGridTemp")->isOpen());
    EXPECT_EQ(firstShockViews, 1);
    EXPECT_FALSE(datafile::FirstShockView);
    window->actSetViewShockExecute();
    EXPECT_EQ(firstShockViews, 1);
    EXPECT_EQ(shockRepaints, 2);

    // Set before the switch, which reads it: Overview then leaves the mission details closed,
    // though LoadRestoresTheSavedLayout sees all four panels open in the same view.
    datafile::NoShockChannels = true;
    window->actSetViewOverviewExecute();
    EXPECT_EQ(window->ActiveView(), TActiveView::Overview);
    EXPECT_FALSE(window->Ribbon()->isContextualTabGroupVisible("Shock Tools"));
    EXPECT_FALSE(window->Ribbon()->group("btngrpShock")->isVisible());
    EXPECT_FALSE(Panel(*window, "dxDockPanelMissionDetails")->isOpen());
    EXPECT_TRUE(Panel(*window, "dxDockPanelSensorGridBattery")->isOpen());
    // No sensors loaded: the Sensors button is off.
    EXPECT_FALSE(window->Ribbon()->item("dxBarOverview")->isEnabled());
}

TEST_F(ViewerWindowTest, ScreenshotsOfTheStartWindowAndTheBackstage) {
    auto window = NewWindow();
    window->showNormal();
    // A fixed size keeps the pictures comparable from run to run. The checks only ask for a saved
    // picture, not for its contents.
    window->resize(1100, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(jov::test::SaveScreenshot(*window, "viewer-start-window").isEmpty());

    // The names bring a subfolder, a space, an umlaut and both file extensions into the pictured
    // lists.
    for (const char* file : {"data/M0042.j420", "data/Transporte/Transport Hamburg-München.j420", "M0043.jshock"}) {
        window->OpenDataFile(MakeFile(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->State().IsLoading(); }, 20000));
    }
    // Index 2 is the document opened first, as the newest stands at the top.
    window->Backstage()->gallery("bvgcRecentDocuments")->itemButton(2)->pinButton()->click();
    window->Backstage()->open();
    // Delivers queued layout and update events, so that the picture shows the backstage as laid
    // out with its new entries.
    QApplication::sendPostedEvents();
    EXPECT_FALSE(jov::test::SaveScreenshot(*window, "viewer-backstage-recent").isEmpty());
    window->Backstage()->setCurrentLocation("bvgcLocationsComputer");
    EXPECT_FALSE(jov::test::SaveScreenshot(*window, "viewer-backstage-computer").isEmpty());
    window->Backstage()->setCurrentLocation("bvgcLocationsOptions");
    EXPECT_FALSE(jov::test::SaveScreenshot(*window, "viewer-backstage-options").isEmpty());
}

TEST_F(ViewerWindowTest, StopHookRunsFirstOnClose) {
    auto window = NewWindow();
    ShowAndWait(*window);
    int stops = 0;
    // Starts as true, so that a hook that never runs fails the check below instead of passing it.
    bool settingsWrittenBeforeStop = true;
    window->SetStopHook([&] {
        ++stops;
        // The home starts empty and the close is what writes this file, so its absence here shows
        // that the hook comes before the saving.
        settingsWrittenBeforeStop = std::filesystem::exists(SettingsFolder() + "settings.ini");
    });
    window->close();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(settingsWrittenBeforeStop);
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder() + "settings.ini"));
}

TEST_F(ViewerWindowTest, OptionControlsWriteThroughAtOnce) {
    auto window = NewWindow();
    // The counts below add up over the whole test, so each expected number includes the changes
    // made before it.
    const StateChangesSeen seen(window->State());
    window->findChild<QComboBox*>("cmbSettingsDBCDec")->setCurrentIndex(8);
    EXPECT_EQ(window->Settings().DBCDecimals, 8);
    ASSERT_EQ(seen.Count(TStateChange::NumberFormat), 1);
    EXPECT_EQ(seen.Count(TStateChange::ShockLabels), 1);  // the DBC format labels the shock points
    // Temperature decimals are a number format too, which raises that count to 2, but they do not
    // touch the shock labels, which stay at 1.
    window->findChild<QComboBox*>("cmbSettingsTempDec")->setCurrentIndex(1);
    EXPECT_EQ(seen.Count(TStateChange::NumberFormat), 2);
    EXPECT_EQ(seen.Count(TStateChange::ShockLabels), 1);
    window->findChild<QComboBox*>("cmbSettingsDefFileFilter")->setCurrentIndex(1);
    EXPECT_EQ(window->Settings().DefaultFileFilter, 1);
    // Changing the file filter also reports a date format change, although the date format was
    // left alone.
    EXPECT_EQ(seen.Count(TStateChange::DateFormat), 1);  // one handler serves both
    auto* confirmations = window->findChild<QCheckBox*>("chboxDialogConfirmationsSync");
    EXPECT_EQ(confirmations->text(), "Show sync dialog confirmations");
    confirmations->setChecked(false);
    EXPECT_FALSE(window->Settings().SyncConfirmations);
}

// The groups of the options page are captioned in words, not by the keys
// of their sections, and no caption hides an "&" as a mnemonic.
TEST_F(ViewerWindowTest, OptionGroupsAreCaptionedInWords) {
    auto window = NewWindow();
    QStringList captions;
    for (const QGroupBox* box : window->findChild<QWidget*>("tabOptions")->findChildren<QGroupBox*>()) {
        captions << box->title();
    }
    // The order in which the groups were created does not matter here, so the captions are
    // compared sorted.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Analog Input Names", "Colors", "Date", "Files and Folders", "General Settings",
                                     "Value Decimal Formats"}));
}

TEST_F(ViewerWindowTest, ANameEditsRefuseEmptyAndRepeatedNames) {
    auto window = NewWindow();
    // Reserved with capitals, while the rows type it in small letters: the comparison has to
    // ignore case.
    window->SetReservedFieldNames({"Date/Time"});
    auto* edit = window->findChild<QLineEdit*>("tedA2Name");
    ASSERT_NE(edit, nullptr);
    struct Row {
        const char* typed;
        const char* kept;
    };
    // The rows build on each other. "Hub" is accepted first, each refused entry must then fall
    // back to it, and "Lift" shows that the field still takes a new name afterwards.
    const Row rows[] = {
        {"Hub", "Hub"}, {"", "Hub"}, {"   ", "Hub"}, {"position x", "Hub"}, {"date/time", "Hub"}, {"Lift", "Lift"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        edit->setText(row.typed);
        // setText() does not emit this signal, so it is sent by hand to stand for the user leaving
        // the field.
        emit edit->editingFinished();
        EXPECT_EQ(edit->text().toStdString(), row.kept);
        // ANames counts from zero, so the A2 field is index 1.
        EXPECT_EQ(window->Settings().ANames[1], row.kept);
    }
}

TEST_F(ViewerWindowTest, WelcomeImageAndLoadingPanelFollowTheWindowSize) {
    auto window = NewWindow();
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Wide first: margins taken from a wide panel must not keep the window
    // from shrinking again.
    for (const QSize size : {QSize(1800, 1000), QSize(1400, 800), QSize(TJovMainForm::kMinWidth, TJovMainForm::kMinHeight)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::sendPostedEvents();
        // Fails if the margins of the previous, wider size have raised the minimum size of the
        // window.
        EXPECT_EQ(window->size(), size);
        const QWidget* panel = window->findChild<QWidget*>("WellcomePanel");
        const QWidget* image = window->findChild<QWidget*>("Image1");
        // The expected values come from the same function for the panel's current size, so this
        // checks that the window applies them after a resize, not the numbers themselves.
        const TPanelMargins margins = WelcomeImageMargins(panel->width(), panel->height());
        EXPECT_EQ(image->parentWidget()->layout()->contentsMargins(),
                  QMargins(margins.Left, margins.Top, margins.Right, margins.Bottom));
        const QWidget* loading = window->findChild<QWidget*>("pnlLoading");
        const QWidget* parent = loading->parentWidget();
        // Computed from the parent of the loading panel, because pos() is relative to that parent.
        const TPanelPosition position =
            LoadingPanelPosition(parent->width(), parent->height(), loading->width(), loading->height());
        EXPECT_EQ(loading->pos(), QPoint(position.Left, position.Top));
    }
}

}  // namespace
}  // namespace jov::viewer::app::test
