/*
 * Creates dock panels and stores their arrangement in an ini file. A panel reports opening and
 * closing through its toggle action, filtered by onToggled, which remembers the last state
 * announced. Loading checks the version and the encoding before it touches the window, then holds
 * the signals of all its panels while Qt rearranges them, so that listeners hear only of the final
 * state.
 */
#include "platform/ui/DockLayout.h"

#include <QAction>
#include <QByteArray>
#include <QMainWindow>
#include <string>

#include "common/ucFiles.h"
#include "platform/inifile.h"

namespace jov::platform::ui {
namespace {

constexpr const char* kSection = "Layout";
constexpr const char* kVersionKey = "Version";
constexpr const char* kStateKey = "State";

}  // namespace

DockPanel::DockPanel(const QString& objectName, const QString& title, QWidget* parent) : QDockWidget(title, parent) {
    setObjectName(objectName);
    // The toggle action is checked while the panel is open: a tab switch
    // leaves it alone, a close or a show sets it. Qt starts it unchecked
    // until the first show; a new panel is open.
    toggleViewAction()->setChecked(true);
    connect(toggleViewAction(), &QAction::toggled, this, &DockPanel::onToggled);
}

void DockPanel::holdSignals(bool hold) {
    held_ = hold;
    // Compares the final state with the last one announced: a panel closed and shown again while
    // held emits nothing, one left closed emits a single panelClosed.
    if (!hold) onToggled(toggleViewAction()->isChecked());
}

void DockPanel::onToggled(bool shown) {
    // While held, open_ is not updated either, so isOpen() gives the state from before the hold.
    if (held_ || shown == open_) return;
    open_ = shown;
    if (shown) {
        emit panelShown();
    } else {
        emit panelClosed();
    }
}

DockPanel* AddDockPanel(QMainWindow& window, const QString& objectName, const QString& title, QWidget* content,
                        Qt::DockWidgetArea area) {
    auto* panel = new DockPanel(objectName, title, &window);
    panel->setWidget(content);
    window.addDockWidget(area, panel);
    return panel;
}

std::string LayoutFileName(const std::string& name) {
    if (name.empty() || !common::FileExt(name).empty()) return name;
    return name + ".ini";
}

bool SaveDockLayout(const QMainWindow& window, const std::string& fileName, int version) {
    const QByteArray state = window.saveState(version).toBase64();
    TIniFile ini(LayoutFileName(fileName));
    const bool versionWritten = ini.WriteInteger(kSection, kVersionKey, version);
    // The write stands left of && so that the state is written even when the version was not.
    return ini.WriteString(kSection, kStateKey, state.toStdString()) && versionWritten;
}

bool LoadDockLayout(QMainWindow& window, const std::string& fileName, int version) {
    const TIniFile ini(LayoutFileName(fileName));
    // Compared as text: a missing key reads as "" and can never equal a number.
    if (ini.ReadString(kSection, kVersionKey, "") != std::to_string(version)) return false;
    const std::string text = ini.ReadString(kSection, kStateKey, "");
    // Qt's default decoding skips invalid characters, which would let a damaged state through as a
    // shorter one.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return false;
    // QMainWindow keeps its layout when the state does not restore.
    const QList<DockPanel*> panels = window.findChildren<DockPanel*>();
    for (DockPanel* panel : panels) panel->holdSignals(true);
    const bool restored = window.restoreState(decoded.decoded, version);
    // Released whether or not the restore succeeded; otherwise the panels would stay silent for
    // good.
    for (DockPanel* panel : panels) panel->holdSignals(false);
    return restored;
}

}  // namespace jov::platform::ui
