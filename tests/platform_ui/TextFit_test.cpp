// The text-fit walker of the window tests: each kind of text it knows,
// once with room enough and once cut, in a window of its own.
#include "tests/gui/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>

#include <gtest/gtest.h>

#include "platform/ui/Chart.h"

namespace jov::test {
namespace {

// One case of the table test: a widget to build and what the walker should say about it. The part
// is compared only when a cut is expected, so rows that fit leave it empty.
struct FitRow {
    const char* name;
    // Makes the probe (a child of the window) and sizes it.
    std::function<void(QWidget& window)> make;
    bool cut;
    QString part;  // of the cut text
};

// Hands the widget to the window, which deletes it with its other children. The object name is
// what the tests look for in a reported cut. The concrete type is returned so that a caller can go
// on to size the widget in the same expression. Call it before the window is shown: a child added
// later stays hidden until it is shown itself.
template <typename T>
T* Probe(QWidget& window, T* widget) {
    widget->setParent(&window);
    widget->setObjectName(QStringLiteral("probe"));
    widget->move(0, 0);
    return widget;
}

// The width is fixed at 120 pixels, so the sentence needs several lines and the height alone
// decides: 120 leaves room for them, 14 cuts them off below.
QLabel* WrappedLabel(QWidget& window, int height) {
    auto* label = Probe(window, new QLabel(QStringLiteral("*5 days of standby time reduce the mission time by 1 day")));
    label->setWordWrap(true);
    label->resize(120, height);
    return label;
}

// Three text buttons in a tool bar `width` pixels wide (0: as wide as they need).
void ToolBar(QWidget& window, int width) {
    auto* bar = Probe(window, new QToolBar);
    for (const char* caption : {"Left Axis", "Left Outer Axis", "Right Axis"}) {
        auto* button = new QToolButton(bar);
        button->setText(QString::fromLatin1(caption));
        bar->addWidget(button);
    }
    if (width > 0) {
        // The height stays at the size hint so that only width is scarce. A QToolBar that is too
        // narrow moves the buttons that do not fit into its extension menu.
        bar->resize(width, bar->sizeHint().height());
    } else {
        bar->adjustSize();
    }
}

void Header(QWidget& window, int width) {
    // A view does not own its model, so the window is made its parent and deletes it.
    auto* model = new QStandardItemModel(1, 2, &window);
    model->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Maximum Acceleration")});
    auto* view = Probe(window, new QTreeView);
    view->setModel(model);
    // With the last section stretched, section 1 would grow to fill the 400 pixel view and the
    // width asked for would have no effect. The sections exist once the model is set, so resizing
    // has to come after setModel().
    view->header()->setStretchLastSection(false);
    view->header()->resizeSection(1, width);
    view->resize(400, 200);
}

// Each row builds its probe in a new window, shows it and runs the walker once. Most kinds appear
// in pairs, one that fits and one that is cut, so that a walker reporting too much fails as well
// as one reporting too little.
TEST(TextFit, FindsEveryKindOfCutTextAndPassesTextsThatFit) {
    const FitRow rows[] = {
        {"label with room", [](QWidget& w) { Probe(w, new QLabel(QStringLiteral("Temperature (\u00B0C):")))->adjustSize(); },
         false, {}},
        {"label cut", [](QWidget& w) { Probe(w, new QLabel(QStringLiteral("Temperature (\u00B0C):")))->resize(40, 30); },
         true, QStringLiteral("label")},
        {"wrapped label with room", [](QWidget& w) { WrappedLabel(w, 120); }, false, {}},
        {"wrapped label cut below", [](QWidget& w) { WrappedLabel(w, 14); }, true, QStringLiteral("label")},
        {"push button with room",
         [](QWidget& w) { Probe(w, new QPushButton(QStringLiteral("Open in Joltscope")))->adjustSize(); }, false, {}},
        {"push button cut", [](QWidget& w) { Probe(w, new QPushButton(QStringLiteral("Open in Joltscope")))->resize(60, 30); },
         true, QStringLiteral("button")},
        {"check box cut",
         [](QWidget& w) { Probe(w, new QCheckBox(QStringLiteral("Use Master PIN with \"Start Mission\"")))->resize(90, 30); },
         true, QStringLiteral("button")},
        {"tool button cut",
         [](QWidget& w) {
             auto* button = Probe(w, new QToolButton);
             // The caption has two lines, so its width is that of the longer line and not of the
             // whole string.
             button->setText(QStringLiteral("Read record and\nstart mission"));
             button->resize(50, 50);
         },
         true, QStringLiteral("button")},
        {"tool button with room",
         [](QWidget& w) {
             auto* button = Probe(w, new QToolButton);
             button->setText(QStringLiteral("Read record and\nstart mission"));
             button->adjustSize();
         },
         false, {}},
        {"group box title cut",
         [](QWidget& w) { Probe(w, new QGroupBox(QStringLiteral("Shock measurement mode")))->resize(70, 60); }, true,
         QStringLiteral("group box title")},
        {"group box title with room",
         [](QWidget& w) { Probe(w, new QGroupBox(QStringLiteral("Shock measurement mode")))->resize(300, 60); }, false,
         {}},
        {"combo box text cut",
         [](QWidget& w) {
             auto* combo = Probe(w, new QComboBox);
             combo->addItems({QStringLiteral(">L1"), QStringLiteral(">L1 AND <L2")});
             // The closed box shows the current item, so the longer one is selected; 60 pixels
             // must hold it and the drop-down arrow.
             combo->setCurrentIndex(1);
             combo->resize(60, 28);
         },
         true, QStringLiteral("combo box")},
        {"combo box with room",
         [](QWidget& w) {
             auto* combo = Probe(w, new QComboBox);
             combo->addItems({QStringLiteral(">L1"), QStringLiteral(">L1 AND <L2")});
             combo->setCurrentIndex(1);
             combo->adjustSize();
         },
         false, {}},
        {"combo box item cut in its list",
         [](QWidget& w) {
             auto* combo = Probe(w, new QComboBox);
             combo->addItems({QStringLiteral("<L1 OR >L2")});
             combo->adjustSize();
             // The closed box is wide enough for its text; just the list is held to 40 pixels. The
             // cut must therefore be reported for the item and not for the box.
             combo->view()->setMaximumWidth(40);
         },
         true, QStringLiteral("combo item 0")},
        {"tab cut",
         [](QWidget& w) {
             auto* tabs = Probe(w, new QTabBar);
             tabs->setElideMode(Qt::ElideRight);
             // With scroll buttons the tabs could keep their full width and be scrolled. Without
             // them the two tabs have to share 80 pixels, and their texts are elided.
             tabs->setUsesScrollButtons(false);
             tabs->addTab(QStringLiteral("Shock Table"));
             tabs->addTab(QStringLiteral("Sensor Table"));
             tabs->resize(80, 30);
         },
         true, QStringLiteral("tab 0")},
        {"tool bar with room", [](QWidget& w) { ToolBar(w, 0); }, false, {}},
        {"tool bar button folded", [](QWidget& w) { ToolBar(w, 120); }, true, QStringLiteral("folded tool-bar button")},
        {"header section cut", [](QWidget& w) { Header(w, 40); }, true, QStringLiteral("header section 1")},
        {"header section with room", [](QWidget& w) { Header(w, 250); }, false, {}},
    };
    for (const FitRow& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(400, 300);
        // The probe is made before show(), so it becomes visible along with the window; the walker
        // skips what is hidden.
        row.make(window);
        window.show();
        const std::vector<CutText> cut = FindCutTexts(window);
        if (!row.cut) {
            // A row that fits allows no finding at all, from the probe or from anything inside it.
            // The continue also keeps front() away from an empty list.
            EXPECT_TRUE(cut.empty()) << Describe(cut);
            continue;
        }
        // Fatal on purpose, as front() below needs an element.
        ASSERT_FALSE(cut.empty());
        EXPECT_TRUE(cut.front().widget.contains(QStringLiteral("probe"))) << cut.front().widget.toStdString();
        // The first finding is the one checked; further ones are allowed, such as a second tab cut
        // in the same bar.
        EXPECT_EQ(cut.front().part, row.part);
        EXPECT_GT(cut.front().needed, cut.front().room);
        EXPECT_NE(Describe(cut).find("probe"), std::string::npos);
    }
}

// Hidden widgets draw nothing; a combo box's items are measured in its
// open list, which is closed again.
TEST(TextFit, HiddenWidgetsAreSkippedAndPopupsClosedAgain) {
    QWidget window;
    window.resize(300, 200);
    auto* hidden = Probe(window, new QLabel(QStringLiteral("Temperature (\u00B0C):")));
    // The table test finds the same text cut at 40 pixels, so at 20 it would be reported if the
    // label were not skipped.
    hidden->resize(20, 20);
    // An explicit hide() survives the show() of the window, so this label stays hidden below.
    hidden->hide();
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral(">L1"), QStringLiteral("<L1 OR >L2")});
    combo->adjustSize();
    combo->move(0, 100);
    window.show();
    // The second walk, in the message, runs only when the check fails.
    EXPECT_TRUE(FindCutTexts(window).empty()) << Describe(FindCutTexts(window));
    EXPECT_FALSE(combo->view()->isVisible());
}

// The date beside a marker line stays in its plot while the plot has room
// for it (near the right edge it turns to the line's left); a plot
// narrower than the date cuts it.
TEST(TextFit, AChartLabelLeavingItsPlotIsCut) {
    const struct {
        const char* name;
        int width;
        bool cut;
    } rows[] = {{"wide chart, line near the right edge", 500, false}, {"chart narrower than the date", 150, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(600, 200);
        auto* chart = Probe(window, new platform::ui::Chart);
        chart->resize(row.width, 180);
        chart->setDateTimeAxis(chart->xAxis, "dd.mm.yyyy hh:nn:ss");
        // The axis spans one unit and the line stands at 98 % of it. In the 500 pixel chart that
        // leaves at most 10 pixels to its right, too few for the date, so the label has to turn to
        // the left to fit.
        chart->setAxisRange(chart->xAxis, 45000, 45001);
        platform::ui::ColourLine* line = chart->addColourLine(chart->xAxis);
        line->setValue(45000.98);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The labels get their places while the chart is drawn. An immediate replot makes sure
        // they exist, at the final size, before they are counted and walked.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_EQ(line->labels().size(), 1);
        std::vector<CutText> labels;
        for (const CutText& cut : FindCutTexts(window)) {
            // Other parts found in this window are left out, so the result rests on the marker's
            // label alone.
            if (cut.part == QStringLiteral("chart label")) labels.push_back(cut);
        }
        // Fatal, since the checks below read the first label.
        ASSERT_EQ(!labels.empty(), row.cut) << Describe(labels);
        if (!row.cut) continue;
        EXPECT_EQ(labels.front().text, line->labels().front().text);
        EXPECT_GT(labels.front().needed, labels.front().room);
    }
}

// The values of two lines at one height stand side by side while the plot
// has room for both; where it has not, one covers the other, which counts
// as cut.
TEST(TextFit, ChartLabelsThatCoverEachOtherAreCut) {
    const struct {
        const char* name;
        int width;
        bool covered;
    } rows[] = {{"room for both", 400, false}, {"room for one", 75, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(500, 200);
        auto* chart = Probe(window, new platform::ui::Chart);
        chart->resize(row.width, 180);
        // Both axes get the same range, so the value 50 lies at the same height on each and the
        // two labels compete for the same strip of the plot.
        chart->setAxisRange(chart->yAxis, 0, 100);
        chart->setAxisRange(chart->yAxis2, 0, 100);
        std::vector<platform::ui::ColourLine*> lines;
        // One line for the left axis and one for the right, each with a label of its own.
        for (QCPAxis* axis : {chart->yAxis, chart->yAxis2}) {
            lines.push_back(chart->addColourLine(axis));
            lines.back()->setValue(50);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_EQ(lines[0]->labels().size(), 1);
        ASSERT_EQ(lines[1]->labels().size(), 1);
        std::vector<CutText> covered;
        for (const CutText& cut : FindCutTexts(window)) {
            // A covered label is reported under a part name of its own, apart from "chart label"
            // for one that leaves its plot.
            if (cut.part == QStringLiteral("chart label covered")) covered.push_back(cut);
        }
        // Checks the geometry without the walker: the two boxes must overlap exactly in the narrow
        // row. If this fails, the layout has changed; if only the next check fails, the walker
        // has.
        EXPECT_EQ(lines[0]->labels().front().box.intersects(lines[1]->labels().front().box), row.covered);
        ASSERT_EQ(!covered.empty(), row.covered) << Describe(covered);
        if (!row.covered) continue;
        EXPECT_GT(covered.front().needed, covered.front().room);
    }
}

}  // namespace
}  // namespace jov::test
