// Helpers shared by the window tests: screenshots saved where a person can
// look at them, and pixel probes.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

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

}  // namespace jov::test
