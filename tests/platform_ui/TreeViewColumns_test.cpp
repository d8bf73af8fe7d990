// A real QTreeView sized by the column auto-fit: the widest cell counts even
// far below the visible rows, headers wider than their cells win, hidden
// and fixed columns stay as they are.
#include "platform/ui/TreeViewColumns.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include "common/ucVirtualTree.h"
#include "tests/gui/GuiTestSupport.h"

namespace jov::platform::ui {
namespace {

const QString kLongName = "/home/jov/Documents/JOV/data/M_12345_200304_050607_99.j420";

// Starts each test with 300 rows in a shown view and all four columns 60 pixels wide, so a changed
// width can be traced to the fit. The model is declared before the view and so is destroyed after
// it.
class TreeViewColumnsTest : public ::testing::Test {
protected:
    TreeViewColumnsTest() {
        model.setHorizontalHeaderLabels({"Nummer in der Liste", "SerNum", "StartTime", "FileName"});
        for (int row = 0; row < 300; ++row) {
            // Row 299 alone holds the long name. In a view 200 pixels high it lies far below the
            // visible rows, so measuring just those would give too small a width.
            const QString file = row == 299 ? kLongName : QString("M_%1.j420").arg(row);
            model.appendRow({new QStandardItem(QString::number(row)), new QStandardItem("12345"),
                             new QStandardItem("04.03.2020 05:06:07"), new QStandardItem(file)});
        }
        view.setModel(&model);
        view.resize(500, 200);
        view.show();
        for (int column = 0; column < 4; ++column) view.header()->resizeSection(column, 60);
    }

    // Width in the view's own font, without the margins a cell adds; the tests therefore compare
    // against it with some slack.
    int textWidth(const QString& text) const { return QFontMetrics(view.font()).horizontalAdvance(text); }

    QStandardItemModel model;
    QTreeView view;
};

TEST_F(TreeViewColumnsTest, FitsTheWidestCellOfAllRowsAndTheHeader) {
    view.header()->hideSection(1);
    view.header()->setSectionResizeMode(2, QHeaderView::Fixed);
    QTreeViewColumns columns(view);
    common::AutoFitColumns(columns);

    const QHeaderView* header = view.header();
    // The last row's name, far below the viewport, fits.
    EXPECT_GE(header->sectionSize(3), textWidth(kLongName));
    // The upper bound leaves 40 pixels for margins and catches a fit that is far too wide.
    EXPECT_LE(header->sectionSize(3), textWidth(kLongName) + 40);
    // Column 0's numbers are narrower than its header text.
    const int headerText = QFontMetrics(header->font()).horizontalAdvance("Nummer in der Liste");
    EXPECT_GE(header->sectionSize(0), headerText + 4);
    EXPECT_EQ(header->sectionSize(1), 0) << "a hidden section stays hidden";
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(2), 60) << "a fixed section keeps its width";
    // The view must be able to repaint again once the fit is done.
    EXPECT_TRUE(view.updatesEnabled());
    jov::test::SaveScreenshot(view, "tree_autofit");
}

TEST_F(TreeViewColumnsTest, PerColumnLimitsAndTheSortGlyph) {
    QTreeViewColumns columns(view);
    // Both limits are put to work: the long file name is held at 150, and the short "12345" is
    // widened to 200.
    columns.setWidthLimits(3, 30, 150);
    columns.setWidthLimits(1, 200, 400);
    common::AutoFitColumns(columns);
    EXPECT_EQ(view.header()->sectionSize(3), 150);
    EXPECT_EQ(view.header()->sectionSize(1), 200);

    // Measured before the sort indicator is shown, so the difference below is the room kept for
    // the glyph, 20 pixels.
    const int withoutGlyph = common::GetHeaderTextWidth(columns, 0);
    view.header()->setSortIndicatorShown(true);
    view.header()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(common::GetHeaderTextWidth(columns, 0), withoutGlyph + 20);
    EXPECT_EQ(columns.SortGlyphColumn(), 0);
}

TEST_F(TreeViewColumnsTest, ChildRowsAreMeasuredWithTheirIndentation) {
    QStandardItemModel tree;
    tree.setHorizontalHeaderLabels({"Name"});
    auto* parent = new QStandardItem("a");
    auto* child = new QStandardItem("a");
    // The wide text sits on the third level, under parents that are never expanded, so rows that
    // are not on display have to be measured too.
    auto* grandChild = new QStandardItem("WWWWWWWWWW");
    child->appendRow(grandChild);
    parent->appendRow(child);
    tree.appendRow(parent);
    view.setModel(&tree);
    QTreeViewColumns columns(view);
    // Three steps of indentation: one for the top level's branch area and one for each of the two
    // levels below it.
    EXPECT_GE(columns.WidestCell(0), textWidth("WWWWWWWWWW") + 3 * view.indentation());
}

}  // namespace
}  // namespace jov::platform::ui
