// The flow layout on real widgets: buttons side by side while the width
// allows, continued on further rows where it ends, hidden ones left out,
// and a height for each width that holds every row.
#include "platform/ui/FlowLayout.h"

#include <QTest>
#include <QWidget>
#include <set>

#include <gtest/gtest.h>

namespace jov::platform::ui {
namespace {

// Five 100 x 30 widgets, 10 px apart, in a bar without margins.
struct FlowBar {
    FlowBar() : layout(new FlowLayout(&bar, 10)) {
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 5; ++i) {
            auto* item = new QWidget(&bar);
            item->setFixedSize(100, 30);
            layout->addWidget(item);
            items.push_back(item);
        }
    }
    // Lays the bar out at `width`, as tall as the layout asks for it.
    void layOut(int width) {
        bar.resize(width, layout->heightForWidth(width));
        bar.show();
        layout->activate();
        layout->setGeometry(bar.rect());
    }
    std::set<int> rowTops() const {
        std::set<int> tops;
        for (const QWidget* item : items)
            if (!item->isHidden()) tops.insert(item->y());
        return tops;
    }

    QWidget bar;
    FlowLayout* layout;
    std::vector<QWidget*> items;
};

TEST(FlowLayout, ContinuesOnFurtherRowsWhereTheWidthEnds) {
    const struct {
        const char* name;
        int width;
        std::size_t rows;
    } rows[] = {
        {"all on one row", 540, 1},
        {"one pixel short of one row", 539, 2},
        {"two a row", 210, 3},
        {"narrower than one", 60, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FlowBar flow;
        flow.layOut(row.width);
        EXPECT_EQ(flow.rowTops().size(), row.rows);
        EXPECT_EQ(flow.layout->heightForWidth(row.width), static_cast<int>(row.rows) * 40 - 10);
        EXPECT_EQ(flow.items.front()->pos(), QPoint(0, 0));
        for (const QWidget* item : flow.items) {
            EXPECT_EQ(item->size(), QSize(100, 30));
            if (row.width < 100) continue;
            EXPECT_TRUE(flow.bar.rect().contains(item->geometry()));
        }
    }
}

TEST(FlowLayout, HiddenWidgetsTakeNoRoomAndTheWidestSetsTheMinimum) {
    FlowBar flow;
    flow.items[1]->hide();
    flow.layOut(430);  // four shown items on one row
    EXPECT_EQ(flow.rowTops().size(), 1U);
    EXPECT_EQ(flow.items[2]->x(), 110);
    flow.items[4]->setFixedSize(150, 40);
    flow.layout->invalidate();
    EXPECT_EQ(flow.layout->minimumSize(), QSize(150, 40));
    EXPECT_EQ(flow.layout->sizeHint(), QSize(3 * 100 + 150 + 3 * 10, 40));
}

}  // namespace
}  // namespace jov::platform::ui
