// Opening a full logger memory in the viewer's main window on the offscreen
// platform, one run each:
//   open   = the file opened in the window until the events chart is drawn
//            in the Shock view with an event selected, against the reader
//            thread alone on the same file                      (target <= 1.5)
//   frames = the sensors chart (four sensors, points and indicator on,
//            1600 x 900) panned and zoomed from the whole mission down to a
//            minute, each frame drawn and painted on the widget: median and
//            maximum frame                          (target: every frame < 33 ms)
//   heap   = heap growth of filling and first painting the charts of the
//            Overview and Shock views, per plotted sample       (target <= 16)
// The file is the full-memory fixture with environment rows dense enough for
// about 1.4 million sensor samples.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/HeapBytes.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uReadFileThread.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uMainLoad.h"

namespace {

using namespace jov;
using Clock = std::chrono::steady_clock;

// An environment row every 11 rows: about 127,000 rows of the sensor channels.
constexpr std::size_t kEnvironmentEvery = 11;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kZoomFrames = 60;
// A frame at 30 frames a second.
constexpr double kFrameBudgetMs = 33;

std::string Text(double value, const char* mask = "0.00") { return platform::FormatFloat(mask, value); }

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Heap in use by malloc (Qt's containers and images allocate there), main
// and thread arenas and mapped blocks together.
std::size_t MallocBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The reader thread alone on the file, in milliseconds.
double ReaderAloneMs(const std::string& path) {
    datafile::TEventList events;
    datafile::TSensorList sensors;
    datafile::TMissionData mission;
    datafile::TLoadedChannels channels;
    auto receiver = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(receiver);
    const auto begin = Clock::now();
    datafile::TReadFileThread reader(registration.handle(), path,
                                     datafile::TReadFileModel{events, sensors, mission, channels});
    platform::Message message;
    while (receiver->waitNext(message, std::chrono::seconds(120))) {
        if (message.wParam != datafile::THREAD_PROGRESS) break;
    }
    reader.WaitFor();
    if (message.wParam != datafile::THREAD_DONE) std::abort();
    return Ms(Clock::now() - begin);
}

// Runs the event loop until `done` holds (or two minutes pass).
template <class Done>
bool RunUntil(QApplication& app, Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 120000) return false;
        app.processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The window open to the drawn events chart with the strongest event
// selected, in milliseconds.
double OpenToEventsChartMs(QApplication& app, viewer::app::TJovMainForm& window, const std::string& path) {
    bool drawn = false;
    Clock::time_point end;
    // Queued after the shown file, so it runs once the window has shown it
    // and the Shock view selected the strongest event.
    const auto watch = window.State().Subscribe([&](viewer::TStateChanges changes) {
        if (!changes.Has(viewer::TStateChange::File)) return;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                if (window.ActiveView() != viewer::TActiveView::Shock) window.actSetViewShockExecute();
                platform::ui::Chart* chart1 = window.Charts()->EventsChart()->Chart1();
                chart1->replot(QCustomPlot::rpImmediateRefresh);
                window.Charts()->SelectedEventCharts()->Chart2()->replot(QCustomPlot::rpImmediateRefresh);
                end = Clock::now();
                drawn = window.Charts()->SelectedEventCharts()->View().HasEvent();
            },
            Qt::QueuedConnection);
    });
    const auto begin = Clock::now();
    window.OpenDataFile(path);
    if (!RunUntil(app, [&] { return drawn; })) std::abort();
    return Ms(end - begin);
}

void AssignFourSensors(viewer::app::TJovMainForm& window) {
    using viewer::TSensorAxis;
    using viewer::TSensorItem;
    window.AssignSensorToAxis(TSensorAxis::LeftInner, TSensorItem::Temp);
    window.AssignSensorToAxis(TSensorAxis::LeftOuter, TSensorItem::RH);
    window.AssignSensorToAxis(TSensorAxis::RightInner, TSensorItem::Pressure);
    window.AssignSensorToAxis(TSensorAxis::RightOuter, TSensorItem::Light);
}

std::size_t PlottedSamples(const viewer::TChartData& chart) {
    std::size_t samples = chart.Shocks.x.size();
    for (const viewer::TSeriesPoints& series : chart.Sensors) samples += series.x.size();
    return samples;
}

struct HeapFigures {
    double newBytesPerSample = 0;
    double mallocBytesPerSample = 0;
};

// A second window, shown and painted empty, takes the loaded file's chart
// data: the growth is what the charts keep of it plus their first paint.
HeapFigures ChartHeap(QApplication& app, const viewer::TLoadPipeline& pipeline) {
    viewer::app::TJovMainForm window;
    window.show();
    window.actSetViewOverviewExecute();
    app.processEvents();
    const std::size_t newBefore = bench::gLiveBytes.load();
    const std::size_t mallocBefore = MallocBytes();
    window.SensorsChart()->ShowLoadedCharts(pipeline.Chart(), pipeline.Choices());
    window.Charts()->ShowLoadedCharts(pipeline.Chart(), pipeline.Choices(), pipeline.Events(), pipeline.Mission());
    AssignFourSensors(window);
    window.SensorsChart()->ChartAllSensors()->replot(QCustomPlot::rpImmediateRefresh);
    window.Charts()->EventsChart()->Chart1()->replot(QCustomPlot::rpImmediateRefresh);
    const auto samples = static_cast<double>(PlottedSamples(pipeline.Chart()));
    HeapFigures figures{static_cast<double>(bench::gLiveBytes.load() - newBefore) / samples,
                        (static_cast<double>(MallocBytes()) - static_cast<double>(mallocBefore)) / samples};
    window.close();
    return figures;
}

struct FrameFigures {
    double median = 0;
    double maximum = 0;
    int overBudget = 0;
};

// From the whole mission to one minute: the width shrinks geometrically
// while the centre moves from the middle towards the last third. A frame
// ends when the widget has painted it.
FrameFigures ZoomFrames(viewer::app::TSensorsChart& chart, platform::BandSpan extent) {
    const double minute = 60.0 / 86400.0;
    const double fromWidth = extent.end - extent.start;
    const double fromCentre = (extent.start + extent.end) / 2;
    const double toCentre = extent.start + fromWidth * 2 / 3;
    std::vector<double> frames;
    for (int f = 0; f <= kZoomFrames; ++f) {
        const double share = static_cast<double>(f) / kZoomFrames;
        const double width = fromWidth * std::pow(minute / fromWidth, share);
        const double centre = fromCentre + (toCentre - fromCentre) * share;
        chart.SetValueCursor(centre, false);
        const auto begin = Clock::now();
        chart.ShowBand(centre - width / 2, centre + width / 2);
        chart.ChartAllSensors()->repaint();
        frames.push_back(Ms(Clock::now() - begin));
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    FrameFigures figures{sorted[sorted.size() / 2], sorted.back(), 0};
    figures.overBudget =
        static_cast<int>(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms >= kFrameBudgetMs; }));
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The windows read and write their settings in a home of their own.
    const fixtures::TempDir dir;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
        setenv(variable, dir.File("").c_str(), 1);
    QApplication app(argc, argv);
    const std::string path = dir.File("full-memory-sensors.j420");
    fixtures::WriteBytes(path, fixtures::CompressZlib(fixtures::FullMemoryContent(kEnvironmentEvery), 1));

    const double readerMs = ReaderAloneMs(path);
    viewer::app::TJovMainForm window;
    window.resize(kWidth + 600, kHeight + 400);
    window.show();
    const double openMs = OpenToEventsChartMs(app, window, path);
    const viewer::TLoadPipeline& pipeline = window.Load()->Pipeline();
    std::printf("file: %zu rows, %zu events, %zu plotted samples (%zu shock points)\n", fixtures::kRows,
                static_cast<std::size_t>(pipeline.Events().Count()), PlottedSamples(pipeline.Chart()),
                pipeline.Chart().Shocks.x.size());
    std::printf("open to the drawn events chart: %s ms; reader thread alone: %s ms; ratio %s  (target <= 1.5)\n",
                Text(openMs).c_str(), Text(readerMs).c_str(), Text(openMs / readerMs).c_str());

    const HeapFigures heap = ChartHeap(app, pipeline);
    std::printf("heap growth of filling and first painting the charts: %s bytes/sample through operator new, "
                "%s bytes/sample through malloc  (target <= 16)\n",
                Text(heap.newBytesPerSample).c_str(), Text(heap.mallocBytesPerSample).c_str());

    window.actSetViewOverviewExecute();
    AssignFourSensors(window);
    viewer::app::TSensorsChart& chart = *window.SensorsChart();
    chart.ChartAllSensors()->setFixedSize(kWidth, kHeight);
    app.processEvents();
    const FrameFigures frames = ZoomFrames(chart, pipeline.Choices().Extent);
    std::printf("sensors chart %dx%d, %d frames from the whole mission to a minute: median %s ms, maximum %s ms, "
                "%d frames of %s ms or more  (target: none)\n",
                chart.ChartAllSensors()->width(), chart.ChartAllSensors()->height(), kZoomFrames + 1,
                Text(frames.median).c_str(), Text(frames.maximum).c_str(), frames.overBudget, Text(kFrameBudgetMs, "0").c_str());
    window.close();
    return 0;
}
