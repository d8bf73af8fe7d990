// The viewer's start on a logger file: from the process start to the first
// paint of the shock events chart with the file shown, against the reader
// thread's load of the same file alone, in the same run. Target: the start
// takes at most 1.3 times the reader's load, on each of three files:
//
//   full-memory.j420                a full logger memory, an environment row
//                                   every 97 rows (about 14,000)
//   full-memory-sparse-sensors.j420 the same with one every 997 rows (1,400)
//   full-memory-dense-sensors.j420  the same with one every 11 rows (127,000)
//
//   viewer_start_bench [FILE...]    (default: the three files above in the
//                                    current folder, written first when missing)
//
// Every open is measured in a process of its own (the program starts itself
// with --measure FILE), three times per file, the files taking turns. The
// reader alone runs in a process of its own too (--reader FILE), right
// before each open: the first load of a process pays for fresh memory, as
// the viewer's does, so a load repeated in a warm process is no fair floor.
// The warm figure (the median of three loads after the window, in the
// measured process, as this bench took it before) is printed beside it.
// Each run also prints where the time beyond the reader goes: the steps of
// the open and, per chart, its replots and paints until the first painted
// chart. The process start is the parent's clock right before its fork; the
// reader's process prints its own start up to main too (the loading of the
// program and its libraries, which the floor does not count and the open
// does). The summary gives each file's smallest, median and largest ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/ui/Chart.h"
#include "platform/ui/MessageWindow.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/fixtures/ReaderHarness.h"
#include "viewer/ViewerProcess.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uMainLoad.h"

namespace {

using namespace jov;

constexpr double kTarget = 1.3;
constexpr int kOverTarget = 3;
constexpr int kRuns = 3;
constexpr int kReaderLoads = 3;

struct BenchFile {
    const char* name;
    std::size_t environmentEvery;
};

constexpr BenchFile kFiles[] = {
    {"full-memory.j420", fixtures::kEnvironmentEvery},
    {"full-memory-sparse-sensors.j420", 997},
    {"full-memory-dense-sensors.j420", 11},
};

// The parent's monotonic clock right before it forked this process, when it
// started it (nanoseconds, in this variable).
constexpr const char* kForkedAtVariable = "JOV_BENCH_FORKED_AT_NS";

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Milliseconds from the process's start to now: from the parent's fork when
// it gave the time, else from /proc (in steps of 10 ms).
double MillisecondsSinceProcessStart() {
    if (const char* forkedAt = std::getenv(kForkedAtVariable)) {
        const double since = static_cast<double>(MonotonicNanoseconds() - std::atoll(forkedAt)) / 1e6;
        if (since >= 0) return since;
    }
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    std::ifstream uptimeFile("/proc/uptime");
    std::string uptime;
    uptimeFile >> uptime;
    const double started = platform::StrToFloatDef(field, 0) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (platform::StrToFloatDef(uptime, started) - started) * 1000;
}

std::string Ms(double ms) { return platform::FormatFloat("0", ms) + " ms"; }

// Stops the event loop at the first paint of the watched widget once armed.
class FirstPaint final : public QObject {
public:
    bool armed = false;
    std::optional<qint64> paintedAt;
    const QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && !paintedAt && event->type() == QEvent::Paint) {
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
    QElapsedTimer replotClock;
};

// Counts and times the replots and paints of the charts it watches. A
// paint is timed by delivering it from the filter.
class ChartWatch final : public QObject {
public:
    std::map<std::string, ChartWork> work;
    std::vector<std::string> order;

    void Watch(platform::ui::Chart* chart, const std::string& name) {
        order.push_back(name);
        names_[chart] = name;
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
        if (event->type() != QEvent::Paint || delivering_) return QObject::eventFilter(watched, event);
        const auto name = names_.find(watched);
        if (name == names_.end()) return QObject::eventFilter(watched, event);
        ChartWork& entry = work[name->second];
        QElapsedTimer clock;
        clock.start();
        delivering_ = true;
        static_cast<QObject*>(watched)->event(event);
        delivering_ = false;
        ++entry.paints;
        entry.paintMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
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
    EventClock(const QElapsedTimer& clock, bool (*counts)(QEvent::Type)) : clock_(clock), counts_(counts) {}
    bool stopped = false;
    std::optional<qint64> lastAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!stopped && counts_(event->type())) lastAt = clock_.elapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& clock_;
    bool (*counts_)(QEvent::Type);
};

void WatchCharts(ChartWatch& watch, viewer::app::TJovMainForm& window) {
    watch.Watch(window.Navigator()->ChartNavigator(), "navigator");
    watch.Watch(window.Charts()->EventsChart()->Chart1(), "events chart");
    watch.Watch(window.Charts()->SelectedEventCharts()->Chart2(), "selected event");
    watch.Watch(window.Charts()->SelectedEventCharts()->ChartSpecAnalysis(), "spectrum");
    watch.Watch(window.SensorsChart()->ChartAllSensors(), "sensors chart");
}

// One measured open, in this process.
int Measure(const std::string& file, int argc, char** argv, const QElapsedTimer& sinceMain, double beforeMainMs) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    viewer::SetUpViewerProcess();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());

    QApplication application(argc, argv);
    FirstPaint firstPaint;
    firstPaint.clock = &sinceMain;
    EventClock messages(sinceMain, [](QEvent::Type type) { return type >= QEvent::User; });
    EventClock loadingHidden(sinceMain, [](QEvent::Type type) { return type == QEvent::Hide; });
    ChartWatch watch;
    std::optional<qint64> builtAt;
    std::optional<qint64> showReturnedAt;
    std::optional<qint64> shownAt;
    {
        viewer::app::TJovMainForm window({QString::fromStdString(file)});
        builtAt = sinceMain.elapsed();
        WatchCharts(watch, window);
        window.Charts()->EventsChart()->Chart1()->installEventFilter(&firstPaint);
        for (platform::ui::MessageWindow* receiver : window.findChildren<platform::ui::MessageWindow*>())
            receiver->installEventFilter(&messages);
        if (auto* panel = window.findChild<QWidget*>("pnlLoading")) panel->installEventFilter(&loadingHidden);
        // Subscribed after the window's views, so they have the file when the load ends.
        const auto shown = window.State().Subscribe([&](viewer::TStateChanges changes) {
            if (!changes.Has(viewer::TStateChange::Loading) || window.State().IsLoading()) return;
            if (!window.State().FileShown()) {
                QCoreApplication::quit();
                return;
            }
            shownAt = sinceMain.elapsed();
            messages.stopped = loadingHidden.stopped = true;
            firstPaint.armed = true;
        });
        QTimer::singleShot(std::chrono::minutes(5), &application, &QCoreApplication::quit);
        window.show();  // opens the file named on the command line
        showReturnedAt = sinceMain.elapsed();
        QApplication::exec();
    }
    if (!firstPaint.paintedAt || !shownAt) {
        std::cerr << "the file was not shown, or its chart never painted\n";
        return 1;
    }
    const double startMs = beforeMainMs + static_cast<double>(*firstPaint.paintedAt);

    std::vector<double> loads;
    for (int i = 0; i < kReaderLoads; ++i) {
        QElapsedTimer readerClock;
        readerClock.start();
        const fixtures::LoadOutcome loaded = fixtures::LoadWithReader(file, {}, std::chrono::minutes(5));
        loads.push_back(static_cast<double>(readerClock.elapsed()));
        if (!loaded.done()) {
            std::cerr << "the reader failed on " << file << "\n";
            return 1;
        }
    }
    std::sort(loads.begin(), loads.end());
    const double readerMs = loads[loads.size() / 2];
    const auto ms = [](qint64 from, qint64 to) { return Ms(static_cast<double>(to - from)); };
    const qint64 readerDoneAt = messages.lastAt.value_or(*shownAt);
    const qint64 builtFileAt = loadingHidden.lastAt.value_or(*shownAt);
    std::cout << "  process start to first painted chart: " << Ms(startMs) << "\n"
              << "  reader alone afterwards in this process: " << Ms(readerMs) << " (median of " << kReaderLoads
              << ", " << Ms(loads.front()) << " to " << Ms(loads.back()) << ")\n"
              << "  steps: before main " << Ms(beforeMainMs) << ", window built " << ms(0, *builtAt) << ", shown "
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

// One load by the reader thread in this fresh process.
int MeasureReader(const std::string& file, double beforeMainMs) {
    QElapsedTimer clock;
    clock.start();
    const fixtures::LoadOutcome loaded = fixtures::LoadWithReader(file, {}, std::chrono::minutes(5));
    const auto elapsed = static_cast<double>(clock.elapsed());
    if (!loaded.done()) {
        std::cerr << "the reader failed on " << file << "\n";
        return 1;
    }
    std::cout << "  reader alone in a process of its own: " << Ms(elapsed) << " (not counted: its start to main "
              << Ms(beforeMainMs) << ")\n"
              << std::flush;
    return 0;
}

void WriteMissing(const BenchFile& file) {
    if (std::filesystem::exists(file.name)) return;
    std::cout << "writing " << file.name << " ..." << std::endl;
    fixtures::WriteBytes(file.name, fixtures::CompressZlib(fixtures::FullMemoryContent(file.environmentEvery), 1));
}

// The number after `label` in a child's output.
std::optional<double> ValueAfter(const std::string& output, const std::string& label) {
    const std::size_t at = output.find(label);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + label.size();
    return platform::StrToFloatDef(output.substr(from, output.find(' ', from) - from), 0);
}

// Runs `self mode file`, passes its output on and returns it.
std::optional<std::string> RunChild(const std::string& self, const char* mode, const std::string& file) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const std::string forkedAt = std::to_string(MonotonicNanoseconds());
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kForkedAtVariable, forkedAt.c_str(), 1);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(self.c_str(), self.c_str(), mode, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    std::cout << output << std::flush;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

struct Ratios {
    std::vector<double> fresh;  // against the reader in a process of its own
    std::vector<double> warm;   // against the reader afterwards in the measured process
};

// One run on one file: the reader alone, then the open; false on failure.
bool RunOnce(const std::string& self, const std::string& file, int run, Ratios& ratios) {
    std::cout << "file " << file << ", run " << run + 1 << "\n" << std::flush;
    const std::optional<std::string> reader = RunChild(self, "--reader", file);
    const std::optional<std::string> open = RunChild(self, "--measure", file);
    if (!reader || !open) return false;
    const std::optional<double> fresh = ValueAfter(*reader, "process of its own: ");
    const std::optional<double> start = ValueAfter(*open, "first painted chart: ");
    const std::optional<double> warm = ValueAfter(*open, "in this process: ");
    if (!fresh || !start || !warm || *fresh <= 0 || *warm <= 0) return false;
    ratios.fresh.push_back(*start / *fresh);
    ratios.warm.push_back(*start / *warm);
    std::cout << "  ratio: " << platform::FormatFloat("0.00", *start / *fresh) << " (target <= "
              << platform::FormatFloat("0.0", kTarget) << "); against the warm reader "
              << platform::FormatFloat("0.00", *start / *warm) << "\n"
              << std::flush;
    return true;
}

// "smallest / median / largest"; sorts the values.
std::string Spread(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return platform::FormatFloat("0.00", values.front()) + " / " +
           platform::FormatFloat("0.00", values[values.size() / 2]) + " / " +
           platform::FormatFloat("0.00", values.back());
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    const double beforeMainMs = MillisecondsSinceProcessStart();
    if (argc == 3 && std::strcmp(argv[1], "--measure") == 0) return Measure(argv[2], 1, argv, sinceMain, beforeMainMs);
    if (argc == 3 && std::strcmp(argv[1], "--reader") == 0) return MeasureReader(argv[2], beforeMainMs);

    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty()) {
        for (const BenchFile& file : kFiles) {
            WriteMissing(file);
            files.emplace_back(file.name);
        }
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::map<std::string, Ratios> ratios;
    for (int run = 0; run < kRuns; ++run) {
        for (const std::string& file : files) {
            if (!RunOnce(self, file, run, ratios[file])) return 1;
        }
    }
    int result = 0;
    std::cout << "summary: ratio of " << kRuns << " runs, smallest / median / largest (target <= "
              << platform::FormatFloat("0.0", kTarget) << ")\n";
    for (const std::string& file : files) {
        Ratios& each = ratios[file];
        const std::string fresh = Spread(each.fresh);
        if (each.fresh[each.fresh.size() / 2] > kTarget) result = kOverTarget;
        std::cout << "  " << file << ": " << fresh << "; against the warm reader " << Spread(each.warm) << "\n";
    }
    return result;
}
