#include "viewer/app/uMainCharts.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "viewer/app/uMain.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsShock.h"

namespace jov::viewer::app {

namespace {

constexpr int kRepaintMs = 1000;

}  // namespace

TMainCharts::TMainCharts(TJovMainForm& window, QWidget* shockPanel) : QObject(shockPanel), window_(window) {
    auto* layout = shockPanel->layout() ? shockPanel->layout() : new QVBoxLayout(shockPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Vertical, shockPanel);
    splitter_->setObjectName("ShockViewSplitter");
    layout->addWidget(splitter_);
    eventsChart_ = new TShockEventsChart(window, splitter_);
    shockCharts_ = new TShockEventCharts(window, splitter_);
    splitter_->addWidget(eventsChart_);
    splitter_->addWidget(shockCharts_);
    // The selected event is where a shock is read: it takes two thirds, so
    // its plot keeps a readable height in the smallest window.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 2);
    if (QAction* events = window.ChartAction("actShockShowEvents")) {
        eventsChart_->setVisible(events->isChecked());
        connect(events, &QAction::toggled, eventsChart_, &QWidget::setVisible);
    }
    repaintTimer_.setObjectName("ChartRepaintTimer");
    repaintTimer_.setInterval(kRepaintMs);
    connect(&repaintTimer_, &QTimer::timeout, this, &TMainCharts::ChartRepaintTimerTimer);
    repaintTimer_.start();
}

void TMainCharts::SetClock(platform::Clock& clock) {
    eventsChart_->SetClock(clock);
    shockCharts_->SetClock(clock);
}

// The chart in front is repainted (the spectrum chart when the switch is
// on), so its cursor label, too, goes after its minute.
void TMainCharts::ChartRepaintTimerTimer() {
    if (window_.State().IsLoading()) return;
    switch (window_.ActiveView()) {
        case TActiveView::Shock: {
            const QAction* events = window_.ChartAction("actShockShowEvents");
            if (!events || events->isChecked()) eventsChart_->Repaint();
            shockCharts_->Repaint();
            break;
        }
        case TActiveView::Overview: emit overviewRepaintDue(); break;
        case TActiveView::None: break;
    }
}

void TMainCharts::ShowLoadedCharts(const TChartData& chartData, const TLoadCompleteChoices& choices,
                                   const datafile::TEventList& events, const datafile::TMissionData& mission) {
    eventsChart_->ShowLoadedCharts(chartData, choices.NoShockChannels);
    shockCharts_->ShowLoadedCharts(chartData, events, mission);
}

}  // namespace jov::viewer::app
