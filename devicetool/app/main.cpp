// jovPXN420: the JOV420 device tool.
#include <QApplication>
#include <QWidget>
#include <memory>

#include "common/ucJovDlg.h"
#include "common/ucJovReg.h"
#include "common/ucWinTools.h"
#include "devicetool/app/uMain.h"
#include "devicetool/app/uMainAppFramePXNJOV420.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/singleinstance.h"
#include "platform/ui/QtDialogService.h"

namespace {

using namespace jov;

// Clears the data file dialog's service before the service goes.
struct JovDlgService {
    explicit JovDlgService(platform::DialogService* service) { common::JovDlg.SetService(service); }
    ~JovDlgService() { common::JovDlg.SetService(nullptr); }
    JovDlgService(const JovDlgService&) = delete;
    JovDlgService& operator=(const JovDlgService&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    // One instance per user; a second start leaves silently. A lock that
    // cannot be made is no running instance: the user is told why.
    const platform::SingleInstanceLock lock(platform::SingleInstanceLockPath("JOVDashboard420"));
    if (lock.state() == platform::SingleInstanceLock::State::HeldElsewhere) return 0;
    if (!lock.held()) {
        QApplication app(argc, argv);
        QWidget owner;
        auto* dialogs = new platform::ui::QtDialogService(&owner);  // owned by `owner`
        return devicetool::ReportLockFailure(lock, *dialogs);
    }

    common::SetCommandLine(argc, argv);
    common::InitRegistryBase();
    common::LoadSettings("reader");
    common::Settings.sRegFileExt = ".j420";

    QApplication app(argc, argv);
    devicetool::TFrameServices services;
    devicetool::TControllerServices controllerServices;
    controllerServices.mainFrame = [&services] {
        return std::make_unique<devicetool::TMainAppFramePXNJOV420>(services);
    };
    devicetool::MainController = devicetool::TController::Create<devicetool::TControllerJOV420>(controllerServices);
    devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();

    int result = 0;
    {
        devicetool::TMainForm form;
        // Owned by the window: it outlives the frame, which the window frees first.
        auto* dialogs = new platform::ui::QtDialogService(&form);
        const JovDlgService jovDlg(dialogs);
        services.dialogs = dialogs;
        form.FormCreate(*devicetool::MainController);
        form.showForm();
        result = QApplication::exec();
    }
    devicetool::ControllerList.reset();
    devicetool::MainController.reset();
    return result;
}
