/*
 * Turns a skin name into a QPalette and puts it on the whole application or on one widget.
 * SkinPalette picks one of two constant colour tables by name, and MakePalette spreads that
 * table's fifteen colours over Qt's palette roles; a name without a table ends in DefaultPalette.
 * No state is kept here, so each call builds its palette anew and a skin can be applied
 * repeatedly.
 */
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>

namespace jov::platform::ui {
namespace {

constexpr const char* kStyleName = "Fusion";

// The colours of one skin; disabled texts get `disabledText`.
struct SkinColors {
    // The tables below fill these fields by position. All have the same type, so a field moved
    // here but not in both tables shifts the colours without a compiler error.
    QColor window, windowText, base, alternateBase, button, buttonText, highlight, highlightedText, link, toolTipBase,
        toolTipText, placeholder, disabledText, mid, dark;
};

const SkinColors kOffice2013White{
    QColor(255, 255, 255), QColor(38, 38, 38),    QColor(255, 255, 255), QColor(243, 243, 243),
    QColor(253, 253, 253), QColor(38, 38, 38),    QColor(205, 230, 247), QColor(38, 38, 38),
    QColor(43, 87, 154),   QColor(255, 255, 255), QColor(38, 38, 38),    QColor(118, 118, 118),
    QColor(150, 150, 150), QColor(212, 212, 212), QColor(171, 171, 171),
};

const SkinColors kJOVDashboard{
    QColor(234, 234, 234), QColor(26, 26, 26),    QColor(255, 255, 255), QColor(244, 244, 244),
    QColor(245, 245, 245), QColor(26, 26, 26),    QColor(0, 51, 204),    QColor(255, 255, 255),
    QColor(0, 51, 204),    QColor(255, 255, 255), QColor(26, 26, 26),    QColor(118, 118, 118),
    QColor(150, 150, 150), QColor(200, 200, 200), QColor(160, 160, 160),
};

QPalette MakePalette(const SkinColors& c) {
    QPalette palette;
    // setColor without a colour group sets the role for the active, inactive and disabled groups
    // alike.
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.windowText);
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::AlternateBase, c.alternateBase);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.buttonText);
    palette.setColor(QPalette::Text, c.windowText);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, c.highlight);
    palette.setColor(QPalette::HighlightedText, c.highlightedText);
    palette.setColor(QPalette::Link, c.link);
    palette.setColor(QPalette::ToolTipBase, c.toolTipBase);
    palette.setColor(QPalette::ToolTipText, c.toolTipText);
    palette.setColor(QPalette::PlaceholderText, c.placeholder);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, c.alternateBase);
    palette.setColor(QPalette::Mid, c.mid);
    palette.setColor(QPalette::Dark, c.dark);
    // darker(150) divides the brightness by 1.5, so the grey 171 of the white skin gives a shadow
    // of about 114.
    palette.setColor(QPalette::Shadow, c.dark.darker(150));
    // Must come after the calls above, which would otherwise overwrite the disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Disabled, role, c.disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return palette;
}

QPalette DefaultPalette() {
    // The caller owns the style the factory creates, and gets null if there is no style of that
    // name. The palette is returned by value and so outlives the style.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(kStyleName));
    return fusion ? fusion->standardPalette() : QPalette();
}

}  // namespace

QStringList SkinNames() { return {kSkinOffice2013White, kSkinJOVDashboard}; }

QPalette SkinPalette(const QString& name) {
    if (name == kSkinOffice2013White) return MakePalette(kOffice2013White);
    if (name == kSkinJOVDashboard) return MakePalette(kJOVDashboard);
    return DefaultPalette();
}

void ApplySkin(const QString& name) {
    // The application takes ownership of the new style. The palette is set last so that the skin's
    // colours win over the style's own.
    QApplication::setStyle(QStyleFactory::create(kStyleName));
    QApplication::setPalette(SkinPalette(name));
}

// Only the palette changes; the widget keeps its style.
void ApplySkin(QWidget& widget, const QString& name) { widget.setPalette(SkinPalette(name)); }

}  // namespace jov::platform::ui
