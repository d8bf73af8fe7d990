// The small glyph buttons beside the grids and charts (35 x 35 pixels with a
// hint), alike everywhere.
#pragma once

#include <QStyle>

class QString;
class QToolButton;
class QWidget;

namespace jov::viewer::app {

QToolButton* NewToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon);

}  // namespace jov::viewer::app
