// TMainForm: the device tool's main window. It asks the controller for the
// main frame, places it, sizes itself and tells the frame when a serial
// port arrives or leaves.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "devicetool/ubController.h"

class QSocketNotifier;

namespace jov::platform {
class DialogService;
class PortMonitor;
class SingleInstanceLock;
}

namespace jov::devicetool {

class TMainAppFramePXNJOV420;

// "JOV420 Dashboard v" + the program's version text.
QString MainFormCaption();

// The single-instance lock could not be had for another reason than another
// instance holding it (which ends the start silently): a message box
// naming the lock file and why. Returns the program's exit code, 1.
int ReportLockFailure(const platform::SingleInstanceLock& lock, platform::DialogService& dialogs);

class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1600;
    static constexpr int kMinHeight = 900;
    // Screens up to this width show the window maximized.
    static constexpr int kMaximizeUpTo = 1920;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Caption, the controller's main frame, size; the port monitor.
    void FormCreate(TController& controller);
    // Shows the window maximized, or normal on a screen wider than 1920.
    void showForm();
    TMainAppFramePXNJOV420* mainFrame() const { return FFrame; }
    // A port arrived or left: the frame starts or defers a scan.
    void WMDeviceChange();

protected:
    // The frame saves the set-up page while the window can still tell why
    // something could not be stored.
    void closeEvent(QCloseEvent* event) override;

private:
    void watchPorts();

    QPointer<TMainAppFramePXNJOV420> FFrame;
    TController* FController = nullptr;
    std::unique_ptr<platform::PortMonitor> FPortMonitor;
    QSocketNotifier* FPortNotifier = nullptr;
};

}  // namespace jov::devicetool
