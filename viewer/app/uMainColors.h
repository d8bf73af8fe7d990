// Conversions between the settings' colours ($00BBGGRR) and Qt's.
#pragma once

#include <QColor>

#include "platform/colors.h"

namespace jov::viewer::app {

inline QColor ToQColor(platform::TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

inline platform::TColor FromQColor(const QColor& color) {
    return static_cast<platform::TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

}  // namespace jov::viewer::app
