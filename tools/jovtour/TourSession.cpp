/*
 * Runs the device tool's and the viewer's real windows in the calling process and steers them by
 * calling their slots, clicking their buttons and pumping the Qt event loop. DeviceToolSession
 * prepares a simulated logger, publishes its port path in the environment, then builds controller
 * and main window over services that point back into the session. ShowLoggerTile has to succeed
 * before ReadOutRecord can find a tile to work on. A file opened from the list leaves through the
 * openInViewer callback, where the caller can create a ViewerSession, which learns from the
 * viewer's state when loading has ended.
 */
#include "tools/jovtour/TourSession.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QObject>
#include <cstdlib>
#include <filesystem>

#include "common/ucJovDlg.h"
#include "common/ucJovReg.h"
#include "devicelink/ubTransferCom.h"
#include "devicetool/app/fmeDevice.h"
#include "devicetool/ubController.h"
#include "platform/portlist.h"
#include "tests/sim/SimProtocolA.h"
#include "viewer/app/uMainLoad.h"

namespace jov::tour {

// qWaitFor takes its limit as an int of milliseconds, so the timeout has to fit one; the default
// of 90000 does.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void UseHomeFolder(const std::string& home) {
    namespace fs = std::filesystem;
    const std::pair<const char*, std::string> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DOCUMENTS_DIR", home + "/Documents"},
        {"XDG_RUNTIME_DIR", home + "/run"},
    };
    // Overwrites values already in the environment. This has to run before anything reads its
    // settings folder from these variables.
    for (const auto& [name, path] : folders) {
        fs::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    }
    // The XDG rules want the runtime folder accessible to its owner alone (0700), whatever the
    // umask gave it on creation.
    fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
}

// ---------------------------------------------------------------------------
// DeviceToolSession

DeviceToolSession::DeviceToolSession(Options options)
    : options_(std::move(options)),
      mission_(simmission::DefaultMission()),
      logger_(simmission::MissionLoggerState(options_.serialNumber, options_.loggerName)) {
    // Commands and flash content are in place before the port path is published, so a scan can't
    // meet a half-prepared logger.
    testsim::InstallProtocolA(logger_);
    simmission::LoadMission(logger_, mission_);
    ::setenv("JOV_SERIAL_PORTS", logger_.portPath().c_str(), 1);

    std::filesystem::create_directories(options_.dataFolder);
    common::Settings.sRegFileDir = options_.dataFolder + "/";  // a folder name ends with its delimiter
    common::Settings.sRegFileExt = ".j420";
    common::Settings.sJOV = "JOV420_";
    common::ReaderSettings.FileMode = 1;  // automatic file names, no save dialog
    common::JovDlg.SetService(&dialogs_);
    devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();

    // Filled before the controller and window exist, because the mainFrame callback below hands
    // services_ to the frame it creates.
    services_ = frameServices();
    devicetool::TControllerServices controllerServices;
    controllerServices.dialogs = &dialogs_;
    controllerServices.clock = options_.clock;
    controllerServices.mainFrame = [this] {
        return std::make_unique<devicetool::TMainAppFramePXNJOV420>(services_);
    };
    mainController_ = devicetool::TController::Create<devicetool::TControllerJOV420>(controllerServices);
    window_ = std::make_unique<devicetool::TMainForm>();
    window_->FormCreate(*mainController_);
    // The steps below start the scans; no timer runs beside them.
    frame().findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    frame().findChild<QTimer*>(QStringLiteral("BatTimer"))->stop();
    window_->resize(devicetool::TMainForm::kMinWidth, devicetool::TMainForm::kMinHeight);
    window_->show();
}

// Takes down in the reverse order of construction. The controller list and the dialog service are
// globals, so member destruction alone would not release them; the service points at dialogs_,
// which dies right after this body and must not stay registered.
DeviceToolSession::~DeviceToolSession() {
    window_.reset();  // joins every tile's transfer
    mainController_.reset();
    devicetool::ControllerList.reset();
    common::JovDlg.SetService(nullptr);
}

// The services hold raw pointers to members and callbacks that capture this, so the session has to
// outlive the window that uses them.
devicetool::TFrameServices DeviceToolSession::frameServices() {
    devicetool::TFrameServices services;
    services.dialogs = &dialogs_;
    services.clock = options_.clock;
    services.opener = [this](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
        auto port = devicelink::OpenComPort(name, baud, mode, *options_.clock);
        if (!port) return nullptr;
        // Generous reply time-outs: a loaded machine must not turn a slow
        // reply into a failure.
        const std::chrono::milliseconds reply{3000};
        port->setTimeouts({std::chrono::milliseconds(1), reply, std::chrono::milliseconds(0), reply});
        // The bytes reach the logger before the tool purges or closes.
        return logger_.linkPort(std::move(port));
    };
    services.portSearch = &search_;
    services.launchViewer = [this](const std::string& file, bool viewer) {
        if (viewer && options_.openInViewer) options_.openInViewer(file);
    };
    return services;
}

// Initializes search_, which happens before the constructor body sets JOV_SERIAL_PORTS. The
// variable is therefore read inside the callback, at each listing, and not while the configuration
// is built.
devicelink::TJovPortScanConfig DeviceToolSession::scanConfig() {
    devicelink::TJovPortScanConfig config;
    // Only the simulated logger: the machine's own serial ports stay closed.
    config.listPorts = [] { return platform::ListSerialPorts("/nonexistent", std::getenv("JOV_SERIAL_PORTS")); };
    config.windowsVersionCode = 5;
    return config;
}

// The first tile, or null as long as no scan has added one.
devicetool::TfrmDevice* DeviceToolSession::tile() { return frame().tileCount() > 0 ? frame().tile(0) : nullptr; }

// A missing tile counts as not idle, so waits on this can't end before there is a tile.
bool DeviceToolSession::tileIdle() {
    devicetool::TfrmDevice* device = tile();
    return device != nullptr && !device->chain().isProcessing() &&
           device->chain().controller().transfer() == nullptr;
}

// Calls the handler of the stopped timer directly, which makes the moment of the scan the caller's
// choice.
bool DeviceToolSession::ShowLoggerTile() {
    frame().Timer1Timer();
    return WaitUntil([this] { return tile() != nullptr && tile()->chain().visible && tileIdle(); });
}

std::string DeviceToolSession::ReadOutRecord() {
    devicetool::TfrmDevice* device = tile();
    if (device == nullptr) return {};
    if (!device->chain().isChecked) QTest::mouseClick(device, Qt::LeftButton, {}, QPoint(20, 20));
    // Taken before the click, as the new file is recognized only by the list growing.
    const std::size_t filesBefore = frame().fileList().size();
    frame().findChild<QAbstractButton*>(QStringLiteral("btnRead"))->click();
    // Idle alone could already hold before the chain has got going, so a sign of an outcome is
    // needed too. With 2 files listed before, the wait ends on a third file or on a result other
    // than tfprUNKNOWN.
    const bool ended = WaitUntil([&] {
        return tileIdle() && (frame().fileList().size() > filesBefore ||
                              device->chain().FFormatResult != devicetool::TfrmProgressResult::tfprUNKNOWN);
    });
    // A chain that ended with a result but left the list at its old length has produced no file,
    // so the last entry would be an older one.
    if (!ended || frame().fileList().size() == filesBefore) return {};
    return frame().fileList().back();
}

void DeviceToolSession::ShowFileList() {
    if (frame().currentView() != devicetool::TGUICurView::tgcvSHOCKV) frame().btnSVClick();
}

void DeviceToolSession::VisitMissionSetup(const std::function<void()>& whileOpen) {
    frame().btnConfClick();
    whileOpen();
    frame().btnSetUpCancelClick();
}

void DeviceToolSession::OpenNewestFileInViewer() {
    ShowFileList();
    frame().findChild<QAbstractButton*>(QStringLiteral("btnOpenFileSV"))->click();
}

std::string DeviceToolSession::LastFailure() {
    devicetool::TfrmDevice* device = tile();
    if (device == nullptr) return "no logger tile";
    return device->chain().FsAnswer;
}

// ---------------------------------------------------------------------------
// ViewerSession

ViewerSession::ViewerSession(const std::string& file) {
    // The window takes ownership of the dialogs; the raw pointer kept here is valid only while the
    // window lives.
    auto dialogs = std::make_unique<testsim::ScriptedDialogs>();
    dialogs_ = dialogs.get();
    window_ = std::make_unique<viewer::app::TJovMainForm>(QStringList{QString::fromStdString(file)},
                                                          std::move(dialogs));
    viewer::TViewerState& state = window_->State();
    // Subscribed before show() starts the load, so that even a quick end is noticed. The start of
    // loading also reports a Loading change, which the IsLoading check filters out.
    loadWatch_ = state.Subscribe([this, &state](viewer::TStateChanges changes) {
        if (!changes.Has(viewer::TStateChange::Loading) || state.IsLoading()) return;
        ended_ = true;
        shown_ = state.FileShown();
    });
    window_->resize(1600, 900);
    window_->show();  // opens the command line's file
}

ViewerSession::~ViewerSession() { window_.reset(); }

// False both on a timeout and when the load ended without showing the file; Messages can help to
// tell why.
bool ViewerSession::WaitUntilShown() {
    return WaitUntil([this] { return ended_; }) && shown_;
}

std::vector<std::string> ViewerSession::Messages() const {
    std::vector<std::string> texts;
    for (const auto& query : dialogs_->messageQuestions()) texts.push_back(query.text);
    return texts;
}

}  // namespace jov::tour
