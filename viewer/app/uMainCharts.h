// The charts of the Shock view put together: the events chart above the
// selected event's charts. Both follow the window's state (a click on an
// event selects it there). ChartRepaintTimer repaints the active view's
// charts once a second, so the cursor labels' minute runs out without user
// input.
#pragma once

#include <QObject>
#include <QTimer>

#include "platform/clock.h"

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "viewer/uLoadPipeline.h"

class QSplitter;
class QWidget;

namespace jov::viewer::app {

class TJovMainForm;
class TShockEventCharts;
class TShockEventsChart;

class TMainCharts : public QObject {
    Q_OBJECT
public:
    // Builds the charts into `shockPanel`.
    TMainCharts(TJovMainForm& window, QWidget* shockPanel);

    // A loaded file: fills the events chart and keeps the events and the
    // mission (by reference, until the next call) for the selection. The
    // selected event's area stays empty until the state selects an event.
    void ShowLoadedCharts(const TChartData& chartData, const TLoadCompleteChoices& choices,
                          const datafile::TEventList& events, const datafile::TMissionData& mission);

    TShockEventsChart* EventsChart() const { return eventsChart_; }
    TShockEventCharts* SelectedEventCharts() const { return shockCharts_; }
    QTimer& ChartRepaintTimer() { return repaintTimer_; }
    // The clock of the cursor labels' stopwatches (restarts them).
    void SetClock(platform::Clock& clock);
    // Every second: nothing while a file loads; in the Shock view the events
    // chart (while shown) and the selected event's chart in front, in the
    // Overview view the sensors chart (overviewRepaintDue).
    void ChartRepaintTimerTimer();

signals:
    // The repaint timer's tick in the Overview view: the sensors chart repaints.
    void overviewRepaintDue();

private:
    TJovMainForm& window_;
    QTimer repaintTimer_;
    QSplitter* splitter_ = nullptr;
    TShockEventsChart* eventsChart_ = nullptr;
    TShockEventCharts* shockCharts_ = nullptr;
};

}  // namespace jov::viewer::app
