// The viewer start bench's child (see viewer_start_bench.cpp), started as
// the viewer program starts: linked with the viewer's Qt-free runtime only.
//
//   viewer_start_launch --reader FILE   the reader alone on FILE, timed
//   viewer_start_launch --measure FILE  the viewer's start on FILE, as its
//                                       program does it, with the measuring
//                                       windows library beside this program
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "bench/viewer/ViewerStartClock.h"
#include "bench/viewer/ViewerStartRead.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/ViewerProcess.h"

namespace {

using namespace jov;

// One load by the reader thread in this fresh process.
int MeasureReader(const std::string& file, double beforeMainMs) {
    const std::optional<double> elapsed = bench::TimedReaderLoad(file);
    if (!elapsed) return 1;
    std::cout << "  reader alone in a process of its own: " << platform::FormatFloat("0", *elapsed)
              << " ms (not counted: its start to main " << platform::FormatFloat("0", beforeMainMs) << " ms)\n"
              << std::flush;
    return 0;
}

// The viewer program's own steps (viewer/app/main.cpp) with the measuring
// windows library in place of the program's.
int MeasureOpen(const char* program, const std::string& file) {
    viewer::SetUpViewerProcess();
    char* arguments[] = {const_cast<char*>(program), const_cast<char*>(file.c_str()), nullptr};
    std::error_code noFolder;
    auto readAhead = viewer::ReadAheadOfCommandLine(2, arguments, std::filesystem::current_path(noFolder).string());
    return viewer::RunWindowsLibrary(platform::ProgramFolder() + "/libviewer_start_measure.so",
                                     "viewer_start_measure_main", 2, arguments, std::move(readAhead));
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t mainAt = bench::MonotonicNanoseconds();
    const double beforeMainMs = bench::MillisecondsBetween(bench::NanosecondsIn(bench::kForkedAtVariable, mainAt), mainAt);
    if (argc != 3) {
        std::cerr << "usage: viewer_start_launch --reader FILE | --measure FILE\n";
        return 2;
    }
    if (std::strcmp(argv[1], "--reader") == 0) return MeasureReader(argv[2], beforeMainMs);
    ::setenv(bench::kMainAtVariable, std::to_string(mainAt).c_str(), 1);
    if (std::strcmp(argv[1], "--measure") == 0) return MeasureOpen(argv[0], argv[2]);
    std::cerr << "usage: viewer_start_launch --reader FILE | --measure FILE\n";
    return 2;
}
