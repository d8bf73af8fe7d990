/*
 * Drives an in-memory table and checks what a Qt model, a view and a delegate make of it. The
 * tests change the table's order, filter and cursor directly, then compare the model's rows and
 * signals with the view's current row; clicks and keys in the view are checked the other way, at
 * the table's cursor. Both fixtures start from the same five readings, and the second adds column
 * styles for the drawing tests. Column widening is queued during a paint, so those tests must
 * paint, deliver the delegate's posted events and paint again before they look at pixels.
 */
#include "platform/ui/MemTableModel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "platform/ui/MemTableDelegate.h"
#include "platform/ui/MemTableView.h"
#include "tests/gui/GuiTestSupport.h"

namespace jov::platform::ui {
namespace {

// Column numbers follow the order of the field list in FillReadings; a field inserted there shifts
// them. Column 1, the date and time, is written as a plain number.
constexpr int kId = 0;
constexpr int kHumidity = 2;
constexpr int kTemperature = 3;
// Marks a missing reading in the list below. It is not stored: FillReadings skips the field, which
// leaves it empty. The exact comparison works because both sides are this same constant.
constexpr float kEmpty = -1000.0f;

// Five readings; the third has no humidity.
const std::vector<float> kHumidities = {45.5f, 71.25f, kEmpty, 30.0f, 80.0f};
// Read with the same index as kHumidities, so it needs at least as many entries.
const std::vector<float> kTemperatures = {21.5f, 22.0f, 19.25f, -3.5f, 25.0f};

// Also called a second time on a filled table, where the new field list makes the model reset and
// the row count comes out as five again, not ten.
void FillReadings(MemTable& table) {
    table.Rebuild({{"ID", TFieldType::Integer, true, ""},
                   {"Date/Time", TFieldType::DateTime, true, "dd.mm.yyyy hh:nn:ss.z"},
                   {"Humidity", TFieldType::Single, false, ""},
                   {"Temperature", TFieldType::Single, false, ""}});
    // Descending by humidity gives 80, 71.25, 45.5, 30 and then the empty one, so the IDs run 4,
    // 1, 0, 3, 2. Later expectations rest on this order.
    table.AddIndexDef({"HumidityDesc", "Humidity", true});
    for (std::size_t i = 0; i < kHumidities.size(); ++i) {
        table.Append();
        table.SetInteger(kId, static_cast<std::int32_t>(i));
        // The row number becomes the seconds, so row 1 reads 14:22:01.250 and each row has its own
        // time.
        table.SetDateTime(1, EncodeDateTime(2024, 3, 5, 14, 22, static_cast<int>(i), 250));
        if (kHumidities[i] != kEmpty) table.SetSingle(kHumidity, kHumidities[i]);
        table.SetSingle(kTemperature, kTemperatures[i]);
        table.Post();
    }
    // Appending moves the cursor along; the tests count their moves from row 0.
    table.First();
}

class MemTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillReadings(table);
        view.setMemTableModel(&model);
        view.resize(640, 240);
        view.show();
    }

    // visualRect() answers in viewport coordinates, so clicks at this point must go to
    // view.viewport(), not to the view.
    QPoint cellCentre(int row, int column) const { return view.visualRect(model.index(row, column)).center(); }

    // The order of the three members matters: the model is built on the table, and members are
    // destroyed in reverse, so the view goes before the model and the model before the table.
    MemTable table;
    MemTableModel model{table};
    MemTableView view;
};

TEST_F(MemTableViewTest, ModelShowsFieldsAndTheRowsOfTheView) {
    ASSERT_EQ(model.columnCount(), 4);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(kHumidity, Qt::Horizontal).toString(), "Humidity");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "05.03.2024 14:22:01.250");
    EXPECT_EQ(model.data(model.index(3, kHumidity), MemTableModel::NumberRole).toDouble(), 30.0);
    // An empty field gives an invalid value under NumberRole, which keeps it apart from a real 0;
    // as display text it is an empty string.
    EXPECT_FALSE(model.data(model.index(2, kHumidity), MemTableModel::NumberRole).isValid());
    EXPECT_EQ(model.data(model.index(2, kHumidity)).toString(), "");

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    table.SetIndexName("HumidityDesc");
    // A new order keeps the row count, so it is reported as one dataChanged and not as a reset,
    // which would cost a view its selection.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model.data(model.index(0, kId)).toString(), "4");
    EXPECT_EQ(model.data(model.index(4, kId)).toString(), "2");  // the empty humidity sorts lowest

    table.SetFilter("ID >= 1 AND ID <= 2");
    table.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    // Going from five rows to two gives one removal and one dataChanged. With the change from the
    // new order that makes the two counted below, after the repeated filter added none.
    EXPECT_EQ(removals.count(), 1);
    table.SetFilter("ID >= 1 AND ID <= 2");  // the same again: nothing
    EXPECT_EQ(changes.count(), 2);
    table.SetFiltered(false);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(insertions.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // Views may paint while a batch is open: rows gone meanwhile read as empty.
    table.DisableControls();
    table.SetFilter("ID >= 4 AND ID <= 4");
    table.SetFiltered(true);
    // While controls are disabled the model keeps the row count it last announced, though just one
    // row passes the filter. Views rely on the count changing together with the row signals, and
    // those wait for EnableControls.
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(model.data(model.index(3, kId)).isValid());
    view.viewport()->grab();
    table.EnableControls();
    EXPECT_EQ(model.rowCount(), 1);
    table.SetFiltered(false);

    FillReadings(table);  // new fields: a reset
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(MemTableViewTest, CursorAndViewFollowEachOther) {
    EXPECT_EQ(view.currentIndex().row(), 0);
    table.MoveBy(2);
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, {}));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    EXPECT_EQ(table.CursorPosition(), 3u);
    EXPECT_EQ(table.AsInteger(kId), 3);

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(table.CursorPosition(), 4u);

    // A new order keeps the current row; the view moves with it.
    table.SetIndexName("HumidityDesc");  // 4, 1, 0, 3, 2
    // The cursor stood on ID 4, which has the highest humidity and so moves from the last row to
    // the first.
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(model.cursorRow(), 0);
    table.Last();
    EXPECT_EQ(view.currentIndex().row(), 4);
}

TEST_F(MemTableViewTest, TitleClickIsReportedAndSortsNothing) {
    QSignalSpy clicks(&view, &MemTableView::titleClicked);
    QHeaderView* header = view.horizontalHeader();
    // The middle of the title in the header's viewport: the section's left edge plus half its
    // width.
    const QPoint title(header->sectionViewportPosition(kHumidity) + header->sectionSize(kHumidity) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), kHumidity);
    EXPECT_EQ(table.IndexName(), "");
    // In the unsorted table each ID equals its row number, so any reordering would show here.
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.data(model.index(row, kId)).toString(), QString::number(row));
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(MemTableViewTest, TitleBoldOnRequest) {
    QSignalSpy changes(&model, &QAbstractItemModel::headerDataChanged);
    model.setTitleBold(kHumidity, true);
    EXPECT_TRUE(model.headerData(kHumidity, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // A title that is not bold gives no font, which leaves the choice to the view.
    EXPECT_FALSE(model.headerData(kId, Qt::Horizontal, Qt::FontRole).isValid());
    model.setTitleBold(kHumidity, true);
    model.setTitleBold(kHumidity, false);
    EXPECT_FALSE(model.headerData(kHumidity, Qt::Horizontal, Qt::FontRole).isValid());
    // Three calls but two signals: setting bold a second time changes nothing and stays silent.
    EXPECT_EQ(changes.count(), 2);
}

// ---- drawing -------------------------------------------------------------------

class MemTableDelegateTest : public MemTableViewTest {
protected:
    void SetUp() override {
        MemTableViewTest::SetUp();
        // The view is the delegate's parent and deletes it; setItemDelegate itself does not take
        // ownership.
        delegate = new MemTableDelegate(&view);
        view.setItemDelegate(delegate);
        MemTableColumnStyle humidity;
        humidity.mask = "0.##";
        humidity.unit = " %rH";
        // Outside [35, 70]: an empty cell, read as 0, would fire it.
        humidity.alarm = [](double value) { return value < 35.0 || value > 70.0; };
        // Pixels a column needs beyond its text. The larger figure applies when the alarm icon is
        // drawn: 71.25 is above 70, so that cell needs 26 plus its text width.
        humidity.allowance = 8;
        humidity.allowanceWithIcon = 26;
        delegate->setColumnStyle(kHumidity, humidity);
        MemTableColumnStyle temperature;
        temperature.mask = "0.00";
        temperature.unit = " \xC2\xB0" "C";
        temperature.allowance = 36;
        delegate->setColumnStyle(kTemperature, temperature);
        MemTableColumnStyle dateTime;
        dateTime.kind = MemTableColumnStyle::Kind::Text;
        dateTime.allowance = 32;
        delegate->setColumnStyle(1, dateTime);
        // Starts each column narrower than the styled texts need, so that growth can be seen.
        for (int column = 0; column < model.columnCount(); ++column) view.setColumnWidth(column, 40);
    }

    // Paints, lets the queued widening run, paints again.
    QImage paintedViewport() {
        view.viewport()->grab();
        QCoreApplication::sendPostedEvents(delegate);
        return view.viewport()->grab().toImage();
    }

    // Depends on the current column widths, so call it after paintedViewport(), which may widen
    // them.
    QRect cell(int row, int column) const { return view.visualRect(model.index(row, column)); }

    // Whether some pixel of `area` is far from white and from the row green.
    static bool HasInk(const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (!test::ColorNear(pixel, Qt::white, 40) &&
                    !test::ColorNear(pixel, MemTableDelegate::selectedRowColor(), 40))
                    return true;
            }
        }
        return false;
    }

    MemTableDelegate* delegate = nullptr;
};

TEST_F(MemTableDelegateTest, NumbersWithMaskAndUnitThroughThePlatformFormatter) {
    EXPECT_EQ(delegate->cellText(kHumidity, 71.25), "71.25 %rH");
    EXPECT_EQ(delegate->cellText(kHumidity, 30.0), "30 %rH");
    EXPECT_EQ(delegate->cellText(kTemperature, -3.5), "-3.50 \xC2\xB0" "C");
    // A float 1.2 widened to double is not exactly 1.2, and 15 significant digits show the
    // difference.
    EXPECT_EQ(delegate->cellText(kId, static_cast<double>(1.2f)), "1.20000004768372");  // no style: general form
}

TEST_F(MemTableDelegateTest, ColumnsGrowAfterPaintingAndNeverShrink) {
    view.setColumnWidth(kId, 300);
    view.viewport()->grab();
    // Resizing a column within its own paint would disturb the paint under way, so the delegate
    // just queues it; the next line delivers the queued event.
    EXPECT_EQ(view.columnWidth(kHumidity), 40);  // not from inside the paint
    QCoreApplication::sendPostedEvents(delegate);

    const QFontMetrics metrics(view.font());
    EXPECT_GE(view.columnWidth(kHumidity), 26 + metrics.horizontalAdvance("71.25 %rH"));
    EXPECT_GE(view.columnWidth(kTemperature), 36 + metrics.horizontalAdvance("-3.50 \xC2\xB0" "C"));
    EXPECT_GE(view.columnWidth(1), 32 + metrics.horizontalAdvance("05.03.2024 14:22:00.250"));
    EXPECT_EQ(view.columnWidth(kId), 300);  // wider than needed: kept

    // Another order or filter keeps the widths; the rows are drawn again.
    const int humidityWidth = view.columnWidth(kHumidity);
    table.SetIndexName("HumidityDesc");
    table.SetFilter("ID >= 0 AND ID <= 1");
    table.SetFiltered(true);
    EXPECT_EQ(view.columnWidth(kId), 300);
    EXPECT_EQ(view.columnWidth(kHumidity), humidityWidth);
}

TEST_F(MemTableDelegateTest, IconUnitBlankCellAndSelectedRowInTheGrab) {
    table.MoveBy(3);  // row 3 selected: 30 %rH
    const QImage image = paintedViewport();
    test::SaveScreenshot(view, "memtable_view");

    const auto iconArea = [&](int row) {
        return QRect(cell(row, kHumidity).topLeft(), QSize(MemTableDelegate::kIconSize, MemTableDelegate::kIconSize));
    };
    EXPECT_TRUE(HasInk(image, iconArea(1)));   // 71.25 > 70
    EXPECT_TRUE(HasInk(image, iconArea(3)));   // 30 < 35, on the selected row
    EXPECT_TRUE(HasInk(image, iconArea(4)));   // 80 > 70
    EXPECT_FALSE(HasInk(image, iconArea(0)));  // 45.5

    // The empty humidity of row 2 is blank: no text, no icon.
    EXPECT_FALSE(HasInk(image, cell(2, kHumidity).adjusted(1, 1, -2, -2)));
    // Text stands at the right edge of the cells that hold a value.
    const QRect right0 = cell(0, kHumidity).adjusted(cell(0, kHumidity).width() / 2, 2, -3, -2);
    EXPECT_TRUE(HasInk(image, right0));

    // The selected row is light green, in styled and in plain columns.
    const QRect selectedHumidity = cell(3, kHumidity);
    // The sample must miss both icon and text: the icon fills a square from the top left corner,
    // and the text stands at the right edge.
    EXPECT_TRUE(test::ColorNear(image.pixelColor(selectedHumidity.left() + 2, selectedHumidity.bottom() - 3),
                                MemTableDelegate::selectedRowColor(), 2));  // below the icon
    const QRect selectedId = cell(3, kId);
    EXPECT_TRUE(test::HasColorNear(image, selectedId.left() + 3, selectedId.top() + 3,
                                   MemTableDelegate::selectedRowColor(), 2, 2));
    const QRect plain = cell(0, kHumidity);
    EXPECT_TRUE(test::ColorNear(image.pixelColor(plain.left() + 2, plain.center().y() + 6), Qt::white, 2));
}

}  // namespace
}  // namespace jov::platform::ui
