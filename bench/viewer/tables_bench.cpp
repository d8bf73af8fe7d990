// The viewer's table build against the reader's load of the same file (a
// full logger memory), in one run: the build must stay a small part of an
// open. Also the heap allocations of the build per 1000 cells (they must
// not grow with the rows: no object per cell) and the time one navigator
// window recomputation takes.
//
//   build ratio = LoadJovFileData with the active indexes sorted
//                 / reader thread load                         (target <= 0.25)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "datafile/uReadFileThread.h"
#include "platform/messages.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "viewer/uJovTables.h"
#include "viewer/uLoadPipeline.h"
#include "viewer/uNavigatorFilter.h"

#include "bench/AllocationCount.h"

using jov::bench::gAllocations;

namespace {

using namespace jov;
using namespace jov::datafile;
using namespace jov::viewer;
using Clock = std::chrono::steady_clock;

// The file is loaded and built this many times, and the smallest read time and smallest build time
// are kept, which damps noise from other load on the machine.
constexpr int kRepeats = 3;

// What one load fills and the later steps read. The reader thread writes into these lists
// directly, so they have to stay alive until it has finished.
struct Lists {
    TEventList events;
    TSensorList sensors;
    TMissionData mission;
    TLoadedChannels channels;
};

double Seconds(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

// Times one load from the construction of the reader thread until the thread has ended. Anything
// but THREAD_DONE as the last message aborts the bench, so a failed load never yields a figure.
double ReaderLoad(const std::string& path, Lists& lists) {
    auto window = std::make_shared<platform::QueueReceiver>();
    // Declared before the reader, so it is destroyed after it and the handle stays registered for
    // the reader's whole life.
    platform::ScopedReceiver registration(window);
    const auto begin = Clock::now();
    TReadFileThread reader(registration.handle(), path,
                           TReadFileModel{lists.events, lists.sensors, lists.mission, lists.channels});
    platform::Message message;
    // The limit applies to each wait, not to the whole load: every progress message starts a new
    // one.
    while (window->waitNext(message, std::chrono::seconds(120))) {
        if (message.wParam != THREAD_PROGRESS) break;
    }
    // The final message alone does not mean the thread has ended; after this wait the lists can be
    // read without racing it.
    reader.WaitFor();
    const double took = Seconds(begin);
    if (message.wParam != THREAD_DONE) std::abort();
    return took;
}

// Stored rows times fields, summed over the tables: 10 rows of 4 fields add 40. This is the
// divisor of the allocation figure.
std::size_t Cells(const TJovTables& tables) {
    std::size_t cells = 0;
    for (const platform::MemTable* table : {&tables.CLDS, &tables.ClientDataSet1, &tables.ClientDataSet2,
                                            &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                                            &tables.cldsSensorsGridBattery}) {
        cells += table->PhysicalRowCount() * static_cast<std::size_t>(table->FieldCount());
    }
    return cells;
}

// The build as an open runs it, then every shown table's view in its active
// index, as the grids ask for it first.
double Build(const Lists& lists, TJovTables& tables, std::size_t& allocations) {
    // The counter runs for the whole process, so the build's share is the difference between two
    // readings.
    const std::size_t before = gAllocations.load();
    const auto begin = Clock::now();
    LoadJovFileData(tables, {lists.events, lists.sensors, lists.mission}, {});
    for (platform::MemTable* table : {&tables.CLDS, &tables.ClientDataSet4, &tables.cldsSensorsGridTemp,
                                      &tables.cldsSensorsGridBattery}) {
        // The count itself is dropped; the call is made for the view it brings about, inside the
        // timed stretch.
        if (table->Active()) table->RecordCount();
    }
    const double took = Seconds(begin);
    allocations = gAllocations.load() - before;
    return took;
}

// Slides a window over the recording and returns the fastest of 20 recomputations in seconds. The
// tables must already be built from the same lists, and there must be at least one event.
double WindowRecompute(const Lists& lists, TJovTables& tables) {
    std::vector<double> events, reference, battery;
    const double start = lists.events.StartTime;
    for (const auto& event : lists.events.Items()) events.push_back(SampleDateTime(start, event.GetStartTime()));
    const int ref = SensorsReferenceIndex(lists.sensors);
    for (double t : lists.sensors.GetItem(ref).Times()) reference.push_back(SampleDateTime(start, t));
    const int bat = SensorIndexByName(lists.sensors, sensornames::Battery);
    for (double t : lists.sensors.GetItem(bat).Times()) battery.push_back(SampleDateTime(start, t));
    TViewerState state;
    TNavigatorFilter filter(tables, state);
    const double first = events.front();
    const double span = events.back() - first;
    double best = 1e300;
    for (int step = 0; step < 20; ++step) {
        // Windows are a quarter of the span wide and move by a twenty-fifth: with a span of 100,
        // step 0 covers 0 to 25 and step 19 covers 76 to 101.
        const double from = first + span * step / 25.0;
        // The band is set before the clock starts, so only the recomputation is timed.
        state.SetBand({from, from + span / 4});
        const auto begin = Clock::now();
        filter.Recompute({events, reference, battery}, true);
        best = std::min(best, Seconds(begin));
    }
    return best;
}

}  // namespace

int main() {
    const fixtures::TempDir dir;
    const std::string path = dir.File("full-memory.j420");
    fixtures::WriteBytes(path, fixtures::CompressZlib(fixtures::FullMemoryContent(), 1));
    std::printf("file: %zu rows x %zu channels, %.1f MB decompressed\n", fixtures::kRows, fixtures::kChannels,
                static_cast<double>(fixtures::FullMemoryContent().size()) / 1e6);
    double readSeconds = 1e300;
    double buildSeconds = 1e300;
    std::size_t allocations = 0;
    std::size_t cells = 0;
    double recompute = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        // New lists and tables in each round, so no build profits from rows left by the one
        // before.
        Lists lists;
        readSeconds = std::min(readSeconds, ReaderLoad(path, lists));
        TJovTables tables;
        // The time is the smallest of the rounds, but the allocation count is overwritten and ends
        // as the last round's.
        buildSeconds = std::min(buildSeconds, Build(lists, tables, allocations));
        cells = Cells(tables);
        if (repeat == 0) {
            std::printf("events: %d, sensor rows: %zu, battery rows: %zu\n", lists.events.Count(),
                        tables.cldsSensorsGridTemp.PhysicalRowCount(),
                        tables.cldsSensorsGridBattery.PhysicalRowCount());
            recompute = WindowRecompute(lists, tables);
        }
    }
    std::printf("reader thread load: %.1f ms\n", readSeconds * 1e3);
    std::printf("LoadJovFileData + active indexes: %.1f ms\n", buildSeconds * 1e3);
    // The two minimums may come from different rounds. A build of 50 ms against a load of 400 ms
    // prints 0.125; the target is only printed and does not affect the exit code.
    std::printf("build ratio (tables / reader load): %.3f  (target <= 0.25)\n", buildSeconds / readSeconds);
    std::printf("heap allocations during the build: %zu for %zu cells = %.3f per 1000 cells\n", allocations, cells,
                static_cast<double>(allocations) * 1000.0 / static_cast<double>(cells));
    std::printf("one navigator window recompute: %.3f ms\n", recompute * 1e3);
    return 0;
}
