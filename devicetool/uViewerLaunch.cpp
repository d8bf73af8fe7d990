/*
 * Joins the folder and one of two fixed program names into a path, and hands it with the data file
 * to the process starter if a file is there.
 */
#include "devicetool/uViewerLaunch.h"

#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/process.h"

namespace jov::devicetool {

bool LaunchViewer(const std::string& fileName, bool viewer, const std::string& programFolder) {
    const std::string program = programFolder + "/" + (viewer ? kViewerProgram : kReportProgram);
    struct stat info{};
    // A directory of that name is refused too.
    if (::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::uint32_t exitCode = 0;
    return platform::StartProcess({program, fileName}, 0, exitCode);
}

bool LaunchViewer(const std::string& fileName, bool viewer) {
    return LaunchViewer(fileName, viewer, platform::ProgramFolder());
}

}  // namespace jov::devicetool
