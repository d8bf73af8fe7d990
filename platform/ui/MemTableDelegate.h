// Cell drawing of the viewer's tables: per column, a number mask and a unit,
// an alarm test that puts a warning icon at the cell's top left, and the
// room a column needs beside its text. Selected rows are light green.
//
// Columns only grow: painting measures what a cell needs and a queued call
// widens the column after the paint (never from inside it). An empty cell is
// drawn blank, without icon. Columns without a style are drawn as the view
// draws them, with the green of a selected row.
#pragma once

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <map>
#include <string>

namespace jov::platform::ui {

struct MemTableColumnStyle {
    enum class Kind {
        Number,  // FormatFloat(mask, value) + unit, right-aligned
        Text,    // the field's display text as the view draws it
    };
    Kind kind = Kind::Number;
    std::string mask;  // FormatFloat mask; empty = the general form of FloatToStr
    std::string unit;  // appended to the number, e.g. " °C"
    std::function<bool(double value)> alarm;  // empty = never an icon
    int allowance = 6;                         // pixels beside the text
    int allowanceWithIcon = 26;                // the same while the icon is drawn
};

class MemTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The delegate widens the columns of `view`, which owns it.
    explicit MemTableDelegate(QTableView* view);

    void setColumnStyle(int column, MemTableColumnStyle style);
    void clearColumnStyles();

    // The text a number column shows for a value (without icon).
    std::string cellText(int column, double value) const;
    // The width a text column needs to show the cell whole: its text plus
    // the allowance, and never less than the style's own room for it.
    int textColumnWidth(const QModelIndex& index, int allowance) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QColor selectedRowColor() { return QColor(192, 220, 192); }
    static constexpr int kIconSize = 16;

private:
    void paintNumber(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const MemTableColumnStyle& style) const;
    void paintDefault(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void needWidth(int column, int width) const;
    void applyNeededWidths();

    QPointer<QTableView> view_;
    std::map<int, MemTableColumnStyle> styles_;
    // Widths measured while painting, applied by a queued call afterwards.
    mutable std::map<int, int> neededWidths_;
    mutable bool widthsQueued_ = false;
};

}  // namespace jov::platform::ui
