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

    platform::ui::Chart* Chart1() const { return chart_; }
    // "Copy Chart": opens the menu of the chart's exports.
    QToolButton* CopyChartButton() const { return copyChartButton_; }
    platform::ui::PointSeries* Series1() const { return series_; }
    platform::ui::ScopeCursor* SelectedEventCursor() const { return selectedCursor_; }
    platform::ui::ColourLine* ChartLineShock() const { return lineShock_; }
    const AbsorptionState& Absorption() const { return absorption_.State(); }

signals:
    // A drawn point was clicked: the event it stands for (an absorber's is
    // its own, the first of its cluster).
    void eventClicked(int index);

private:
    void ComputePointAbsorption();
    void DrawNotice(QCPPainter* painter);

    TJovMainForm& window_;
    platform::ui::Chart* chart_ = nullptr;
    QToolButton* copyChartButton_ = nullptr;
    platform::ui::PointSeries* series_ = nullptr;
    platform::ui::ScopeCursor* selectedCursor_ = nullptr;
    platform::ui::ColourLine* lineShock_ = nullptr;
    PointAbsorption absorption_;
    std::vector<ScreenPoint> screenPoints_;
    bool noShockChannels_ = false;
};

}  // namespace jov::viewer::app
