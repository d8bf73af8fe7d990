// The rows of pixel columns painted a band at a time against one rectangle
// per column, through painters as the chart's buffers and exports use them.
#include "platform/ui/LineColumns.h"

#include <QImage>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace jov::platform::ui {
namespace {

// Columns 10..209 with runs of rows from one row to the whole height, some
// reaching past the clip, and one column left out.
std::vector<ColumnRows> SomeColumns() {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> row(-4, 204);
    std::vector<ColumnRows> columns;
    for (int column = 10; column < 210; ++column) {
        if (column == 77) continue;
        const double a = row(random);
        const double b = column % 9 == 0 ? a : row(random);
        columns.push_back({column, std::min(a, b), std::max(a, b)});
    }
    return columns;
}

QImage Paint(const std::function<void(QPainter&)>& setup, const std::function<void(QPainter&)>& fill) {
    QImage image(460, 440, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    setup(painter);
    painter.setClipRect(QRect(12, 0, 180, 199));
    fill(painter);
    return image;
}

TEST(LineColumns, BandsPaintThePixelsOfOneRectanglePerColumn) {
    const std::vector<ColumnRows> columns = SomeColumns();
    const QColor colour(200, 30, 60);
    const struct {
        const char* name;
        std::function<void(QPainter&)> setup;
    } painters[] = {
        {"as the buffers draw", [](QPainter&) {}},
        {"moved by whole pixels", [](QPainter& painter) { painter.translate(7, 3); }},
        {"moved by half a pixel", [](QPainter& painter) { painter.translate(0.5, 0.5); }},
        {"scaled for a dense screen", [](QPainter& painter) { painter.scale(2, 2); }},
        {"half transparent", [](QPainter& painter) { painter.setOpacity(0.5); }},
    };
    for (const auto& each : painters) {
        SCOPED_TRACE(each.name);
        const QImage bands = Paint(each.setup, [&](QPainter& painter) { FillColumnRows(&painter, columns, colour); });
        const QImage rectangles = Paint(each.setup, [&](QPainter& painter) {
            for (const ColumnRows& rows : columns)
                painter.fillRect(QRect(rows.column, rows.topRow(), 1, rows.bottomRow() - rows.topRow() + 1), colour);
        });
        EXPECT_EQ(bands, rectangles);
    }
}

}  // namespace
}  // namespace jov::platform::ui
