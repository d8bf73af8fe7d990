// Conversions between the viewer's values and Qt's: colours ($00BBGGRR)
// and UTF-8 texts.
#pragma once

#include <QColor>
#include <QString>
#include <string_view>

#include "platform/colors.h"

namespace jov::viewer::app {

inline QColor ToQColor(platform::TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

inline platform::TColor FromQColor(const QColor& color) {
    return static_cast<platform::TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace jov::viewer::app
