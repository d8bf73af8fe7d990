// A tool button whose checkable default action follows every change of the
// button's checked state as a trigger, not only a click: an assistive
// tool's "Toggle" flips the button's state directly, and the action's
// triggered handlers must run for it as for a click. (A plain QToolButton
// copies such a change to its action without triggering it.)
#pragma once

#include <QToolButton>

namespace jov::platform::ui {

class ActionToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void checkStateSet() override;
};

}  // namespace jov::platform::ui
