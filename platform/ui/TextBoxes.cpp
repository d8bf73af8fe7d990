/*
 * Keeps the measured boxes of one font at a time. Both lookups go through use() first, which may
 * empty the tables, and measure only what is then not found.
 */
#include "platform/ui/TextBoxes.h"

#include <QFontMetrics>

namespace jov::platform::ui {

namespace {

constexpr qsizetype kMostBoxes = 1024;

}  // namespace

void TextBoxes::use(const QFont& font) {
    // Both tables count towards the limit together, and reaching it drops even the box about to be
    // asked for.
    if (!(font == font_) || lines_.size() + blocks_.size() >= kMostBoxes) {
        lines_.clear();
        blocks_.clear();
        font_ = font;
    }
}

QRect TextBoxes::line(const QFont& font, const QString& text) {
    use(font);
    const auto found = lines_.constFind(text);
    if (found != lines_.constEnd()) return *found;
    return *lines_.insert(text, QFontMetrics(font).boundingRect(text));
}

QRect TextBoxes::block(const QFont& font, int flags, const QString& text) {
    use(font);
    // The flags change the layout, so they belong to the key.
    const QPair<int, QString> key(flags, text);
    const auto found = blocks_.constFind(key);
    if (found != blocks_.constEnd()) return *found;
    return *blocks_.insert(key, QFontMetrics(font).boundingRect(QRect(), flags, text));
}

}  // namespace jov::platform::ui
