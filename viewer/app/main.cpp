// jov420_Joltscope, the viewer of JOV420 data files. This part links only the
// Qt-free core: it starts reading the file named on the command line, then
// loads the windows beside it and hands the read over (see ViewerLaunch.h).
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/folders.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/ViewerProcess.h"

int main(int argc, char** argv) {
    jov::viewer::SetUpViewerProcess();
    std::error_code noFolder;
    auto readAhead = jov::viewer::ReadAheadOfCommandLine(argc, argv, std::filesystem::current_path(noFolder).string());
    const std::string windows = jov::platform::ProgramFolder() + "/" + jov::viewer::kWindowsLibraryPath;
    return jov::viewer::RunWindowsLibrary(windows, jov::viewer::kWindowsEntryName, argc, argv, std::move(readAhead));
}
