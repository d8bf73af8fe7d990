// Small widget helpers shared by the device tool's windows.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <string>

#include "devicetool/uDeviceTasks.h"

namespace jov::devicetool {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// A label for logger or file text: never read as rich text.
QLabel* PlainLabel(const QString& text, QWidget* parent, const char* name = nullptr);

// The colour of a state text on the white and grey tile backgrounds.
QColor StateColor(TStateColour colour);
void SetTextColor(QLabel& label, TStateColour colour);

}  // namespace jov::devicetool
