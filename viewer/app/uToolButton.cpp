#include "viewer/app/uToolButton.h"

#include <QAction>
#include <QGridLayout>
#include <QToolButton>

namespace jov::viewer::app {

namespace {
constexpr int kToolButtonSize = 35;
}

QToolButton* NewToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setToolTip(hint);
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
