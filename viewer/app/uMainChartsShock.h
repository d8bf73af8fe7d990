// The selected shock event's area of the Shock view: the curves chart
// (Chart2) and the spectrum chart (chartSpecAnalysis) stacked, the spectrum
// switch with its type and window lists above them, and the info line with
// the values at the value cursor, and beside them the table of the shown
// chart's values (ChartGrid2). What is drawn comes from ShockEventView;
// options and colours from the window's settings; which event, and whether
// it is shown at all, from the window's state, which the area follows. The cursors' axis label
// shows for a minute after either cursor last moved.
//
// The button bar's menus: "Assign Colors" (a colour gallery per series, whose
// choice goes into the settings), "Chart Tools" (nearest markers, points,
// indicator and the locks) and "Series Visibility"; their items are the
// window's chart actions, whose captions say what a click does. The glyph
// buttons in a column at its right edge step to the previous or next event (the window hands the request
// to the tables' rule), undo the zoom of the chart in front one step or all
// the way, and show or hide the value table and the events chart.
//
// A click on a point of a curve moves ChartTool3 to that point; the zoom and
// panning of both charts follow the acceleration axis lock.
#pragma once

#include <QWidget>
#include <array>
#include <span>
#include <vector>

#include "platform/clock.h"

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "platform/ui/Chart.h"
#include "viewer/ChartReadouts.h"
#include "viewer/app/uToolButton.h"
#include "viewer/ShockEventView.h"
#include "viewer/uLoadPipeline.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace jov::viewer::app {

class TColorGallery;
class TJovMainForm;
class TShockValueGrid;

class TShockEventCharts : public QWidget {
    Q_OBJECT
public:
    TShockEventCharts(TJovMainForm& window, QWidget* parent);

    // A loaded file: the events and mission the selection reads (kept by
    // reference until the next call) and the alarm lines of the chart data.
    // The area stays empty until ShowShockEvent.
    void ShowLoadedCharts(const TChartData& chartData, const datafile::TEventList& events,
                          const datafile::TMissionData& mission);
    // Makes event `index` the selected one and fills both charts; an index
    // outside the list leaves them empty.
    void ShowShockEvent(int index);

    const ShockEventView& View() const { return view_; }
    platform::ui::Chart* Chart2() const { return chart2_; }
    platform::ui::Chart* ChartSpecAnalysis() const { return chartSpec_; }
    // X, Y, Z, Total.
    platform::ui::LineSeries* Curve(int axis) const { return curves_[static_cast<std::size_t>(axis)]; }
    platform::ui::BarSeries* Bars(int axis) const { return bars_[static_cast<std::size_t>(axis)]; }
    platform::ui::ValueCursor* CurveCursor() const { return curveCursor_; }
    platform::ui::ValueCursor* SpectrumCursor() const { return specCursor_; }
    QCheckBox* SpectrumSwitch() const { return swtSpecAnalysis_; }
    QComboBox* SpecTypeCombo() const { return cmbSpecType_; }
    QComboBox* WindowCombo() const { return cmbWghWindow_; }
    // "Copy Chart": opens the menu of the chart's exports.
    QToolButton* CopyChartButton() const { return copyChartButton_; }
    // "Assign Colors", "Chart Tools", "Series Visibility": each pops up its menu.
    QToolButton* AssignColorsButton() const { return assignColorsButton_; }
    QToolButton* ChartToolsButton() const { return chartToolsButton_; }
    QToolButton* SeriesVisibilityButton() const { return seriesButton_; }
    QMenu* ColorsMenu() const { return colorsMenu_; }
    QMenu* ToolsMenu() const { return toolsMenu_; }
    QMenu* SeriesMenu() const { return seriesMenu_; }
    // The colour galleries of X, Y, Z, Total (clrgalShockX..clrgalShockTotal).
    TColorGallery* ColorGallery(int axis) const { return galleries_[static_cast<std::size_t>(axis)]; }
    // The "Nearest" markers of the curves X, Y, Z, Total.
    platform::ui::NearestMarker* NearestTool(int axis) const { return nearest_[static_cast<std::size_t>(axis)]; }
    QTableView* ChartGrid2() const { return chartGrid2_; }
    TShockValueGrid* ValueGrid() const { return valueGrid_; }
    // The chart in front: chartSpecAnalysis with the spectrum switch on, else Chart2.
    platform::ui::Chart* ShownChart() const;

    // The clock of the cursor label's minute (restarts the stopwatch).
    void SetClock(platform::Clock& clock);
    // Shows or hides the cursors' axis label by the stopwatch.
    void UpdateShockCursorAnnotation();
    // A click on a ChartGrid2 cell: the shown chart's cursor goes to that
    // point's x (not while a file loads).
    void ChartGrid2CellClick(int row);
    // Repaints the chart in front.
    void Repaint();
    // "UnZoom Step" and "Zoom Reset" of the chart in front.
    void UnZoomStep();
    void ZoomReset();
    // The scope cursor a click on a curve's point moves there (never drawn).
    platform::ui::ScopeCursor* ChartTool3() const { return chartTool3_; }
    // The info line as last drawn (empty when none was drawn).
    const std::vector<ReadoutRun>& LastInfoLine() const { return lastInfoLine_; }

signals:
    // "Prev. Event" and "Next Event" were clicked.
    void prevEventClicked();
    void nextEventClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::ui::Chart* NewChart(const QString& name, const QString& title, const QString& bottomTitle,
                                  const QString& leftTitle);
    void SetUpControls(QWidget* bar);
    void SetUpMenuButtons(QWidget* bar, QHBoxLayout* row);
    QWidget* NewGlyphColumn();
    void CurvePointClicked(platform::ui::ChartSeries* series, int index);
    QToolButton* NewMenuButton(QWidget* bar, const char* name, const QString& caption, QMenu* menu);
    QMenu* NewActionsMenu(const char* name, std::span<const ToolSwitch> switches);
    QMenu* NewColorsMenu();
    void SetUpColorGalleries();
    void ShowColorGallery(int axis);
    void PlaceColorGallery(TColorGallery* gallery);
    void HideColorGalleries();
    void ColorGalleryChange(int axis, platform::TColor color);
    void UpdateChartToolsItems();
    void ConnectActions();
    void FillCharts();
    void ApplyColors();
    void ApplySeriesShown();
    void ApplyVisibility();
    void SpectrumSwitchClick();
    QWidget* NewValueGrid();
    void BindChartGrid2();
    void ApplyGridColumnWidths();
    void ShowValueGrid(bool shown);
    void FitValueGridWidth();
    bool Visible(int axis) const;
    void OnStateChanged(TStateChanges changes);
    void DrawInfoLine(platform::ui::Chart* chart, QCPPainter* painter, bool spectrum);
    int CursorIndex(bool spectrum);

    TJovMainForm& window_;
    ShockEventView view_;
    const datafile::TEventList* events_ = nullptr;
    const datafile::TMissionData* mission_ = nullptr;
    datafile::TEventList noEvents_;
    datafile::TMissionData noMission_;

    QWidget* toolBar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    platform::ui::Chart* chart2_ = nullptr;
    platform::ui::Chart* chartSpec_ = nullptr;
    std::array<platform::ui::LineSeries*, 4> curves_{};
    std::array<platform::ui::BarSeries*, 4> bars_{};
    platform::ui::ValueCursor* curveCursor_ = nullptr;
    platform::ui::ValueCursor* specCursor_ = nullptr;
    platform::ui::ColourLine* alarmMin_ = nullptr;
    platform::ui::ColourLine* alarmMax_ = nullptr;
    platform::ui::ScopeCursor* chartTool3_ = nullptr;
    QCheckBox* swtSpecAnalysis_ = nullptr;
    QComboBox* cmbSpecType_ = nullptr;
    QComboBox* cmbWghWindow_ = nullptr;
    QLabel* lblSpecType_ = nullptr;
    QLabel* lblWghWindow_ = nullptr;
    QToolButton* copyChartButton_ = nullptr;
    QToolButton* assignColorsButton_ = nullptr;
    QToolButton* chartToolsButton_ = nullptr;
    QToolButton* seriesButton_ = nullptr;
    QMenu* colorsMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* seriesMenu_ = nullptr;
    std::array<TColorGallery*, 4> galleries_{};
    std::array<platform::ui::NearestMarker*, 4> nearest_{};
    QSplitter* tableSplitter_ = nullptr;
    QTableView* chartGrid2_ = nullptr;
    TShockValueGrid* valueGrid_ = nullptr;
    bool valueGridFitted_ = false;  // once shown at a real size
    // Started at creation, restarted by a move of either value cursor.
    platform::Stopwatch cursorStopwatch_{platform::SystemClock::instance()};
    // The cursor index per chart, looked up again only when the cursor, the
    // visible range or the series changed.
    CursorIndexCache curveIndex_;
    CursorIndexCache specIndex_;
    std::uint64_t dataGeneration_ = 0;
    // The x values of the curves' points and of the spectrum's lines, for
    // the cursor look-ups.
    std::vector<double> curveKeys_;
    std::vector<double> lineKeys_;
    std::vector<ReadoutRun> lastInfoLine_;
    TViewerState::TSubscription subscription_;
};

}  // namespace jov::viewer::app
