// jov420_Joltscope, the viewer of JOV420 data files.
#include <QApplication>
#include <QLocale>
#include <memory>

#include "platform/ui/Skins.h"
#include "viewer/ViewerProcess.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uReportConf.h"

int main(int argc, char** argv) {
    jov::viewer::SetUpViewerProcess();
    QApplication application(argc, argv);
    // Qt's own number texts (spin boxes, validators) as ours: "." decimal point.
    QLocale::setDefault(QLocale::c());
    jov::platform::ui::ApplySkin(jov::platform::ui::kSkinOffice2013White);

    // Qt has taken its own options off the command line by now.
    auto mainForm = std::make_unique<jov::viewer::app::TJovMainForm>(QApplication::arguments().mid(1));
    new jov::viewer::app::TfrmReportConf(mainForm.get());  // hidden, owned by the main window
    mainForm->show();
    const int exitCode = QApplication::exec();
    // The window goes before the process-wide lists it shows.
    mainForm.reset();
    return exitCode;
}
