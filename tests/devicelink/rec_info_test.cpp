/*
 * Checks the page arithmetic of a JOV record and the cursor, page sum and page budget of the list
 * that holds such records. The list tests mostly take their input from listWithSelection, where
 * record i spans i + 1 pages, so a page sum tells which records were counted. Cursor tests call
 * Start, then Next until it returns false, and compare the active number and record on the way.
 * The budget test loads a count with SetMaxSize and then InitSize, and runs it down with DecSize.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "devicelink/ubRecInfo.h"

namespace {

using namespace jov;
using devicelink::TRecInfoJOV;
using devicelink::TRecInfoList;

// Page counts and sums are expected to stop at this value instead of wrapping round to 0.
constexpr std::uint32_t kMaxCardinal = std::numeric_limits<std::uint32_t>::max();

TEST(RecInfoJOV, KeepsWhatSetInfoGives) {
    TRecInfoJOV rec;
    rec.setInfo(12, 30, 7, 1'024'000, 2'048'000);
    EXPECT_EQ(rec.getFirstPage(), 12u);
    EXPECT_EQ(rec.getLastPage(), 30u);
    EXPECT_EQ(rec.getStartPage(), 7u);
    EXPECT_EQ(rec.getStartTime(), 1'024'000);
    // These are two separate flags, and setInfo leaves both of them false.
    EXPECT_FALSE(rec.bSelected);
    EXPECT_FALSE(rec.Selected);
}

TEST(RecInfoJOV, PageCount) {
    // Both ends of the range count, so pages 3 to 10 give 10 - 3 + 1 = 8. The last row would need
    // 4294967296, one more than 32 bits hold, and stays at 4294967295.
    const struct {
        const char* name;
        std::uint32_t first, last, count;
    } rows[] = {
        {"one page", 5, 5, 1},
        {"page 0 only", 0, 0, 1},
        {"run", 3, 10, 8},
        {"whole memory", 0, 32767, 32768},
        {"last before first", 10, 3, 0},
        {"beyond a Cardinal", 0, kMaxCardinal, kMaxCardinal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TRecInfoJOV rec;
        rec.setInfo(row.first, row.last, 0, 0, 0);
        EXPECT_EQ(rec.getPageCount(), row.count);
    }
}

// A list of JOV records with the given Selected flags; record i spans i + 1
// pages.
std::unique_ptr<TRecInfoList> listWithSelection(const std::vector<bool>& selected) {
    auto list = std::make_unique<TRecInfoList>();
    std::uint32_t page = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        auto rec = std::make_unique<TRecInfoJOV>();
        // Record 0 gets page 0, record 1 pages 1 to 2, record 2 pages 3 to 5: the ranges adjoin
        // and never overlap.
        rec->setInfo(page, page + static_cast<std::uint32_t>(i), 0, 0, 0);
        page += static_cast<std::uint32_t>(i) + 1;
        rec->Selected = selected[i];
        list->Add(std::move(rec));
    }
    return list;
}

TEST(RecInfoList, CursorVisitsSelectedRecordsOnly) {
    const struct {
        const char* name;
        std::vector<bool> selected;
        std::vector<int> visited;
    } rows[] = {
        {"empty list", {}, {}},
        {"none selected", {false, false}, {}},
        {"every other", {false, true, false, true}, {1, 3}},
        {"all", {true, true, true}, {0, 1, 2}},
        {"first only", {true, false}, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto list = listWithSelection(row.selected);
        std::vector<int> visited;
        for (bool found = list->Start(); found; found = list->Next()) {
            visited.push_back(list->ActiveRecNo());
            EXPECT_EQ(list->ActiveRec(), list->GetItem(list->ActiveRecNo()));
        }
        EXPECT_EQ(visited, row.visited);
        EXPECT_EQ(list->ActiveRecNo(), -1);
        EXPECT_EQ(list->ActiveRec(), nullptr);
        EXPECT_FALSE(list->Next()) << "no restart after the end";
    }
}

TEST(RecInfoList, CursorIgnoresTheTileSelectionFlag) {
    auto list = listWithSelection({false, false});
    // The cursor follows Selected alone, so this flag on record 1 still leaves it nothing to
    // visit.
    list->GetItem(1)->bSelected = true;
    EXPECT_FALSE(list->Start());
    EXPECT_EQ(list->ActiveRecNo(), -1);
}

TEST(RecInfoList, CursorSkipsRecordsOfOtherClasses) {
    class OtherRecInfo : public devicelink::TBaseRecInfo {
    public:
        void setInfo(std::uint32_t, std::uint32_t, std::uint32_t, std::int64_t, std::int64_t) override {}
        std::uint32_t getFirstPage() const override { return 0; }
        std::uint32_t getLastPage() const override { return 0; }
        std::uint32_t getStartPage() const override { return 0; }
        std::int64_t getStartTime() const override { return 0; }
        std::uint32_t getPageCount() const override { return 1; }
    };
    auto list = listWithSelection({});
    list->Add(std::make_unique<OtherRecInfo>());
    auto rec = std::make_unique<TRecInfoJOV>();
    rec->Selected = true;
    list->Add(std::move(rec));
    // GetItem gives null for a record of another class, yet that record keeps its index, so the
    // JOV record added after it is number 1.
    EXPECT_EQ(list->GetItem(0), nullptr);
    EXPECT_TRUE(list->Start());
    EXPECT_EQ(list->ActiveRecNo(), 1);
}

TEST(RecInfoList, SelectedPageCountSumsSelectedRecords) {
    EXPECT_EQ(listWithSelection({})->GetSelectedPageCount(), 0u);
    EXPECT_EQ(listWithSelection({false, false})->GetSelectedPageCount(), 0u);
    EXPECT_EQ(listWithSelection({true, false, true, true})->GetSelectedPageCount(), 1u + 3u + 4u);

    auto list = listWithSelection({true, true});
    // Pages 0 to 4294967294 are 4294967295 pages; with the 2 pages of record 1 a plain 32-bit sum
    // would wrap to 1.
    dynamic_cast<TRecInfoJOV&>(*list->GetItem(0)).setInfo(0, kMaxCardinal - 1, 0, 0, 0);
    EXPECT_EQ(list->GetSelectedPageCount(), kMaxCardinal) << "the sum stops at the largest Cardinal";
}

TEST(RecInfoList, PageBudget) {
    TRecInfoList list;
    list.SetMaxSize(10);
    list.InitSize();
    // One call short of the raised budget leaves one page, so the next DecSize is the one that
    // fills it.
    for (std::uint32_t i = 0; i < TRecInfoList::kMinSizeMax - 1; ++i) list.DecSize();
    EXPECT_FALSE(list.IsFullSize()) << "a budget below 1000 is raised to 1000";
    list.DecSize();
    EXPECT_TRUE(list.IsFullSize());
    list.DecSize();
    EXPECT_TRUE(list.IsFullSize()) << "DecSize at 0 stays at 0";

    // 1001 lies above the minimum and is used as it is: 1000 calls leave one page, the next leaves
    // none.
    list.SetMaxSize(1001);
    list.InitSize();
    for (int i = 0; i < 1000; ++i) list.DecSize();
    EXPECT_FALSE(list.IsFullSize());
    list.DecSize();
    EXPECT_TRUE(list.IsFullSize());
}

}  // namespace
