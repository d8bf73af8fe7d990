// The columns of a QTreeView for the column sizing of common/ucVirtualTree:
//   QTreeViewColumns columns(view);
//   columns.setWidthLimits(3, 40, 400);
//   common::AutoFitColumns(columns);
// A section in QHeaderView::Fixed mode is not resizable; a hidden section is
// not visible. Cells are measured through the view's delegate over all rows
// (children too, indented as the tree draws them), not only those on
// screen. A width set is kept within the column's limits, which default to
// the header's minimum and maximum section size.
#pragma once

#include <QPointer>
#include <QTreeView>
#include <map>
#include <utility>

#include "platform/treecolumns.h"

class QModelIndex;

namespace jov::platform::ui {

class QTreeViewColumns final : public TreeColumnView {
public:
    explicit QTreeViewColumns(QTreeView& view);

    void setWidthLimits(int column, int minWidth, int maxWidth);

    int ColumnCount() const override;
    TreeColumnInfo Column(int column) const override;
    bool HeaderVisible() const override;
    int HeaderTextWidth(const std::string& text) const override;
    int HeaderImageWidth() const override;
    int SortGlyphColumn() const override;
    int WidestCell(int column) const override;
    void SetColumnWidth(int column, int width) override;
    void BeginUpdate() override;
    void EndUpdate() override;

private:
    std::pair<int, int> limits(int column) const;
    int widestBelow(const QModelIndex& parent, int column, int depth) const;

    QPointer<QTreeView> view_;
    std::map<int, std::pair<int, int>> limits_;
    int updateDepth_ = 0;
};

}  // namespace jov::platform::ui
