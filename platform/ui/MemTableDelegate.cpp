/*
 * Paints table cells by column style and widens columns whose content does not fit. Columns
 * without a style are drawn by the widget style alone; number columns are drawn here with mask,
 * unit and an optional warning icon, and other styled columns use the default drawing but still
 * ask for width. While painting, needWidth only collects the widths, and applyNeededWidths sets
 * them later from the event loop.
 */
#include "platform/ui/MemTableDelegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "platform/format.h"
#include "platform/ui/MemTableModel.h"

namespace jov::platform::ui {

MemTableDelegate::MemTableDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

void MemTableDelegate::setColumnStyle(int column, MemTableColumnStyle style) {
    styles_[column] = std::move(style);
    if (view_) view_->viewport()->update();
}

void MemTableDelegate::clearColumnStyles() {
    styles_.clear();
    if (view_) view_->viewport()->update();
}

std::string MemTableDelegate::cellText(int column, double value) const {
    const auto found = styles_.find(column);
    if (found == styles_.end()) return FormatFloat("", value);
    return FormatFloat(found->second.mask, value) + found->second.unit;
}

void MemTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto found = styles_.find(index.column());
    if (found == styles_.end()) {
        paintDefault(painter, option, index);
        return;
    }
    const MemTableColumnStyle& style = found->second;
    if (style.kind == MemTableColumnStyle::Kind::Number) {
        paintNumber(painter, option, index, style);
        return;
    }
    paintDefault(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Empty text asks for no width, so a column of blanks keeps its size.
    if (!text.isEmpty()) needWidth(index.column(), textColumnWidth(index, style.allowance));
}

// The style keeps margins of its own around an item's text, and the grid
// line takes the column's last pixel: the allowance alone may not hold them.
int MemTableDelegate::textColumnWidth(const QModelIndex& index, int allowance) const {
    if (!view_) return 0;
    const QString text = index.data(Qt::DisplayRole).toString();
    const int gridLine = view_->showGrid() ? 1 : 0;
    // With an allowance of 10, a text of 50 and a size hint of 64, the grid line makes it 65
    // rather than 60.
    return std::max(allowance + view_->fontMetrics().horizontalAdvance(text),
                    view_->sizeHintForIndex(index).width() + gridLine);
}

void MemTableDelegate::paintDefault(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem itemOption(option);
    initStyleOption(&itemOption, index);
    if (itemOption.state & QStyle::State_Selected) {
        // The view's own look, on the green of a selected row.
        itemOption.state &= ~QStyle::State_Selected;
        // Set after initStyleOption, so the row colour wins over a background the model supplies.
        // With the selected flag gone the style does not paint its own highlight over it.
        itemOption.backgroundBrush = selectedRowColor();
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &itemOption, painter, widget);
}

void MemTableDelegate::paintNumber(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const MemTableColumnStyle& style) const {
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    // Filled before the value is looked at, so that an empty cell shows the selection too.
    painter->fillRect(cell, selected ? QBrush(selectedRowColor()) : option.palette.brush(QPalette::Base));
    const QVariant number = index.data(MemTableModel::NumberRole);
    if (!number.isValid()) {  // an empty cell stays blank
        // Each way out after save() needs its restore(), or the painter would carry this cell's
        // state into the next.
        painter->restore();
        return;
    }
    const double value = number.toDouble();
    // The alarm test is optional; a style without one never shows the icon.
    const bool alarm = style.alarm && style.alarm(value);
    if (alarm) {
        const QWidget* widget = option.widget;
        QStyle* qstyle = widget ? widget->style() : QApplication::style();
        const QIcon icon = qstyle->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, widget);
        icon.paint(painter, QRect(cell.topLeft(), QSize(kIconSize, kIconSize)));
    }
    const QString text = QString::fromStdString(cellText(index.column(), value));
    const QFontMetrics& metrics = option.fontMetrics;
    const int textWidth = metrics.horizontalAdvance(text);
    // Right-aligned, 3 pixels short of the edge: a cell at 100, 80 wide, with a text of 30 starts
    // it at 147. A text too wide for the cell starts left of it and loses its beginning to the
    // clip below until the column has grown.
    const int left = cell.left() + cell.width() - textWidth - 3;
    const int top = cell.top() + cell.height() / 2 - metrics.height() / 2;
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setClipRect(cell);
    painter->drawText(QRect(left, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
    // With the icon shown a separate allowance applies.
    needWidth(index.column(), (alarm ? style.allowanceWithIcon : style.allowance) + textWidth);
}

void MemTableDelegate::needWidth(int column, int width) const {
    // Columns only ever grow here. Once one is wide enough this return also ends the cycle of
    // paint, resize and repaint.
    if (!view_ || view_->columnWidth(column) >= width) return;
    int& needed = neededWidths_[column];
    // Many cells of a column report during one paint and the widest wins: 70, 95 and 80 leave 95
    // and a single queued call.
    needed = std::max(needed, width);
    if (widthsQueued_) return;
    widthsQueued_ = true;
    // Resizing a column repaints the view: never from inside a paint. The
    // delegate is the context, so the call is dropped if it goes first.
    auto* self = const_cast<MemTableDelegate*>(this);
    QMetaObject::invokeMethod(self, [self] { self->applyNeededWidths(); }, Qt::QueuedConnection);
}

void MemTableDelegate::applyNeededWidths() {
    widthsQueued_ = false;
    // Flag and map are reset before any column is resized, so requests from a paint that follows
    // collect in a fresh map and queue a call of their own.
    const std::map<int, int> needed = std::exchange(neededWidths_, {});
    if (!view_ || !view_->model()) return;
    for (const auto& [column, width] : needed) {
        // Checked again because the model or the widths may have changed between the paint and
        // this call.
        if (column < view_->model()->columnCount() && view_->columnWidth(column) < width)
            view_->setColumnWidth(column, width);
    }
}

}  // namespace jov::platform::ui
