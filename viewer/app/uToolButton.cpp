#include "viewer/app/uToolButton.h"

#include <QAction>
#include <QGridLayout>
#include <QToolButton>

#include "platform/ui/ActionToolButton.h"

namespace jov::viewer::app {

namespace {
constexpr int kToolButtonSize = 35;
}

QToolButton* NewToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon) {
    // A checkable action given to the button later runs on an assistive
    // tool's toggle too.
    auto* button = new platform::ui::ActionToolButton(parent);
    button->setToolTip(hint);
    // The glyph says nothing to assistive tools: the hint names the button.
    button->setAccessibleName(hint);
    button->setAccessibleDescription(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFixedSize(kToolButtonSize, kToolButtonSize);
    button->setIconSize(QSize(kToolButtonSize - 11, kToolButtonSize - 11));
    return button;
}

void PlaceTwoPerRow(QWidget* tools, std::span<QToolButton* const> buttons) {
    auto* grid = new QGridLayout(tools);
    grid->setContentsMargins(2, 2, 2, 2);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    grid->setRowStretch(static_cast<int>((buttons.size() + 1) / 2), 1);
}

void FollowSwitchCaption(QAction* action, const ToolSwitch& toolSwitch) {
    const auto caption = [action, toolSwitch](bool on) {
        action->setText(on ? toolSwitch.checkedCaption : toolSwitch.uncheckedCaption);
    };
    caption(action->isChecked());
    QObject::connect(action, &QAction::toggled, action, caption);
}

}  // namespace jov::viewer::app
