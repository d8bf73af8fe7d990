// The main window and the program: caption, size, the frame from the
// controller, and the single-instance lock.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStyle>
#include <QStyleFactory>
#include <filesystem>

#include "common/ucWinTools.h"
#include "devicetool/app/uMain.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/singleinstance.h"
#include "platform/ui/Skins.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using namespace jov;

// A port scan that finds no port at all.
devicelink::TJovPortScanConfig NoPorts() {
    devicelink::TJovPortScanConfig config;
    config.listPorts = [] { return std::vector<platform::SerialPortEntry>{}; };
    return config;
}

TEST(MainForm, CaptionSizeAndFrameFromTheController) {
    tooltest::SettingsScope settings;
    testsim::ScriptedDialogs dialogs;
    devicelink::TJovPortSearch search{NoPorts()};
    devicetool::TFrameServices services;
    services.dialogs = &dialogs;
    services.portSearch = &search;
    devicetool::TControllerServices controllerServices;
    controllerServices.mainFrame = [&services] {
        return std::make_unique<devicetool::TMainAppFramePXNJOV420>(services);
    };
    auto controller = devicetool::TController::Create<devicetool::TControllerJOV420>(controllerServices);
    devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();
    {
        devicetool::TMainForm form;
        form.FormCreate(*controller);
        const QString caption = form.windowTitle();
        EXPECT_TRUE(caption.startsWith(QStringLiteral("JOV420 Dashboard v"))) << caption.toStdString();
        EXPECT_EQ(caption.toStdString(),
                  "JOV420 Dashboard v" + common::GetFileVersionText(platform::ProgramPath()));
        EXPECT_TRUE(QApplication::applicationDisplayName().isEmpty() ||
                    QApplication::applicationDisplayName() == QApplication::applicationName());
        EXPECT_EQ(form.minimumSize(), QSize(1600, 900));
        ASSERT_NE(form.mainFrame(), nullptr);
        EXPECT_EQ(controller->GUIMainFrame(), form.mainFrame());
        EXPECT_EQ(form.mainFrame()->objectName(), QStringLiteral("MainAppFramePXNJOV420"));
        form.showForm();
        // The offscreen screen is narrower than 1920: maximized.
        EXPECT_TRUE(form.isMaximized());
    }
    devicetool::ControllerList.reset();
}

// The main frame's skin controller names "Office2013White": the program
// takes that skin (Fusion with its palette) once the frame exists.
TEST(MainForm, TheMainFrameAppliesItsSkinToTheProgram) {
    tooltest::SettingsScope settings;
    devicelink::TJovPortSearch search{NoPorts()};
    devicetool::TFrameServices services;
    services.portSearch = &search;
    devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setPalette(QPalette(Qt::darkRed));
    {
        devicetool::TMainAppFramePXNJOV420 frame(services);
        const QPalette skin = platform::ui::SkinPalette(QString::fromLatin1(platform::ui::kSkinOffice2013White));
        EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
        for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::Highlight}) {
            SCOPED_TRACE(role);
            EXPECT_EQ(QApplication::palette().color(role), skin.color(role));
        }
        EXPECT_EQ(frame.findChild<QWidget*>(QStringLiteral("pnlMainActions"))->palette().color(QPalette::Button),
                  skin.color(QPalette::Button));
    }
    devicetool::ControllerList.reset();
}

TEST(Program, ExitsAtOnceWhileTheLockIsHeld) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::string runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR")).toStdString();
    if (!runtime.empty()) {
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }
    const platform::SingleInstanceLock lock(platform::SingleInstanceLockPath("JOVDashboard420"));
    ASSERT_TRUE(lock.held());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(JOV_DEVICETOOL_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000)) << "the second instance kept running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// A lock file that cannot be made, or that another user made, is no running
// instance: the start is refused with a message naming the file and why,
// and exit code 1.
TEST(Program, ALockThatCannotBeMadeIsReportedWithItsPathAndReason) {
    jov::testing::ScratchFolder scratch;
    const std::string link = scratch / "JOVDashboard420.lock";
    ASSERT_EQ(::symlink((scratch / "elsewhere").c_str(), link.c_str()), 0);
    std::vector<std::string> paths{link, scratch / "missing-runtime/JOVDashboard420.lock"};
    if (::geteuid() == 0) {  // only root can make a file of another user
        paths.push_back(scratch.write("planted/JOVDashboard420.lock", ""));
        ASSERT_EQ(::chown(paths.back().c_str(), 65534, 65534), 0);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const platform::SingleInstanceLock lock(path);
        ASSERT_EQ(lock.state(), platform::SingleInstanceLock::State::Failed);
        testsim::ScriptedDialogs dialogs;
        EXPECT_EQ(devicetool::ReportLockFailure(lock, dialogs), 1);
        const auto boxes = dialogs.messageQuestions();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
        EXPECT_NE(boxes[0].text.find(path), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(lock.failure()), std::string::npos) << boxes[0].text;
    }
}

}  // namespace
