// The viewer start bench's windows (see viewer_start_bench.cpp): loaded by
// viewer_start_launch as the viewer program loads its windows, it builds the
// viewer's main window on the begun read, times the way to the first painted
// chart and prints where the time went.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/viewer/ViewerStartClock.h"
#include "bench/viewer/ViewerStartRead.h"
#include "platform/format.h"
#include "platform/ui/Chart.h"
#include "platform/ui/MessageWindow.h"
#include "viewer/uLoadPipeline.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uMainLoad.h"

namespace {

using namespace jov;

// The loads are sorted and the middle one is reported, so an odd count gives a true median: with 3
// loads the index is 3 / 2 = 1.
constexpr int kReaderLoads = 3;

std::string Ms(double ms) { return platform::FormatFloat("0", ms) + " ms"; }

// Milliseconds since the launcher's main.
class SinceMain {
public:
    explicit SinceMain(std::int64_t mainAt) : mainAt_(mainAt) {}
    // The cast drops the fraction, so 12.9 ms reads as 12. A step is the difference of two such
    // readings and can be off by just under a millisecond either way.
    qint64 elapsed() const {
        return static_cast<qint64>(bench::MillisecondsBetween(mainAt_, bench::MonotonicNanoseconds()));
    }

private:
    std::int64_t mainAt_;
};

// Stops the event loop at the first paint of the watched widget once armed.
class FirstPaint final : public QObject {
public:
    // Set once the file is shown, so that paints of the still empty chart do not end the
    // measurement.
    bool armed = false;
    std::optional<qint64> paintedAt;
    // Not owned. It must be set before armed becomes true, because the filter uses it without a
    // null test.
    const SinceMain* clock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && !paintedAt && event->type() == QEvent::Paint) {
            // The time is taken as the paint event arrives, before the chart has handled it. The
            // quit goes through a zero timer, so the event loop runs it after this paint has
            // returned.
            paintedAt = clock->elapsed();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Replots and paints of one chart, with the time spent in each.
struct ChartWork {
    int replots = 0;
    double replotMs = 0;
    int paints = 0;
    double paintMs = 0;
    // Kept here because the replot starts in one signal handler and ends in another.
    QElapsedTimer replotClock;
};

// Counts and times the replots and paints of the charts it watches. A
// paint is timed by delivering it from the filter.
class ChartWatch final : public QObject {
public:
    std::map<std::string, ChartWork> work;
    // The map sorts by name; this keeps the order of the Watch calls for the report.
    std::vector<std::string> order;

    // Names must differ: two charts under one name would add up in the same ChartWork and be
    // reported twice.
    void Watch(platform::ui::Chart* chart, const std::string& name) {
        order.push_back(name);
        names_[chart] = name;
        // The handlers below keep this pointer. It stays valid while more charts are added,
        // because a std::map does not move its elements on insertion.
        ChartWork* entry = &work[name];
        QObject::connect(chart, &QCustomPlot::beforeReplot, this, [entry] { entry->replotClock.start(); });
        QObject::connect(chart, &QCustomPlot::afterReplot, this, [entry] {
            ++entry->replots;
            entry->replotMs += static_cast<double>(entry->replotClock.nsecsElapsed()) / 1e6;
        });
        chart->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A paint that arrives while another is being delivered passes through uncounted, since
        // its time already falls within the outer one.
        if (event->type() != QEvent::Paint || delivering_) return QObject::eventFilter(watched, event);
        const auto name = names_.find(watched);
        if (name == names_.end()) return QObject::eventFilter(watched, event);
        ChartWork& entry = work[name->second];
        QElapsedTimer clock;
        clock.start();
        delivering_ = true;
        // QWidget makes event() protected while QObject has it public, hence the cast. The call is
        // virtual, so the chart's own handling still runs, and a direct call does not pass through
        // the event filters again.
        static_cast<QObject*>(watched)->event(event);
        delivering_ = false;
        ++entry.paints;
        entry.paintMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // The chart has already had the event; returning false would make Qt deliver it a second
        // time. Returning true also keeps it from filters installed before this one.
        return true;
    }

private:
    std::map<QObject*, std::string> names_;
    bool delivering_ = false;
};

// Notes when the watched objects get events of one type (the latest time):
// the window's message receiver its messages (the last one before the file
// is shown is the reader's final message), the loading panel its hiding
// (the file is built and the views are about to take it).
class EventClock final : public QObject {
public:
    // The clock is held by reference and must outlive this object. The test is a plain function
    // pointer, so a lambda passed here cannot capture anything.
    EventClock(const SinceMain& clock, bool (*counts)(QEvent::Type)) : clock_(clock), counts_(counts) {}
    // Set when the file is shown, so that later events cannot overwrite the time wanted.
    bool stopped = false;
    std::optional<qint64> lastAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!stopped && counts_(event->type())) lastAt = clock_.elapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    const SinceMain& clock_;
    bool (*counts_)(QEvent::Type);
};

// The order of these calls is the order of the chart lines in the report.
void WatchCharts(ChartWatch& watch, viewer::app::TJovMainForm& window) {
    watch.Watch(window.Navigator()->ChartNavigator(), "navigator");
    watch.Watch(window.Charts()->EventsChart()->Chart1(), "events chart");
    watch.Watch(window.Charts()->SelectedEventCharts()->Chart2(), "selected event");
    watch.Watch(window.Charts()->SelectedEventCharts()->ChartSpecAnalysis(), "spectrum");
    watch.Watch(window.SensorsChart()->ChartAllSensors(), "sensors chart");
}

// One measured open, in this process.
int Measure(const std::string& file, std::unique_ptr<viewer::TReadAhead> readAhead, int argc, char** argv,
            const SinceMain& sinceMain, double beforeMainMs) {
    const qint64 windowsLoadedAt = sinceMain.elapsed();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Home, settings and documents point into a temporary folder before the application and the
    // window exist, so the run does not use the user's own. Declared ahead of both, the folder is
    // removed only after they are gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());

    QApplication application(argc, argv);
    FirstPaint firstPaint;
    firstPaint.clock = &sinceMain;
    // Types from QEvent::User upwards are the range Qt leaves to programs for their own events.
    EventClock messages(sinceMain, [](QEvent::Type type) { return type >= QEvent::User; });
    EventClock loadingHidden(sinceMain, [](QEvent::Type type) { return type == QEvent::Hide; });
    ChartWatch watch;
    std::optional<qint64> builtAt;
    std::optional<qint64> showReturnedAt;
    std::optional<qint64> shownAt;
    {
        // The enclosing block destroys the window before the reader is timed on its own further
        // down.
        viewer::app::TJovMainForm window({QString::fromStdString(file)}, std::move(readAhead));
        builtAt = sinceMain.elapsed();
        WatchCharts(watch, window);
        // Must come after WatchCharts. Qt calls the filter installed last first, and ChartWatch
        // ends each paint it times by returning true; in the other order FirstPaint would not see
        // the paint and the loop would run until the five-minute timer.
        window.Charts()->EventsChart()->Chart1()->installEventFilter(&firstPaint);
        // Finds only the receivers that exist by now, so it has to follow the window's
        // construction.
        for (platform::ui::MessageWindow* receiver : window.findChildren<platform::ui::MessageWindow*>())
            receiver->installEventFilter(&messages);
        if (auto* panel = window.findChild<QWidget*>("pnlLoading")) panel->installEventFilter(&loadingHidden);
        // Subscribed after the window's views, so they have the file when the load ends.
        const auto shown = window.State().Subscribe([&](viewer::TStateChanges changes) {
            if (!changes.Has(viewer::TStateChange::Loading) || window.State().IsLoading()) return;
            // The load ended without a file. Quitting with shownAt still empty leads to the error
            // return after the block.
            if (!window.State().FileShown()) {
                QCoreApplication::quit();
                return;
            }
            shownAt = sinceMain.elapsed();
            messages.stopped = loadingHidden.stopped = true;
            firstPaint.armed = true;
        });
        // Upper bound for a load that does not end or a chart that does not paint; without it the
        // event loop would wait on.
        QTimer::singleShot(std::chrono::minutes(5), &application, &QCoreApplication::quit);
        window.show();  // opens the file named on the command line
        showReturnedAt = sinceMain.elapsed();
        QApplication::exec();
    }
    if (!firstPaint.paintedAt || !shownAt) {
        std::cerr << "the file was not shown, or its chart never painted\n";
        return 1;
    }
    // The two spans meet at main: 40 ms before it and a paint at 300 ms after it give 340 ms.
    const double startMs = beforeMainMs + static_cast<double>(*firstPaint.paintedAt);

    std::vector<double> loads;
    for (int i = 0; i < kReaderLoads; ++i) {
        const std::optional<double> load = bench::TimedReaderLoad(file);
        // One failed load ends the run before a report is printed.
        if (!load) return 1;
        loads.push_back(*load);
    }
    std::sort(loads.begin(), loads.end());
    const double readerMs = loads[loads.size() / 2];
    const auto ms = [](qint64 from, qint64 to) { return Ms(static_cast<double>(to - from)); };
    // Without a noted event the moment falls back to shownAt. If both are missing, the steps for
    // tables and for views read 0 ms and the reader step takes the whole span.
    const qint64 readerDoneAt = messages.lastAt.value_or(*shownAt);
    const qint64 builtFileAt = loadingHidden.lastAt.value_or(*shownAt);
    // Each step starts where the one before it ended, so the steps add up to the total in the
    // first line, apart from rounding. A new step has to split an existing one to keep this true.
    std::cout << "  process start to first painted chart: " << Ms(startMs) << "\n"
              << "  reader alone afterwards in this process: " << Ms(readerMs) << " (median of " << kReaderLoads
              << ", " << Ms(loads.front()) << " to " << Ms(loads.back()) << ")\n"
              << "  steps: before main " << Ms(beforeMainMs) << ", windows loaded " << ms(0, windowsLoadedAt)
              << ", window built " << ms(windowsLoadedAt, *builtAt) << ", shown "
              << ms(*builtAt, *showReturnedAt) << ", reader in the window " << ms(*showReturnedAt, readerDoneAt)
              << ", tables and chart data " << ms(readerDoneAt, builtFileAt) << ", views filled "
              << ms(builtFileAt, *shownAt) << ", first paint " << ms(*shownAt, *firstPaint.paintedAt) << "\n";
    for (const std::string& name : watch.order) {
        const ChartWork& entry = watch.work[name];
        std::cout << "  " << name << ": " << entry.replots << " replots (" << Ms(entry.replotMs) << "), "
                  << entry.paints << " paints (" << Ms(entry.paintMs) << ")\n";
    }
    std::cout << std::flush;
    return 0;
}

}  // namespace

// C linkage keeps the name unmangled, because the launcher asks for it as a string. The function
// owns begunRead from its first line, so the early return for too few arguments frees it too.
extern "C" int viewer_start_measure_main(int argc, char** argv, jov::viewer::TReadAhead* begunRead) {
    std::unique_ptr<jov::viewer::TReadAhead> readAhead(begunRead);
    const std::int64_t now = jov::bench::MonotonicNanoseconds();
    // The launcher puts this time into its environment before it loads the library.
    const std::int64_t mainAt = jov::bench::NanosecondsIn(jov::bench::kMainAtVariable, now);
    const std::int64_t forkedAt = jov::bench::NanosecondsIn(jov::bench::kForkedAtVariable, mainAt);
    if (argc < 2) return 2;
    return Measure(argv[1], std::move(readAhead), argc, argv, SinceMain(mainAt),
                   jov::bench::MillisecondsBetween(forkedAt, mainAt));
}
