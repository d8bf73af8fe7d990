// Button images drawn at run time: a coloured rounded square with a white
// letter, at 16, 32 and 64 pixels.
#pragma once

#include <QChar>
#include <QColor>
#include <QIcon>

namespace jov::platform::ui {

QIcon LetterIcon(const QColor& color, QChar letter);

}  // namespace jov::platform::ui
