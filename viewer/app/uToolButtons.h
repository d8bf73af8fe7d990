// The square tool buttons beside the viewer's grids and charts.
#pragma once

#include <QStyle>

class QToolButton;
class QWidget;

namespace jov::viewer::app {

inline constexpr int kToolButtonSize = 35;

// A button of kToolButtonSize with a standard icon and `hint` as tool tip.
QToolButton* NewToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon);

}  // namespace jov::viewer::app
