/*
 * Builds the tool's top-level window around the frame that the controller supplies, and passes two
 * events on to that frame: the window closing and a serial port arriving or leaving. FormCreate is
 * to run before showForm, whose delayed autostart call goes through the controller pointer kept
 * there. Port changes come from a monitor whose file descriptor is watched by Qt's event loop.
 * When the start lock cannot be used, a message and an exit code take the window's place.
 */
#include "devicetool/app/uMain.h"

#include <QCloseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ucWinTools.h"
#include "devicetool/app/uMainAppFramePXNJOV420.h"
#include "platform/folders.h"
#include "platform/dialogs.h"
#include "platform/portmonitor.h"
#include "platform/singleinstance.h"

namespace jov::devicetool {

QString MainFormCaption() {
    return QStringLiteral("JOV420 Dashboard v") + QString::fromStdString(common::GetFileVersionText(platform::ProgramPath()));
}

int ReportLockFailure(const platform::SingleInstanceLock& lock, platform::DialogService& dialogs) {
    const std::string file = lock.path().empty() ? std::string() : " " + lock.path();
    const std::string text =
        "The device tool cannot start: its lock file" + file + " cannot be used (" + lock.failure() + ").";
    dialogs.messageBox({"JOV420 Dashboard", text, platform::MessageIcon::Error, platform::MessageButton::Ok,
                        platform::MessageButton::Ok})
        .wait();
    return 1;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    // The tool has no selector frame: no selector panel, no status bar.
    statusBar()->hide();
    auto* MainAppPanel = new QWidget(this);
    MainAppPanel->setObjectName(QStringLiteral("MainAppPanel"));
    auto* layout = new QVBoxLayout(MainAppPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(MainAppPanel);
}

TMainForm::~TMainForm() {
    // The frame goes first: it saves the set-up page and frees the tiles.
    if (FController != nullptr) FController->setGUIMainFrame(nullptr);
    // The controller's pointer is cleared before this delete, so it is not left pointing at a
    // freed frame. FFrame is a QPointer: if Qt has deleted the frame already it reads null, and
    // deleting null does nothing.
    delete FFrame.data();
}

void TMainForm::FormCreate(TController& controller) {
    FController = &controller;
    setWindowTitle(MainFormCaption());
    if (const TBaseFrameRef makeFrame = controller.getREF_GUIMainFrame()) {
        std::unique_ptr<TBaseFrame> frame = makeFrame();
        // A frame of another type is not placed: the unique_ptr frees it at the end of the block
        // and the central panel stays empty.
        if (auto* widget = dynamic_cast<TMainAppFramePXNJOV420*>(frame.get())) {
            centralWidget()->layout()->addWidget(widget);  // the panel owns it from here
            FFrame = widget;
            controller.setGUIMainFrame(frame.release());
        }
    }
    setMinimumSize(kMinWidth, kMinHeight);
    watchPorts();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FFrame) FFrame->FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::showForm() {
    const QScreen* screen = this->screen();
    // A screen 1920 pixels wide is still maximized, one of 1921 gets the normal size. With no
    // screen known the window is maximized too.
    if (screen == nullptr || screen->geometry().width() <= kMaximizeUpTo) {
        showMaximized();
    } else {
        show();
    }
    // The first idle moment: the controller's autostart hook, once.
    QTimer::singleShot(0, this, [this] {
        if (FController != nullptr) FController->checkAutostart();
    });
}

void TMainForm::WMDeviceChange() {
    if (FFrame) FFrame->WMDeviceChange();
}

void TMainForm::watchPorts() {
    FPortMonitor = std::make_unique<platform::PortMonitor>(
        [this](platform::PortMonitor::Change, const std::string&) { WMDeviceChange(); });
    // Without a working monitor no notifier is made, and the window runs on without port events.
    if (!FPortMonitor->available()) return;
    FPortNotifier = new QSocketNotifier(FPortMonitor->fd(), QSocketNotifier::Read, this);
    connect(FPortNotifier, &QSocketNotifier::activated, this, [this] { FPortMonitor->dispatch(); });
}

}  // namespace jov::devicetool
