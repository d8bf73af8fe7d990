// The small glyph buttons beside the grids and charts (35 x 35 pixels with a
// hint, which also names and describes them to assistive tools), alike
// everywhere.
#pragma once

#include <QStyle>
#include <span>

class QAction;
class QString;
class QToolButton;
class QWidget;

namespace jov::viewer::app {

QToolButton* NewToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon);

// Lays `buttons` (children of `tools`) out two a row, from the top: a column
// of them keeps a chart's height free however many there are.
void PlaceTwoPerRow(QWidget* tools, std::span<QToolButton* const> buttons);

// A switch of a chart's menus: its captions when checked and unchecked.
struct ToolSwitch {
    const char* action;
    const char* checkedCaption;
    const char* uncheckedCaption;
};

// Gives the action the caption of its state now and after every toggle.
void FollowSwitchCaption(QAction* action, const ToolSwitch& toolSwitch);

}  // namespace jov::viewer::app
