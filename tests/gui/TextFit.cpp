/*
 * Finds the texts of a shown window that do not fit their place. FindCutTexts gathers the window
 * and its child widgets and hands the visible ones to a Walker, which chooses a check by widget
 * class. A check works out the pixels a text needs and the pixels it has, from font metrics and
 * style rectangles, or for list items and table cells by painting them twice and comparing the
 * ink. Findings collect in the Walker's list, which Describe turns into lines for a test message.
 * The window must be shown and laid out first, because the checks read real geometry.
 */
#include "tests/gui/TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>
#include <sstream>

#include "platform/ui/ChartTools.h"

namespace jov::test {

namespace {

// What a button or tab shows of a text with a mnemonic: "&Save" shows "Save".
QString Shown(const QString& text) {
    // An ampersand is dropped and the character after it is kept unseen, so a doubled one leaves a
    // single one: "Fish && &Chips" becomes "Fish & Chips". An ampersand at the very end has
    // nothing to mark and stays.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The first line takes the font's height and each further line a full line spacing, which includes
// the leading. With height 16 and spacing 18, three lines need 16 + 2 * 18 = 52 pixels.
int LinesHeight(const QFontMetrics& metrics, const QString& text) {
    const auto lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

// The name has to lead a reader to the widget, so one without an object name or accessible name is
// given by its class and its nearest named ancestor, such as "QLabel in settingsPanel".
QString NameOf(const QWidget& widget) {
    if (!widget.objectName().isEmpty()) return widget.objectName();
    if (!widget.accessibleName().isEmpty()) return widget.accessibleName();
    QString name = QString::fromLatin1(widget.metaObject()->className());
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty()) return name + QStringLiteral(" in ") + parent->objectName();
    }
    return name;
}

// Taller than any window; small enough for exact float arithmetic.
constexpr int kTallEnough = 100000;

// Used for one window: visit is called once per widget and the checks only add to the list. A text
// that is short of both width and height gives two entries.
class Walker {
public:
    std::vector<CutText> cut;

    // The casts also match subclasses, so a widget derived from QLabel is measured as a label.
    // None of the classes tested here derives from another, so the order of the branches does not
    // decide anything. Widgets of other classes pass without a check.
    void visit(QWidget& widget) {
        if (auto* label = qobject_cast<QLabel*>(&widget)) {
            checkLabel(*label);
        } else if (auto* push = qobject_cast<QPushButton*>(&widget)) {
            checkPushButton(*push);
        } else if (auto* check = qobject_cast<QCheckBox*>(&widget)) {
            checkIndicatorButton(*check, QStyle::SE_CheckBoxContents);
        } else if (auto* radio = qobject_cast<QRadioButton*>(&widget)) {
            checkIndicatorButton(*radio, QStyle::SE_RadioButtonContents);
        } else if (auto* tool = qobject_cast<QToolButton*>(&widget)) {
            checkToolButton(*tool);
        } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
            checkGroupTitle(*group);
        } else if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
            checkTabs(*tabs);
        } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
            checkCombo(*combo);
        } else if (auto* header = qobject_cast<QHeaderView*>(&widget)) {
            checkHeader(*header);
        } else if (auto* table = qobject_cast<QTableView*>(&widget)) {
            checkCells(*table);
        } else if (auto* dock = qobject_cast<QDockWidget*>(&widget)) {
            checkDockTitle(*dock);
        } else if (auto* plot = qobject_cast<QCustomPlot*>(&widget)) {
            checkPlot(*plot);
        } else if (auto* bar = qobject_cast<QToolBar*>(&widget)) {
            checkToolBar(*bar);
        }
    }

private:
    // A text that fits exactly is not cut: 80 needed in 80 gives no entry, 81 does. The vertical
    // flag only says which direction the two numbers measure.
    void report(const QWidget& widget, const QString& part, const QString& text, int needed, int room,
                bool vertical = false) {
        if (needed > room) cut.push_back({NameOf(widget), part, text, needed, room, vertical});
    }

    void checkLabel(QLabel& label) {
        if (label.text().isEmpty()) return;
        const QFontMetrics metrics = label.fontMetrics();
        int indent = label.indent();
        // A negative indent means that the label chooses its own: half the width of an "x" when it
        // has a frame, otherwise none. It has to be resolved here, or the negative number would
        // add room.
        if (indent < 0) indent = label.frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        // The margin is lost on all four sides and the indent once, in the width. Contents 120
        // wide with margin 4 and indent 5 leave 120 - 8 - 5 = 107 pixels for the text.
        const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
        const int width = room.width() - indent;
        const bool rich = label.textFormat() == Qt::RichText ||
                          (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
        if (rich) {
            // Markup cannot be measured with font metrics, so the text is laid out in a document
            // with the label's font. The document's own margin is set to 0, since it would
            // otherwise count as needed space. Without word wrap no text width is set, and the
            // ideal width is then that of the longest line.
            QTextDocument document;
            document.setDefaultFont(label.font());
            document.setHtml(label.text());
            document.setDocumentMargin(0);
            if (label.wordWrap()) document.setTextWidth(width);
            report(label, QStringLiteral("label"), document.toPlainText(), static_cast<int>(document.idealWidth()), width);
            report(label, QStringLiteral("label"), document.toPlainText(), static_cast<int>(document.size().height()),
                   room.height(), true);
            return;
        }
        // A label treats an ampersand as a mnemonic only when it has a buddy. Without one the
        // ampersand is drawn and has to be measured.
        const QString text = label.buddy() != nullptr ? Shown(label.text()) : label.text();
        if (label.wordWrap()) {
            const int horizontal = static_cast<int>(label.alignment() & Qt::AlignHorizontal_Mask);
            // The very tall rectangle lets the text wrap into as many lines as it needs. The width
            // is kept at 1 or more so that the rectangle stays valid, while the reports still use
            // the real width. After wrapping, the bounds are too wide only when a piece that
            // cannot be broken is wider than the line.
            const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 1), kTallEnough),
                                                      Qt::TextWordWrap | Qt::AlignTop | horizontal, text);
            report(label, QStringLiteral("label"), text, bounds.width(), width);
            report(label, QStringLiteral("label"), text, bounds.height(), room.height(), true);
            return;
        }
        report(label, QStringLiteral("label"), text, WidestLine(metrics, text), width);
        report(label, QStringLiteral("label"), text, LinesHeight(metrics, text), room.height(), true);
    }

    // Builds the option a button would hand to its style, because the button's own initStyleOption
    // is protected. The push button features matter since a style may reserve room for them, such
    // as for a menu arrow. Check boxes and radio buttons fail the cast and keep empty features.
    static QStyleOptionButton ButtonOption(const QAbstractButton& button) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
            if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
            if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
        }
        return option;
    }

    // The text and icon of a button side by side.
    static int ContentWidth(const QAbstractButton& button, const QString& text) {
        // An icon counts with its set size plus a gap of 4 pixels to the text, and a button
        // without an icon gets neither.
        const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
        return WidestLine(button.fontMetrics(), text) + icon;
    }

    void checkPushButton(QPushButton& button) {
        const QString text = Shown(button.text());
        if (text.isEmpty()) return;
        const QStyleOptionButton option = ButtonOption(button);
        // The style answers with the rectangle inside its frame, so the comparison holds for
        // whichever style is in use.
        const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        report(button, QStringLiteral("button"), text, ContentWidth(button, text), room.width());
        report(button, QStringLiteral("button"), text, LinesHeight(button.fontMetrics(), text), room.height(), true);
    }

    void checkIndicatorButton(QAbstractButton& button, QStyle::SubElement contents) {
        const QString text = Shown(button.text());
        if (text.isEmpty()) return;
        const QStyleOptionButton option = ButtonOption(button);
        // The rectangle asked for excludes the box or circle, so the indicator does not belong in
        // the needed width.
        const QRect room = button.style()->subElementRect(contents, &option, &button);
        report(button, QStringLiteral("button"), text, ContentWidth(button, text), room.width());
        report(button, QStringLiteral("button"), text, LinesHeight(button.fontMetrics(), text), room.height(), true);
    }

    // A tool button's size hint is its content plus the style's frame; what
    // the frame takes from the button's width is left for the content.
    void checkToolButton(QToolButton& button) {
        const QString text = Shown(button.text());
        // A tool button without an icon shows its text whatever its style.
        const bool icon = !button.icon().isNull();
        const Qt::ToolButtonStyle style = icon ? button.toolButtonStyle() : Qt::ToolButtonTextOnly;
        if (text.isEmpty() || style == Qt::ToolButtonIconOnly) return;
        const QFontMetrics metrics = button.fontMetrics();
        // Measured from the raw text with the mnemonic flag, which leaves the marking ampersand
        // out of the width.
        const QSize textSize = metrics.size(Qt::TextShowMnemonic, button.text());
        const int padding = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
        int hintWidth = textSize.width() + padding;  // what sizeHint measured
        int needed = textSize.width();
        if (style == Qt::ToolButtonTextBesideIcon) {
            hintWidth += button.iconSize().width() + 4;
            needed += button.iconSize().width() + 4;
        } else if (style == Qt::ToolButtonTextUnderIcon) {
            hintWidth = std::max(hintWidth, button.iconSize().width());
            needed = std::max(needed, button.iconSize().width());
        }
        // The frame is what the size hint holds beyond the content. Text 50 with padding 8 gives a
        // hint width of 58; a size hint of 66 then means a frame of 8. A button 55 wide has 47
        // left for 50, so it is reported. The padding is not part of the needed width, so a button
        // may lose its blanks before its text counts as cut.
        const int frame = button.sizeHint().width() - hintWidth;
        report(button, QStringLiteral("button"), text, needed, button.width() - frame);
    }

    void checkGroupTitle(QGroupBox& group) {
        if (group.title().isEmpty()) return;
        QStyleOptionGroupBox option;
        option.initFrom(&group);
        option.text = group.title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = group.alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The check box has to be among the sub-controls because a style places the title beside
        // it, which moves the title's right end.
        if (group.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (group.isFlat()) option.features |= QStyleOptionFrame::Flat;
        const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
        // The style measures the title with one blank after it.
        QFont font = group.font();
        const int blank = QFontMetrics(font).horizontalAdvance(QLatin1Char(' '));
        // The need is measured from the group's left edge to the end of the title, so the offset
        // of the title counts too. QRect's right() is the last pixel inside, hence the + 1: a
        // label at 10 that is 84 wide has right() 93, and 94 minus a blank of 4 needs 90.
        report(group, QStringLiteral("group box title"), Shown(group.title()), label.right() + 1 - blank, group.width());
    }

    void checkTabs(QTabBar& tabs) {
        const QFontMetrics metrics = tabs.fontMetrics();
        const int padding = tabs.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &tabs);
        for (int i = 0; i < tabs.count(); ++i) {
            if (!tabs.isTabVisible(i)) continue;
            const QString text = Shown(tabs.tabText(i));
            if (text.isEmpty()) continue;
            // Everything that shares the tab with the text is added up. Text 60, padding 24 and an
            // icon of 16 + 4 need 104, so a tab 100 wide is reported. Visible buttons on either
            // side, such as a close button, add their width below.
            int needed = metrics.horizontalAdvance(text) + padding;
            if (!tabs.tabIcon(i).isNull()) needed += tabs.iconSize().width() + 4;
            for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
                if (const QWidget* button = tabs.tabButton(i, side); button != nullptr && button->isVisible()) {
                    needed += button->width();
                }
            }
            const QRect rect = tabs.tabRect(i);
            // Tabs at the left or right side of a window carry their text along their height, so
            // that is the length to compare with. The shape is tested as well, since a tab in a
            // top or bottom bar may also be taller than wide.
            const bool vertical = rect.height() > rect.width() && tabs.shape() != QTabBar::RoundedNorth &&
                                  tabs.shape() != QTabBar::RoundedSouth && tabs.shape() != QTabBar::TriangularNorth &&
                                  tabs.shape() != QTabBar::TriangularSouth;
            report(tabs, QStringLiteral("tab %1").arg(i), text, needed, vertical ? rect.height() : rect.width());
        }
    }

    void checkCombo(QComboBox& combo) {
        // An editable combo box shows its text in a line edit, which scrolls, so only the fixed
        // text is measured here. The items of the list are checked in both cases.
        if (!combo.isEditable() && !combo.currentText().isEmpty()) {
            QStyleOptionComboBox option;
            option.initFrom(&combo);
            option.editable = false;
            option.frame = combo.hasFrame();
            option.currentText = combo.currentText();
            option.currentIcon = combo.itemIcon(combo.currentIndex());
            option.iconSize = combo.iconSize();
            // The edit field is what the style leaves beside the arrow and the frame.
            const QRect field =
                combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
            int needed = combo.fontMetrics().horizontalAdvance(combo.currentText());
            if (!option.currentIcon.isNull()) needed += combo.iconSize().width() + 4;
            report(combo, QStringLiteral("combo box"), combo.currentText(), needed, field.width());
        }
        checkComboItems(combo);
    }

    // The items as the open list draws them: each item is painted by the
    // list's own delegate once at its width in the list and once much wider.
    // The text is cut when the painting at its width ends its ink further
    // left than the wide one (clipped or elided by the item), or when the
    // ink runs past the list's visible width. This holds for any style,
    // whatever margins it keeps around a list item.
    void checkComboItems(QComboBox& combo) {
        if (combo.count() == 0) return;
        // The list gets its real size only when it is open, and the item rectangles and the
        // viewport width below depend on that. It is closed again after the last row.
        combo.showPopup();
        QAbstractItemView* view = combo.view();
        for (int row = 0; row < combo.count(); ++row) {
            const QModelIndex index = view->model()->index(row, combo.modelColumn(), view->rootIndex());
            const QRect rect = view->visualRect(index);
            if (!index.isValid() || rect.isEmpty() || combo.itemText(row).isEmpty()) continue;
            // An item may be wider than the list shows. An item 150 wide at x = 0 in a viewport of
            // 120 has 120 visible pixels.
            const int visible = std::min(rect.width(), view->viewport()->width() - rect.x());
            const QImage wide = PaintItem(*view, index, rect.width() + kWideExtra, rect.height());
            const int whole = InkRight(wide, wide);
            const int drawn = InkRight(PaintItem(*view, index, rect.width(), rect.height()), wide);
            // InkRight gives a column index, so widths are that index plus 1. An elided item with
            // ink up to 97 instead of 139 needs 140 and has 98. An item drawn whole up to 139 in a
            // list showing 120 needs 140 and has 120. An item without ink gives -1 both times and
            // is not reported.
            if (drawn < whole || whole >= visible) {
                cut.push_back({NameOf(combo), QStringLiteral("combo item %1").arg(row), combo.itemText(row), whole + 1,
                               std::min(visible, drawn + 1), false});
            }
        }
        combo.hidePopup();
    }

    // The extra width has to carry the right edge well past the end of the text, because InkRight
    // takes the background colour from there.
    static constexpr int kWideExtra = 2000;

    // The cells of a table in view, each painted by the table's own
    // delegate at its column's width and much wider: a cell is cut when the
    // narrow painting has fewer columns of ink (clipped, or elided to fewer
    // glyphs). A column scrolled partly out of view is not cut.
    void checkCells(QTableView& table) {
        const QAbstractItemModel* model = table.model();
        if (model == nullptr) return;
        const QRect viewport = table.viewport()->rect();
        // A negative answer means there is no row at the top of the viewport, so the table shows
        // nothing to check.
        const int firstRow = table.rowAt(0);
        if (firstRow < 0) return;
        // When the rows end above the bottom of the viewport, no row is found there and the last
        // row of the model is used.
        int lastRow = table.rowAt(viewport.height() - 1);
        if (lastRow < 0) lastRow = model->rowCount() - 1;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table.isColumnHidden(column) || table.columnWidth(column) <= 0) continue;
            const int left = table.columnViewportPosition(column);
            // Only columns wholly in view are painted. In a viewport of 400, a column at 380 with
            // width 50 ends at 430 and is skipped.
            if (left < 0 || left + table.columnWidth(column) > viewport.width()) continue;
            for (int row = firstRow; row <= lastRow; ++row) {
                if (table.isRowHidden(row)) continue;
                checkCell(table, model->index(row, column, table.rootIndex()));
            }
        }
    }

    void checkCell(QTableView& table, const QModelIndex& index) {
        // The text serves only to name the cell in the report. The decision rests on the pixels,
        // so whatever the delegate paints takes part.
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect rect = table.visualRect(index);
        if (rect.isEmpty()) return;
        const QImage wide = PaintItem(table, index, rect.width() + kCellExtra, rect.height());
        const QImage narrow = PaintItem(table, index, rect.width(), rect.height());
        const int whole = InkColumns(wide, wide);
        // Both counts use the background of the wide painting, since in the narrow one the text
        // may cover every place to sample. The reported numbers are columns of ink, not column
        // widths: 84 against 61 means that 23 inked columns are lost.
        const int drawn = InkColumns(narrow, wide);
        if (drawn < whole) {
            cut.push_back({NameOf(table), QStringLiteral("cell %1,%2").arg(index.row()).arg(index.column()), text,
                           whole, drawn, false});
        }
    }

    // Room for the text to spread out, so that at least two of the three places InkColumns samples
    // are free of ink.
    static constexpr int kCellExtra = 600;

    static QImage PaintItem(QAbstractItemView& view, const QModelIndex& index, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        // Every painting starts from the same fill colour, so areas the delegate leaves alone look
        // equal in the narrow and the wide image and count as background.
        image.fill(QColor(1, 254, 3));
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.widget = &view;
        // The item is painted at the origin and not at its place in the view, so the column
        // numbers of two paintings can be compared.
        option.rect = QRect(0, 0, width, height);
        option.font = view.font();
        option.fontMetrics = QFontMetrics(view.font());
        option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
        // Selection, hover and focus would add highlights or a focus frame, which the ink
        // functions would take for text.
        option.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        QPainter painter(&image);
        view.itemDelegateForIndex(index)->paint(&painter, option, index);
        painter.end();
        return image;
    }

    // How many columns of a cell's painting hold ink: pixels unlike the
    // cell's background in their row, which the wide painting shows at its
    // left end, its middle or its right end (two of the three agree: the
    // text is left-aligned, centred or right-aligned).
    static int InkColumns(const QImage& painted, const QImage& wide) {
        // The background is kept per row, because a style may shade an item from top to bottom.
        // Reading the lines as QRgb relies on the 32-bit image format that PaintItem uses.
        std::vector<QRgb> background(static_cast<std::size_t>(wide.height()));
        for (int y = 0; y < wide.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(wide.constScanLine(y));
            const QRgb left = line[0];
            const QRgb middle = line[wide.width() / 2];
            // With left-aligned text the left sample may hit a glyph, and with centred text the
            // middle one; the two then differ and the right end decides. With right-aligned text
            // left and middle agree, and the right end is not used.
            background[static_cast<std::size_t>(y)] = left == middle ? left : line[wide.width() - 1];
        }
        // Columns are counted instead of taking the outermost one, because centred or
        // right-aligned text moves when the cell gets wider. The count stays the same wherever the
        // text stands.
        int columns = 0;
        for (int x = 0; x < painted.width(); ++x) {
            for (int y = 0; y < painted.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                if (line[x] != background[static_cast<std::size_t>(y)]) {
                    ++columns;
                    break;
                }
            }
        }
        return columns;
    }

    // The rightmost column of an item's painting that holds ink: a pixel
    // unlike the item's background in its row, which the wide painting shows
    // at its right end. -1 when there is none.
    static int InkRight(const QImage& painted, const QImage& wide) {
        // The search runs from the right and stops at the first difference. Both images must have
        // the same height, since each row is compared with the same row of the wide one.
        for (int x = painted.width() - 1; x >= 0; --x) {
            for (int y = 0; y < painted.height(); ++y) {
                if (painted.pixel(x, y) != wide.pixel(wide.width() - 1, y)) return x;
            }
        }
        return -1;
    }

    void checkHeader(QHeaderView& header) {
        const QAbstractItemModel* model = header.model();
        if (model == nullptr) return;
        const QFontMetrics metrics = header.fontMetrics();
        // The style's header margin is kept on both sides of the text, hence twice.
        const int margin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        const int extent = header.orientation() == Qt::Horizontal ? header.viewport()->width() : header.viewport()->height();
        const int count = header.count();
        for (int logical = 0; logical < count; ++logical) {
            if (header.isSectionHidden(logical)) continue;
            const int position = header.sectionViewportPosition(logical);
            const int size = header.sectionSize(logical);
            // Sections scrolled wholly out of view are skipped. One that is partly visible is
            // still checked against its full size, so scrolling alone does not make it count as
            // cut.
            if (size <= 0 || position >= extent || position + size <= 0) continue;  // not in view
            const QString text = model->headerData(logical, header.orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            // A section drawn in a font of its own (bold, say) measures in it.
            const QVariant font = model->headerData(logical, header.orientation(), Qt::FontRole);
            // The font from the model may set only some attributes, such as bold. The rest are
            // filled in from the header's font, so the measured font is the one that is drawn.
            const QFontMetrics sectionMetrics =
                font.canConvert<QFont>() ? QFontMetrics(qvariant_cast<QFont>(font).resolve(header.font())) : metrics;
            int needed = WidestLine(sectionMetrics, text) + margin;
            // The sort arrow takes room from the text of its own section only. Text 70, margins 8
            // and an arrow of 12 need 90, so a section of 85 is reported.
            if (header.isSortIndicatorShown() && header.sortIndicatorSection() == logical) {
                needed += header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
            }
            // In a vertical header the section size is a row's height, while the text runs across
            // the header, so the header's width is the room.
            const int room = header.orientation() == Qt::Horizontal ? size : header.width();
            report(header, QStringLiteral("header section %1").arg(logical), text, needed, room);
        }
    }

    // The title bar a dock draws itself (a dock with a title bar widget of
    // its own has that widget's texts walked instead).
    void checkDockTitle(QDockWidget& dock) {
        if (dock.titleBarWidget() != nullptr || dock.windowTitle().isEmpty()) return;
        if (dock.features() & QDockWidget::DockWidgetVerticalTitleBar) return;
        QStyleOptionDockWidget option;
        option.initFrom(&dock);
        option.title = dock.windowTitle();
        // The features decide which buttons the title bar holds, and the style takes their room
        // away from the title.
        option.closable = (dock.features() & QDockWidget::DockWidgetClosable) != 0;
        option.movable = (dock.features() & QDockWidget::DockWidgetMovable) != 0;
        option.floatable = (dock.features() & QDockWidget::DockWidgetFloatable) != 0;
        // The height only has to resemble a title bar, because nothing but the width of the
        // resulting text rectangle is used.
        option.rect = QRect(0, 0, dock.width(), dock.fontMetrics().height() + 8);
        const QRect text = dock.style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option, &dock);
        report(dock, QStringLiteral("dock title"), Shown(dock.windowTitle()),
               dock.fontMetrics().horizontalAdvance(Shown(dock.windowTitle())), text.width());
    }

    // A chart: its title texts, the titles of its axes, the tick labels of
    // each axis (apart enough not to run into each other) and the entries of
    // its legends (inside the chart, each as wide as its text).
    void checkPlot(QCustomPlot& plot) {
        // The tools' labels are no layout elements, so the walk over the layout below would not
        // meet them.
        checkToolLabels(plot);
        QList<QCPLayoutElement*> elements = plot.plotLayout()->elements(true);
        // The legend is added only when the recursive walk did not find it, otherwise its entries
        // would be reported twice. The list can hold null entries for empty places in the layout,
        // which the loop skips.
        if (plot.legend != nullptr && !elements.contains(plot.legend)) elements.append(plot.legend);
        for (QCPLayoutElement* element : elements) {
            if (element == nullptr || !element->realVisibility()) continue;
            if (auto* title = qobject_cast<QCPTextElement*>(element)) {
                checkPlotTitle(plot, *title);
            } else if (auto* legend = qobject_cast<QCPLegend*>(element)) {
                checkLegend(plot, *legend);
            } else if (auto* rect = qobject_cast<QCPAxisRect*>(element)) {
                for (QCPAxis* axis : rect->axes()) {
                    if (!axis->visible()) continue;
                    checkAxisTitle(plot, *axis);
                    checkTickLabels(plot, *axis);
                }
            }
        }
    }

    // The texts the chart's tools wrote (line values, cursor and band
    // dates): each must lie whole in the part of the chart its tool draws
    // in, or the chart cuts it there; and a text another one covers (drawn
    // over it, or under it) is cut where they overlap.
    void checkToolLabels(QCustomPlot& plot) {
        // Rounds up to whole pixels but forgives a hundredth, so rounding noise does not cost a
        // pixel: 50.004 gives 50 and 50.3 gives 51.
        const auto whole = [](double length) { return static_cast<int>(std::ceil(length - 0.01)); };
        // Only pointers are kept, so the labels have to stay in place until the loop over the
        // pairs has finished.
        std::vector<const platform::ui::ChartLabel*> drawn;
        for (const auto* tool : plot.findChildren<platform::ui::ChartTool*>()) {
            if (!tool->active() || (tool->layer() != nullptr && !tool->layer()->visible())) continue;
            const QRectF room(tool->labelRoom());
            for (const platform::ui::ChartLabel& label : tool->labels()) {
                // The common part of the label and its room is what can be seen. A label from 380
                // to 440 in a room ending at 400 needs 60 and has 20; one wholly outside has 0.
                const QRectF shown = label.box.intersected(room);
                report(plot, QStringLiteral("chart label"), label.text, whole(label.box.width()), whole(shown.width()));
                report(plot, QStringLiteral("chart label"), label.text, whole(label.box.height()), whole(shown.height()),
                       true);
                drawn.push_back(&label);
            }
        }
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // Starting at i + 1 meets each pair once and never compares a label with itself.
            for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                const QRectF covered = drawn[i]->box.intersected(drawn[j]->box);
                // Labels that only touch, or overlap by less than a hundredth of a pixel, do not
                // cover each other.
                if (covered.width() < 0.01 || covered.height() < 0.01) continue;
                // The overlap is charged to the later label of the pair, in width: 60 wide with 15
                // covered has 45 left.
                report(plot, QStringLiteral("chart label covered"), drawn[j]->text, whole(drawn[j]->box.width()),
                       whole(drawn[j]->box.width() - covered.width()));
            }
        }
    }

    // A tool bar folds the buttons it has no room for into its extension
    // menu, which is easy to miss: a folded button counts as cut.
    void checkToolBar(QToolBar& bar) {
        for (QAction* action : bar.actions()) {
            if (!action->isVisible() || action->isSeparator()) continue;
            QWidget* button = bar.widgetForAction(action);
            // A visible button has found its place on the bar. Actions without a widget have
            // nothing to measure.
            if (button == nullptr || button->isVisible()) continue;
            const auto* tool = qobject_cast<QToolButton*>(button);
            QString text = tool != nullptr ? Shown(tool->text()) : action->text();
            // A button that shows only an icon may have no text, so its tooltip names it in the
            // report.
            if (text.isEmpty()) text = button->toolTip();
            // The room is given as 0, so a folded button is reported however small it is.
            report(*button, QStringLiteral("folded tool-bar button"), text, button->sizeHint().width(), 0);
        }
    }

    void checkPlotTitle(QCustomPlot& plot, QCPTextElement& title) {
        if (title.text().isEmpty()) return;
        const QFontMetrics metrics(title.font());
        // The title's rectangle is limited to the chart's width, since anything beyond it is not
        // drawn.
        report(plot, QStringLiteral("chart title"), title.text(), WidestLine(metrics, title.text()),
               std::min(title.outerRect().width(), plot.width()));
    }

    void checkLegend(QCustomPlot& plot, QCPLegend& legend) {
        const QRect inside = plot.rect();
        for (int i = 0; i < legend.itemCount(); ++i) {
            QCPAbstractLegendItem* item = legend.item(i);
            if (item == nullptr || !item->realVisibility()) continue;
            auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
            // Only entries that belong to a plottable have a name to report; others are measured
            // the same way with an empty text.
            const QString text = entry != nullptr ? entry->plottable()->name() : QString();
            const QString part = QStringLiteral("legend entry %1").arg(i);
            const QRect rect = item->outerRect();
            const QSize needed = item->minimumOuterSizeHint();
            // An entry has its own width or the distance to the chart's edge, whichever is less.
            // In a chart 400 wide, an entry at 350 with width 80 has min(80, 399 + 1 - 350) = 50.
            report(plot, part, text, needed.width(), std::min(rect.width(), inside.right() + 1 - rect.left()));
            report(plot, part, text, needed.height(), std::min(rect.height(), inside.bottom() + 1 - rect.top()), true);
        }
    }

    // An axis title is drawn along its axis: it needs the axis's length.
    void checkAxisTitle(QCustomPlot& plot, QCPAxis& axis) {
        if (axis.label().isEmpty()) return;
        const QFontMetrics metrics(axis.labelFont());
        const bool vertical = axis.orientation() == Qt::Vertical;
        // The length comes from the axis rectangle and not from the whole chart, which also holds
        // titles, tick labels and margins.
        const QRect rect = axis.axisRect()->rect();
        report(plot, QStringLiteral("axis title"), axis.label(), WidestLine(metrics, axis.label()),
               vertical ? rect.height() : rect.width());
    }

    // Neighbouring tick labels need their text's room between their
    // positions: a label's height on a vertical axis, half of each one's
    // width on a horizontal one.
    void checkTickLabels(QCustomPlot& plot, QCPAxis& axis) {
        if (!axis.tickLabels()) return;
        const QVector<double> ticks = axis.tickVector();
        const QVector<QString> labels = axis.tickVectorLabels();
        const QFontMetrics metrics(axis.tickLabelFont());
        const bool vertical = axis.orientation() == Qt::Vertical;
        struct TickLabel {
            double position;
            QString text;
        };
        std::vector<TickLabel> shown;
        // The shorter of the two lists sets the limit, so a tick without a label, or a label
        // without a tick, is not read.
        for (qsizetype i = 0; i < std::min(ticks.size(), labels.size()); ++i) {
            if (axis.range().contains(ticks[i]) && !labels[i].isEmpty())
                shown.push_back({axis.coordToPixel(ticks[i]), labels[i]});
        }
        // Sorted by pixel and not by value: on a vertical axis pixels fall as values rise, and a
        // reversed axis turns the order around. Without the sort the gaps could come out negative.
        std::sort(shown.begin(), shown.end(), [](const TickLabel& a, const TickLabel& b) { return a.position < b.position; });
        for (std::size_t i = 1; i < shown.size(); ++i) {
            // The labels are centred on their ticks, so on a horizontal axis each one reaches half
            // its width towards the other. Widths 30 and 41 need (30 + 41 + 1) / 2 = 36, where the
            // + 1 rounds up. Ticks at 100 and 130.7 leave a gap of 30, so the second label is
            // reported. On a vertical axis the taller of the two sets the need.
            const int gap = static_cast<int>(shown[i].position - shown[i - 1].position);
            const int needed = vertical ? std::max(LinesHeight(metrics, shown[i - 1].text), LinesHeight(metrics, shown[i].text))
                                        : (WidestLine(metrics, shown[i - 1].text) + WidestLine(metrics, shown[i].text) + 1) / 2;
            report(plot, QStringLiteral("tick labels of axis '%1'").arg(axis.label()), shown[i].text, needed, gap,
                   vertical);
        }
    }
};

}  // namespace

// The window has to be a top-level widget, because each widget's window() is compared with it; for
// an embedded widget nothing would pass. Dialogs, open lists and floating docks are windows of
// their own and are left out. The widgets are gathered before the first visit, since checking a
// combo box opens its list and may create new ones.
std::vector<CutText> FindCutTexts(QWidget& window) {
    Walker walker;
    std::vector<QWidget*> widgets{&window};
    for (QWidget* child : window.findChildren<QWidget*>()) widgets.push_back(child);
    for (QWidget* widget : widgets) {
        // Only what is on screen: shown itself and inside a shown window.
        if (widget->isVisible() && widget->window() == &window) walker.visit(*widget);
    }
    return walker.cut;
}

// Gives one line per entry, such as "saveButton (button) 'Save': needs 42 px, has 36 px wide", and
// an empty string when nothing is cut.
std::string Describe(const std::vector<CutText>& cut) {
    std::ostringstream out;
    for (const CutText& text : cut) {
        out << text.widget.toStdString() << " (" << text.part.toStdString() << ") '" << text.text.toStdString()
            << "': needs " << text.needed << " px, has " << text.room << " px " << (text.vertical ? "high" : "wide")
            << "\n";
    }
    return out.str();
}

}  // namespace jov::test
