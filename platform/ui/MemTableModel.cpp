/*
 * Gives Qt views the cells of a table from two sources: the row and column counts come from the
 * cached rows_ and columns_, the contents straight from the table. The listener registered in the
 * constructor brings the cached counts up to date between Qt's begin and end calls, and then
 * announces the cursor row. moveCursorTo carries the other direction, from a view to the table.
 */
#include "platform/ui/MemTableModel.h"

#include <QFont>

namespace jov::platform::ui {

MemTableModel::MemTableModel(MemTable& table, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      rows_(static_cast<int>(table.RecordCount())),
      columns_(table.FieldCount()) {
    listenerId_ = table_.AddListener([this](const TTableChange& change) { onTableChanged(change); });
}

// The listener captures this, so it has to be removed here; a later table change would otherwise
// call into a destroyed model.
MemTableModel::~MemTableModel() { table_.RemoveListener(listenerId_); }

int MemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    // Checked against the table itself: while its controls are disabled it may
    // already hold fewer rows or fields than the views were told about.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= table_.RecordCount() ||
        index.column() >= table_.FieldCount())
        return {};
    const int field = index.column();
    // The index row is a position in the table's view, not a row id, so it is translated before a
    // field is read.
    const MemTable::RowId row = table_.ViewRow(static_cast<std::size_t>(index.row()));
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(table_.DisplayTextAt(row, field));
        case NumberRole: {
            const auto value = table_.NumberAt(row, field);
            // A missing number becomes an invalid QVariant, so that it cannot be mistaken for 0.
            return value ? QVariant(*value) : QVariant();
        }
        case Qt::TextAlignmentRole: {
            // Numbers line up on the right, dates and blobs read from the left.
            const TFieldType type = table_.FieldDef(field).DataType;
            const bool number = type == TFieldType::Integer || type == TFieldType::Single;
            return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
        }
        default: return {};
    }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= table_.FieldCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) return QString::fromStdString(table_.FieldDef(section).Name);
    if (role == Qt::FontRole && titleBold(section)) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void MemTableModel::setTitleBold(int column, bool bold) {
    if (bold == titleBold(column)) return;
    if (bold)
        boldTitles_.insert(column);
    else
        boldTitles_.remove(column);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int MemTableModel::cursorRow() const {
    const auto position = table_.CursorPosition();
    return position ? static_cast<int>(*position) : -1;
}

void MemTableModel::moveCursorTo(int row) {
    // Ends the echo: cursorMoved makes a view select the row, and that selection calls back here
    // with the row the cursor already has. A negative row would turn into a huge std::size_t.
    if (row >= 0 && row != cursorRow()) table_.MoveTo(static_cast<std::size_t>(row));
}

void MemTableModel::onTableChanged(const TTableChange& change) {
    // Fields are tested first because the reset rereads both counts and so covers changed rows
    // too.
    if (change.Fields) {
        beginResetModel();
        rows_ = static_cast<int>(table_.RecordCount());
        columns_ = table_.FieldCount();
        endResetModel();
    } else if (change.Rows) {
        followRowCount();
    }
    // Sent after the counts are updated, since a view builds an index for this row and the model
    // gives an invalid one for a row beyond rowCount.
    if (change.Any()) emit cursorMoved(cursorRow());
}

// Going from 10 rows to 7 reports rows 7 to 9 as removed, going from 7 to 10 reports them as
// inserted. rows_ changes between begin and end because Qt expects the old count before and the
// new one after.
void MemTableModel::followRowCount() {
    const int rows = static_cast<int>(table_.RecordCount());
    if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    } else if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    // The same positions may hold other records even when the count is unchanged, so the whole
    // range is reported. An empty table has no corner cells to name.
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

}  // namespace jov::platform::ui
