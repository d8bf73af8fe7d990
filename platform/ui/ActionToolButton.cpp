#include "platform/ui/ActionToolButton.h"

#include <QAction>

namespace jov::platform::ui {

// A click toggles the action first and the button follows it; the program
// checking the action is followed the same way: both find the two agreeing.
// A change made on the button alone triggers the action, which then agrees.
void ActionToolButton::checkStateSet() {
    QAction* action = defaultAction();
    if (action != nullptr && action->isCheckable() && action->isEnabled() && action->isChecked() != isChecked()) {
        action->trigger();
        return;
    }
    QToolButton::checkStateSet();
}

}  // namespace jov::platform::ui
