// The overview navigator in the dock "Overview" (ChartNavigator): the whole
// mission as a strip of shock events over the reduced sensor series, and the
// band that is the viewer's visible time window. The band rules live in
// NavigatorBand; this widget draws the band with its shading, turns mouse
// drags, buttons and the sync requests of the charts into those rules, and
// hands every new window to the window's state, where the grids and the
// charts see it. It follows the state in turn: a shown file fills it, and
// the selection, the filter and the marker time place its shock cursor and
// marker line.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "platform/ui/Chart.h"
#include "viewer/NavigatorBand.h"
#include "viewer/uLoadPipeline.h"
#include "viewer/uTableActions.h"

class QAction;
class QMenu;

namespace jov::viewer::app {

class TJovMainForm;
class TMainLoad;

class TMainChartsNavigator final : public QWidget, public INavigatorBand {
    Q_OBJECT
public:
    static constexpr const char* SyncQuestion = "Do you really want to sync the navigator with the currently viewed timespan?";

    // Builds the chart into `window`'s navigator dock; reads the loaded
    // file from `load`'s pipeline and writes its navigator state.
    TMainChartsNavigator(TJovMainForm& window, TMainLoad& load);

    // A shown file: series, ranges, display switches and the first band.
    void FileShown();

    // INavigatorBand: the band dragged there by the window (as a user's drag).
    platform::BandSpan Band() const override { return model_.Band(); }
    platform::BandSpan AxisRange() const override;
    void DragBandTo(platform::BandSpan band) override;

    // The operations.
    void actNavFwdExecute();
    void actNavRwdExecute();
    void SetInterval(NavInterval interval);
    void btnToolsNavigatorMaxReturnClick();
    // A "Sync with Navigator" button: asks first when the confirmations are
    // on; `view` is the chart's view.
    void SyncWithNavigatorClick(platform::BandSpan view);
    // "Sync View": the chart of the active view, no question.
    void ActNavSyncViewExecute();
    // A legend click on the series at `position` (-1: outside every entry).
    void ChartNavigatorClickLegend(int position);
    // The chart of `chartView` was drawn showing `view`: the hatched band
    // shows that view while it is not the band, if the chart is in front.
    void ChartViewDrawn(TActiveView chartView, platform::BandSpan view);
    // Another view is active: the hatched band follows its chart at once.
    void ActiveViewChanged();
    // The sensors chart's current view for "Sync View" (set by the window
    // that owns that chart).
    void SetSensorsViewSource(std::function<std::optional<platform::BandSpan>()> source) {
        sensorsView_ = std::move(source);
    }

    platform::ui::Chart* ChartNavigator() const { return chart_; }
    platform::ui::ColourBand* NavigatorBandTool() const { return band_; }
    platform::ui::ColourBand* NavigatorBandLeft() const { return bandLeft_; }
    platform::ui::ColourBand* NavigatorBandRight() const { return bandRight_; }
    platform::ui::ColourBand* NavigatorBandUnSyncedView() const { return bandUnsynced_; }
    platform::ui::ColourBand* ChartNavShockBand() const { return shockBand_; }
    // The dashed line under the shock strip, drawn with the strip.
    platform::ui::ColourLine* ChartTool19() const { return chartTool19_; }
    platform::ui::PointSeries* SeriesNavShocks() const { return shocks_; }
    // The event marker line and the selected event's cursor.
    platform::ui::ColourLine* ChartLineNav() const { return lineNav_; }
    platform::ui::ScopeCursor* ChartCursorShockNav() const { return cursorShockNav_; }
    // A sensor series by legend position (1..12, 8 is never built).
    platform::ui::LineSeries* SensorSeriesAt(int position) const;
    // The twin of a sensor shown on the sensors chart takes its new colour;
    // a position without a series is ignored.
    void SetSensorSeriesColour(int position, const QColor& colour);
    const NavigatorBand& Model() const { return model_; }
    int LastLegendIndex() const { return lastLegendIndex_; }
    QAction* Action(const QString& name) const;
    // radmnuNavigatorInterval: Minute, Hour, Day, Week, Month, Year, All.
    QMenu* IntervalMenu() const { return radmnuNavigatorInterval_; }

private:
    void OnStateChanged(TStateChanges changes);
    // The selection's cursor and the marker line as the state has them.
    void ShowSelection();
    void SetUpChart();
    void SetUpBands();
    QWidget* NewToolColumn();
    QAction* NewNavAction(const char* name, const QString& caption, bool checkable = false);
    void FillSeries(const TChartData& chartData, const TLoadCompleteChoices& choices);
    void ApplyColors();
    void ApplyDisplayLayout(NavDisplaySwitch pressed);
    void FitLegend();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShockPointStyle(int index, platform::ui::PointStyle& style);
    NavigatorExtent Extent();
    // After every operation: the band and its shading drawn, the hatched
    // band off, the state's band set.
    void Commit();
    // The view of the active view's chart, as "Sync View" takes it.
    std::optional<platform::BandSpan> FrontChartView();
    // The hatch as hatch_ decides it; ShowHatch also repaints.
    void ApplyHatch();
    void ShowHatch();
    void ShowShading();
    void BandDragging();
    void BandResizing();
    void BandResized();
    void PopUpIntervalMenu();

    TJovMainForm& window_;
    TMainLoad& load_;
    NavigatorBand model_;
    UnsyncedViewHatch hatch_;
    platform::BandSpan dataRange_;
    bool hasEvents_ = false;
    int lastLegendIndex_ = -1;
    // The display layout's margins; the legend may widen the left one.
    int leftMargin_ = 0;
    int bottomMargin_ = 0;
    std::function<std::optional<platform::BandSpan>()> sensorsView_;

    platform::ui::Chart* chart_ = nullptr;
    platform::ui::PointSeries* shocks_ = nullptr;
    std::array<QCPAxis*, 5> customAxes_{};
    std::array<platform::ui::LineSeries*, kSensorItemCount> sensors_{};  // by TSensorItem, None empty
    platform::ui::ColourBand* band_ = nullptr;
    platform::ui::ColourBand* bandLeft_ = nullptr;
    platform::ui::ColourBand* bandRight_ = nullptr;
    platform::ui::ColourBand* bandUnsynced_ = nullptr;
    platform::ui::ColourBand* shockBand_ = nullptr;
    platform::ui::ColourLine* chartTool19_ = nullptr;
    platform::ui::ColourLine* lineNav_ = nullptr;
    platform::ui::ScopeCursor* cursorShockNav_ = nullptr;
    QMenu* radmnuNavigatorInterval_ = nullptr;
    QAction* actNavShocks_ = nullptr;
    QAction* actNavSensors_ = nullptr;
    TViewerState::TSubscription subscription_;
};

}  // namespace jov::viewer::app
