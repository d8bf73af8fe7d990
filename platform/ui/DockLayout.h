// Dock panels of a main window and their layout files.
//
// A panel is a QDockWidget with an object name (the layout is stored by
// it). Its panelClosed/panelShown signals follow the user closing it and
// showing it again (its toggle action, show()), not a switch between tabs
// of docked panels, which only hides and shows the panel's contents.
//
// The layout (QMainWindow::saveState) is kept in an ini file, section
// "Layout", keys "Version" and "State" (Base64). Loading a missing, damaged
// or foreign file (another version) changes nothing and answers false.
#pragma once

#include <QDockWidget>
#include <string>

class QMainWindow;

namespace jov::platform::ui {

inline constexpr const char* kDefaultLayoutFile = "jov420-default-layout.ini";
inline constexpr const char* kUserLayoutFile = "jov420-user-layout.ini";
inline constexpr int kDockLayoutVersion = 1;

class DockPanel : public QDockWidget {
    Q_OBJECT
public:
    DockPanel(const QString& objectName, const QString& title, QWidget* parent = nullptr);

    // Shown unless the user (or the program) closed the panel.
    bool isOpen() const { return open_; }

    // While held, the panel's signals wait; releasing emits at most one,
    // for the state at that time. Restoring a layout hides and shows panels
    // on its way and holds them.
    void holdSignals(bool hold);

signals:
    void panelClosed();
    void panelShown();

private:
    void onToggled(bool shown);

    bool open_ = true;
    bool held_ = false;
};

// Makes a panel holding `content` and docks it in `area` of the window.
DockPanel* AddDockPanel(QMainWindow& window, const QString& objectName, const QString& title, QWidget* content,
                        Qt::DockWidgetArea area);

// The name with ".ini" added when it has no extension.
std::string LayoutFileName(const std::string& name);

// False when the file cannot be written (its folder must exist).
bool SaveDockLayout(const QMainWindow& window, const std::string& fileName, int version = kDockLayoutVersion);
bool LoadDockLayout(QMainWindow& window, const std::string& fileName, int version = kDockLayoutVersion);

}  // namespace jov::platform::ui
