// Load and write speed of a logger data file the size of a full logger
// memory (about 1.4 million rows of 21 channels), each against bare zlib on
// the same bytes, and the memory the loaded lists take per event sample.
//
// The ratios printed at the end are the figures that matter:
//   load  = reader thread / streaming inflate of the same file that keeps
//           no output, medians of interleaved rounds      (target <= 1.25)
//   write = container write / bare level-1 deflate           (target <= 1.3)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "bench/MallocBytes.h"
#include "bench/StreamingInflate.h"
#include "common/ucExceptions.h"
#include "datafile/uDataFile1V0.h"
#include "datafile/uDataFileFormat.h"
#include "datafile/uReadFileThread.h"
#include "platform/messages.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/fixtures/LoggerFileFixtures.h"

// ---- heap accounting: live and peak bytes of the allocator ------------------

using jov::bench::gLiveBytes;
using jov::bench::gPeakBytes;

namespace {

using namespace jov;
using namespace jov::datafile;

#ifndef JOV_DIRECT_ITERATIONS
#define JOV_DIRECT_ITERATIONS 3
#endif
using fixtures::EmitRows;
using fixtures::kChannels;
using fixtures::kRows;

const fixtures::Bytes& Content() { return fixtures::FullMemoryContent(); }

const fixtures::TempDir& Dir() {
    static const fixtures::TempDir dir;
    return dir;
}

const std::string& FilePath() {
    static const std::string path = [] {
        const std::string p = Dir().File("full-memory.j420");
        fixtures::WriteBytes(p, fixtures::CompressZlib(Content(), 1));
        return p;
    }();
    return path;
}

double gSeconds[4] = {1e300, 1e300, 1e300, 1e300};
enum { kBareInflate, kReaderLoad, kBareDeflate, kContainerWrite };
std::size_t gEventSamples = 0;
std::size_t gListBytes = 0;
std::size_t gPeakDuringLoad = 0;
std::size_t gEvents = 0;
std::size_t gRegularEvents = 0;

template <typename F>
void Timed(benchmark::State& state, int slot, F&& body) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        gSeconds[slot] = std::min(gSeconds[slot], took.count());
        state.SetIterationTime(took.count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Content().size()));
}

// A streaming inflate of the file that keeps no output: the floor any load
// of the file stands on.
std::size_t StreamingInflate(const std::string& path) {
    const std::size_t total = jov::bench::StreamingInflate(path);
    if (total != Content().size()) std::abort();
    return total;
}

void BM_BareInflate(benchmark::State& state) {
    const std::string& path = FilePath();
    Timed(state, kBareInflate, [&] { benchmark::DoNotOptimize(StreamingInflate(path)); });
}

struct TLoadedModel {
    TEventList events;
    TSensorList sensors;
    TMissionData mission;
    TLoadedChannels channels;
};

// A load as the viewer and jovdiag run it: the reader thread posts its
// progress to a window whose owner waits for the final message.
void LoadWithReaderThread(const std::string& path, TLoadedModel& model) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    TReadFileThread reader(registration.handle(), path,
                           TReadFileModel{model.events, model.sensors, model.mission, model.channels});
    platform::Message message;
    while (window->waitNext(message, std::chrono::seconds(60))) {
        if (message.wParam != THREAD_PROGRESS) break;
    }
    reader.WaitFor();
    if (message.wParam != THREAD_DONE) std::abort();
}

void BM_ReaderThreadLoad(benchmark::State& state) {
    const std::string& path = FilePath();
    Timed(state, kReaderLoad, [&] {
        TLoadedModel model;
        const std::size_t before = gLiveBytes.load();
        gPeakBytes.store(before);
        LoadWithReaderThread(path, model);
        const TEventList& events = model.events;
        const TSensorList& sensors = model.sensors;
        gPeakDuringLoad = gPeakBytes.load() - before;
        gEventSamples = 0;
        for (const auto& event : events.Items()) gEventSamples += static_cast<std::size_t>(event.Count());
        gListBytes = events.MemoryBytes() + sensors.MemoryBytes();
        gRegularEvents = 0;
        for (const auto& event : events.Items()) gRegularEvents += event.HasRegularTimes() ? 1 : 0;
        gEvents = static_cast<std::size_t>(events.Count());
    });
}

// The container alone: every block read, nothing interpreted.
void BM_ContainerReadBlocks(benchmark::State& state) {
    const std::string& path = FilePath();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto file = TDataFile::CreateLoad(path);
        std::size_t bytes = 0;
        while (file->ReadBlock()) bytes += file->BlockSize();
        if (file->LastReadStatus() != TBlockReadStatus::EndOfData) std::abort();
        benchmark::DoNotOptimize(bytes);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(took.count());
    }
}

// The load on the calling thread, without messages.
void BM_ReadDataFileDirect(benchmark::State& state) {
    const std::string& path = FilePath();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        TEventList events;
        TSensorList sensors;
        TMissionData mission;
        TLoadedChannels channels;
        std::atomic<bool> stop{false};
        ReadDataFile(path, TReadFileModel{events, sensors, mission, channels}, stop);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(took.count());
    }
}

void BM_BareDeflate(benchmark::State& state) {
    const auto& content = Content();
    const std::string path = Dir().File("bare.z");
    std::vector<std::uint8_t> out(256 * 1024);
    Timed(state, kBareDeflate, [&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef*>(content.data());
        z.avail_in = static_cast<uInt>(content.size());
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            result = deflate(&z, Z_FINISH);
            if (::write(fd, out.data(), out.size() - z.avail_out) < 0) std::abort();
        }
        deflateEnd(&z);
        ::close(fd);
    });
}

// The container as the file writer drives it: header blocks, then one value
// at a time into record blocks.
void BM_ContainerWrite(benchmark::State& state) {
    const std::string path = Dir().File("written.j420");
    Timed(state, kContainerWrite, [&] {
        auto file = TDataFile::CreateSave(path);
        // Header blocks after block 0 as in the content (they are tiny).
        file->NewBlock(BlockTypeWord(TDataBlockType::tDBT_CREATOR));
        file->WriteString("jov420_Dashboard.exe");
        file->WriteWord(1);
        file->WriteWord(2);
        file->WriteBlock();
        EmitRows([&] { file->NewBlock(BlockTypeWord(TDataBlockType::tDBT_RECORDS)); },
                 [&](double days, const std::uint32_t* bits) {
                     file->WriteDouble(days);
                     for (std::size_t c = 0; c < kChannels; ++c) file->WriteSingleBits(bits[c]);
                 },
                 [&] { file->WriteBlock(); });
        file->Close();
    });
}

// The amplification attack: a small file whose 1 GiB of rows alternates one
// sample and an event break. The load must end at the event bound (code
// 1001) with a heap peak of a few megabytes, however many rows follow.
struct AmplifiedLoad {
    double seconds = 0;
    std::size_t fileBytes = 0;
    std::size_t heapPeak = 0;
    int code = -1;
    bool ran = false;
};
AmplifiedLoad gAmplified;

void BM_AmplifyingFileLoad(benchmark::State& state) {
    const std::string path = Dir().File("amplifying.j420");
    const auto file = jov::fixtures::AlternatingEventRows(1ull << 30);
    jov::fixtures::WriteZlibRepeated(path, file.head, file.unit, file.repeats);
    for (auto _ : state) {
        TEventList events;
        TSensorList sensors;
        TMissionData mission;
        TLoadedChannels channels;
        std::atomic<bool> stop{false};
        const std::size_t before = gLiveBytes.load();
        gPeakBytes.store(before);
        const auto begin = std::chrono::steady_clock::now();
        int code = 0;
        try {
            ReadDataFile(path, TReadFileModel{events, sensors, mission, channels}, stop);
        } catch (const jov::common::EJov& error) {
            code = error.iException;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(took.count());
        gAmplified = {took.count(), static_cast<std::size_t>(std::filesystem::file_size(path)),
                      gPeakBytes.load() - before, code, true};
    }
}

// The load ratio as the machine is now: the streaming inflate and the
// reader thread take turns on the same file, so a busy machine slows both
// alike; the medians of the rounds give the figures.
struct TLoadRatio {
    double inflateSeconds = 0;
    double directSeconds = 0;
    double threadSeconds = 0;
    double threadRatio = 0;  // median of each round's reader thread / inflate
    double parseCpuSeconds = 0;  // CPU of the thread that interprets the blocks
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename F>
double SecondsOf(F&& body) {
    const auto begin = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

TLoadRatio MeasureLoadRatio(int rounds) {
    const std::string& path = FilePath();
    std::vector<double> inflate, direct, thread, parseCpu;
    for (int round = 0; round < rounds; ++round) {
        // On a thread of its own, as the load: a loaded machine's scheduler
        // treats a new thread and the long-running main thread differently.
        inflate.push_back(SecondsOf([&] {
            std::thread inflater([&] { benchmark::DoNotOptimize(StreamingInflate(path)); });
            inflater.join();
        }));
        {
            TLoadedModel model;  // freed outside the timed part: not part of a load
            thread.push_back(SecondsOf([&] { LoadWithReaderThread(path, model); }));
        }
        {
            TLoadedModel model;
            std::atomic<bool> stop{false};
            const double cpuBefore = ThreadCpuSeconds();
            direct.push_back(SecondsOf([&] {
                ReadDataFile(path, TReadFileModel{model.events, model.sensors, model.mission, model.channels}, stop);
            }));
            parseCpu.push_back(ThreadCpuSeconds() - cpuBefore);
        }
    }
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) ratios.push_back(thread[round] / inflate[round]);
    return {Median(inflate), Median(direct), Median(thread), Median(ratios), Median(parseCpu)};
}

BENCHMARK(BM_BareInflate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerReadBlocks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDataFileDirect)->UseManualTime()->Iterations(JOV_DIRECT_ITERATIONS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderThreadLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDeflate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerWrite)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmplifyingFileLoad)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("file: %zu rows x %zu channels, %.1f MB decompressed\n", kRows, kChannels,
                static_cast<double>(Content().size()) / 1e6);
    FilePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](int a, int b) { return gSeconds[a] / gSeconds[b]; };
    constexpr int kRatioRounds = 15;
    const TLoadRatio load = MeasureLoadRatio(kRatioRounds);
    std::printf("load, median of %d interleaved rounds: streaming inflate %.1f ms, reader thread %.1f ms "
                "(ReadDataFile on the calling thread %.1f ms)\n",
                kRatioRounds, load.inflateSeconds * 1e3, load.threadSeconds * 1e3, load.directSeconds * 1e3);
    std::printf("CPU of the block reader beside the inflate thread: %.1f ms\n", load.parseCpuSeconds * 1e3);
    std::printf("load ratio (reader thread / streaming inflate), median of the rounds' ratios: %.2f  "
                "(target <= 1.25)\n",
                load.threadRatio);
    if (gSeconds[kContainerWrite] < 1e300 && gSeconds[kBareDeflate] < 1e300) {
        std::printf("write ratio (container / bare deflate level 1): %.2f  (target <= 1.3)\n",
                    ratio(kContainerWrite, kBareDeflate));
    }
    if (gEventSamples > 0) {
        std::printf("event samples: %zu; lists after load: %.2f bytes/sample; heap peak during load: %.2f bytes/sample"
                    "  (target <= 16)\n",
                    gEventSamples, static_cast<double>(gListBytes) / gEventSamples,
                    static_cast<double>(gPeakDuringLoad) / gEventSamples);
        std::printf("events: %zu, with regular sample times: %zu\n", gEvents, gRegularEvents);
    }
    if (gAmplified.ran) {
        std::printf("amplifying file (%zu bytes, 1 GiB of alternating sample/break rows): code %d after %.3f s, "
                    "heap peak %.1f MB  (bound: %d events)\n",
                    gAmplified.fileBytes, gAmplified.code, gAmplified.seconds,
                    static_cast<double>(gAmplified.heapPeak) / 1e6, kMaxFileEvents);
    }
    return 0;
}
