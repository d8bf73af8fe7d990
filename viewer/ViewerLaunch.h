// How the viewer program starts: its first part links only the Qt-free core,
// so it runs within milliseconds of the process's start and begins reading
// the file named on the command line at once. Then it loads the windows (a
// library linking Qt, whose loading alone takes tens of milliseconds) and
// hands them the read, so that the loading and the window's building happen
// while the file is read.
#pragma once

#include <memory>
#include <string>

#include "viewer/uLoadPipeline.h"

namespace jov::viewer {

// The entry of a windows library: runs the program's windows and returns its
// exit code. Takes over `readAhead` (null when none was begun).
using TWindowsEntry = int (*)(int argc, char** argv, TReadAhead* readAhead);
// The entry's name in the viewer's windows library.
inline constexpr const char* kWindowsEntryName = "jov_viewer_windows_main";
// Where the viewer's windows library lies, relative to the program's folder
// (the same in the build tree and in an installation).
inline constexpr const char* kWindowsLibraryPath = "../lib/jov420/libjov420_Joltscope_windows.so";

// The read of the data file the command line names (CommandLineDataFile),
// begun now; null when it names none, or when its first argument is an
// option other than "--" (Qt takes its own options off the command line
// first: the window then reads whatever file is left itself).
std::unique_ptr<TReadAhead> ReadAheadOfCommandLine(int argc, char** argv, const std::string& currentFolder);

// Loads the windows library at `library` and runs its `entry` with the
// read. When the library or its entry cannot be loaded, says why on standard
// error and returns 1 (the read is stopped and joined).
int RunWindowsLibrary(const std::string& library, const char* entry, int argc, char** argv,
                      std::unique_ptr<TReadAhead> readAhead);

}  // namespace jov::viewer
