/*
 * Gives window tests their screenshots, pixel probes and accessibility lookups. SaveScreenshot
 * asks ScreenshotFolder for its target, which creates the folder if needed, and HasColorNear
 * applies ColorNear to each pixel of a small square until one matches. The functions share no
 * state and can be called in any order.
 */
#include "tests/gui/GuiTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace jov::test {

QString ScreenshotFolder() {
    const char* configured = std::getenv("JOV_SCREENSHOT_DIR");
    // A variable that is set but empty counts as not set.
    QString folder = configured && *configured ? QString::fromLocal8Bit(configured) : QDir::currentPath() + "/screens";
    QDir().mkpath(folder);
    return folder;
}

QString SaveScreenshot(QWidget& widget, const QString& name) {
    const QString path = ScreenshotFolder() + "/" + name + ".png";
    return widget.grab().save(path, "PNG") ? path : QString();
}

bool ColorNear(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool HasColorNear(const QImage& image, int x, int y, const QColor& color, int radius, int tolerance) {
    // The square is clipped to the image. Radius 2 around (0, 0) probes only columns and rows 0 to
    // 2, and a point far outside gives an empty loop and false.
    for (int py = std::max(0, y - radius); py <= std::min(image.height() - 1, y + radius); ++py) {
        for (int px = std::max(0, x - radius); px <= std::min(image.width() - 1, x + radius); ++px) {
            if (ColorNear(image.pixelColor(px, py), color, tolerance)) return true;
        }
    }
    return false;
}

QAccessibleInterface& Accessible(QWidget& widget) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&widget);
    if (interface == nullptr) throw std::runtime_error("no accessible interface");
    return *interface;
}

QStringList AccessibleActions(QAccessibleInterface& interface) {
    return interface.actionInterface() != nullptr ? interface.actionInterface()->actionNames() : QStringList();
}

}  // namespace jov::test
