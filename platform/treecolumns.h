// The columns of a tree list as the column sizing of common/ucVirtualTree
// sees them: a plain interface, so the width arithmetic is tested without a
// window and platform/ui implements it for a QTreeView. Widths in pixels.
#pragma once

#include <string>

namespace jov::platform {

struct TreeColumnInfo {
    std::string text;   // header text
    int margin = 0;     // space on either side of the content
    int spacing = 0;    // between the header image and the text
    int minWidth = 0;
    int maxWidth = 0;
    bool resizable = true;
    bool visible = true;
};

class TreeColumnView {
public:
    virtual ~TreeColumnView() = default;

    virtual int ColumnCount() const = 0;
    virtual TreeColumnInfo Column(int column) const = 0;

    virtual bool HeaderVisible() const = 0;
    // The width of a text in the header's font.
    virtual int HeaderTextWidth(const std::string& text) const = 0;
    // The width of the header's images; 0 when the header shows none.
    virtual int HeaderImageWidth() const = 0;
    // The column that shows a sort glyph; -1 when none does.
    virtual int SortGlyphColumn() const = 0;

    // The widest cell content of the column over all rows.
    virtual int WidestCell(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;

    // Brackets many changes: the view repaints once, at the end.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

}  // namespace jov::platform
