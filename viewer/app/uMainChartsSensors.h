// The sensors chart of the Overview view (ChartAllSensors): the sensor
// curves against time on four value axes the user fills, one sensor per
// axis, every other sensor parked on a hidden axis; the alarm lines of the
// sensor on an axis; the value cursor with the readout row of every shown
// sensor; the prompt while no sensor is shown; the badge that tells whether
// the chart still shows the navigator's band; the per-axis zoom locks; and
// the tool buttons and menus that drive all of it.
//
// What an assignment does comes from SensorAxisAssignment, the zoom rule from
// SensorsZoom, the texts from ChartReadouts; options and colours only from
// the window's settings and its colour signal. The chart follows the
// window's state: a shown file fills it, a new band sets its range, the
// marker time and the selection place and show its event marker line, and a
// new format redraws it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "platform/chartgeometry.h"
#include "platform/clock.h"
#include "platform/ui/Chart.h"
#include "viewer/ChartReadouts.h"
#include "viewer/SensorAxisAssignment.h"
#include "viewer/uLoadPipeline.h"

class QMenu;
class QToolButton;

namespace jov::viewer::app {

class TJovMainForm;

class TSensorsChart : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* PromptText = "Please assign a sensor to axis by clicking on any one of them.";
    // The parking axis's fixed range: far outside any measured value.
    static constexpr double kParkingMin = 99999998;
    static constexpr double kParkingMax = 99999999;

    TSensorsChart(TJovMainForm& window, QWidget* parent);

    // A loaded file: every sensor series filled from the chart data and
    // parked, every axis back to "None", the alarm lines placed, the bottom
    // axis on the file's first band.
    void ShowLoadedCharts(const TChartData& chartData, const TLoadCompleteChoices& choices);

    // Shows `item` on `axis` (None clears the axis); the axis that showed the
    // same sensor before returns to None. Every axis changed turns automatic.
    void AssignSensorToAxis(TSensorAxis axis, TSensorItem item);

    // The navigator's band on the bottom axis, exactly [left, right]; the
    // zoom steps are forgotten.
    void ShowBand(double left, double right);
    // Where the band is now (the badge and an undone zoom compare with it):
    // the state's, while a file is shown.
    platform::BandSpan Band() const;
    // The step buttons while the chart shows another range than the band:
    // [max, max + width] forward, [min - width, min] back.
    void ShiftView(bool forward);
    // The view the chart hands to the navigator ("Sync with Navigator",
    // "Sync View"): its bottom axis from the plot's left to its right edge.
    platform::BandSpan SyncView();
    // "Zoom Reset" and "UnZoom Step"; fully unzoomed, the chart shows the band.
    void ZoomReset();
    void UnZoomStep();

    // The value cursor to a time (a table row); repaints when asked to.
    void SetValueCursor(double dateTime, bool repaint);
    // The clock the cursor label's minute runs on (the system clock by default).
    void SetClock(platform::Clock& clock);
    // True while the cursor's date label is drawn (one minute after it moved).
    bool CursorLabelShown() const;

    // Repaints at once when the Overview view shows the chart, else when it
    // is next shown.
    void Repaint();

    platform::ui::Chart* ChartAllSensors() const { return chart_; }
    // The "Copy Chart" button opens `menu` (the chart exports of the window).
    void SetCopyChartMenu(QMenu* menu);
    // The "Select Interval" button opens `menu` (the navigator's intervals).
    void SetIntervalMenu(QMenu* menu);
    platform::ui::LineSeries* Series(TSensorItem item) const { return series_[Slot(item)]; }
    QCPAxis* Axis(TSensorAxis axis) const { return axes_[static_cast<std::size_t>(axis)]; }
    QCPAxis* ParkingAxis() const { return parkingAxis_; }
    // The alarm line pair of a sensor with alarm lines (nullptr otherwise).
    platform::ui::ColourLine* AlarmLine(TSensorItem item, bool upper) const {
        return alarmLines_[Slot(item)][upper ? 0 : 1];
    }
    platform::ui::NearestMarker* NearestTool(TSensorItem item) const { return nearest_[Slot(item)]; }
    platform::ui::ValueCursor* ValueCursor() const { return cursor_; }
    platform::ui::ColourLine* ChartLineOV() const { return lineOV_; }
    const SensorAxisAssignment& Assignment() const { return assignment_; }
    // The assignment menu of an axis (radmnuSensorsSet...Axis).
    QMenu* AssignmentMenu(TSensorAxis axis) const { return axisMenus_[static_cast<std::size_t>(axis)]; }
    // The readout row as last drawn (empty when none was drawn).
    const std::vector<ReadoutRun>& LastReadout() const { return lastReadout_; }
    // Screen positions of the readout circles as last drawn.
    const std::vector<QPointF>& LastReadoutPoints() const { return lastReadoutPoints_; }

signals:
    // Drawn in the Overview view over this range of the bottom axis (the
    // navigator hatches it while it is not the band).
    void viewDrawn(double start, double end);
    // A click inside the plot at this time (the event marker lines follow).
    void timeClicked(double dateTime);
    // A sensor's colour changed while it is shown: its navigator twin's
    // series position and the new colour.
    void navigatorTwinColourChanged(int navigatorPosition, const QColor& colour);
    // The step buttons while the chart shows the band: the band steps.
    void bandStepRequested(bool forward);
    // "Sync with Navigator": the navigator is to take SyncView().
    void syncWithNavigatorClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::size_t Slot(TSensorItem item) { return static_cast<std::size_t>(item); }
    // The button opens `menu` at the mouse; without a menu it is off.
    static void BindMenu(QToolButton* button, QMenu* menu);
    void SetUpChart();
    void SetUpSeries();
    void SetUpToolBar(QWidget* bar);
    QMenu* NewAssignmentMenu(TSensorAxis axis, QWidget* parent);
    void SetUpChartActions();
    void ApplyStep(const AxisAssignmentStep& step);
    void ShowOnAxis(TSensorItem item, TSensorAxis axis);
    void Park(TSensorItem item);
    void ClearAxis(TSensorAxis axis);
    void ApplySeriesLooks();
    // Gives the series the points of the shown file if they still wait.
    void FillPendingPoints();
    void ApplyToolStates();
    void OnColourOptionChanged(const QString& key);
    void OnStateChanged(TStateChanges changes);
    // The assignment buttons and sub-menus of the sensors the shown file has.
    void EnableAssignmentButtons();
    // The event marker line where the state's marker time is, shown while
    // the selection's markers are.
    void ShowMarkerLine();
    void OnZoomed(const QRect& rect);
    void OnZoomUndone();
    void OnAxisClicked(QCPAxis* axis, const QPoint& pos);
    void OnClicked(const QPoint& pos);
    void StepClicked(bool forward);
    void OnMouseMove(const QPoint& pos);
    void BeforeReplot();
    void AfterDraw(QCPPainter* painter);
    void DrawPrompt(QCPPainter* painter);
    void DrawReadout(QCPPainter* painter);
    void DrawBadge(QCPPainter* painter, const SyncBadge& badge);
    int ReadoutIndex(TSensorItem item);
    bool OverviewActive() const;

    TJovMainForm& window_;
    platform::ui::Chart* chart_ = nullptr;
    QToolButton* copyChartButton_ = nullptr;  // btnToolsSensorsChartCopy
    QToolButton* intervalButton_ = nullptr;   // "Select Interval"
    std::array<QCPAxis*, 4> axes_{};
    QCPAxis* parkingAxis_ = nullptr;
    std::array<platform::ui::LineSeries*, kSensorItemCount> series_{};
    std::array<platform::ui::NearestMarker*, kSensorItemCount> nearest_{};
    std::array<std::array<platform::ui::ColourLine*, 2>, kSensorItemCount> alarmLines_{};
    std::array<TSensorAlarmLines, kSensorItemCount> alarms_{};
    std::array<QMenu*, 4> axisMenus_{};
    // Each axis menu's buttons by item, and its "Position" sub-menu.
    std::array<std::array<QAction*, kSensorItemCount>, 4> assignmentButtons_{};
    std::array<QMenu*, 4> positionMenus_{};
    platform::ui::ValueCursor* cursor_ = nullptr;
    platform::ui::ColourLine* lineOV_ = nullptr;
    SensorAxisAssignment assignment_;

    platform::Clock* clock_ = &platform::SystemClock::instance();
    platform::Clock::TimePoint cursorMovedAt_;
    // One cached cursor index per sensor with a readout, valid for one
    // cursor x, visible range and fill of the series.
    std::array<CursorIndexCache, kSensorItemCount> readoutCache_;
    std::uint64_t dataGeneration_ = 0;
    std::vector<ReadoutRun> lastReadout_;
    std::vector<QPointF> lastReadoutPoints_;
    bool repaintPending_ = false;
    // The shown file's chart data while the series still wait for their
    // points: a chart nobody has seen yet gets them when it is first shown.
    const TChartData* pointsPending_ = nullptr;
    TViewerState::TSubscription subscription_;
};

}  // namespace jov::viewer::app
