// Texts that do not fit where a window draws them. The walker visits every
// visible text of a top-level widget and its children:
//   - labels (plain, rich and word-wrapped; width and height),
//   - buttons: push buttons, check boxes, radio buttons, tool buttons with text,
//   - group box titles,
//   - the tabs of tab bars,
//   - combo boxes: the current text in the field, and every item in the
//     opened popup list,
//   - the sections of item view headers that are in view, and the cells of
//     tables in view,
//   - the title bars of dock widgets,
//   - charts: titles, axis titles, tick labels that run into each other,
//     legend entries, the texts of chart tools (line values, cursor and band
//     dates) that leave the part of the chart they are drawn in or that
//     overlap one another,
//   - tool bars: a button folded into the bar's extension menu,
// and reports each one whose text needs more room than the widget gives it:
// Qt then cuts it (clips it at the widget's edge, or elides it with "...").
//
// Measures use the widget's own font and style, so a test that opens every
// view of a program at the sizes it allows finds what a user would see cut.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace jov::test {

struct CutText {
    QString widget;  // objectName, else accessible name, else class and the nearest named parent
    QString part;    // "label", "button", "group box title", "tab 3", "combo box", "combo item 2", "header section 1", "cell 3,1",
                     // "dock title", "chart title", "axis title", "tick labels of axis 'x'", "legend entry 2",
                     // "chart label", "chart label covered", "folded tool-bar button"
    QString text;
    int needed = 0;  // pixels the text needs ...
    int room = 0;    // ... and the pixels it has (width, or height where `vertical`)
    bool vertical = false;
};

// Every visible text of `window` (a top-level widget) that is cut. Opens
// and closes the popup list of each visible combo box to measure its items.
std::vector<CutText> FindCutTexts(QWidget& window);

// One line per cut text: "widget (part) 'text': needs N px, has M px wide".
std::string Describe(const std::vector<CutText>& cut);

}  // namespace jov::test
