// The shock events chart of the Shock view (Chart1): one point per event at
// its time and maximum acceleration, points whose pointers overlap merged
// into a yellow absorber with the number of events it stands for, the red
// selection cursor and marker line, and the notice of a file without shock
// channels. A click on a point asks for that event to be selected.
#pragma once

#include <QWidget>

#include "platform/ui/Chart.h"
#include "viewer/PointAbsorption.h"
#include "viewer/uLoadPipeline.h"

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
    // Places the selection cursor and the marker line at the selected event.
    void PositionSelection(double dateTime, double maximum);
    // Hides the selection cursor and the marker line (no event selected).
    void HideSelection();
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

    // The bottom axis's minimum and maximum (without the pixel offsets).
    platform::BandSpan ViewRange();
    // The view the "Sync with Navigator" button hands over: from the plot's
    // left pixel to 10 pixels left of its right one.
    platform::BandSpan SyncView();
    // The badge as last drawn; nullopt while none is drawn.
    std::optional<bool> Synced() const { return synced_; }

    platform::ui::Chart* Chart1() const { return chart_; }
    // "Copy Chart": opens the menu of the chart's exports.
    QToolButton* CopyChartButton() const { return copyChartButton_; }
    platform::ui::PointSeries* Series1() const { return series_; }
    platform::ui::ScopeCursor* SelectedEventCursor() const { return selectedCursor_; }
    platform::ui::ColourLine* ChartLineShock() const { return lineShock_; }
    platform::ui::ValueCursor* ValueCursor() const { return valueCursor_; }
    const AbsorptionState& Absorption() const { return absorption_.State(); }

signals:
    // A drawn point was clicked: the event it stands for (an absorber's is
    // its own, the first of its cluster).
    void eventClicked(int index);
    // The badge's state changed: not synced shows `view` hatched on the navigator.
    void syncStateChanged(bool synced, double viewStart, double viewEnd);
    // "Sync with Navigator" was pressed.
    void syncWithNavigatorClicked();

private:
    QWidget* NewToolColumn();
    void ComputePointAbsorption();
    void UpdateCursorLabel();
    void DrawNotice(QCPPainter* painter);
    void DrawBadge(QCPPainter* painter);

    TJovMainForm& window_;
    platform::ui::Chart* chart_ = nullptr;
    QToolButton* copyChartButton_ = nullptr;
    platform::ui::PointSeries* series_ = nullptr;
    platform::ui::ScopeCursor* selectedCursor_ = nullptr;
    platform::ui::ColourLine* lineShock_ = nullptr;
    platform::ui::ValueCursor* valueCursor_ = nullptr;
    platform::Stopwatch cursorStopwatch_{platform::SystemClock::instance()};  // EventsCursorStopwatch
    std::optional<platform::BandSpan> band_;  // the navigator's window, once set
    std::optional<bool> synced_;
    platform::BandSpan badgeView_;
    PointAbsorption absorption_;
    std::vector<ScreenPoint> screenPoints_;
    bool noShockChannels_ = false;
};

}  // namespace jov::viewer::app
