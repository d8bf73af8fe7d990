// The data files written in this run, newest first, as the main frame's file
// list (vstRecordList) shows them: position, serial number, record start and
// path, with a check mark per row.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

namespace jov::devicetool {

// One row of the file list.
struct TvstRecordData {
    int No = 0;              // position from the top, 0-based
    std::string SerNum;      // "SN: <serial>"
    double StartTime = 0;    // record start, days since 2000-01-01 00:00
    std::string FileName;    // full file name
};

// Draws the rows kRowHeight high; the width stays the text's, so the
// columns can be fitted to their contents.
class TRecordRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TRecordListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colPos, colSerNum, colStart, colFile, colCount };
    static constexpr int kRowHeight = 30;

    using QAbstractTableModel::QAbstractTableModel;

    // Puts the row at the top (checked when bChecked) and numbers all rows
    // from the top again.
    void addNode(const TvstRecordData& data, bool bChecked);
    void clear();
    const TvstRecordData& node(int row) const { return FRows[static_cast<std::size_t>(row)].data; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        TvstRecordData data;
        bool checked = false;
    };
    QString text(const TvstRecordData& data, int column) const;

    std::vector<Row> FRows;
};

}  // namespace jov::devicetool
