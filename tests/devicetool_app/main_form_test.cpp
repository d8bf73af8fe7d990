// The main window and the program: caption, size, the frame from the
// controller, and the single-instance lock.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "common/ucWinTools.h"
#include "devicetool/app/uMain.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "devicetool/uMissionSetup.h"
#include "platform/inifile.h"
#include "platform/storeupdate.h"
#include "platform/singleinstance.h"
#include "platform/ui/Skins.h"
#include "tests/devicetool_app/DeviceToolWindow.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using namespace jov;

// A port scan that finds no port at all.
devicelink::TJovPortScanConfig NoPorts() {
    // Only the port list is replaced, the other settings keep their defaults, so the result does
    // not depend on the serial ports of the machine that runs the tests.
    devicelink::TJovPortScanConfig config;
    config.listPorts = [] { return std::vector<platform::SerialPortEntry>{}; };
    return config;
}

// What the program makes before its main window: the frame's services (no
// ports, scripted dialogs, a fake clock), the controller and the list.
struct ProgramParts {
    ProgramParts() {
        // The services hold plain pointers to members of this object, so the dialogs, the clock
        // and the search must live as long as anything that uses the services.
        services.dialogs = &dialogs;
        services.clock = &clock;
        services.portSearch = &search;
        devicetool::TControllerServices controllerServices;
        // The controller gets a function, not a finished frame. It captures this and reads the
        // services when it is called, so every service pointer must be set before the controller
        // is asked for its frame.
        controllerServices.mainFrame = [this] {
            return std::make_unique<devicetool::TMainAppFramePXNJOV420>(services);
        };
        controller = devicetool::TController::Create<devicetool::TControllerJOV420>(controllerServices);
        // The list is a global, not a member. Two ProgramParts alive together would share it, and
        // the first one destroyed would take it from the other, so keep one at a time.
        devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();
    }
    ~ProgramParts() { devicetool::ControllerList.reset(); }
    // A copy would still point to the dialogs, clock and search of the original, and its frame
    // function would still use the original's services.
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    // Member order matters: the settings are set up first and go last, while the controller,
    // declared last, is destroyed before the services it draws on.
    tooltest::SettingsScope settings;
    testsim::ScriptedDialogs dialogs;
    platform::FakeClock clock;
    devicelink::TJovPortSearch search{NoPorts()};
    devicetool::TFrameServices services;
    std::unique_ptr<devicetool::TControllerJOV420> controller;
};

TEST(MainForm, CaptionSizeAndFrameFromTheController) {
    ProgramParts program;
    auto& controller = program.controller;
    {
        // The inner block ends the window before the program's parts, so the frame never outlives
        // its controller or services.
        devicetool::TMainForm form;
        form.FormCreate(*controller);
        const QString caption = form.windowTitle();
        EXPECT_TRUE(caption.startsWith(QStringLiteral("JOV420 Dashboard v"))) << caption.toStdString();
        // The expected version is worked out at run time, so a new version number needs no change
        // here.
        EXPECT_EQ(caption.toStdString(),
                  "JOV420 Dashboard v" + common::GetFileVersionText(platform::ProgramPath()));
        // Qt can append an explicitly set display name to window titles, which would alter the
        // caption. When none is set, Qt returns the application name, hence the two accepted
        // cases.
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
}

// The main frame's skin controller names "Office2013White": the program
// takes that skin (Fusion with its palette) once the frame exists.
TEST(MainForm, TheMainFrameAppliesItsSkinToTheProgram) {
    tooltest::SettingsScope settings;
    devicelink::TJovPortSearch search{NoPorts()};
    devicetool::TFrameServices services;
    services.portSearch = &search;
    devicetool::ControllerList = std::make_unique<devicetool::TControllerList>();
    // Style and palette belong to the whole process. Starting from a different style and a dark
    // red palette makes sure the values checked below were set by the frame and not left by an
    // earlier test.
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
        // A widget can carry a palette of its own, so a panel inside the frame is checked as well
        // as the application's palette.
        EXPECT_EQ(frame.findChild<QWidget*>(QStringLiteral("pnlMainActions"))->palette().color(QPalette::Button),
                  skin.color(QPalette::Button));
    }
    devicetool::ControllerList.reset();
}

// The window closed with the set-up page edited but not confirmed: what
// could not be stored is told then, as OK tells it, not dropped silently.
TEST(MainForm, ClosingTellsWhatTheSetupPageCouldNotStore) {
    // Each row makes the same save fail in another way. The told text is only the start of the
    // message, since the rest varies with the path.
    const struct {
        const char* name;
        // Makes the save fail; returns a descriptor to close afterwards, or -1.
        std::function<int(const jov::testing::ScratchFolder&, const std::string& setupFile)> prepare;
        const char* told;
    } rows[] = {
        {"master PIN while the key file is damaged",
         [](const jov::testing::ScratchFolder& home, const std::string&) {
             // The folder must match XDG_CONFIG_HOME as set in the loop below. Mode 0600 leaves
             // the file readable by its owner, so the content is what fails, not the access.
             home.write("cfg/Veltramox/secret.key", std::string(31, 'k'));
             std::filesystem::permissions(home / "cfg/Veltramox/secret.key", std::filesystem::perms(0600));
             return -1;
         },
         "The master PIN could not be stored: the key file "},
        {"the file's lock held by another program",
         [](const jov::testing::ScratchFolder&, const std::string& setupFile) {
             // A flock belongs to the open file description, so this descriptor conflicts with a
             // separate open of the same file even within one process. It must stay open for as
             // long as the save has to fail.
             const int fd = ::open(platform::StoreLock::LockFileOf(setupFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                                   0600);
             ::flock(fd, LOCK_EX | LOCK_NB);
             return fd;
         },
         "The mission settings could not be saved to "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        jov::testing::ScratchFolder home;
        // The environment is set before the parts are made and the file name is asked for, so
        // paths taken from it lead into this row's own scratch folder.
        home.setEnv("HOME", home.path());
        home.setEnv("XDG_DOCUMENTS_DIR", home / "Documents");
        home.setEnv("XDG_CONFIG_HOME", home / "cfg");
        ProgramParts program;
        const auto& dialogs = program.dialogs;
        const std::string setupFile = devicetool::MissionSetupFileName();
        const int held = row.prepare(home, setupFile);
        {
            devicetool::TMainForm form;
            form.FormCreate(*program.controller);
            form.show();
            // The PIN is typed through the real widgets and OK is never clicked, which leaves
            // closing the window as the only trigger for the save.
            QTest::mouseClick(&tooltest::Child<QToolButton>(*form.mainFrame(), "btnConf"), Qt::LeftButton);
            QTest::keyClicks(&tooltest::Child<QLineEdit>(*form.mainFrame(), "sedMasterPIN"), QStringLiteral("4711"));
            form.close();
            const auto told = dialogs.messageQuestions();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text.find(row.told), 0u) << told[0].text;
        }
        // The dialogs belong to the program's parts, so they can still be counted after the window
        // is gone. The lock is released only after this check: a second save attempt would fail
        // too and show up as a second message.
        EXPECT_EQ(dialogs.messageQuestions().size(), 1u) << "the end of the run saves no second time";
        if (held >= 0) ::close(held);
        std::string text;
        platform::ReadWholeFile(setupFile, text);
        // The result of the read is not checked, because after a failed save the file need not
        // exist. What counts is that no PIN entry was written.
        EXPECT_EQ(text.find("Master PIN="), std::string::npos) << text;
    }
}

TEST(Program, ExitsAtOnceWhileTheLockIsHeld) {
    // The child gets the same environment as this process, so both look for the lock under the
    // same runtime folder.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::string runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR")).toStdString();
    if (!runtime.empty()) {
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }
    // The lock is declared before the process and therefore outlives it. The name must equal the
    // one the program uses, or the two would not meet.
    const platform::SingleInstanceLock lock(platform::SingleInstanceLockPath("JOVDashboard420"));
    ASSERT_TRUE(lock.held());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(JOV_DEVICETOOL_PROGRAM), {});
    // The wait is limited to 30 seconds and also fails if the program could not be started at all.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the second instance kept running";
    // The exit code means something only after a normal exit, so a crash is ruled out first.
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
    // The link's target does not exist; making the link succeeds all the same.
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
        // Fresh dialogs for each path keep the count at exactly one message per failure.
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
