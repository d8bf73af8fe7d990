// Bounding boxes of short texts (point marks, tick labels) measured once
// per font: the same texts come back at every drawing, and measuring a text
// shapes it anew each time.
#pragma once

#include <QFont>
#include <QHash>
#include <QPair>
#include <QRect>
#include <QString>

namespace jov::platform::ui {

class TextBoxes {
public:
    // QFontMetrics(font).boundingRect(text).
    QRect line(const QFont& font, const QString& text);
    // QFontMetrics(font).boundingRect(QRect(), flags, text): lines broken
    // at '\n'.
    QRect block(const QFont& font, int flags, const QString& text);

private:
    // Forgets the boxes of another font, and all of them once they are
    // many (texts that come and go, like the labels of a moving axis).
    void use(const QFont& font);

    QFont font_;
    QHash<QString, QRect> lines_;
    QHash<QPair<int, QString>, QRect> blocks_;
};

}  // namespace jov::platform::ui
