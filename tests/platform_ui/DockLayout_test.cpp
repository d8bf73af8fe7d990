// Dock panels and their layout files: a layout saved from one window comes
// back in a fresh one; a damaged or foreign file changes nothing; a panel's
// closed/shown signals follow close and show, not tab switches.
#include "platform/ui/DockLayout.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QPlainTextEdit>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/inifile.h"
#include "platform/ui/Skins.h"
#include "tests/gui/GuiTestSupport.h"

namespace jov::platform::ui {
namespace {

// A main window with the two panels, as the program builds it.
struct PanelWindow {
    // Qt's saved window states match dock widgets by objectName, so two windows can share a layout
    // just when the names given here agree.
    PanelWindow() {
        window.setCentralWidget(new QLabel("Chart", &window));
        sensors = AddDockPanel(window, "dockSensors", "Sensoren", new QPlainTextEdit("Sensor 1\nSensor 2"),
                               Qt::LeftDockWidgetArea);
        events = AddDockPanel(window, "dockEvents", "Ereignisse", new QPlainTextEdit("Event 1"),
                              Qt::RightDockWidgetArea);
        window.resize(800, 500);
        // Shown here because isVisible() stays false for a panel in a window that has not been
        // shown, and a test below checks it.
        window.show();
    }
    QMainWindow window;
    DockPanel* sensors = nullptr;
    DockPanel* events = nullptr;
};

class DockLayoutTest : public ::testing::Test {
protected:
    // Adds no extension, so each test decides whether the layout functions get a name with ".ini"
    // or without.
    std::string file(const std::string& name) const { return folder.path().toStdString() + "/" + name; }
    // Binary mode keeps "\n" as one byte on every platform. The temporary stream closes at the end
    // of the statement, so the file is complete before a load reads it.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }

    // The directory goes with the fixture, and gtest builds a new fixture for each test, so no
    // layout file carries over to another test.
    QTemporaryDir folder;
};

TEST(LayoutFileName, AddsIniOnlyWithoutExtension) {
    // The dot in "settings.d" belongs to a folder, so that name still gets ".ini"; "layout.cfg"
    // keeps its own extension, and an empty name stays empty.
    const std::pair<std::string, std::string> rows[] = {
        {"jov420-user-layout", "jov420-user-layout.ini"},
        {"jov420-default-layout.ini", "jov420-default-layout.ini"},
        {"/home/jov/settings.d/layout", "/home/jov/settings.d/layout.ini"},
        {"layout.cfg", "layout.cfg"},
        {"", ""},
    };
    for (const auto& [name, expected] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LayoutFileName(name), expected);
    }
}

TEST_F(DockLayoutTest, ASavedLayoutComesBackInAFreshWindow) {
    {
        PanelWindow first;
        // Moves the panel from the right, where PanelWindow puts it, to the bottom. A fresh window
        // starts with it on the right, so a bottom position there must come from the file.
        first.window.addDockWidget(Qt::BottomDockWidgetArea, first.events);
        first.sensors->close();
        EXPECT_FALSE(first.sensors->isOpen());
        ASSERT_TRUE(SaveDockLayout(first.window, file("jov420-user-layout")));
    }
    const auto ini = TIniFile(file("jov420-user-layout.ini"));
    EXPECT_EQ(ini.ReadString("Layout", "Version", ""), "1");
    EXPECT_FALSE(ini.ReadString("Layout", "State", "").empty());

    PanelWindow fresh;
    QSignalSpy closed(fresh.sensors, &DockPanel::panelClosed);
    QSignalSpy shown(fresh.sensors, &DockPanel::panelShown);
    QSignalSpy eventsShown(fresh.events, &DockPanel::panelShown);
    QSignalSpy eventsClosed(fresh.events, &DockPanel::panelClosed);
    ASSERT_TRUE(LoadDockLayout(fresh.window, file("jov420-user-layout.ini")));
    EXPECT_EQ(fresh.window.dockWidgetArea(fresh.events), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(fresh.sensors->isHidden());
    EXPECT_FALSE(fresh.sensors->isOpen());
    // The file closes a panel that stood open, and that must be reported once, as a close by the
    // user would be.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(eventsShown.count() + eventsClosed.count(), 0) << "an open panel that stays open";
}

TEST_F(DockLayoutTest, DamagedOrForeignFilesChangeNothing) {
    std::string state;
    {
        PanelWindow source;
        source.window.addDockWidget(Qt::BottomDockWidgetArea, source.events);
        ASSERT_TRUE(SaveDockLayout(source.window, file("good.ini")));
        state = TIniFile(file("good.ini")).ReadString("Layout", "State", "");
    }
    // Decodes before cutting and encodes again, so the text remains valid Base64 and just its
    // content ends early. Base64 takes 4 characters for 3 bytes: 400 characters hold 300 bytes, of
    // which 400 / 3 = 133 stay, a little under half.
    const std::string half = QByteArray::fromBase64(QByteArray::fromStdString(state))
                                 .left(static_cast<qsizetype>(state.size() / 3))
                                 .toBase64()
                                 .toStdString();
    struct Row {
        const char* name;
        std::string text;  // "" and no file: missing
        bool exists;
    };
    const Row rows[] = {
        {"missing file", "", false},
        {"empty file", "", true},
        {"other section", "[Other]\nVersion=1\nState=" + state + "\n", true},
        {"other version", "[Layout]\nVersion=2\nState=" + state + "\n", true},
        {"version no number", "[Layout]\nVersion=eins\nState=" + state + "\n", true},
        {"no state", "[Layout]\nVersion=1\n", true},
        {"state not Base64", "[Layout]\nVersion=1\nState=%%%" + state + "\n", true},
        {"state cut short", "[Layout]\nVersion=1\nState=" + half + "\n", true},
        {"state of something else", "[Layout]\nVersion=1\nState=SGFsbG8gV2VsdA==\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.exists) write("bad.ini", row.text);
        // A new window for each row. The good state would move the events panel to the bottom, so
        // a load that failed halfway would show in the area checks.
        PanelWindow target;
        EXPECT_FALSE(LoadDockLayout(target.window, file("bad.ini")));
        EXPECT_EQ(target.window.dockWidgetArea(target.events), Qt::RightDockWidgetArea);
        EXPECT_EQ(target.window.dockWidgetArea(target.sensors), Qt::LeftDockWidgetArea);
        EXPECT_TRUE(target.sensors->isVisible());
        QFile::remove(QString::fromStdString(file("bad.ini")));
    }
}

TEST(DockPanel, ClosedAndShownFollowCloseAndShowNotTabSwitches) {
    PanelWindow w;
    w.window.tabifyDockWidget(w.sensors, w.events);
    QSignalSpy closed(w.sensors, &DockPanel::panelClosed);
    QSignalSpy shown(w.sensors, &DockPanel::panelShown);

    // Raising one tab covers the other panel, which changes its visibility without closing it. The
    // waits let Qt deliver the events of the switch, so a wrong signal would have arrived before
    // the counts are read.
    w.events->raise();
    QTest::qWait(10);
    w.sensors->raise();
    w.events->raise();
    QTest::qWait(10);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_TRUE(w.sensors->isOpen());

    w.sensors->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w.sensors->isOpen());
    // The action toggles: it shows a closed panel and closes an open one, hence the alternating
    // counts.
    w.sensors->toggleViewAction()->trigger();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(w.sensors->isOpen());
    w.sensors->toggleViewAction()->trigger();
    EXPECT_EQ(closed.count(), 2);
    w.sensors->show();
    EXPECT_EQ(shown.count(), 2);
}

TEST(DockPanel, MainWindowWithTwoPanels) {
    ApplySkin("Office2013White");
    PanelWindow w;
    w.window.tabifyDockWidget(w.events, AddDockPanel(w.window, "dockInfo", "Info", new QPlainTextEdit("Info"),
                                                     Qt::RightDockWidgetArea));
    w.events->raise();
    QTest::qWait(20);  // the tab bar comes with the next layout pass
    EXPECT_EQ(w.sensors->objectName(), "dockSensors");
    EXPECT_EQ(w.events->objectName(), "dockEvents");
    EXPECT_FALSE(jov::test::SaveScreenshot(w.window, "dock_two_panels").isEmpty());
}

}  // namespace
}  // namespace jov::platform::ui
