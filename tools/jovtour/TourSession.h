// The two programs' real windows in one process, over a simulated logger on
// a pseudo-terminal: what the guided tour (jovtour) and the whole-flow tests
// drive. The device tool's main window finds the logger, reads its record
// into a data file and lists the file; its viewer button opens the file in
// the viewer's main window, in-process, instead of starting the program.
//
// Every wait runs the event loop until a condition holds, bounded by a
// generous timeout; none sleeps a fixed time.
#pragma once

#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/ubJovPortList.h"
#include "devicetool/app/uMain.h"
#include "devicetool/app/uMainAppFramePXNJOV420.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/clock.h"
#include "tests/sim/ScriptedDialogs.h"
#include "tests/sim/SimLogger.h"
#include "tools/jovsim/SimMission.h"
#include "viewer/app/uMain.h"

namespace jov::tour {

// Long enough for a loaded machine (sanitizers, parallel tests).
inline constexpr std::chrono::milliseconds kGenerousWait{90000};

// Runs the event loop until `done` holds (true) or `timeout` has passed
// (false).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kGenerousWait);

// HOME, XDG_CONFIG_HOME, XDG_DOCUMENTS_DIR and XDG_RUNTIME_DIR inside
// `home` (created), so a run never touches the user's own settings.
void UseHomeFolder(const std::string& home);

// The device tool's main window with the simulated logger offered through
// JOV_SERIAL_PORTS. Its scan probes only the ports that variable lists;
// the scan and battery timers are stopped, the steps below start the work.
class DeviceToolSession {
public:
    struct Options {
        std::uint32_t serialNumber = 421337;
        std::string loggerName = "JOVSIM";
        // Where read-out files go (created).
        std::string dataFolder;
        // The transfers' clock; a fake one lets a test skip the waits.
        platform::Clock* clock = &platform::SystemClock::instance();
        // The viewer button of the file list: the file to show.
        std::function<void(const std::string& file)> openInViewer;
    };

    explicit DeviceToolSession(Options options);
    // Closes the window (the frame saves its set-up page) before the
    // logger goes.
    ~DeviceToolSession();
    DeviceToolSession(const DeviceToolSession&) = delete;
    DeviceToolSession& operator=(const DeviceToolSession&) = delete;

    devicetool::TMainForm& window() { return *window_; }
    devicetool::TMainAppFramePXNJOV420& frame() { return *window_->mainFrame(); }
    testsim::SimLogger& logger() { return logger_; }
    const simmission::MissionSpec& mission() const { return mission_; }
    testsim::ScriptedDialogs& dialogs() { return dialogs_; }

    // Runs a port scan now and waits until the logger's tile is shown.
    bool ShowLoggerTile();
    // Selects the tile and presses "read record": waits until the file is
    // written and listed and the tile is idle again. The file's path, or ""
    // when the chain failed or did not end in time.
    std::string ReadOutRecord();
    // Opens the file list view (the viewer button of the action bar).
    void ShowFileList();
    // Opens and closes the mission set-up page; `whileOpen` runs in between.
    void VisitMissionSetup(const std::function<void()>& whileOpen);
    // The viewer button of the file list, on the newest file.
    void OpenNewestFileInViewer();
    // Why the last chain of the tile failed ("" when none did).
    std::string LastFailure();

private:
    devicetool::TFrameServices frameServices();
    static devicelink::TJovPortScanConfig scanConfig();
    devicetool::TfrmDevice* tile();
    bool tileIdle();

    Options options_;
    simmission::MissionSpec mission_;
    testsim::SimLogger logger_;
    testsim::ScriptedDialogs dialogs_;
    devicelink::TJovPortSearch search_{scanConfig()};
    devicetool::TFrameServices services_;
    std::unique_ptr<devicetool::TControllerJOV420> mainController_;
    std::unique_ptr<devicetool::TMainForm> window_;
};

// The viewer's main window, opened on a file as its command line would.
class ViewerSession {
public:
    explicit ViewerSession(const std::string& file);
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    viewer::app::TJovMainForm& window() { return *window_; }
    // Waits until the load has ended; true when the file is shown.
    bool WaitUntilShown();
    // The texts of the message boxes the window showed.
    std::vector<std::string> Messages() const;

private:
    testsim::ScriptedDialogs* dialogs_ = nullptr;  // owned by the window
    bool ended_ = false;  // the load ended: shown, rejected or failed
    bool shown_ = false;
    std::unique_ptr<viewer::app::TJovMainForm> window_;
    viewer::TViewerState::TSubscription loadWatch_;
};

}  // namespace jov::tour
