/*
 * Measures columns through the tree view interface and sets their widths from the widest cell and,
 * when the header shows, the room its parts need.
 */
#include "common/ucVirtualTree.h"

#include <algorithm>

namespace jov::common {
namespace {

constexpr int kHeaderTextExtra = 4;
constexpr int kSortGlyphWidth = 20;

// Pairs BeginUpdate with EndUpdate through its lifetime; copying is deleted because a copy would
// end the same update twice.
class UpdateBracket {
public:
    explicit UpdateBracket(platform::TreeColumnView& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~UpdateBracket() { tree_.EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    platform::TreeColumnView& tree_;
};

// std::clamp with a maximum below the minimum: the minimum wins, as a
// column's minimum width does.
int ClampWidth(int width, int minWidth, int maxWidth) { return std::max(minWidth, std::min(width, maxWidth)); }

}  // namespace

int GetHeaderTextWidth(const platform::TreeColumnView& tree, int column) {
    const platform::TreeColumnInfo info = tree.Column(column);
    int width = 2 * info.margin;
    if (!info.text.empty()) width += tree.HeaderTextWidth(info.text) + kHeaderTextExtra;
    const int imageWidth = tree.HeaderImageWidth();
    if (imageWidth > 0) width += imageWidth + info.spacing;
    // With margin 4, text 50 wide, no images and the sort glyph here, the sum is 8 + 54 + 20 = 82
    // before clamping.
    if (tree.SortGlyphColumn() == column) width += kSortGlyphWidth;
    return ClampWidth(width, info.minWidth, info.maxWidth);
}

void AutoFitColumn(platform::TreeColumnView& tree, int column) {
    const platform::TreeColumnInfo info = tree.Column(column);
    if (!info.resizable || !info.visible) return;
    int width = tree.WidestCell(column);
    // The maximum is applied last, so it wins over a wide header. With the header hidden, the cell
    // width is passed on without this limit.
    if (tree.HeaderVisible()) width = std::min(std::max(width, GetHeaderTextWidth(tree, column)), info.maxWidth);
    tree.SetColumnWidth(column, width);
}

void AutoFitColumns(platform::TreeColumnView& tree) {
    UpdateBracket bracket(tree);
    for (int column = 0; column < tree.ColumnCount(); ++column) AutoFitColumn(tree, column);
}

}  // namespace jov::common
