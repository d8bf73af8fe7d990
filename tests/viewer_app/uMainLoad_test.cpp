// Opening files through the real window, the load pipeline and the reader
// thread, on files written by the fixtures.
#include "viewer/app/uMainLoad.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <filesystem>

#include "common/ucWinTools.h"
#include "platform/folders.h"
#include "platform/ui/Backstage.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

TEST_F(MainLoadTest, CommandLineFileIsShownWithItsCaption) {
    const std::string path = WriteFile("data/three.j420", fixtures::ThreeShockFile());
    auto window = NewScriptedWindow({QString::fromStdString(path)});
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown)
        << (script->messages.empty() ? "" : script->messages[0].text);
    EXPECT_TRUE(script->messages.empty());
    // The version as the window of no file shows it, then the file's name.
    EXPECT_EQ(window->windowTitle().toStdString(),
              "JOV420 Joltscope v" + common::GetFileVersionText(platform::ProgramPath()) + " [three.j420]");
    EXPECT_EQ(datafile::CurrentFileName, "three.j420");
    EXPECT_FALSE(datafile::IsLoading);
    EXPECT_EQ(datafile::MaxIntensityEvent, 1);
    EXPECT_FALSE(window->findChild<QFrame*>("pnlLoading")->isVisible());
    EXPECT_TRUE(window->findChild<QAction*>("actFileOpen")->isEnabled());
    EXPECT_EQ(window->ActiveView(), TActiveView::Shock);
    EXPECT_TRUE(window->findChild<QAction*>("actSetViewOverview")->isEnabled());  // the file has a temperature
    EXPECT_EQ(window->RecentDocuments().Documents().Items().front().Hint, path);
    // The galleries describe the file and its folder by the names along the
    // path, the root adding no separator of its own.
    const QString names = QString::fromStdString(path).mid(1).replace("/", " \u00BB ");
    const auto description = [&](const char* gallery) {
        return window->Backstage()->gallery(gallery)->itemButton(0)->item().description;
    };
    EXPECT_EQ(description("bvgcRecentDocuments"), names);
    EXPECT_EQ(description("bvgcRecentPaths"), names.left(names.lastIndexOf(" \u00BB ")));
    EXPECT_EQ(description("bvgcCurrentFolder"), description("bvgcRecentPaths"));
}

std::vector<std::string> RecentHints(const TRecentGallery& gallery) {
    std::vector<std::string> hints;
    for (const TRecentItem& item : gallery.Items()) hints.push_back(item.Hint);
    return hints;
}

// The command line names its file as the system does: "--" ends the
// options, and a link before ".." is followed first ("lnk/.." is the folder
// above the link's target, not the folder that holds the link). Only the
// opened file enters the recent documents.
TEST_F(MainLoadTest, CommandLineFileIsTheOneTheSystemNames) {
    namespace fs = std::filesystem;
    const std::string base = QDir(home.path()).canonicalPath().toStdString();
    WriteFile("typical.j420", fixtures::ThreeShockFile());  // what cleaning the text would open
    fixtures::LoggerFileSpec oneShock;
    oneShock.AddShockEvent(1024 * 1000, 1024, {{0, 0, 3}, {0, 0, 3}});
    oneShock.mission = fixtures::DefaultMission();
    const std::string target = WriteFile("other/typical.j420", oneShock);
    fs::create_directories(base + "/other/deep");
    fs::create_directory_symlink(base + "/other/deep", base + "/lnk");
    auto window = NewScriptedWindow({"--", QString::fromStdString(base + "/lnk/../typical.j420"), "ignored"});
    EXPECT_NE(window->Load()->Pipeline().ReadAhead(), nullptr);  // read while the window is built
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown)
        << (script->messages.empty() ? "" : script->messages[0].text);
    EXPECT_EQ(window->Load()->Pipeline().Events().Count(), 1);
    EXPECT_EQ(RecentHints(window->RecentDocuments().Documents()), std::vector<std::string>{target});
    EXPECT_EQ(RecentHints(window->RecentDocuments().Folders()), std::vector<std::string>{base + "/other"});
}

// A path through a folder that does not exist names a missing file, even
// where ".." would lead out of it to a real one: it is reported and listed
// as the missing document it is. A folder is no document: it gets its box,
// and the recent lists stay as they were.
TEST_F(MainLoadTest, APathThroughAMissingFolderIsAMissingFileAndAFolderIsNoDocument) {
    const std::string base = QDir(home.path()).canonicalPath().toStdString();
    WriteFile("typical.j420", fixtures::ThreeShockFile());
    const std::string throughMissing = base + "/sub/../typical.j420";
    auto window = NewScriptedWindow({QString::fromStdString(throughMissing)});
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Idle);
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_TRUE(script->messages[0].text.starts_with("The file could not be read!")) << script->messages[0].text;
    const TRecentDocuments& recent = window->RecentDocuments();
    EXPECT_EQ(RecentHints(recent.Documents()), std::vector<std::string>{throughMissing});
    const auto allHints = [&recent] {
        return std::array{RecentHints(recent.Documents()), RecentHints(recent.Folders()),
                          RecentHints(recent.CurrentFolder())};
    };
    const auto listedBefore = allHints();

    const std::string folder = base + "/data";
    std::filesystem::create_directories(folder);
    for (const std::string& path : {folder, folder + "/"}) {
        SCOPED_TRACE(path);
        script->messages.clear();
        window->OpenFromEntry(path);
        ASSERT_TRUE(WaitForLoad(*window));
        EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Idle);
        ASSERT_EQ(script->messages.size(), 1u);
        EXPECT_TRUE(script->messages[0].text.starts_with("The file could not be read!")) << script->messages[0].text;
        EXPECT_EQ(allHints(), listedBefore);
    }
}

// The window reads the command-line file while it is built, and the open at
// the first show takes that read over: a file that was missing when the
// window was made is reported missing even though it exists at the show.
TEST_F(MainLoadTest, CommandLineFileIsReadWhileTheWindowIsBuilt) {
    const std::string path = home.path().toStdString() + "/late.j420";
    auto window = NewScriptedWindow({QString::fromStdString(path)});
    TReadAhead* readAhead = window->Load()->Pipeline().ReadAhead();
    ASSERT_NE(readAhead, nullptr);
    EXPECT_TRUE(readAhead->Serves(path, {}));
    readAhead->WaitFor();
    fixtures::WriteLoggerDataFile(path, fixtures::ThreeShockFile());
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().ReadAhead(), nullptr);
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Idle);
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_TRUE(script->messages[0].text.starts_with("The file could not be read!"));
    // The next open reads the file as it is now.
    script->fileToOpen = path;
    window->findChild<QAction*>("actFileOpen")->trigger();
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
}

// The program begins the read before Qt is loaded and hands it to the
// window, which then begins none of its own and shows what that read read.
TEST_F(MainLoadTest, ACommandLineReadBegunBeforeTheWindowIsTakenOver) {
    const std::string path = WriteFile("data/three.j420", fixtures::ThreeShockFile());
    auto begun = std::make_unique<TReadAhead>(path);
    TReadAhead* const read = begun.get();
    auto window = NewScriptedWindow({QString::fromStdString(path)}, std::move(begun));
    EXPECT_EQ(window->Load()->Pipeline().ReadAhead(), read);
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
    EXPECT_EQ(window->Load()->Pipeline().Events().Count(), 3);
}

TEST_F(MainLoadTest, OpenFileAsksInTheLastFolderWithTheFileFilter) {
    const std::string path = WriteFile("data/three.j420", fixtures::ThreeShockFile());
    datafile::LastFileDir = home.path().toStdString();
    auto window = NewScriptedWindow();
    ShowAndWait(*window);
    script->fileToOpen = std::nullopt;
    window->findChild<QAction*>("actFileOpen")->trigger();  // cancelled: nothing happens
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Idle);
    ASSERT_EQ(script->openQueries.size(), 1u);
    EXPECT_EQ(script->openQueries[0].filter, "JOV420 file|*.j420|JOV Shock file|*.jshock");
    EXPECT_EQ(script->openQueries[0].startFolder, datafile::LastFileDir);

    script->fileToOpen = path;
    window->findChild<QAction*>("actFileOpen")->trigger();
    EXPECT_FALSE(window->findChild<QAction*>("actFileOpen")->isEnabled());  // while loading
    EXPECT_TRUE(window->findChild<QFrame*>("pnlLoading")->isVisible());
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
}

TEST_F(MainLoadTest, RejectedAndDamagedFilesGiveTheirBoxAndTheWindowStaysUsable) {
    fixtures::LoggerFileSpec foreign = fixtures::ThreeShockFile();
    foreign.creator = "other.exe";
    const std::string rejected = WriteFile("data/foreign.j420", foreign);
    const std::string good = WriteFile("data/good.j420", fixtures::ThreeShockFile());
    const auto bytes = fixtures::ReadBytes(good);
    const std::string damaged = MakeFile("data/damaged.j420");
    fixtures::WriteBytes(damaged, fixtures::Truncated(bytes, bytes.size() - 3));
    struct Case {
        const char* name;
        std::string path;
        std::string boxStart;
    };
    const Case cases[] = {
        {"creator", rejected, RejectedFileText()},
        {"damaged", damaged,
         "The file could not be read!\r\n\r\nDie Datei ist besch\xC3\xA4" "digt oder unvollst\xC3\xA4ndig !"},
    };
    auto window = NewScriptedWindow();
    ShowAndWait(*window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->messages.clear();
        window->OpenFromEntry(c.path);
        ASSERT_TRUE(WaitForLoad(*window));
        EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Idle);
        ASSERT_EQ(script->messages.size(), 1u);
        EXPECT_EQ(script->messages[0].text.substr(0, c.boxStart.size()), c.boxStart);
        EXPECT_FALSE(window->findChild<QFrame*>("pnlLoading")->isVisible());
        EXPECT_TRUE(window->findChild<QAction*>("actFileOpen")->isEnabled());
        EXPECT_EQ(window->windowTitle().toStdString().find('['), std::string::npos);
        EXPECT_EQ(datafile::CurrentFileName, "None");
    }
    // Still usable: the good file opens.
    window->OpenFromEntry(good);
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
}

// The device tool stores a record without samples as a file with its header
// blocks, the start time -1 ticks and no rows: with no channel at all, or
// with named channels that hold nothing. The window shows it without a box,
// in the view its channels call for, with nothing in the shock list.
TEST_F(MainLoadTest, AFileOfARecordWithoutSamplesIsShownEmpty) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> sources;  // the named channels
        TActiveView view;
    };
    const Case cases[] = {
        {"no channels", {}, TActiveView::Overview},
        {"named channels", {0, 1, 2, 11, 10}, TActiveView::Shock},
    };
    auto window = NewScriptedWindow();
    ShowAndWait(*window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::LoggerFileSpec file;
        file.mission = fixtures::DefaultMission();
        for (std::uint16_t source : c.sources) file.channels.push_back(fixtures::MakeChannel(source));
        ASSERT_EQ(fixtures::EarliestTick(file), -1);
        window->OpenFromEntry(WriteFile(std::string("data/") + c.name + ".j420", file));
        ASSERT_TRUE(WaitForLoad(*window));
        EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
        EXPECT_TRUE(script->messages.empty()) << script->messages.front().text;
        EXPECT_EQ(window->ActiveView(), c.view);
        EXPECT_EQ(window->Load()->Pipeline().Events().Count(), 0);
        EXPECT_TRUE(window->findChild<QAction*>("actFileOpen")->isEnabled());
        jov::test::SaveScreenshot(*window, QStringLiteral("viewer_record_without_samples_%1").arg(c.sources.size()));
    }
}

TEST_F(MainLoadTest, BackstageEntriesOfMissingFilesAndFoldersAreRemovedWithTheirBox) {
    auto window = NewScriptedWindow();
    ShowAndWait(*window);
    const std::string goneFile = home.path().toStdString() + "/gone/file.j420";
    window->RecentDocuments().AddToRecentLists(goneFile);
    TMainLoad& load = *window->Load();
    load.bvgcRecentDocumentsItemClick(QString::fromStdString(goneFile));
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_EQ(script->messages[0].text, "File no longer exists at that location!");
    EXPECT_EQ(window->RecentDocuments().Documents().IndexOfHint(goneFile), -1);
    const std::string goneFolder = home.path().toStdString() + "/gone";
    load.bvgcCurrentFolderItemClick("bvgcRecentPaths", QString::fromStdString(goneFolder));
    ASSERT_EQ(script->messages.size(), 2u);
    EXPECT_EQ(script->messages[1].text, "Folder no longer exists at that location!");
    EXPECT_EQ(window->RecentDocuments().Folders().IndexOfHint(goneFolder), -1);
    EXPECT_TRUE(script->openQueries.empty());
    EXPECT_EQ(load.Pipeline().State(), TLoadState::Idle);
}

TEST_F(MainLoadTest, ClosingWhileReadingStopsAndJoinsTheReader) {
    fixtures::LoggerFileSpec big = fixtures::ThreeShockFile();
    auto& many = big.channels.emplace_back(fixtures::MakeChannel(12));
    for (int i = 0; i < 200000; ++i) many.Add(1024LL * i, 50.0f);
    const std::string path = WriteFile("data/big.j420", big);
    auto window = NewScriptedWindow();
    ShowAndWait(*window);
    window->OpenFromEntry(path);
    EXPECT_TRUE(window->Load()->Pipeline().IsLoading());
    window->close();
    EXPECT_FALSE(window->Load()->Pipeline().IsLoading());
    // The stopped reader's message, if it was sent, is ignored.
    QTest::qWait(50);
    EXPECT_TRUE(script->messages.empty());
    window.reset();
}

}  // namespace
}  // namespace jov::viewer::app::test

namespace jov::viewer::app::test {

// A shown file reaches the Shock view's charts: every event is a point of the
// events chart and the strongest one is the selected event; a click in the
// shock table selects another event in the charts too.
TEST_F(MainLoadTest, ShownFileFillsTheShockChartsWithTheStrongestEventSelected) {
    const std::string path = WriteFile("data/three.j420", fixtures::ThreeShockFile());
    auto window = NewScriptedWindow({QString::fromStdString(path)});
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);

    TMainCharts& charts = *window->Charts();
    EXPECT_EQ(charts.EventsChart()->Series1()->pointCount(), window->Load()->Pipeline().Events().Count());
    EXPECT_EQ(charts.SelectedEventCharts()->View().SelectedEvent(), datafile::MaxIntensityEvent);
    EXPECT_TRUE(charts.SelectedEventCharts()->View().HasEvent());

    window->State().SelectEvent(0);
    EXPECT_EQ(charts.SelectedEventCharts()->View().SelectedEvent(), 0);
    EXPECT_EQ(datafile::SelectedEvent, 0);
}

}  // namespace jov::viewer::app::test
