#include "datafile/GrowableArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace jov::datafile {
namespace {

// Values that tell every position apart.
std::uint64_t ValueAt(std::size_t index) { return index * 2654435761u + 7; }

void ExpectValues(const TGrowableArray<std::uint64_t>& array, std::size_t count) {
    ASSERT_EQ(array.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (array[i] != ValueAt(i)) FAIL() << "value " << i << " changed";
    }
}

// Past a huge page an array lives in a mapping of its own; growing into it,
// growing within it (in place or moved), and shrinking below it again keep
// every value.
TEST(GrowableArray, ValuesSurviveEveryMoveBetweenHeapAndMapping) {
    TGrowableArray<std::uint64_t> array;
    const std::size_t large = 3 * platform::kHugePageBytes / sizeof(std::uint64_t) + 5;
    for (std::size_t i = 0; i < large; ++i) array.push_back(ValueAt(i));
    ExpectValues(array, large);
    EXPECT_GE(array.capacity(), large);

    // Another array grown at the same time makes in-place growth unlikely.
    TGrowableArray<std::uint64_t> neighbour;
    for (std::size_t i = 0; i < large; ++i) neighbour.push_back(ValueAt(i));
    for (std::size_t i = large; i < 2 * large; ++i) array.push_back(ValueAt(i));
    ExpectValues(array, 2 * large);
    ExpectValues(neighbour, large);

    array.shrink_to_fit();
    EXPECT_EQ(array.capacity(), 2 * large);
    ExpectValues(array, 2 * large);
    array.push_back(ValueAt(2 * large));
    ExpectValues(array, 2 * large + 1);

    TGrowableArray<std::uint64_t> small;
    for (std::size_t i = 0; i < 1000; ++i) small.push_back(ValueAt(i));
    small.reserve(large);
    small.shrink_to_fit();  // back from a mapping to the heap
    EXPECT_EQ(small.capacity(), 1000u);
    ExpectValues(small, 1000);
}

TEST(GrowableArray, AppendGrowsAsPushBackDoesAndKeepsOrder) {
    const std::size_t count = platform::kHugePageBytes / sizeof(std::uint64_t) * 2 + 300;
    std::vector<std::uint64_t> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = ValueAt(i);
    TGrowableArray<std::uint64_t> appended, pushed;
    for (std::size_t from = 0; from < count;) {
        const std::size_t run = std::min<std::size_t>(count - from, 1 + from % 700);
        appended.append(std::span<const std::uint64_t>(values.data() + from, run));
        for (std::size_t i = from; i < from + run; ++i) pushed.push_back(values[i]);
        ASSERT_EQ(appended.capacity(), pushed.capacity()) << "after " << from + run << " values";
        from += run;
    }
    ExpectValues(appended, count);
    appended.append({});
    EXPECT_EQ(appended.size(), count);
}

TEST(GrowableArray, CopiesAndMovesOfMappedArraysOwnTheirValues) {
    const std::size_t count = platform::kHugePageBytes / sizeof(std::uint64_t) + 1;
    TGrowableArray<std::uint64_t> original;
    for (std::size_t i = 0; i < count; ++i) original.push_back(ValueAt(i));
    TGrowableArray<std::uint64_t> copy(original);
    original[0] = 0;
    ExpectValues(copy, count);
    copy.push_back(ValueAt(count));
    ExpectValues(copy, count + 1);

    TGrowableArray<std::uint64_t> moved(std::move(copy));
    ExpectValues(moved, count + 1);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from array is empty and usable
    for (std::size_t i = 0; i < 10; ++i) copy.push_back(ValueAt(i));
    ExpectValues(copy, 10);
    moved = std::move(copy);
    ExpectValues(moved, 10);
}

}  // namespace
}  // namespace jov::datafile
