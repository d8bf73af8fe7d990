// jovtour: a guided tour of the main job, without a logger and without a
// person at the screen. It drives the two programs' real windows in one
// process over a simulated logger on a pseudo-terminal: the device tool
// finds the logger and shows its tile, reads its record into a data file and
// lists the file, and opens it in the viewer, which shows its sensors,
// shocks, the selected event with its spectrum and the tables. Each step
// saves a screenshot and prints its path and what it shows; the exit code
// is 0 only when every step succeeded.
//
//   jovtour --screens DIR --home DIR
//
// The home folder takes HOME and the XDG folders (settings, data files), so
// the tour never touches the user's own. Without a display the tour uses
// Qt's offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Skins.h"
#include "tools/jovtour/TourSession.h"
#include "viewer/ViewerProcess.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsShock.h"

namespace {

using namespace jov;

struct Arguments {
    std::string screens;
    std::string home;
};

std::optional<Arguments> ParseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--screens") {
            arguments.screens = argv[i + 1];
        } else if (name == "--home") {
            arguments.home = argv[i + 1];
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || arguments.screens.empty() || arguments.home.empty()) return std::nullopt;
    // The file list and the viewer's caption show whole paths.
    arguments.screens = std::filesystem::absolute(arguments.screens).lexically_normal().string();
    arguments.home = std::filesystem::absolute(arguments.home).lexically_normal().string();
    return arguments;
}

// The tour's state between its steps, and its report.
class Tour {
public:
    explicit Tour(Arguments arguments) : arguments_(std::move(arguments)) {
        std::filesystem::create_directories(arguments_.screens);
    }

    // Runs one step; prints "ok" with the screenshot or "FAILED" with why.
    bool Step(const char* name, const std::string& shows, const std::function<std::string()>& run) {
        const std::string failure = run();
        if (!failure.empty()) {
            std::cout << "FAILED  " << name << ": " << failure << std::endl;
            ++failures_;
            return false;
        }
        std::cout << "ok      " << name << "\n        " << lastShot_ << "\n        shows " << shows << std::endl;
        return true;
    }

    // Saves a screenshot of `widget` as <screens>/tour_<name>.png; "" or why not.
    std::string Shoot(QWidget& widget, const char* name) {
        Settle();
        lastShot_ = arguments_.screens + "/tour_" + name + ".png";
        return widget.grab().save(QString::fromStdString(lastShot_)) ? std::string{}
                                                                     : "could not write " + lastShot_;
    }

    int failures() const { return failures_; }

    std::unique_ptr<tour::DeviceToolSession> deviceTool;
    std::unique_ptr<tour::ViewerSession> viewer;
    std::string dataFile;

private:
    // Lets queued layouts, repaints and chart replots run before a grab.
    static void Settle() {
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    Arguments arguments_;
    std::string lastShot_;
    int failures_ = 0;
};

// The viewer opens as its program does: the skin of the viewer on its window.
void OpenViewer(Tour& tour, const std::string& file) {
    tour.viewer = std::make_unique<tour::ViewerSession>(file);
    platform::ui::ApplySkin(tour.viewer->window(), platform::ui::kSkinOffice2013White);
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : " | ") + text;
    return all;
}

bool RunDeviceToolSteps(Tour& tour, const std::string& dataFolder) {
    tour::DeviceToolSession::Options options;
    options.dataFolder = dataFolder;
    options.openInViewer = [&tour](const std::string& file) { OpenViewer(tour, file); };
    tour.deviceTool = std::make_unique<tour::DeviceToolSession>(options);
    tour::DeviceToolSession& tool = *tour.deviceTool;

    if (!tour.Step("devicetool_tile", "the device tool with the simulated logger (SN 421337) as a tile in "
                                      "\"1. Connect Data Loggers\"",
                   [&]() -> std::string {
                       if (!tool.ShowLoggerTile()) return "no logger tile appeared: " + tool.LastFailure();
                       return tour.Shoot(tool.window(), "devicetool_tile");
                   })) {
        return false;
    }
    tour.Step("devicetool_setup", "the mission set-up page (\"2. Start required Dashboard action\" -> set up)",
              [&] {
                  std::string shot;
                  tool.VisitMissionSetup([&] { shot = tour.Shoot(tool.window(), "devicetool_setup"); });
                  return shot;
              });
    return tour.Step("devicetool_file_row", "after the read-out: the file list with the new data file at position 1",
                     [&]() -> std::string {
                         tour.dataFile = tool.ReadOutRecord();
                         if (tour.dataFile.empty()) return "the read-out wrote no file: " + tool.LastFailure();
                         tool.ShowFileList();
                         return tour.Shoot(tool.window(), "devicetool_file_row");
                     });
}

void RunViewerSteps(Tour& tour) {
    const bool shown = tour.Step("viewer_shocks", "the viewer on the read-out file: the shocks chart with the "
                                                  "strongest event selected and its X, Y, Z and total curves",
                                 [&]() -> std::string {
                                     tour.deviceTool->OpenNewestFileInViewer();
                                     if (!tour.viewer) return "the file list's viewer button opened nothing";
                                     if (!tour.viewer->WaitUntilShown()) {
                                         return "the viewer did not show the file: " + Joined(tour.viewer->Messages());
                                     }
                                     // Qt's offscreen screen is smaller than the window.
                                     tour.viewer->window().resize(1600, 900);
                                     tour.viewer->window().actSetViewShockExecute();
                                     return tour.Shoot(tour.viewer->window(), "viewer_shocks");
                                 });
    if (!shown) return;
    viewer::app::TJovMainForm& window = tour.viewer->window();
    tour.Step("viewer_spectrum", "the selected event with its spectrum (FFT bars) instead of the curves", [&] {
        window.Charts()->SelectedEventCharts()->SpectrumSwitch()->setChecked(true);
        std::string shot = tour.Shoot(window, "viewer_spectrum");
        window.Charts()->SelectedEventCharts()->SpectrumSwitch()->setChecked(false);
        return shot;
    });
    tour.Step("viewer_sensors",
              "the Overview view: temperature on the left axis and pressure on the right one, as a user assigns them",
              [&] {
        window.actSetViewOverviewExecute();
        window.AssignSensorToAxis(viewer::TSensorAxis::LeftInner, viewer::TSensorItem::Temp);
        window.AssignSensorToAxis(viewer::TSensorAxis::RightInner, viewer::TSensorItem::Pressure);
        return tour.Shoot(window, "viewer_sensors");
    });
    tour.Step("viewer_tables", "the tables: shocks, sensor readings and battery readings in their panels", [&] {
        window.actSetViewShockExecute();
        for (const char* name : {"dxDockPanelMissionDetails", "dxDockPanelSensorGridTemp", "dxDockPanelSensorGridBattery"}) {
            if (auto* dock = window.findChild<QDockWidget*>(QString::fromLatin1(name))) dock->show();
        }
        return tour.Shoot(window, "viewer_tables");
    });
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: jovtour --screens DIR --home DIR\n";
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    std::filesystem::remove_all(arguments->home);
    tour::UseHomeFolder(arguments->home);
    viewer::SetUpViewerProcess();
    QApplication application(argc, argv);

    Tour tour(*arguments);
    if (RunDeviceToolSteps(tour, arguments->home + "/Documents/JOV/data")) RunViewerSteps(tour);
    // The viewer stops its reader and the device tool joins its transfers
    // before the logger goes.
    tour.viewer.reset();
    tour.deviceTool.reset();
    if (tour.failures() > 0) {
        std::cout << tour.failures() << " step(s) failed" << std::endl;
        return 1;
    }
    std::cout << "every step succeeded; data file: " << tour.dataFile << std::endl;
    return 0;
}
