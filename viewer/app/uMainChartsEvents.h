// The shock events chart of the Shock view (Chart1): one point per event at
// its time and maximum acceleration, points whose pointers overlap merged
// into a yellow absorber with the number of events it stands for, the red
// selection cursor and marker line, the value cursor with the readout of the
// event left of it, and the notice of a file without shock channels. A click
// on a point asks for that event to be selected. In the filter mode only the
// filtered events are drawn, all at the base size and without counts.
//
// The chart follows the window's state: a shown file fills it, a new band
// sets its range, the selection and the filter place or hide its selection
// cursor and marker line, a DBC or intensity format relabels the points, and
// the date format its time axis. It reads the event-ID lists and the filter
// switch from the state while it paints.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "platform/ui/Chart.h"
#include "viewer/ChartReadouts.h"
#include "viewer/PointAbsorption.h"
#include "viewer/uLoadPipeline.h"

class QMenu;
class QToolButton;

namespace jov::viewer::app {

class TJovMainForm;

class TShockEventsChart : public QWidget {
    Q_OBJECT
public:
    // The events' colour.
    static QColor SeriesColor() { return QColor(130, 155, 254); }
    static constexpr const char* NoShocksText = "There are no shock events present to display in the loaded file";

    TShockEventsChart(TJovMainForm& window, QWidget* parent);

    // Fills the points and labels of a loaded file; noShockChannels shows
    // the notice over the plot.
    void ShowLoadedCharts(const TChartData& chartData, bool noShockChannels);
    // The navigator's window: the zoom is undone and the bottom axis shows
    // exactly [start, end].
    void ShowBand(double start, double end);
    // The clock of the cursor label's minute (restarts the stopwatch).
    void SetClock(platform::Clock& clock);
    // The handlers of the tool buttons.
    void ZoomReset();
    void UnZoomStep();
    void StepView(bool forward);
    // Updates the cursor label from the stopwatch, then repaints.
    void Repaint();

    // The bottom axis's minimum and maximum (without the pixel offsets):
    // the view, which "Sync with Navigator" hands over as it is.
    platform::BandSpan ViewRange();
    // The badge as last drawn; nullopt while none is drawn.
    std::optional<bool> Synced() const { return synced_; }

    platform::ui::Chart* Chart1() const { return chart_; }
    // "Copy Chart": opens the menu of the chart's exports.
    QToolButton* CopyChartButton() const { return copyChartButton_; }
    // "Shock Events Tools" and its menu (indicator, axis lock).
    QToolButton* ToolsButton() const { return toolsButton_; }
    QMenu* ToolsMenu() const { return toolsMenu_; }
    platform::ui::PointSeries* Series1() const { return series_; }
    platform::ui::ScopeCursor* SelectedEventCursor() const { return selectedCursor_; }
    platform::ui::ColourLine* ChartLineShock() const { return lineShock_; }
    platform::ui::ValueCursor* ValueCursor() const { return valueCursor_; }
    const AbsorptionState& Absorption() const { return absorption_.State(); }
    // The readout as last drawn (empty when none was drawn) and the screen
    // position of its circle.
    const std::vector<ReadoutRun>& LastReadout() const { return lastReadout_; }
    std::optional<QPointF> LastReadoutPoint() const { return lastReadoutPoint_; }

signals:
    // A drawn point was clicked: the event it stands for (an absorber's is
    // its own, the first of its cluster).
    void eventClicked(int index);
    // The badge was drawn over this view (the navigator hatches it while it
    // is not the band).
    void viewDrawn(double viewStart, double viewEnd);
    // "Sync with Navigator" was pressed.
    void syncWithNavigatorClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* NewToolColumn();
    QToolButton* NewToolsMenuButton(QWidget* tools);
    void SetUpPointCallbacks();
    void OnStateChanged(TStateChanges changes);
    // The selection cursor and the marker line as the state has them; the
    // count marks only while the filter is off.
    void ShowSelection(bool newSelection);
    void ShowShockLabels();
    void BeforeReplot();
    void UpdateFilterMembership();
    bool HasVisiblePoint() const;
    void ComputePointAbsorption();
    std::optional<int> ReadoutEvent() const;
    void DrawReadout(QCPPainter* painter);
    void UpdateCursorLabel();
    void DrawNotice(QCPPainter* painter);
    void DrawBadge(QCPPainter* painter);

    TJovMainForm& window_;
    platform::ui::Chart* chart_ = nullptr;
    QToolButton* copyChartButton_ = nullptr;
    QToolButton* toolsButton_ = nullptr;  // btnToolsShockIndicator
    QMenu* toolsMenu_ = nullptr;           // radmnuShockEventsTools
    platform::ui::PointSeries* series_ = nullptr;
    platform::ui::ScopeCursor* selectedCursor_ = nullptr;
    platform::ui::ColourLine* lineShock_ = nullptr;
    platform::ui::ValueCursor* valueCursor_ = nullptr;
    platform::Stopwatch cursorStopwatch_{platform::SystemClock::instance()};  // EventsCursorStopwatch
    std::optional<platform::BandSpan> band_;  // the navigator's window, once set
    std::optional<bool> synced_;
    PointAbsorption absorption_;
    std::vector<ScreenPoint> screenPoints_;
    // The filter mode as the last paint saw it, and per point whether it is
    // in FilterEventIDs then.
    bool filterMode_ = false;
    std::vector<bool> inFilter_;
    std::vector<ReadoutRun> lastReadout_;
    std::optional<QPointF> lastReadoutPoint_;
    bool hasSelection_ = false;  // the marker line is to be shown
    bool mouseInside_ = false;
    bool noShockChannels_ = false;
    TViewerState::TSubscription subscription_;
};

}  // namespace jov::viewer::app
