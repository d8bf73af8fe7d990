// A read-only grid over a MemTableModel: whole rows are selected, the current
// row and the table's cursor follow each other, and a click on a column title
// is reported as titleClicked without sorting anything (the owner decides
// which index a title selects).
#pragma once

#include <QPointer>
#include <QTableView>

#include "platform/ui/MemTableModel.h"

namespace jov::platform::ui {

class MemTableView : public QTableView {
    Q_OBJECT
public:
    explicit MemTableView(QWidget* parent = nullptr);

    void setMemTableModel(MemTableModel* model);
    MemTableModel* memTableModel() const { return model_; }

signals:
    void titleClicked(int column);

private:
    void showCursorRow(int row);
    void onCurrentRowChanged(const QModelIndex& current);

    QPointer<MemTableModel> model_;
};

}  // namespace jov::platform::ui
