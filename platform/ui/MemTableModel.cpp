#include "platform/ui/MemTableModel.h"

#include <QFont>

namespace jov::platform::ui {

MemTableModel::MemTableModel(MemTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
    listenerId_ = table_.AddListener([this](const TTableChange& change) { onTableChanged(change); });
}

MemTableModel::~MemTableModel() { table_.RemoveListener(listenerId_); }

int MemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.RecordCount());
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.FieldCount();
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const int field = index.column();
    const MemTable::RowId row = table_.ViewRow(static_cast<std::size_t>(index.row()));
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(table_.DisplayTextAt(row, field));
        case NumberRole: {
            const auto value = table_.NumberAt(row, field);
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
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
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
    if (row >= 0 && row != cursorRow()) table_.MoveTo(static_cast<std::size_t>(row));
}

void MemTableModel::onTableChanged(const TTableChange& change) {
    // The table has changed already; a reset makes every view ask again.
    if (change.Fields || change.Rows) {
        beginResetModel();
        endResetModel();
    }
    if (change.Any()) emit cursorMoved(cursorRow());
}

}  // namespace jov::platform::ui
