/*
 * Paints the same badge at three sizes into one icon, so that Qt can pick a fitting picture
 * instead of scaling a single one.
 */
#include "platform/ui/LetterIcon.h"

#include <QPainter>
#include <QPixmap>

namespace jov::platform::ui {

QIcon LetterIcon(const QColor& color, QChar letter) {
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
        QFont font = painter.font();
        // Whole pixels: 9, 19 and 38 for the three sizes.
        font.setPixelSize(size * 6 / 10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(letter));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace jov::platform::ui
