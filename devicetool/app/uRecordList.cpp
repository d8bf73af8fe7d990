/*
 * Keeps the file list in a vector whose index is the view row, with the newest entry at index 0.
 * Changes enter through addNode, clear and setData, which send the model signals a view needs to
 * stay in step. Views read back through data, which passes display and tooltip requests to text
 * and answers the check mark itself. The check mark belongs to the position column alone, a rule
 * that data, setData and flags must share.
 */
#include "devicetool/app/uRecordList.h"

#include <algorithm>

#include <QSize>

#include "common/ucJovDateTime.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace jov::devicetool {

void TRecordListModel::addNode(const TvstRecordData& data, bool bChecked) {
    beginInsertRows({}, 0, 0);
    FRows.insert(FRows.begin(), Row{data, bChecked});
    endInsertRows();
    // Inserting at the front moves every older row down by one, so No is written afresh and the
    // caller's value is dropped. After three calls the oldest row has No 2, which text shows as 3.
    for (std::size_t i = 0; i < FRows.size(); ++i) FRows[i].data.No = static_cast<int>(i);
    // The insert signals cover the new row only; the older rows' position texts changed too and
    // need their own signal.
    if (FRows.size() > 1) emit dataChanged(index(0, colPos), index(rowCount() - 1, colPos));
}

void TRecordListModel::clear() {
    beginResetModel();
    FRows.clear();
    endResetModel();
}

int TRecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TRecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QString TRecordListModel::text(const TvstRecordData& data, int column) const {
    switch (column) {
        case colPos:
            return QString::fromStdString(platform::IntToStr(data.No + 1));
        case colSerNum:
            return QString::fromStdString(data.SerNum);
        case colStart:
            // StartTime counts days from 2000-01-01, so that date is added first: 1.5 becomes 2
            // January 2000, 12:00.
            return QString::fromStdString(
                common::FormatDateTimeByCode(0, platform::EncodeDate(2000, 1, 1) + data.StartTime));
        case colFile:
            return QString::fromStdString(data.FileName);
        default:
            return {};
    }
}

QSize TRecordRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // kRowHeight is a lower bound: a hint of 24 becomes 30, a hint of 36 stays.
    size.setHeight(std::max(size.height(), TRecordListModel::kRowHeight));
    return size;
}

QVariant TRecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = FRows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return text(row.data, index.column());
        case Qt::CheckStateRole:
            if (index.column() == colPos) return row.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
    }
}

bool TRecordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != colPos) return false;
    // A partially checked value is stored as unchecked.
    FRows[static_cast<std::size_t>(index.row())].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[colCount] = {"Pos.", "Ser. No.", "Start date", "File Path"};
    return section >= 0 && section < colCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}

Qt::ItemFlags TRecordListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == colPos) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace jov::devicetool
