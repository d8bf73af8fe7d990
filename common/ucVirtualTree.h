// Sizing the columns of a tree list to their contents (the device tool's
// file list).
#pragma once

#include "platform/treecolumns.h"

namespace jov::common {

// The width the header of a column needs: twice its margin, the text in the
// header font plus 4 (when there is a text), the image and the spacing
// (when the header shows images) and 20 for the sort glyph (when this is the
// sort column); clamped to the column's minimum and maximum.
int GetHeaderTextWidth(const platform::TreeColumnView& tree, int column);

// For a resizable, visible column: the width of its widest cell; with a
// visible header at least the header's width and at most the column's
// maximum. Other columns keep their width.
void AutoFitColumn(platform::TreeColumnView& tree, int column);

// AutoFitColumn for every column inside one update bracket, which ends also
// when a step throws.
void AutoFitColumns(platform::TreeColumnView& tree);

}  // namespace jov::common
