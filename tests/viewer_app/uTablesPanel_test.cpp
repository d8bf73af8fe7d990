// The four grids of the main window after a real load: contents, selection,
// title clicks, arrow keys, the filter switch, the sensors chart's cursor
// following the sensor grid, and the drawn sensors grid.
#include "viewer/app/uTablesPanel.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QImage>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "platform/ui/MemTableDelegate.h"
#include "platform/ui/MemTableModel.h"
#include "platform/ui/MemTableView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsSensors.h"

namespace jov::viewer::app::test {
namespace {

// ThreeShocks with a humidity sensor that reads at even seconds only.
fixtures::LoggerFileSpec WithHumidityGaps() {
    fixtures::LoggerFileSpec fileSpec = fixtures::ThreeShockFile();
    auto& humidity = fileSpec.channels.emplace_back(fixtures::MakeChannel(12));
    // Readings at i = 0, 2, ..., 20 run from 40 to 60; i = 2, for instance, adds 42 at time
    // 2,048,000. The odd seconds get none, which is where the sensors grid has its blank humidity
    // cells. The LL makes the time a 64-bit product.
    for (int i = 0; i <= 20; i += 2) humidity.Add(1024 * 1000LL * i, 40.0f + static_cast<float>(i));
    return fileSpec;
}

// Fixture for tests on a real window that has already loaded the WithHumidityGaps file. Its
// helpers find columns by field name and read numbers through the models, so the tests don't
// depend on column positions or on how a cell is formatted.
class TablesPanelTest : public MainLoadTest {
protected:
    void SetUp() override {
        MainLoadTest::SetUp();
        const std::string path = WriteFile("data/three.j420", WithHumidityGaps());
        window = NewScriptedWindow({QString::fromStdString(path)});
        ShowAtSize(*window, QSize(1400, 900));
        ASSERT_TRUE(WaitForLoad(*window));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test uses
        // the null tables pointer. The first scripted message, if there is one, goes into the
        // failure text.
        ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown)
            << (script->messages.empty() ? "" : script->messages[0].text);
        tables = window->Tables();
    }
    int FieldColumn(TTableGrid grid, const char* name) const {
        return tables->Actions().TableOf(grid).FindField(name);
    }
    // The IDs down the grid's view.
    std::vector<int> ShownIds(TTableGrid grid) const {
        // Reads the model rather than the painted cells, so rows scrolled out of sight count too.
        // The row order is the current sort order, which is what the sorting tests compare.
        platform::ui::MemTableModel* model = tables->Model(grid);
        const int id = FieldColumn(grid, "ID");
        std::vector<int> ids;
        for (int row = 0; row < model->rowCount(); ++row) {
            ids.push_back(model->data(model->index(row, id), platform::ui::MemTableModel::NumberRole).toInt());
        }
        return ids;
    }
    // A click on the title of `column` in the grid, as the user's.
    void ClickTitle(TTableGrid grid, int column) const {
        platform::ui::MemTableView* view = tables->View(grid);
        // The position is relative to the header's viewport and shifts with horizontal scrolling,
        // so the grid must be visible and the column in sight. Five pixels in from the left edge
        // keeps off the narrow strip at a border that Qt takes as a resize handle.
        const QPoint point(view->horizontalHeader()->sectionViewportPosition(column) + 5, 5);
        QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, point);
    }
    // The columns whose titles the grid shows bold.
    std::vector<int> BoldTitles(TTableGrid grid) const {
        std::vector<int> bold;
        platform::ui::MemTableModel* model = tables->Model(grid);
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold()) bold.push_back(column);
        }
        return bold;
    }
    int CurrentId(TTableGrid grid) const {
        platform::ui::MemTableModel* model = tables->Model(grid);
        const int row = model->cursorRow();
        // No current row gives -1, which can't be mistaken for a shock, as the IDs start at 0.
        if (row < 0) return -1;
        return model->data(model->index(row, FieldColumn(grid, "ID")), platform::ui::MemTableModel::NumberRole)
            .toInt();
    }
    std::unique_ptr<TJovMainForm> window;
    TTablesPanel* tables = nullptr;
};

TEST_F(TablesPanelTest, LoadFillsTheGridsAndSelectsTheStrongestEvent) {
    EXPECT_EQ(tables->Model(TTableGrid::FilteredShocks)->rowCount(), 3);
    // The loaded band, 2.5 s to 7.5 s around the strongest shock, holds that
    // shock (at 5 s) and no battery reading (at 0 s and 20 s).
    EXPECT_EQ(tables->Model(TTableGrid::Shocks)->rowCount(), 1);
    EXPECT_GT(tables->Model(TTableGrid::Sensors)->rowCount(), 0);
    EXPECT_EQ(tables->Model(TTableGrid::Battery)->rowCount(), 0);
    // The selection lives in several places: the window's state, the global in datafile, and the
    // current rows of both shock grids. A load has to leave them all on the same event, here 1,
    // the strongest.
    EXPECT_EQ(window->State().Selection().SelectedEvent, 1);
    EXPECT_EQ(datafile::SelectedEvent, 1);
    EXPECT_EQ(CurrentId(TTableGrid::Shocks), 1);
    EXPECT_EQ(CurrentId(TTableGrid::FilteredShocks), 1);
    EXPECT_EQ(window->findChild<QDockWidget*>("dxDockPanelMissionDetails")->windowTitle(), "Shocks");
    EXPECT_EQ(tables->View(TTableGrid::Sensors)->model()->headerData(0, Qt::Horizontal).toString(), "ID");
    const QStringList hints{"Prev. Event", "Next Event", "Export Table"};
    for (const char* name : {"pnlShockTableTools", "pnlFilterTableTools"}) {
        QStringList shown;
        for (QToolButton* button : window->findChild<QWidget*>(name)->findChildren<QToolButton*>()) {
            shown << button->toolTip();
            EXPECT_EQ(button->size(), QSize(35, 35));
        }
        EXPECT_EQ(shown, hints) << name;
    }
    // The whole file as the window holds every shock and battery reading.
    window->Navigator()->Action("actNavSetIntAll")->trigger();
    EXPECT_EQ(tables->Model(TTableGrid::Shocks)->rowCount(), 3);
    EXPECT_EQ(tables->Model(TTableGrid::Battery)->rowCount(), 2);
}

TEST_F(TablesPanelTest, TitleClicksSortDescendingThenAscendingAndBoldTheTitle) {
    const int maxAcc = FieldColumn(TTableGrid::FilteredShocks, "Maximum Acceleration");
    ASSERT_GE(maxAcc, 0);
    tables->FilterActiveAction()->trigger();  // the filtered grid in front
    ASSERT_TRUE(tables->View(TTableGrid::FilteredShocks)->isVisible());
    const auto clickTitle = [&](int column) { ClickTitle(TTableGrid::FilteredShocks, column); };
    clickTitle(maxAcc);
    // Descending: 1 is the strongest shock and comes first. The second click on the same title
    // turns the order round to 0, 2, 1.
    EXPECT_EQ(ShownIds(TTableGrid::FilteredShocks), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(tables->Model(TTableGrid::FilteredShocks)->titleBold(maxAcc));
    // Both shock grids share one sort: clicking in the filtered grid marks the title in the other
    // as well.
    EXPECT_TRUE(tables->Model(TTableGrid::Shocks)->titleBold(maxAcc));
    clickTitle(maxAcc);
    EXPECT_EQ(ShownIds(TTableGrid::FilteredShocks), (std::vector<int>{0, 2, 1}));
    const int id = FieldColumn(TTableGrid::FilteredShocks, "ID");
    clickTitle(id);
    EXPECT_FALSE(tables->Model(TTableGrid::FilteredShocks)->titleBold(maxAcc));
    EXPECT_TRUE(tables->Model(TTableGrid::FilteredShocks)->titleBold(id));
}

// Another file's tables come in Date/Time order, so no title is bold over
// them; the first click on the same title sorts descending again.
TEST_F(TablesPanelTest, AReloadShowsItsTablesInDateOrderWithNoTitleBold) {
    // The whole file in the window, so the shock grid holds every shock.
    const auto showWholeFile = [&] { window->Navigator()->Action("actNavSetIntAll")->trigger(); };
    showWholeFile();
    const int maxAcc = FieldColumn(TTableGrid::Shocks, "Maximum Acceleration");
    ClickTitle(TTableGrid::Shocks, maxAcc);
    ASSERT_EQ(ShownIds(TTableGrid::Shocks), (std::vector<int>{1, 2, 0}));
    window->actSetViewOverviewExecute();
    const int temperature = FieldColumn(TTableGrid::Sensors, "Temperature");
    ASSERT_TRUE(tables->View(TTableGrid::Sensors)->isVisible());
    ClickTitle(TTableGrid::Sensors, temperature);
    // The sensors grid sorts on its own: its bold title sits beside the shock grids' bold one
    // without replacing it.
    ASSERT_EQ(BoldTitles(TTableGrid::Sensors), std::vector<int>{temperature});
    ASSERT_EQ(BoldTitles(TTableGrid::FilteredShocks), std::vector<int>{maxAcc});

    window->OpenFromEntry(WriteFile("data/again.j420", WithHumidityGaps()));
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
    // A load sets the band around the strongest shock again, so the whole file must be chosen anew
    // before all the shocks can be counted.
    showWholeFile();
    for (const TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors,
                                  TTableGrid::Battery}) {
        SCOPED_TRACE(tables->View(grid)->objectName().toStdString());
        EXPECT_TRUE(BoldTitles(grid).empty());
        const std::vector<int> ids = ShownIds(grid);
        // IDs rise with time in this file, so date order shows as ascending IDs. An empty grid
        // would also pass as sorted, which is why the shock grid is checked below against the
        // exact list.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    }
    EXPECT_EQ(ShownIds(TTableGrid::Shocks), (std::vector<int>{0, 1, 2}));

    ClickTitle(TTableGrid::Shocks, maxAcc);
    // Had the old sort survived the load, this click would be the second on the title and give 0,
    // 2, 1.
    EXPECT_EQ(ShownIds(TTableGrid::Shocks), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(BoldTitles(TTableGrid::FilteredShocks), std::vector<int>{maxAcc});
}

// A shown file's columns start from their titles (the ID from 30 pixels),
// the ID and date columns fit their texts with their allowances at once, and
// the number columns grow to their cells as they paint; a title turned bold
// by a sort widens its column. The next file starts from the titles again.
TEST_F(TablesPanelTest, ColumnsStartFromTheirTitlesAndGrowToTheirCells) {
    const auto titleWidth = [](const QTableView& view, int column, bool bold) {
        QFont font = view.horizontalHeader()->font();
        font.setBold(bold);
        return QFontMetrics(font).horizontalAdvance(view.model()->headerData(column, Qt::Horizontal).toString());
    };
    const auto widestText = [](const QTableView& view, int column) {
        int widest = 0;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            widest = std::max(widest, view.fontMetrics().horizontalAdvance(view.model()->index(row, column).data().toString()));
        return widest;
    };
    for (const TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors, TTableGrid::Battery}) {
        platform::ui::MemTableView& view = *tables->View(grid);
        SCOPED_TRACE(view.objectName().toStdString());
        const platform::MemTable& table = tables->Actions().TableOf(grid);
        // The checks on column 0 and the loop from column 1 rely on ID being the first field. ID
        // is left out of the loop because its width starts from 30 pixels instead of its title.
        ASSERT_EQ(table.FieldDef(0).Name, "ID");
        EXPECT_GE(view.columnWidth(0), 30);
        // The measured text plus a fixed allowance is a lower bound: 6 pixels for the ID, 32 for
        // the date. If the widest date text takes 110 pixels, the column must have at least 142.
        EXPECT_GE(view.columnWidth(0), widestText(view, 0) + 6);
        const int date = FieldColumn(grid, "Date/Time");
        EXPECT_GE(view.columnWidth(date), widestText(view, date) + 32);
        for (int column = 1; column < table.FieldCount(); ++column) {
            EXPECT_GE(view.columnWidth(column), titleWidth(view, column, false) + 6) << table.FieldDef(column).Name;
        }
    }
    // A number column whose values are narrower than its title ("9.81"
    // under "Intensity") keeps its title's width, no default width.
    platform::ui::MemTableView& shocks = *tables->View(TTableGrid::Shocks);
    const int intensity = FieldColumn(TTableGrid::Shocks, "Intensity");
    const int titleOnly = shocks.columnWidth(intensity);
    // The upper bound that the loop above doesn't give: title text, header margin on both sides
    // and 6 pixels. With a 50-pixel title and a margin of 4, the column may be at most 64 wide.
    EXPECT_LE(titleOnly, titleWidth(shocks, intensity, false) + 2 * shocks.style()->pixelMetric(QStyle::PM_HeaderMargin) + 6);

    // A bold title keeps its room.
    const int maxAcc = FieldColumn(TTableGrid::Shocks, "Maximum Acceleration");
    const QPoint title(shocks.horizontalHeader()->sectionViewportPosition(maxAcc) + 5, 5);
    QTest::mouseClick(shocks.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    ASSERT_TRUE(tables->Model(TTableGrid::Shocks)->titleBold(maxAcc));
    EXPECT_GE(shocks.columnWidth(maxAcc), titleWidth(shocks, maxAcc, true) + 6);

    // The next file's grids start from their titles again.
    shocks.setColumnWidth(intensity, 400);
    const std::string next = WriteFile("data/next.j420", fixtures::ThreeShockFile());
    window->OpenFromEntry(next);
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_LT(shocks.columnWidth(intensity), 400);
}

TEST_F(TablesPanelTest, ArrowReleaseMovesAndSelectsPressesAndRepeatsDoNot) {
    platform::ui::MemTableView* view = tables->View(TTableGrid::FilteredShocks);
    ASSERT_EQ(CurrentId(TTableGrid::FilteredShocks), 1);
    QTest::keyPress(view, Qt::Key_Down);
    EXPECT_EQ(CurrentId(TTableGrid::FilteredShocks), 1);  // presses are swallowed
    // The last argument marks the release as an auto-repeat, as sent while a key is held down; it
    // must not move the row. sendEvent delivers at once, so an event on the stack is fine.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view, &repeat);
    EXPECT_EQ(CurrentId(TTableGrid::FilteredShocks), 1);
    // A real release moves one row down, from shock 1 to 2, and the selection in the window's
    // state follows. The two Up releases then go from 2 by way of 1 to 0.
    QTest::keyRelease(view, Qt::Key_Down);
    EXPECT_EQ(CurrentId(TTableGrid::FilteredShocks), 2);
    EXPECT_EQ(window->State().Selection().SelectedEvent, 2);
    QTest::keyRelease(view, Qt::Key_Up);
    QTest::keyRelease(view, Qt::Key_Up);
    EXPECT_EQ(CurrentId(TTableGrid::FilteredShocks), 0);
    EXPECT_EQ(window->State().Selection().SelectedEvent, 0);
}

// In the Overview view the sensors chart's value cursor goes to the sensor
// row chosen by a click, the prev/next buttons or an arrow key; in the Shock
// view the row still moves but the cursor stays.
TEST_F(TablesPanelTest, SensorsCursorFollowsTheSensorRowInTheOverviewOnly) {
    window->actSetViewOverviewExecute();
    tables->DragBandTo(tables->AxisRange());  // every reading
    platform::MemTable& sensors = tables->Actions().TableOf(TTableGrid::Sensors);
    // Reads the date of the table's current record at the moment of the call, so it has to be
    // called after each move and not stored beforehand.
    const auto rowTime = [&sensors] { return sensors.AsDateTime(sensors.FieldByName("Date/Time")); };
    platform::ui::ValueCursor* cursor = window->SensorsChart()->ValueCursor();
    platform::ui::MemTableView* view = tables->View(TTableGrid::Sensors);
    ASSERT_TRUE(view->isVisible());
    const QModelIndex fifth = tables->Model(TTableGrid::Sensors)->index(5, 0);
    // Without scrolling, the rectangle of a row below the visible part would lie outside the
    // viewport and the click would miss it.
    view->scrollTo(fifth);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fifth).center());
    ASSERT_EQ(CurrentId(TTableGrid::Sensors), 5);
    EXPECT_DOUBLE_EQ(cursor->x(), rowTime());

    const auto button = [this](const char* hint) -> QToolButton* {
        for (QToolButton* b : window->findChild<QWidget*>("Panel7")->findChildren<QToolButton*>())
            if (b->toolTip() == hint) return b;
        return nullptr;
    };
    // The steps build on one another from row 5: next gives 6, Down 7, Up 6 and prev 5. Their
    // order can't change without new expected IDs.
    const struct {
        const char* name;
        std::function<void()> move;
        int id;
    } steps[] = {
        {"next button", [&] { button("Next Readings")->click(); }, 6},
        {"key down", [&] { QTest::keyRelease(view, Qt::Key_Down); }, 7},
        {"key up", [&] { QTest::keyRelease(view, Qt::Key_Up); }, 6},
        {"prev button", [&] { button("Prev. Readings")->click(); }, 5},
    };
    // The moves above follow these pointers without a test of their own, so a missing button must
    // stop the test here.
    ASSERT_NE(button("Next Readings"), nullptr);
    ASSERT_NE(button("Prev. Readings"), nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const double before = cursor->x();
        step.move();
        ASSERT_EQ(CurrentId(TTableGrid::Sensors), step.id);
        EXPECT_DOUBLE_EQ(cursor->x(), rowTime());
        EXPECT_NE(cursor->x(), before);
    }

    window->actSetViewShockExecute();
    // Taken after the change of view, so that a cursor move made by the change itself isn't
    // counted. Row 2 is then chosen and moved on to 3, and the cursor has to stay.
    const double kept = cursor->x();
    tables->Actions().ClickRow(TTableGrid::Sensors, 2);
    tables->Actions().SensorNext();
    EXPECT_EQ(CurrentId(TTableGrid::Sensors), 3);
    EXPECT_DOUBLE_EQ(cursor->x(), kept);
}

TEST_F(TablesPanelTest, FilterSwitchBringsTheFilteredGridToFrontAndBack) {
    auto* pages = window->findChild<QStackedWidget*>("pnlShockPages");
    auto* dock = window->findChild<QDockWidget*>("dxDockPanelMissionDetails");
    tables->FilterActiveAction()->trigger();
    EXPECT_TRUE(window->State().Selection().FilterActive);
    // The search covers just the page in front and gives null if the grid is on another page, so
    // the comparison proves which page is showing.
    EXPECT_EQ(pages->currentWidget()->findChild<QWidget*>("dbgFilteredShocks"), tables->View(TTableGrid::FilteredShocks));
    EXPECT_EQ(dock->windowTitle(), "Shocks Filtered");
    tables->FilterActiveAction()->trigger();
    EXPECT_FALSE(window->State().Selection().FilterActive);
    EXPECT_EQ(dock->windowTitle(), "Shocks");
    EXPECT_EQ(pages->currentWidget()->findChild<QWidget*>("DBGrid1"), tables->View(TTableGrid::Shocks));
}

TEST_F(TablesPanelTest, SensorsGridDrawsUnitsAnIconAndABlankCell) {
    tables->DragBandTo(tables->AxisRange());  // every reading
    EXPECT_EQ(tables->Model(TTableGrid::Battery)->rowCount(), 2);
    EXPECT_EQ(tables->Model(TTableGrid::Sensors)->rowCount(), 21);
    auto* dock = window->findChild<QDockWidget*>("dxDockPanelSensorGridTemp");
    dock->show();
    dock->setFloating(true);
    dock->resize(1000, 560);
    platform::ui::MemTableView* view = tables->View(TTableGrid::Sensors);
    platform::ui::MemTableModel* model = tables->Model(TTableGrid::Sensors);
    const int humidity = FieldColumn(TTableGrid::Sensors, "Humidity");
    ASSERT_GE(humidity, 0);
    bool blank = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        blank = blank || !model->data(model->index(row, humidity), platform::ui::MemTableModel::NumberRole).isValid();
    }
    EXPECT_TRUE(blank);
    // Grabbing forces a paint, and the wait runs the event loop so that the width changes
    // following it can be done before the screenshot is taken.
    view->grab();  // the columns grow after the first paint
    QTest::qWait(50);
    const QString file = jov::test::SaveScreenshot(*dock, "viewer_sensors_grid");
    EXPECT_FALSE(file.isEmpty());

    // The units come with the numbers.
    auto* delegate = qobject_cast<platform::ui::MemTableDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const int temperature = FieldColumn(TTableGrid::Sensors, "Temperature");
    ASSERT_GE(temperature, 0);
    // The literal is split after the two UTF-8 bytes of the degree sign; a hex escape takes as
    // many hex digits as follow, so an unsplit C would be read as part of it.
    EXPECT_EQ(delegate->cellText(temperature, 31.0), "31 \xC2\xB0""C");
    EXPECT_EQ(delegate->cellText(humidity, 42.0), "42 %rH");

    // On the drawn grid: a temperature above the alarm limit of 30 has the
    // icon at its top left, clear of its text; one below it has none; a
    // humidity reading that is missing leaves its cell blank, one that is
    // there has text.
    const auto rowWhere = [&](int column, const std::function<bool(const QVariant&)>& test) {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (test(model->data(model->index(row, column), platform::ui::MemTableModel::NumberRole))) return row;
        }
        return -1;
    };
    const int alarmRow = rowWhere(temperature, [](const QVariant& v) { return v.isValid() && v.toDouble() > 30.5; });
    const int calmRow = rowWhere(temperature, [](const QVariant& v) { return v.isValid() && v.toDouble() < 29.5; });
    const int blankRow = rowWhere(humidity, [](const QVariant& v) { return !v.isValid(); });
    const int humidRow = rowWhere(humidity, [](const QVariant& v) { return v.isValid(); });
    ASSERT_TRUE(alarmRow >= 0 && calmRow >= 0 && blankRow >= 0 && humidRow >= 0);
    const auto cellImage = [&](int row, int column) {
        view->scrollTo(model->index(row, column));
        const QImage image = view->viewport()->grab().toImage();
        // The last pixel column and row are cut off, since a border line there would be counted as
        // ink, or taken for the background that inkPixels reads from the top right corner.
        return image.copy(view->visualRect(model->index(row, column)).adjusted(0, 0, -1, -1));
    };
    const auto colouredPixels = [](const QImage& image, QRect area) {
        int count = 0;
        area = area.intersected(image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // HSV saturation runs from 0 to 255 and is 0 for black, grey and white, so the
            // threshold of 120 counts coloured icon pixels and leaves out grey-toned text. The
            // intersection above keeps pixelColor inside the image.
            for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y).hsvSaturation() > 120;
        }
        return count;
    };
    const auto inkPixels = [](const QImage& image) {
        int count = 0;
        const QColor background = image.pixelColor(image.width() - 1, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += !jov::test::ColorNear(image.pixelColor(x, y), background, 40);
        }
        return count;
    };
    const QRect iconSquare(0, 0, platform::ui::MemTableDelegate::kIconSize, platform::ui::MemTableDelegate::kIconSize);
    const QImage alarmCell = cellImage(alarmRow, temperature);
    EXPECT_GT(colouredPixels(alarmCell, iconSquare), 10);
    const QString alarmText = QString::fromStdString(
        delegate->cellText(temperature, model->data(model->index(alarmRow, temperature), platform::ui::MemTableModel::NumberRole).toDouble()));
    // The text is taken to end 3 pixels from the right edge, so what remains to its left must hold
    // the icon. A cell 80 wide with a 40-pixel text leaves 37.
    EXPECT_GE(alarmCell.width() - view->fontMetrics().horizontalAdvance(alarmText) - 3, iconSquare.width())
        << "the text runs into the icon";
    EXPECT_EQ(colouredPixels(cellImage(calmRow, temperature), iconSquare), 0);
    EXPECT_EQ(inkPixels(cellImage(blankRow, humidity)), 0);
    EXPECT_GT(inkPixels(cellImage(humidRow, humidity)), 10);
}

}  // namespace
}  // namespace jov::viewer::app::test
