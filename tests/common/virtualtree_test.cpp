// Column sizing over a fake tree: each character of a header text is 7
// pixels wide, so every expected width can be counted by hand.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "common/ucVirtualTree.h"

namespace {

using namespace jov;
using platform::TreeColumnInfo;

// Tests fill in the plain fields, run the sizing and then read back what it did. The at() calls
// throw for a column that does not exist, so columns and widestCells need matching entries for
// every column whose cells are measured.
class FakeTree final : public platform::TreeColumnView {
public:
    std::vector<TreeColumnInfo> columns;
    std::vector<int> widestCells;
    // Holds an entry only for columns that were given a width, so a missing entry proves that a
    // column was left alone.
    std::map<int, int> widths;  // set by the sizing
    bool headerVisible = true;
    int imageWidth = 0;
    int sortColumn = -1;
    // No column has the number -1, so by default nothing throws.
    int throwAtColumn = -1;
    int updateDepth = 0;
    // Counts every BeginUpdate and never goes down, while updateDepth returns to 0 once each begin
    // has its end.
    int brackets = 0;

    int ColumnCount() const override { return static_cast<int>(columns.size()); }
    TreeColumnInfo Column(int column) const override { return columns.at(column); }
    bool HeaderVisible() const override { return headerVisible; }
    int HeaderTextWidth(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
    int HeaderImageWidth() const override { return imageWidth; }
    int SortGlyphColumn() const override { return sortColumn; }
    int WidestCell(int column) const override {
        if (column == throwAtColumn) throw std::runtime_error("cell");
        return widestCells.at(column);
    }
    void SetColumnWidth(int column, int width) override {
        EXPECT_GT(updateDepth, 0) << "widths change only inside the update bracket";
        widths[column] = width;
    }
    void BeginUpdate() override {
        ++updateDepth;
        ++brackets;
    }
    void EndUpdate() override { --updateDepth; }
};

// The margin of 4 counts on both sides and makes the 8 in the expected sums; the spacing of 3
// counts only next to a header image.
TreeColumnInfo Col(std::string text, int minWidth = 10, int maxWidth = 1000) {
    TreeColumnInfo info;
    info.text = std::move(text);
    info.margin = 4;
    info.spacing = 3;
    info.minWidth = minWidth;
    info.maxWidth = maxWidth;
    return info;
}

TEST(VirtualTree, HeaderTextWidth) {
    struct Row {
        const char* name;
        TreeColumnInfo column;
        int imageWidth;
        int sortColumn;
        int expected;
    };
    // "No" takes 2 * 4 for margins, 2 * 7 for text and 4 extra, 26 in all. An image of 16 with its
    // spacing makes it 45, a sort glyph on the same column 46. Without text the extra 4 is left
    // out too, giving 8 instead of 12. The limits come last: "FileName" needs 68 and is cut to 30,
    // "A" needs 19 and is raised to 50.
    const Row rows[] = {
        {"margins, text and 4", Col("No"), 0, -1, 8 + 14 + 4},
        {"no text: margins only, raised to the minimum", Col("", 10), 0, -1, 10},
        {"no text, small minimum", Col("", 0), 0, -1, 8},
        {"images with spacing", Col("No"), 16, -1, 8 + 14 + 4 + 16 + 3},
        {"sort glyph on this column", Col("No"), 0, 0, 8 + 14 + 4 + 20},
        {"sort glyph on another column", Col("No"), 0, 1, 8 + 14 + 4},
        {"clamped to the maximum", Col("FileName", 10, 30), 0, -1, 30},
        {"raised to the minimum", Col("A", 50), 0, -1, 50},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTree tree;
        tree.columns = {row.column};
        tree.imageWidth = row.imageWidth;
        tree.sortColumn = row.sortColumn;
        EXPECT_EQ(common::GetHeaderTextWidth(tree, 0), row.expected);
    }
}

TEST(VirtualTree, AutoFitColumnTakesTheWidestCellAndTheHeader) {
    struct Row {
        const char* name;
        int widestCell;
        bool headerVisible;
        int maxWidth;
        int expected;
    };
    // "SerieNr" needs 8 + 49 + 4 = 61 as a header, which beats cells of 5 but not of 120. With a
    // visible header the maximum also cuts the cell width, 400 to 200; with a hidden one the cell
    // width is passed on unlimited.
    const Row rows[] = {
        {"cells wider than the header", 120, true, 1000, 120},
        {"header wider than the cells", 5, true, 1000, 8 + 49 + 4},
        {"cells beyond the maximum", 400, true, 200, 200},
        {"hidden header: the cells alone", 5, false, 1000, 5},
        {"hidden header: no maximum applied here", 400, false, 200, 400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTree tree;
        tree.columns = {Col("SerieNr", 0, row.maxWidth)};
        tree.widestCells = {row.widestCell};
        tree.headerVisible = row.headerVisible;
        common::AutoFitColumns(tree);
        EXPECT_EQ(tree.widths.at(0), row.expected);
    }
}

TEST(VirtualTree, HiddenAndFixedColumnsKeepTheirWidth) {
    FakeTree tree;
    tree.columns = {Col("No"), Col("SerNum"), Col("StartTime"), Col("FileName")};
    tree.columns[1].visible = false;
    tree.columns[2].resizable = false;
    tree.widestCells = {30, 80, 90, 300};
    common::AutoFitColumns(tree);
    // Columns 1 and 2 have cell widths too, so their absence comes from being hidden or fixed. The
    // headers of the other two need 26 and 68, less than their cells.
    EXPECT_EQ(tree.widths, (std::map<int, int>{{0, 30}, {3, 300}}));
    EXPECT_EQ(tree.brackets, 1);
    EXPECT_EQ(tree.updateDepth, 0);
}

TEST(VirtualTree, TheUpdateBracketEndsWhenAStepThrows) {
    FakeTree tree;
    tree.columns = {Col("No"), Col("SerNum"), Col("FileName")};
    tree.widestCells = {30, 80, 300};
    // Columns are sized from left to right, so column 0 has its width before column 1 throws, and
    // column 2 is never reached.
    tree.throwAtColumn = 1;
    EXPECT_THROW(common::AutoFitColumns(tree), std::runtime_error);
    // EndUpdate must also run while the exception passes through, or the tree would stay in its
    // update state.
    EXPECT_EQ(tree.updateDepth, 0);
    EXPECT_EQ(tree.widths, (std::map<int, int>{{0, 30}}));
}

}  // namespace
