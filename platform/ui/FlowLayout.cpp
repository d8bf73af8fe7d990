/*
 * Arranges items in rows that wrap at the available width. Both measuring and placing go through
 * arrange, so the height promised by heightForWidth matches what setGeometry then lays out. Items
 * count at their size hint, and empty ones are skipped throughout. The layout owns its items until
 * takeAt hands one back.
 */
#include "platform/ui/FlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace jov::platform::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) { setSpacing(spacing); }

FlowLayout::~FlowLayout() = default;

void FlowLayout::addItem(QLayoutItem* item) { items_.emplace_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    const auto at = items_.begin() + index;
    // Released before the erase, which would otherwise delete the item being handed out.
    QLayoutItem* item = at->release();
    items_.erase(at);
    return item;
}

// A height of 0 will do, as wrapping depends on the width alone.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// As wide as the widest item, so that each one fits on a row of its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const auto& item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// All items on one row.
QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const auto& item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // The items of the row being filled, placed once the row's height is known.
    QList<QLayoutItem*> row;
    const auto finishRow = [&] {
        if (place) {
            int left = area.x();
            for (QLayoutItem* item : row) {
                const QSize size = item->sizeHint();
                // Centred in the row: an item 20 high in a row of 30 starts 5 pixels down.
                item->setGeometry(QRect(QPoint(left, y + (rowHeight - size.height()) / 2), size));
                left += size.width() + spacing();
            }
        }
        row.clear();
    };
    for (const auto& item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1: in a width of 100 from x = 0,
        // two items of 49 with spacing 2 end at exactly 100 and share a row. The first item of a
        // row is never wrapped, so one wider than the area still gets placed.
        if (!row.isEmpty() && x + size.width() > area.right() + 1) {
            // The row is placed with the current y and rowHeight, so this has to precede their
            // change.
            finishRow();
            y += rowHeight + spacing();
            x = area.x();
            rowHeight = 0;
        }
        row.append(item.get());
        x += size.width() + spacing();
        rowHeight = std::max(rowHeight, size.height());
    }
    finishRow();
    const QMargins margins = contentsMargins();
    // y started below the top margin, so that margin is already counted; taking off rect.y() makes
    // the height independent of the position.
    return y + rowHeight - rect.y() + margins.bottom();
}

}  // namespace jov::platform::ui
