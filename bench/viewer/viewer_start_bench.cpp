// The viewer's start on a full logger memory: from the process start to the
// first paint of the shock events chart with the file shown, against the
// reader thread's load of the same file alone, in the same run. Target: the
// start takes at most twice the reader's load.
//
//   viewer_start_bench [FILE]   (default: full-memory.j420 in the current
//                                folder, written first when missing)
//
// Writing the file takes seconds, so a run that writes it starts itself
// again as a child process: the measured process only opens it.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "platform/format.h"
#include "platform/ui/Chart.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/fixtures/ReaderHarness.h"
#include "viewer/ViewerProcess.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsEvents.h"
#include "viewer/app/uMainLoad.h"

namespace {

using namespace jov;

// Seconds from the process's start to now, from /proc (10 ms steps).
double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    std::ifstream uptimeFile("/proc/uptime");
    std::string uptime;
    uptimeFile >> uptime;
    const double started = platform::StrToFloatDef(field, 0) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return platform::StrToFloatDef(uptime, started) - started;
}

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

std::string Ms(double ms) { return platform::FormatFloat("0", ms) + " ms"; }

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    const double beforeMainMs = SecondsSinceProcessStart() * 1000;
    const std::string file = argc > 1 ? argv[1] : "full-memory.j420";
    if (!std::filesystem::exists(file)) {
        std::cout << "writing " << file << " ..." << std::endl;
        fixtures::WriteBytes(file, fixtures::CompressZlib(fixtures::FullMemoryContent(), 1));
        // The measured run is a process of its own, started after the writing.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(self.c_str(), self.c_str(), file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
        return WEXITSTATUS(status);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    viewer::SetUpViewerProcess();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());

    QApplication application(argc, argv);
    FirstPaint firstPaint;
    firstPaint.clock = &sinceMain;
    std::optional<qint64> shownAt;
    {
        viewer::app::TJovMainForm window({QString::fromStdString(file)});
        window.Charts()->EventsChart()->Chart1()->installEventFilter(&firstPaint);
        const auto watch = window.State().Subscribe([&](viewer::TStateChanges changes) {
            if (!changes.Has(viewer::TStateChange::Loading) || window.State().IsLoading()) return;
            if (!window.State().FileShown()) {
                QCoreApplication::quit();
                return;
            }
            shownAt = sinceMain.elapsed();
            firstPaint.armed = true;
        });
        QTimer::singleShot(std::chrono::minutes(5), &application, &QCoreApplication::quit);
        window.show();
        QApplication::exec();
    }
    if (!firstPaint.paintedAt) {
        std::cerr << "the file was not shown, or its chart never painted\n";
        return 1;
    }
    const double startMs = beforeMainMs + static_cast<double>(*firstPaint.paintedAt);

    QElapsedTimer readerClock;
    readerClock.start();
    const fixtures::LoadOutcome loaded = fixtures::LoadWithReader(file, {}, std::chrono::minutes(5));
    const double readerMs = static_cast<double>(readerClock.elapsed());
    if (!loaded.done()) {
        std::cerr << "the reader failed on " << file << "\n";
        return 1;
    }
    std::cout << "process start to first painted chart: " << Ms(startMs) << " (before main " << Ms(beforeMainMs)
              << ", file shown at " << Ms(beforeMainMs + static_cast<double>(*shownAt)) << ")\n"
              << "reader thread alone:                  " << Ms(readerMs) << "\n"
              << "ratio: " << platform::FormatFloat("0.00", startMs / readerMs) << " (target <= 2)" << std::endl;
    return startMs <= 2 * readerMs ? 0 : 3;
}
