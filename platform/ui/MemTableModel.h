// A Qt table model over an in-memory table (platform/memtable.h): one column
// per field in field order, titled with the field name, one row per row of
// the table's view (its active index and filter). The table's cursor and the
// views' current row follow each other: a cursor move is reported as
// cursorMoved, and moveCursorTo moves the cursor.
//
// The model reads the rows without moving the cursor. New fields reset it;
// changed rows (another index, filter or row count) are reported as rows
// removed or inserted at the end and all data changed, so the views keep
// their column widths. Either happens once per batch of changes made while
// the table's controls are disabled. The table must outlive the model.
#pragma once

#include <QAbstractTableModel>
#include <QSet>

#include "platform/memtable.h"

namespace jov::platform::ui {

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The cell's value as a double (an invalid QVariant when empty or a blob).
    static constexpr int NumberRole = Qt::UserRole + 1;

    explicit MemTableModel(MemTable& table, QObject* parent = nullptr);
    ~MemTableModel() override;

    MemTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows a column title bold (the column a table is sorted by).
    void setTitleBold(int column, bool bold);
    bool titleBold(int column) const { return boldTitles_.contains(column); }

    // The row of the table's cursor, -1 when the view is empty.
    int cursorRow() const;

public slots:
    void moveCursorTo(int row);

signals:
    void cursorMoved(int row);

private:
    void onTableChanged(const TTableChange& change);
    void followRowCount();

    MemTable& table_;
    // The counts the views were last told about.
    int rows_ = 0;
    int columns_ = 0;
    int listenerId_ = 0;
    QSet<int> boldTitles_;
};

}  // namespace jov::platform::ui
