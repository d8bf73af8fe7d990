/*
 * Makes a square button whose icon comes from the parent's style, so `parent` must not be null;
 * the icon is 24 pixels (35 - 11).
 */
#include "viewer/app/uToolButtons.h"

#include <QToolButton>

namespace jov::viewer::app {

QToolButton* NewToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFixedSize(kToolButtonSize, kToolButtonSize);
    button->setIconSize(QSize(kToolButtonSize - 11, kToolButtonSize - 11));
    return button;
}

}  // namespace jov::viewer::app
