// Decoding a full logger memory (32768 pages of 264 bytes) into the sample
// buffers, as the readout does page by page. The figure that matters is the
// decode time against the time the same pages take on the wire at 230400
// baud: the decode runs on the transfer thread between page requests and
// must stay a small share of it.
//
// Counters: pages/s (items), samples stored, bytes per stored sample
// (buffer capacity, growth slack included), heap allocations per sample
// (counted by the replaced operator new below), decode seconds for the full
// memory (wall clock and thread CPU time) and their share of the transfer
// time in percent.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "tests/fixtures/pages/DecodeHarness.h"
#include "tests/fixtures/pages/PageBuilder.h"

namespace {
std::atomic<std::uint64_t> gAllocations{0};
}  // namespace

// GCC cannot see that these operators pair malloc with free themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace jov::fixtures;

constexpr std::size_t kMemoryPages = 32768;
constexpr double kBaud = 230400;
constexpr double kBitsPerByte = 10;  // 8N1
// Only the page bytes themselves, no frame overhead: the strictest yardstick.
constexpr double kTransferSeconds = kMemoryPages * kLoggerPageSize * kBitsPerByte / kBaud;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum class Mix { Mixed, Environment, ADXL372 };

// Mixed: per cycle one environment page (twelve channels, 8 records a
// minute apart) and a 6400 Hz ADXL372 event filling 31 pages.
std::vector<LoggerPage> BuildMemory(Mix mix) {
    constexpr std::size_t kEventPages = 31;
    RecordBuilder record(0);
    std::uint32_t time = 40'000'000;
    ShockEvent event;
    event.rate = ADXL372Rate::Hz6400;
    for (std::size_t i = 0; i < kEventPages * kADXL345TriplesPerPage; ++i) {
        const double v = 0.2 * static_cast<double>(i % 100);
        event.samples.push_back({v, -v, 1.0 + v});
    }
    EnvironmentPage env;
    env.mask = 0x0FFF;
    env.records.assign(8, EnvironmentRecord{60, 0x0001, std::vector<std::int16_t>(12, 235)});

    while (record.pages().size() < kMemoryPages) {
        env.header.time = time;
        event.time = time + 1;
        if (mix != Mix::ADXL372) record.environment(env);
        if (mix != Mix::Environment) record.shockEvent(event);
        time += 480;
    }
    std::vector<LoggerPage> pages = record.pages();
    pages.resize(kMemoryPages);
    return pages;
}

void DecodeMemory(benchmark::State& state, Mix mix) {
    const std::vector<std::uint8_t> image = MemoryImage(BuildMemory(mix));
    double seconds = 0;
    double cpuSeconds = 0;
    std::uint64_t allocations = 0;
    std::int64_t samples = 0;
    std::size_t storedBytes = 0;
    for (auto _ : state) {
        auto harness = std::make_unique<DecodeHarness>();
        const std::uint64_t allocationsBefore = gAllocations.load();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        harness->decodeImage(image);
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations = gAllocations.load() - allocationsBefore;

        state.PauseTiming();
        samples = 0;
        storedBytes = 0;
        auto& buffers = harness->buffers();
        for (int i = 0; i < buffers.Count(); ++i) {
            samples += buffers.getItem(i)->Cnt();
            storedBytes += buffers.getItem(i)->capacity() * (sizeof(std::int64_t) + sizeof(std::uint32_t));
        }
        harness.reset();
        state.ResumeTiming();
    }
    const double perMemory = seconds / static_cast<double>(state.iterations());
    const double cpuPerMemory = cpuSeconds / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMemoryPages));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["bytes_per_sample"] = samples > 0 ? static_cast<double>(storedBytes) / samples : 0;
    state.counters["allocs_per_sample"] = samples > 0 ? static_cast<double>(allocations) / samples : 0;
    state.counters["decode_s"] = perMemory;
    state.counters["decode_cpu_s"] = cpuPerMemory;
    state.counters["transfer_pct"] = perMemory / kTransferSeconds * 100;
}

void BM_DecodeFullMemoryMixed(benchmark::State& state) { DecodeMemory(state, Mix::Mixed); }
void BM_DecodeFullMemoryADXL372(benchmark::State& state) { DecodeMemory(state, Mix::ADXL372); }
void BM_DecodeFullMemoryEnvironment(benchmark::State& state) { DecodeMemory(state, Mix::Environment); }

BENCHMARK(BM_DecodeFullMemoryMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFullMemoryADXL372)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFullMemoryEnvironment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
