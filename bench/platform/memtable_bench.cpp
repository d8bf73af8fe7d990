// Speed of the in-memory table on a table the size of a large sensor
// recording: 1,000,000 rows of "ID", "Date/Time" and eight singles.
//
// Each figure is the best of several runs, set against the plain C++ work
// that does the same job in the same run:
//   index  = activating a descending index on a single field
//            / std::stable_sort of (value, row) pairs        (target <= 1.5)
//   filter = switching the "ID >= a AND ID <= b" filter on
//            / a plain scan of the ID column                 (target <= 2.0)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "platform/memtable.h"

#include "bench/AllocationCount.h"

using jov::bench::gAllocations;

namespace {

using jov::platform::MemTable;
using jov::platform::TFieldDef;
using jov::platform::TFieldType;

constexpr std::size_t kRows = 1'000'000;
constexpr int kSingles = 8;
constexpr int kRuns = 5;
constexpr int kFilterRuns = 25;  // a filter takes about a millisecond: more runs against noise
constexpr int kSortedField = 2;  // the first single

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// Best times of the work and of its yardstick, run in turns so that a busy
// machine slows both alike.
std::pair<double, double> BestOfTurns(const std::function<void(int run)>& work,
                                      const std::function<void(int run)>& yardstick, int runs) {
    double bestWork = 1e300;
    double bestYardstick = 1e300;
    for (int run = 0; run < runs; ++run) {
        bestYardstick = std::min(bestYardstick, Seconds([&] { yardstick(run); }));
        bestWork = std::min(bestWork, Seconds([&] { work(run); }));
    }
    return {bestWork, bestYardstick};
}

void BuildTable(MemTable& table) {
    std::vector<TFieldDef> fields = {{"ID", TFieldType::Integer, true, ""},
                                     {"Date/Time", TFieldType::DateTime, true, ""}};
    for (int i = 0; i < kSingles; ++i)
        fields.push_back({"Value " + jov::platform::IntToStr(i), TFieldType::Single, false, ""});
    table.Rebuild(std::move(fields));
    table.Reserve(kRows);
    std::mt19937 random(20240305);
    // Values on a 0.01 grid, so the sort meets many ties as real readings do.
    std::uniform_int_distribution<int> hundredths(-5000, 5000);
    table.DisableControls();
    for (std::size_t row = 0; row < kRows; ++row) {
        table.Append();
        table.SetInteger(0, static_cast<std::int32_t>(row));
        table.SetDateTime(1, 45000.0 + static_cast<double>(row) / 86400.0);
        for (int i = 0; i < kSingles; ++i) table.SetSingle(2 + i, static_cast<float>(hundredths(random)) / 100.0f);
        table.Post();
    }
    table.EnableControls();
}

// The yardstick of the index: the rows of one column sorted by value,
// descending, stably.
std::vector<std::uint32_t> PlainStableSort(const MemTable& table) {
    std::vector<std::pair<float, std::uint32_t>> pairs;
    pairs.reserve(kRows);
    for (std::uint32_t row = 0; row < kRows; ++row) pairs.emplace_back(table.SingleAt(row, kSortedField), row);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::uint32_t> rows;
    rows.reserve(kRows);
    for (const auto& pair : pairs) rows.push_back(pair.second);
    return rows;
}

// The yardstick of the filter: the rows whose ID lies in the range.
std::vector<std::uint32_t> PlainScan(const std::vector<std::int32_t>& ids, std::int64_t low, std::int64_t high) {
    std::vector<std::uint32_t> rows;
    rows.reserve(ids.size());
    for (std::uint32_t row = 0; row < ids.size(); ++row) {
        if (ids[row] >= low && ids[row] <= high) rows.push_back(row);
    }
    return rows;
}

std::int64_t LowOf(int run) { return 100'000 + run * 1000; }
std::int64_t HighOf(int run) { return 700'000 + run * 1000; }

}  // namespace

int main() {
    MemTable table;
    const std::size_t allocationsBefore = gAllocations.load();
    const auto buildStart = std::chrono::steady_clock::now();
    BuildTable(table);
    const std::chrono::duration<double> built = std::chrono::steady_clock::now() - buildStart;
    const std::size_t allocations = gAllocations.load() - allocationsBefore;
    std::printf("build of %zu rows: %.3f s, %zu heap allocations (%.6f per cell)\n", kRows, built.count(),
                allocations, static_cast<double>(allocations) / (static_cast<double>(kRows) * (2 + kSingles)));

    for (int run = 0; run < kRuns; ++run)
        table.AddIndexDef({"Desc" + jov::platform::IntToStr(run), table.FieldDef(kSortedField).Name, true});

    std::size_t sink = 0;
    const auto [index, plainSort] = BestOfTurns(
        [&](int run) {
            table.SetIndexName("Desc" + jov::platform::IntToStr(run));  // a fresh, never sorted index
            sink += table.ViewRow(0);
        },
        [&](int) { sink += PlainStableSort(table).front(); }, kRuns);
    if (table.ViewRow(0) != PlainStableSort(table).front()) std::printf("index order differs!\n");
    table.SetIndexName("");

    std::vector<std::int32_t> ids(kRows);
    for (std::uint32_t row = 0; row < kRows; ++row) ids[row] = table.IntegerAt(row, 0);
    table.SetFiltered(true);
    const auto setFilter = [&](int run) {
        table.SetFilter("ID >= " + jov::platform::IntToStr(LowOf(run)) + " AND ID <= " +
                        jov::platform::IntToStr(HighOf(run)));
        sink += table.RecordCount();
    };
    const auto [filter, plainScan] = BestOfTurns(
        setFilter, [&](int run) { sink += PlainScan(ids, LowOf(run), HighOf(run)).size(); }, kFilterRuns);

    // The same filter over the rows in the order of an active index (the
    // navigator filters tables shown sorted by a title click).
    table.SetIndexName("Desc0");
    double filterSorted = 1e300;
    for (int run = 0; run < kFilterRuns; ++run) filterSorted = std::min(filterSorted, Seconds([&] { setFilter(run); }));

    std::printf("descending index: %.4f s, std::stable_sort of pairs: %.4f s, ratio %.2f (target <= 1.5)\n",
                index, plainSort, index / plainSort);
    std::printf("ID range filter:  %.4f s, plain scan of the column:  %.4f s, ratio %.2f (target <= 2.0)\n",
                filter, plainScan, filter / plainScan);
    std::printf("ID range filter under a descending index: %.4f s (no target)\n", filterSorted);
    return sink == 0 ? 1 : 0;
}
