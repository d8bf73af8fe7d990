// The data file writer on a full logger memory: about 1.4 million rows of
// 21 channels (some 4.2 million samples, 129 MB of row bytes), written
// through the real writer thread to a real file, flushed to disk. Each
// iteration also deflates the same row bytes with bare zlib (level 1,
// 15-bit window, in memory), so the ratio is taken on the same machine in
// the same run. Target: ratio <= 1.3, and no allocation per row.
//
// Counters: writer_ms and deflate_ms (wall-clock means), ratio (wall clock),
// cpu_ratio (CPU time, steadier on a busy machine), rows, MB/s of row
// bytes through the writer, and the allocations made while the writer ran
// (a handful: the thread, the zlib state, the first block buffer).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "common/ucMisc.h"
#include "datafile/uDataFileFormat.h"
#include "tests/devicetool/WriterHarness.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counts every allocation of the process (all threads). The replaced pair
// is malloc/free throughout; GCC cannot see that the pointers freed here
// come from the replaced operator new and would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using namespace jov;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kTicksPerSecond = 1024000;
constexpr int kEvents = 1393;
constexpr int kEventSamples = 1000;
constexpr std::int64_t kShockStep = 160;  // 6400 Hz
constexpr std::int64_t kEventSpacing = 5 * kTicksPerSecond;
constexpr std::int64_t kEnvStep = 10 * kTicksPerSecond;
constexpr std::int64_t kStart = 640'000'000LL * kTicksPerSecond;  // 2020-04-13

// Channel keys in order of first appearance: shock side, 14 environment
// channels, state.
std::vector<std::uint32_t> ChannelKeys() {
    std::vector<std::uint32_t> keys = {0, 1, 2, 3, 4, 5};
    for (std::uint32_t d = 0; d < 14; ++d) keys.push_back(10 + d);
    keys.push_back(100);
    return keys;
}

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A deterministic readout: shock events of quantised acceleration with
// noise, environment records every 10 s.
void FillFullMemory(devicelink::TBufferDataMemList& buffers) {
    const auto keys = ChannelKeys();
    buffers.reserveSamples(kEvents * (kEventSamples + 1));
    for (const std::uint32_t key : keys) {
        const auto desc = datafile::ChannelDescOfSource(static_cast<std::uint16_t>(key));
        buffers.addChannel(key, std::string(desc.name), std::string(desc.unit), 4711);
    }
    std::uint32_t noise = 12345;
    auto nextNoise = [&noise] {
        noise = noise * 1103515245u + 12345u;
        return static_cast<int>((noise >> 16) & 0x3F) - 32;
    };
    for (int e = 0; e < kEvents; ++e) {
        const std::int64_t first = kStart + 1000 + e * kEventSpacing;
        for (std::uint32_t axis = 0; axis < 3; ++axis) buffers.addDataBits(axis, first - 10, common::SingleEventBreakBits);
        buffers.addDataBits(3, first, Bits(1.0f));
        buffers.addDataBits(4, first, Bits(static_cast<float>(e + 1)));
        for (int s = 0; s < kEventSamples; ++s) {
            const std::int64_t tick = first + s * kShockStep;
            const double decay = std::exp(-s / 300.0);
            for (std::uint32_t axis = 0; axis < 3; ++axis) {
                const int raw = static_cast<int>(decay * 1500.0 * std::sin(0.05 * s + axis)) + nextNoise();
                buffers.addDataBits(axis, tick, Bits(static_cast<float>(raw) * 0.049f));
            }
        }
    }
    const std::int64_t end = kStart + kEvents * kEventSpacing;
    for (std::int64_t tick = kStart; tick < end; tick += kEnvStep) {
        const float minutes = static_cast<float>((tick - kStart) / (60 * kTicksPerSecond));
        for (std::uint32_t d = 0; d < 14; ++d) {
            buffers.addDataBits(10 + d, tick, Bits(std::round((20.0f + d + 0.01f * minutes) * 100.0f) / 100.0f));
        }
        buffers.addDataBits(100, tick, Bits(32.0f));
    }
}

// The payloads of the file's type-8 blocks, joined: the row bytes.
std::vector<std::uint8_t> RowBytesOf(const std::string& path) {
    std::vector<std::uint8_t> rows;
    auto file = datafile::TDataFile::CreateLoad(path);
    while (file->ReadBlock()) {
        if (file->BlockType() != datafile::BlockTypeWord(datafile::TDataBlockType::tDBT_RECORDS)) continue;
        const auto bytes = file->BlockBytes();
        rows.insert(rows.end(), bytes.begin(), bytes.end());
    }
    return rows;
}

// Bare zlib: one deflate of the whole input into a buffer made beforehand.
std::size_t DeflateLevel1(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    return written;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// CPU seconds of the whole process. While the writer runs the main thread
// only waits, so the difference is the writer's own work; on a busy
// machine it is steadier than the wall-clock time.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_WriterFullMemoryVsDeflate(benchmark::State& state) {
    tooltest::TempFolder folder;
    auto controller = devicetool::TController::Create<tooltest::HandController>();
    auto& buffers = controller->buffers();
    int fileNo = 0;
    auto writeOnce = [&](bool keep, std::uint64_t& allocs) -> std::string {
        buffers.FileNameEx = {folder.path(), "full_" + std::to_string(fileNo++), "", ".j420"};
        const std::string path = common::ComposeFileName(buffers.FileNameEx);
        const std::uint64_t before = allocations.load();
        const auto outcome = tooltest::RunWriter(*controller);
        allocs = allocations.load() - before;
        if (outcome.kind != devicelink::THREAD_DONE) {
            state.SkipWithError(("writer failed: " + outcome.errorText).c_str());
            return {};
        }
        if (!keep) std::filesystem::remove(path);
        return path;
    };

    FillFullMemory(buffers);
    std::uint64_t allocs = 0;
    const std::string firstFile = writeOnce(true, allocs);
    if (firstFile.empty()) return;
    const std::vector<std::uint8_t> rowBytes = RowBytesOf(firstFile);
    std::filesystem::remove(firstFile);
    const std::size_t rows = rowBytes.size() / datafile::RecordRowBytes(ChannelKeys().size());
    std::vector<std::uint8_t> deflated(deflateBound(nullptr, static_cast<uLong>(rowBytes.size())));

    double writerSeconds = 0;
    double deflateSeconds = 0;
    double writerCpuSeconds = 0;
    double deflateCpuSeconds = 0;
    std::size_t deflatedBytes = 0;
    for (auto _ : state) {
        FillFullMemory(buffers);
        const auto writerStart = Clock::now();
        const double writerCpuStart = ProcessCpuSeconds();
        if (writeOnce(false, allocs).empty()) return;
        const double writer = Seconds(Clock::now() - writerStart);
        writerCpuSeconds += ProcessCpuSeconds() - writerCpuStart;

        const auto deflateStart = Clock::now();
        const double deflateCpuStart = ProcessCpuSeconds();
        deflatedBytes = DeflateLevel1(rowBytes, deflated);
        benchmark::DoNotOptimize(deflated.data());
        deflateCpuSeconds += ProcessCpuSeconds() - deflateCpuStart;
        const double bare = Seconds(Clock::now() - deflateStart);

        state.SetIterationTime(writer);
        writerSeconds += writer;
        deflateSeconds += bare;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["writer_ms"] = writerSeconds / n * 1e3;
    state.counters["deflate_ms"] = deflateSeconds / n * 1e3;
    state.counters["ratio"] = writerSeconds / deflateSeconds;
    state.counters["cpu_ratio"] = writerCpuSeconds / deflateCpuSeconds;
    state.counters["row_MB/s"] = static_cast<double>(rowBytes.size()) / (writerSeconds / n) / 1e6;
    state.counters["deflated_MB"] = static_cast<double>(deflatedBytes) / 1e6;
    state.counters["allocs_per_write"] = static_cast<double>(allocs);
}

BENCHMARK(BM_WriterFullMemoryVsDeflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
