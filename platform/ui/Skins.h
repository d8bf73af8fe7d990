// Skins: the Fusion style with a palette per skin name.
//  - "Office2013White": the windows of the tool and the viewer, white and
//    light grey with dark text and a light blue selection;
//  - "JOVDashboard": the progress bars of the logger tiles, the tile's blue
//    on a white groove with white text on the bar.
// An unknown name gives Fusion's default palette.
#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace jov::platform::ui {

inline constexpr const char* kSkinOffice2013White = "Office2013White";
inline constexpr const char* kSkinJOVDashboard = "JOVDashboard";

QStringList SkinNames();
QPalette SkinPalette(const QString& name);

// The whole application: the Fusion style and the skin's palette.
void ApplySkin(const QString& name);
// One widget and its children (a tile's progress bar): the skin's palette.
void ApplySkin(QWidget& widget, const QString& name);

}  // namespace jov::platform::ui
