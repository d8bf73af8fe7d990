// A main window with a ribbon laid out the way the viewer's is: a home tab,
// a view tab, two contextual tab groups and a backstage page, used by the
// ribbon and backstage tests.
#pragma once

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>

#include "platform/ui/Backstage.h"
#include "platform/ui/LetterIcon.h"
#include "platform/ui/Ribbon.h"

namespace jov::platform::ui::test {

// A coloured square with a letter: something to see in screenshots.
using platform::ui::LetterIcon;
inline QIcon letterIcon(const QColor& color, QChar letter) { return LetterIcon(color, letter); }

// The window has to stay the first member: the initialisers of the ribbon and the actions take its
// address as their parent, and members are initialised in the order they are declared. The raw
// pointers need no deleting here, because Qt deletes children together with their parent.
struct RibbonTestWindow {
    QMainWindow window;
    Ribbon* ribbon = new Ribbon(&window);
    Backstage* backstage = nullptr;

    // These initialisers call action() while the struct is still being built. That works because
    // action() touches no other member than the window, which is constructed by then. The
    // constructor body, which puts the actions on buttons, runs after them.
    QAction* openFile = action("Open File", QColor(40, 110, 200), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* openDemo = action("Open Demo File", QColor(40, 150, 90));
    QAction* print = action("Print", QColor(90, 90, 90));
    QAction* exportMenu = action("Export", QColor(150, 90, 40));
    QAction* layoutDefault = action("Default", QColor(120, 80, 160));
    QAction* layoutLoad = action("Load", QColor(120, 80, 160));
    QAction* layoutSave = action("Save", QColor(120, 80, 160));
    QAction* viewSensors = action("Sensors", QColor(200, 60, 60));
    QAction* viewShock = action("Shock", QColor(220, 140, 0));
    QAction* showX = action("Show X", QColor(0, 0, 255));
    QAction* showY = action("Show Y", QColor(255, 0, 0));
    QAction* showZ = action("Show Z", QColor(0, 128, 0));
    QAction* copyChart = action("Copy Chart", QColor(90, 90, 90));
    QAction* sensorsNearest = action("Nearest Point", QColor(60, 60, 160));
    // Null until the constructor body stores the menu that addMenuButton returns. The menu test
    // compares it with the button's own menu and sends its key presses to it.
    QMenu* printMenu = nullptr;
    QMenu* copyMenu = nullptr;

    RibbonTestWindow() {
        window.setMenuWidget(ribbon);
        auto* central = new QTextEdit(&window);
        central->setPlainText("Central area");
        window.setCentralWidget(central);

        // The contextual groups come before the tabs because addTab returns false for a group that
        // has not been declared, and the tab would then be missing.
        ribbon->addContextualTabGroup("Overview Tools", QColor(0, 140, 60));
        ribbon->addContextualTabGroup("Shock Tools", QColor(200, 90, 0));
        // The order matters to the tests: Home and View take indices 0 and 1, and these are the
        // indices expected when a hidden contextual tab gives up being current. The ampersands are
        // part of the captions the tests look up, and they set the Alt mnemonics.
        ribbon->addTab("tabHome", "&Home");
        ribbon->addTab("tabView", "&View");
        ribbon->addTab("tabSensors", "Sensors Chart", "Overview Tools");
        ribbon->addTab("tabShock", "Shock", "Shock Tools");
        ribbon->addTab("tabEvents", "&Events", "Shock Tools");

        RibbonGroup* file = ribbon->addGroup("tabHome", "btngrpFile", "File");
        file->addButton("dxBarOpenNewFile", openFile, RibbonButtonSize::Large);
        file->addButton("barbtnlrgOpenDemoFile", openDemo, RibbonButtonSize::Large);
        printMenu = file->addMenuButton("barbtnlrgPrint", print, RibbonButtonSize::Large);
        // "Report" has to stay the first entry: the menu test presses Down once, then Return, and
        // expects this text.
        printMenu->addAction("Report");
        printMenu->addAction("Sensors Chart");
        printMenu->addAction("Cards");
        file->addMenuButton("barbtnlrgExport", exportMenu, RibbonButtonSize::Large)->addAction("Report");

        RibbonGroup* view = ribbon->addGroup("tabHome", "btngrpView", "View");
        view->addButton("dxBarOverview", viewSensors, RibbonButtonSize::Large);
        view->addButton("dxBarLargeShockView", viewShock, RibbonButtonSize::Large);

        RibbonGroup* layout = ribbon->addGroup("tabHome", "btngrpLayout", "Layout");
        layout->addButton("dxBarLoadDefaultLayout", layoutDefault, RibbonButtonSize::Small);
        layout->addButton("dxBarLoadUserLayout", layoutLoad, RibbonButtonSize::Small);
        layout->addButton("dxBarSaveUserLayout", layoutSave, RibbonButtonSize::Small);

        RibbonGroup* series = ribbon->addGroup("tabShock", "btngrpShock", "Series");
        series->addButton("barbtnShockShowX", showX, RibbonButtonSize::Small);
        series->addButton("barbtnShockShowY", showY, RibbonButtonSize::Small);
        series->addButton("barbtnShockShowZ", showZ, RibbonButtonSize::Small);
        copyMenu = series->addMenuButton("barbtnShockCopy", copyChart, RibbonButtonSize::Large);
        copyMenu->addAction("Copy to Clipboard");
        ribbon->addGroup("tabSensors", "btngrpSensorsTools", "Tools")
            ->addButton("barbtnSensorsNearest", sensorsNearest, RibbonButtonSize::Large);

        // The buttons already exist at this point, so they have to pick up the change from their
        // actions. The toggle test relies on it when it asserts that the "dxBarOverview" button is
        // checkable.
        for (QAction* toggle : {viewSensors, viewShock, showX, showY, showZ, sensorsNearest}) toggle->setCheckable(true);

        backstage = new Backstage(&window);
        backstage->addLocation("bvgcLocationsRecentFiles", "Recent Files");
        backstage->addLocation("bvgcLocationsComputer", "Computer");
        backstage->addGallery("bvgcLocationsRecentFiles", "bvgcRecentDocuments", "Recent Documents");
        backstage->addGallery("bvgcLocationsComputer", "bvgcCurrentFolder", "Current Folder");
        backstage->addGallery("bvgcLocationsComputer", "bvgcRecentPaths", "Recent Folders");
        backstage->addBrowseButton("bvgcLocationsComputer", "Browse");
        // From here on the application button opens this page and the user's choice of a tab
        // closes it, which the backstage tests depend on.
        ribbon->setBackstage(backstage);
        window.resize(1100, 600);
    }

    // Makes an action whose icon shows the first letter of its text, so "Open File" gets an O. The
    // text must not be empty, because at(0) needs a first character. Without a shortcut argument
    // the key sequence is empty and no key triggers the action.
    QAction* action(const QString& text, const QColor& color, const QKeySequence& shortcut = {}) {
        auto* created = new QAction(letterIcon(color, text.at(0)), text, &window);
        created->setShortcut(shortcut);
        return created;
    }
};

}  // namespace jov::platform::ui::test
