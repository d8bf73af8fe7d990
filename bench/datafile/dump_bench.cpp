// Loading a full logger memory as `jovdiag dump FILE` does it (process start,
// the reader thread, the event statistics, the JSON), against the floor it
// stands on: a streaming zlib inflate of the same file in 256 KiB chunks
// whose output is thrown away. Three files: the full-memory fixture (an
// environment row every 97 rows), the same with an environment row every 11
// rows (the charts' file), and the dense file whose every shock row also
// carries the environment values.
//
//   dump_bench [ROUNDS [DIR [JOVDIAG]]]
//       default 9 rounds per file; the files are written to DIR and kept
//       there, else to a temporary folder; a second jovdiag program (an
//       earlier build, say) is measured in the same rounds beside ours
//
// The two take turns on the same file, so a busy machine slows both alike;
// the figure per file is the median of the rounds' ratios (target <= 1.2).
// Also printed: the dump's context switches (voluntary and involuntary, of
// the child process), the floor's few.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/StreamingInflate.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/fixtures/ProgramRunner.h"

namespace {

using namespace jov;
using Clock = std::chrono::steady_clock;

struct BenchFile {
    const char* name;
    std::string path;
    std::size_t contentBytes = 0;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

long ContextSwitches(const rusage& usage) { return usage.ru_nvcsw + usage.ru_nivcsw; }

struct Round {
    double inflateSeconds = 0;
    long inflateSwitches = 0;
    double dumpSeconds = 0;
    long dumpSwitches = 0;
    double otherSeconds = 0;
};

struct Dump {
    double seconds = 0;
    long switches = 0;
};

Dump MeasureDump(const std::string& program, const BenchFile& file) {
    const auto begin = Clock::now();
    const int pid = fixtures::StartProgramSilently({program, "dump", file.path});
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s dump %s failed\n", program.c_str(), file.path.c_str());
        std::exit(1);
    }
    return {Seconds(begin), ContextSwitches(usage)};
}

Round MeasureRound(const BenchFile& file, const std::string& other) {
    Round round;
    {
        // On a thread of its own, as the dump's reader runs.
        rusage before{}, after{};
        const auto begin = Clock::now();
        std::thread inflater([&] {
            getrusage(RUSAGE_THREAD, &before);
            if (bench::StreamingInflate(file.path) != file.contentBytes) std::abort();
            getrusage(RUSAGE_THREAD, &after);
        });
        inflater.join();
        round.inflateSeconds = Seconds(begin);
        round.inflateSwitches = ContextSwitches(after) - ContextSwitches(before);
    }
    const Dump dump = MeasureDump(JOV_JOVDIAG_PROGRAM, file);
    round.dumpSeconds = dump.seconds;
    round.dumpSwitches = dump.switches;
    if (!other.empty()) round.otherSeconds = MeasureDump(other, file).seconds;
    return round;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string other = argc > 3 ? argv[3] : "";
    const fixtures::TempDir temporary;
    const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : temporary.path();
    std::vector<BenchFile> files{
        {"full memory, environment every 97 rows", dir / "full-memory.j420"},
        {"full memory, environment every 11 rows", dir / "full-memory-sensors.j420"},
        {"full memory, environment on every row ", dir / "full-memory-dense.j420"},
    };
    const fixtures::Bytes* contents[] = {&fixtures::FullMemoryContent(), nullptr,
                                         &fixtures::FullMemoryContentWithSensorRows()};
    const fixtures::Bytes every11 = fixtures::FullMemoryContent(11);
    contents[1] = &every11;
    for (std::size_t i = 0; i < files.size(); ++i) {
        fixtures::WriteBytes(files[i].path, fixtures::CompressZlib(*contents[i], 1));
        files[i].contentBytes = contents[i]->size();
    }
    std::printf("jovdiag dump / streaming inflate (256 KiB chunks, output discarded), median of %d rounds\n",
                rounds);
    for (const BenchFile& file : files) {
        MeasureRound(file, other);  // warms the page cache and the programs' pages
        std::vector<double> ratios, otherRatios, inflate, dump, dumpSwitches, inflateSwitches;
        for (int r = 0; r < rounds; ++r) {
            const Round round = MeasureRound(file, other);
            ratios.push_back(round.dumpSeconds / round.inflateSeconds);
            otherRatios.push_back(round.otherSeconds / round.inflateSeconds);
            inflate.push_back(round.inflateSeconds);
            dump.push_back(round.dumpSeconds);
            dumpSwitches.push_back(static_cast<double>(round.dumpSwitches));
            inflateSwitches.push_back(static_cast<double>(round.inflateSwitches));
        }
        std::printf("%s (%.1f MB): inflate %.1f ms, dump %.1f ms, context switches dump %.0f / inflate %.0f, "
                    "ratio %.3f  (target <= 1.2)\n",
                    file.name, static_cast<double>(file.contentBytes) / 1e6, Median(inflate) * 1e3,
                    Median(dump) * 1e3, Median(dumpSwitches), Median(inflateSwitches), Median(ratios));
        if (!other.empty()) std::printf("    the other jovdiag in the same rounds: ratio %.3f\n", Median(otherRatios));
    }
    return 0;
}
