/*
 * Keeps the selected row of a grid and the cursor of its model in step. A cursorMoved signal leads
 * to showCursorRow, which selects the row; a row the user picks leads through onCurrentRowChanged
 * to the model's moveCursorTo. Both directions stop when the row is already the current one, so a
 * change does not circle.
 */
#include "platform/ui/MemTableView.h"

#include <QHeaderView>

namespace jov::platform::ui {

MemTableView::MemTableView(QWidget* parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setShowGrid(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    // The titles are buttons: a hand over the title row.
    horizontalHeader()->viewport()->setCursor(Qt::PointingHandCursor);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &MemTableView::titleClicked);
}

void MemTableView::setMemTableModel(MemTableModel* model) {
    // Without this, a replaced model that lives on would still move the selection here.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (!model) return;
    connect(model, &MemTableModel::cursorMoved, this, &MemTableView::showCursorRow);
    // Has to follow setModel, which installs a new selection model; a connection made earlier
    // would watch the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentRowChanged(current); });
    // The cursor may already stand on a row, and no signal reports that, so it is shown once by
    // hand.
    showCursorRow(model->cursorRow());
}

void MemTableView::showCursorRow(int row) {
    if (!model_ || row < 0) {
        if (selectionModel()) selectionModel()->clear();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row) return;
    // Keeps the user's column, so that a cursor move does not scroll the grid sideways.
    const int column = current.isValid() ? current.column() : 0;
    const QModelIndex target = model_->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

void MemTableView::onCurrentRowChanged(const QModelIndex& current) {
    // Clearing the selection can report an invalid index; it leaves the table's cursor alone.
    if (model_ && current.isValid()) model_->moveCursorTo(current.row());
}

}  // namespace jov::platform::ui
