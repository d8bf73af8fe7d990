// Starts the viewer or the report program on a data file. Both programs
// live in the device tool's own folder; a missing program is silently not
// started.
#pragma once

#include <string>

namespace jov::devicetool {

inline constexpr const char* kViewerProgram = "jov420_Joltscope";
inline constexpr const char* kReportProgram = "jov420_ReportGenerator";

// Starts <programFolder>/<program> with the file name as its one argument
// (empty when there is no file), without waiting. False when the program
// does not exist or cannot be started.
bool LaunchViewer(const std::string& fileName, bool viewer, const std::string& programFolder);
// The same from the running program's folder.
bool LaunchViewer(const std::string& fileName, bool viewer);

}  // namespace jov::devicetool
