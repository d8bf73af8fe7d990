// Helpers shared by the window tests: screenshots saved where a person can
// look at them, pixel probes, and a widget as assistive tools see it.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

namespace jov::test {

// Grabs the widget and saves it as <JOV_SCREENSHOT_DIR or ./screens>/name.png.
// Returns the path written, or an empty string when saving failed.
QString SaveScreenshot(QWidget& widget, const QString& name);

// The folder screenshots go to (created on demand).
QString ScreenshotFolder();

// True when the two colours differ by at most `tolerance` in each channel.
bool ColorNear(const QColor& a, const QColor& b, int tolerance = 8);

// True when the image holds a pixel near `color` inside the square of
// half-size `radius` around (x, y).
bool HasColorNear(const QImage& image, int x, int y, const QColor& color, int radius = 2, int tolerance = 8);

// The widget's accessible interface; throws when it has none.
QAccessibleInterface& Accessible(QWidget& widget);

// The names of the actions an assistive tool may run on it.
QStringList AccessibleActions(QAccessibleInterface& interface);

}  // namespace jov::test
