// The viewer's start on a logger file: from the process start to the first
// paint of the shock events chart with the file shown, against the reader
// thread's load of the same file alone, in the same run. Target: the start
// takes at most 1.3 times the reader's load, on each of three files:
//
//   full-memory.j420                a full logger memory, an environment row
//                                   every 97 rows (about 14,000)
//   full-memory-sparse-sensors.j420 the same with one every 997 rows (1,400)
//   full-memory-dense-sensors.j420  the same with one every 11 rows (127,000)
//
//   viewer_start_bench [FILE...]    (default: the three files above in the
//                                    current folder, written first when missing)
//
// Every open is measured in a process of its own, three times per file, the
// files taking turns: viewer_start_launch --measure FILE starts as the viewer
// program does (it links the viewer's Qt-free runtime only, begins reading
// the file and loads its windows beside it: libviewer_start_measure.so, the
// viewer's windows with the measuring around them). The reader alone runs in
// a process of its own too (viewer_start_launch --reader FILE), right before
// each open: the first load of a process pays for fresh memory, as
// the viewer's does, so a load repeated in a warm process is no fair floor.
// The warm figure (the median of three loads after the window, in the
// measured process, as this bench took it before) is printed beside it.
// Each run also prints where the time beyond the reader goes: the steps of
// the open and, per chart, its replots and paints until the first painted
// chart. The process start is the parent's clock right before its fork; the
// reader's process prints its own start up to main too (the loading of the
// program and its libraries, which the floor does not count and the open
// does). The summary gives each file's smallest, median and largest ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/viewer/ViewerStartClock.h"
#include "platform/format.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"

namespace {

using namespace jov;

constexpr double kTarget = 1.3;
constexpr int kOverTarget = 3;
constexpr int kRuns = 3;

struct BenchFile {
    const char* name;
    std::size_t environmentEvery;
};

constexpr BenchFile kFiles[] = {
    {"full-memory.j420", fixtures::kEnvironmentEvery},
    {"full-memory-sparse-sensors.j420", 997},
    {"full-memory-dense-sensors.j420", 11},
};

void WriteMissing(const BenchFile& file) {
    if (std::filesystem::exists(file.name)) return;
    std::cout << "writing " << file.name << " ..." << std::endl;
    fixtures::WriteBytes(file.name, fixtures::CompressZlib(fixtures::FullMemoryContent(file.environmentEvery), 1));
}

// The number after `label` in a child's output.
std::optional<double> ValueAfter(const std::string& output, const std::string& label) {
    const std::size_t at = output.find(label);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + label.size();
    return platform::StrToFloatDef(output.substr(from, output.find(' ', from) - from), 0);
}

// Runs `launcher mode file`, passes its output on and returns it.
std::optional<std::string> RunChild(const std::string& launcher, const char* mode, const std::string& file) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const std::string forkedAt = std::to_string(bench::MonotonicNanoseconds());
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(bench::kForkedAtVariable, forkedAt.c_str(), 1);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(launcher.c_str(), launcher.c_str(), mode, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    std::cout << output << std::flush;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

struct Ratios {
    std::vector<double> fresh;  // against the reader in a process of its own
    std::vector<double> warm;   // against the reader afterwards in the measured process
};

// One run on one file: the reader alone, then the open; false on failure.
bool RunOnce(const std::string& launcher, const std::string& file, int run, Ratios& ratios) {
    std::cout << "file " << file << ", run " << run + 1 << "\n" << std::flush;
    const std::optional<std::string> reader = RunChild(launcher, "--reader", file);
    const std::optional<std::string> open = RunChild(launcher, "--measure", file);
    if (!reader || !open) return false;
    const std::optional<double> fresh = ValueAfter(*reader, "process of its own: ");
    const std::optional<double> start = ValueAfter(*open, "first painted chart: ");
    const std::optional<double> warm = ValueAfter(*open, "in this process: ");
    if (!fresh || !start || !warm || *fresh <= 0 || *warm <= 0) return false;
    ratios.fresh.push_back(*start / *fresh);
    ratios.warm.push_back(*start / *warm);
    std::cout << "  ratio: " << platform::FormatFloat("0.00", *start / *fresh) << " (target <= "
              << platform::FormatFloat("0.0", kTarget) << "); against the warm reader "
              << platform::FormatFloat("0.00", *start / *warm) << "\n"
              << std::flush;
    return true;
}

// "smallest / median / largest"; sorts the values.
std::string Spread(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return platform::FormatFloat("0.00", values.front()) + " / " +
           platform::FormatFloat("0.00", values[values.size() / 2]) + " / " +
           platform::FormatFloat("0.00", values.back());
}

}  // namespace

int main(int argc, char** argv) {

    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty()) {
        for (const BenchFile& file : kFiles) {
            WriteMissing(file);
            files.emplace_back(file.name);
        }
    }
    const std::string launcher =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "viewer_start_launch").string();
    std::map<std::string, Ratios> ratios;
    for (int run = 0; run < kRuns; ++run) {
        for (const std::string& file : files) {
            if (!RunOnce(launcher, file, run, ratios[file])) return 1;
        }
    }
    int result = 0;
    std::cout << "summary: ratio of " << kRuns << " runs, smallest / median / largest (target <= "
              << platform::FormatFloat("0.0", kTarget) << ")\n";
    for (const std::string& file : files) {
        Ratios& each = ratios[file];
        const std::string fresh = Spread(each.fresh);
        if (each.fresh[each.fresh.size() / 2] > kTarget) result = kOverTarget;
        std::cout << "  " << file << ": " << fresh << "; against the warm reader " << Spread(each.warm) << "\n";
    }
    return result;
}
