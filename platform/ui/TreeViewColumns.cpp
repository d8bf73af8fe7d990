/*
 * Lets the column sizing code read and set the columns of a QTreeView through the TreeColumnView
 * interface. Header facts come from the QHeaderView and the model, while cell widths come from a
 * recursive walk over the rows using the view's delegates. Widths are set through the limits
 * stored here or, failing those, the header's. The view is not owned and has to be alive whenever
 * a method is called.
 */
#include "platform/ui/TreeViewColumns.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace jov::platform::ui {

QTreeViewColumns::QTreeViewColumns(QTreeView& view) : view_(&view) {}

void QTreeViewColumns::setWidthLimits(int column, int minWidth, int maxWidth) {
    limits_[column] = {minWidth, maxWidth};
}

// Limits set for the column replace both of the header's values; there is no mixing of one with
// the other.
std::pair<int, int> QTreeViewColumns::limits(int column) const {
    const auto it = limits_.find(column);
    if (it != limits_.end()) return it->second;
    const QHeaderView* header = view_->header();
    return {header->minimumSectionSize(), header->maximumSectionSize()};
}

int QTreeViewColumns::ColumnCount() const { return view_->header()->count(); }

TreeColumnInfo QTreeViewColumns::Column(int column) const {
    const QHeaderView* header = view_->header();
    TreeColumnInfo info;
    if (const QAbstractItemModel* model = view_->model()) {
        info.text = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    }
    info.margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    info.spacing = info.margin;
    std::tie(info.minWidth, info.maxWidth) = limits(column);
    info.resizable = header->sectionResizeMode(column) != QHeaderView::Fixed;
    info.visible = !header->isSectionHidden(column);
    return info;
}

bool QTreeViewColumns::HeaderVisible() const { return !view_->header()->isHidden(); }

int QTreeViewColumns::HeaderTextWidth(const std::string& text) const {
    return QFontMetrics(view_->header()->font()).horizontalAdvance(QString::fromStdString(text));
}

// The first column with a decoration settles the result, so the width stands for the header as a
// whole and not for a certain column.
int QTreeViewColumns::HeaderImageWidth() const {
    const QAbstractItemModel* model = view_->model();
    if (model == nullptr) return 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid()) {
            return view_->header()->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_->header());
        }
    }
    return 0;
}

int QTreeViewColumns::SortGlyphColumn() const {
    const QHeaderView* header = view_->header();
    return header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1;
}

// Returns the largest width in this column among the rows below parent, at every level. It needs a
// model, which WidestCell checks before the first call; depth is 0 for the top rows.
int QTreeViewColumns::widestBelow(const QModelIndex& parent, int column, int depth) const {
    const QAbstractItemModel* model = view_->model();
    QStyleOptionViewItem option;
    option.initFrom(view_);
    option.font = view_->font();
    option.fontMetrics = QFontMetrics(option.font);
    const QSize icons = view_->iconSize();
    const int smallIcon = view_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_);
    option.decorationSize = icons.isValid() ? icons : QSize(smallIcon, smallIcon);
    option.features = QStyleOptionViewItem::HasDisplay;
    // The tree's column carries the indentation of each level.
    const bool treeColumn = column == view_->treePosition() || (view_->treePosition() < 0 && column == 0);
    // With an indentation of 20 and a decorated root, a row at depth 2 is shifted by 20 * (2 + 1)
    // = 60 pixels. Other columns are not shifted.
    const int indentation = treeColumn ? view_->indentation() * (depth + (view_->rootIsDecorated() ? 1 : 0)) : 0;
    int widest = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, column, parent);
        QAbstractItemDelegate* delegate = view_->itemDelegateForIndex(index);
        widest = std::max(widest, delegate->sizeHint(option, index).width() + indentation);
        // Children hang below column 0 of a row by the convention of Qt's models, whichever column
        // is being measured.
        const QModelIndex first = model->index(row, 0, parent);
        if (model->hasChildren(first)) widest = std::max(widest, widestBelow(first, column, depth + 1));
    }
    return widest;
}

int QTreeViewColumns::WidestCell(int column) const {
    if (view_->model() == nullptr) return 0;
    // Starts at the view's root index, so only the part of the model that the view shows is
    // measured.
    return widestBelow(view_->rootIndex(), column, 0);
}

void QTreeViewColumns::SetColumnWidth(int column, int width) {
    const auto [minWidth, maxWidth] = limits(column);
    // With limits 40 and 400, a width of 500 becomes 400 and 10 becomes 40. The minimum is applied
    // last and wins if the two limits cross.
    view_->header()->resizeSection(column, std::max(minWidth, std::min(width, maxWidth)));
}

void QTreeViewColumns::BeginUpdate() {
    // Updates may be nested: only the outermost pair switches the painting off and on, so each
    // BeginUpdate needs its EndUpdate.
    if (updateDepth_++ == 0) view_->setUpdatesEnabled(false);
}

void QTreeViewColumns::EndUpdate() {
    if (--updateDepth_ == 0) view_->setUpdatesEnabled(true);
}

}  // namespace jov::platform::ui
