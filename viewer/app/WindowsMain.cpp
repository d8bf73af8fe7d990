// The viewer's windows, run by the program's Qt-free first part (main.cpp)
// with the read of the command-line file it has begun.
#include <QApplication>
#include <QLocale>
#include <memory>

#include "platform/ui/FileNames.h"
#include "platform/ui/Skins.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uReportConf.h"

extern "C" int jov_viewer_windows_main(int argc, char** argv, jov::viewer::TReadAhead* begunRead) {
    std::unique_ptr<jov::viewer::TReadAhead> readAhead(begunRead);
    QApplication application(argc, argv);
    // Qt's own number texts (spin boxes, validators) as ours: "." decimal point.
    QLocale::setDefault(QLocale::c());
    jov::platform::ui::ApplySkin(jov::platform::ui::kSkinOffice2013White);

    // Qt has taken its own options off argc and argv by now. The file name
    // goes on as the bytes it is (QApplication::arguments() would replace
    // what is not UTF-8).
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << jov::platform::ui::PathToQt(argv[i]);
    auto mainForm = std::make_unique<jov::viewer::app::TJovMainForm>(arguments, std::move(readAhead));
    new jov::viewer::app::TfrmReportConf(mainForm.get());  // hidden, owned by the main window
    mainForm->show();
    const int exitCode = QApplication::exec();
    // The window goes before the process-wide lists it shows.
    mainForm.reset();
    return exitCode;
}
