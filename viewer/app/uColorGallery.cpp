/*
 * Builds one checkable button for each entry of platform::ColorNames and keeps the buttons in the
 * same order, so an index means the same colour in both arrays. A user's toggle runs SetColor,
 * which marks the matching swatch and clears the rest, and then emits colorChosen. A call to
 * SetColor from outside moves the mark without that signal.
 */
#include "viewer/app/uColorGallery.h"

#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

#include "viewer/app/uMainColors.h"

namespace jov::viewer::app {

namespace {

constexpr int kColumns = 5;
constexpr int kSwatchButtonSize = 30;
constexpr int kSwatchIconSize = 22;

}  // namespace

QIcon ColorSwatch(platform::TColor color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(ToQColor(color));
    // The one-pixel outline leaves a transparent margin: at size 16 it runs from pixel 1 to 14.
    painter.drawRect(QRect(1, 1, size - 3, size - 3));
    painter.end();
    return QIcon(pixmap);
}

TColorGallery::TColorGallery(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        const platform::TColorName& named = platform::ColorNames[i];
        auto* swatch = new QToolButton(this);
        swatch->setObjectName(ToQString(named.name));
        // The tooltip drops the first two characters of the name; the object name keeps them.
        swatch->setToolTip(ToQString(named.name.substr(2)));
        swatch->setAccessibleName(swatch->toolTip());
        swatch->setIcon(ColorSwatch(named.color, kSwatchIconSize));
        swatch->setIconSize(QSize(kSwatchIconSize, kSwatchIconSize));
        swatch->setFixedSize(kSwatchButtonSize, kSwatchButtonSize);
        swatch->setCheckable(true);
        swatch->setAutoRaise(true);
        // Any change of a swatch by the user (a click, the keyboard, an
        // assistive tool's toggle) chooses its colour, the one already
        // chosen too; SetColor changes them silently.
        const platform::TColor color = named.color;
        // Clicking the current swatch unchecks it first, so SetColor has to check it again. It
        // runs before the signal, so receivers find the marks already updated.
        connect(swatch, &QToolButton::toggled, this, [this, color] {
            SetColor(color);
            emit colorChosen(color);
        });
        const auto index = static_cast<int>(i);
        // Fills row by row: index 7 lands in row 1, column 2.
        grid->addWidget(swatch, index / kColumns, index % kColumns);
        swatches_[i] = swatch;
    }
    adjustSize();
    hide();
}

void TColorGallery::SetColor(platform::TColor color) {
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        // Without the blocker, setChecked would emit toggled, and the handler would call SetColor
        // again and report choices the user never made.
        const QSignalBlocker silent(swatches_[i]);
        swatches_[i]->setChecked(platform::ColorNames[i].color == color);
    }
}

QToolButton* TColorGallery::SwatchButton(platform::TColor color) const {
    for (std::size_t i = 0; i < swatches_.size(); ++i)
        if (platform::ColorNames[i].color == color) return swatches_[i];
    return nullptr;
}

}  // namespace jov::viewer::app
