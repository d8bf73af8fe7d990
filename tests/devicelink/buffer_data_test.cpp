/*
 * Checks the sample store that keeps one buffer per channel key, each holding times and raw 32-bit
 * values side by side. Samples are appended through the list or straight into a buffer, then read
 * back through a save cursor that beginSave sets to the first sample and each successful read
 * moves on by one. The tests compare bits rather than floats wherever markers, NaN or signed zero
 * matter. They also pin the order of channels, the return values that tell a new key from a known
 * one, and what survives clearing and reserving.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/ucMisc.h"
#include "devicelink/ubBufferData.h"

namespace {

using namespace jov;
using devicelink::TBufferDataMem;
using devicelink::TBufferDataMemList;

// Lists the keys by position, so one comparison catches a wrong order, a missing channel and a
// duplicate alike.
std::vector<std::uint32_t> channelOrder(const TBufferDataMemList& list) {
    std::vector<std::uint32_t> keys;
    for (int pos = 0; pos < list.Count(); ++pos) keys.push_back(list.getItem(pos)->Channel());
    return keys;
}

struct BitsRow {
    const char* name;
    std::uint32_t bits;
};

// Values that a detour through float arithmetic or a float comparison could alter or hide: a
// signalling NaN may come back quiet, and negative zero compares equal to positive zero.
const BitsRow kBitPatterns[] = {
    {"no value marker", common::SingleNoValueBits},
    {"event break marker", common::SingleEventBreakBits},
    {"signalling NaN", 0x7F800001u},
    {"negative zero", 0x80000000u},
    {"smallest subnormal", 0x00000001u},
    {"1.5", 0x3FC00000u},
};

TEST(BufferDataMemList, BitPatternsSurviveStoreAndSaveCursorUnchanged) {
    TBufferDataMemList list(nullptr);
    devicelink::TBaseBufferDataList& decoderView = list;  // the decoder only knows the base
    std::int64_t time = 100;
    // Times run from 100 to 105, one per row. The reading loops below must step through the same
    // times, because a read succeeds only at the time the cursor stands on.
    for (const BitsRow& row : kBitPatterns) decoderView.addDataBits(0, time++, row.bits);

    TBufferDataMem& buffer = *list.getItem(0);
    list.beginSave();
    time = 100;
    for (const BitsRow& row : kBitPatterns) {
        SCOPED_TRACE(row.name);
        std::uint32_t bits = 0;
        ASSERT_TRUE(buffer.getSaveValueBits(time++, bits));
        EXPECT_EQ(bits, row.bits);
    }
    // All six samples are used up here, so the second pass needs its own beginSave, this time on
    // the single buffer instead of the list.
    EXPECT_EQ(buffer.getSaveTime(), -1);

    buffer.beginSave();
    time = 100;
    for (const BitsRow& row : kBitPatterns) {
        SCOPED_TRACE(row.name);
        float value = 0.0f;
        ASSERT_TRUE(buffer.getSaveValue(time++, value));
        // A float comparison would fail for a NaN even when it is unchanged, so the bits are
        // compared.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), row.bits);
    }
}

TEST(BufferDataMem, SingleAddKeepsMarkerPatterns) {
    TBufferDataMem buffer(0);
    buffer.addData(1, common::SingleEventBreak());
    buffer.addData(2, common::SingleNoValue());
    ASSERT_EQ(buffer.Cnt(), 2);
    EXPECT_EQ(buffer.valueBits()[0], common::SingleEventBreakBits);
    EXPECT_EQ(buffer.valueBits()[1], common::SingleNoValueBits);
}

// Doubles are stored as the nearest single. The largest single is 0x1.fffffep127 and the next step
// would be 2^128, so the midpoint is 0x1.ffffffp127. The double just below it still rounds down to
// the largest single; the midpoint itself is a tie, goes to the even neighbour and becomes
// infinity.
TEST(BufferDataMemList, DoubleValuesRoundToSingle) {
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        double value;
        float expected;
    } rows[] = {
        {"exact", 1.0, 1.0f},
        {"rounded", 0.1, 0.1f},
        {"negative", -273.15, -273.15f},
        {"state word", 65535.0, 65535.0f},
        {"largest single", static_cast<double>(kMax), kMax},
        {"just below the rounding edge", 0x1.fffffefffffffp127, kMax},
        {"rounding edge", 0x1.ffffffp127, kInf},
        {"huge", 1e300, kInf},
        {"huge negative", -1e300, -kInf},
        {"infinity", std::numeric_limits<double>::infinity(), kInf},
    };
    TBufferDataMemList list(nullptr);
    // Every row goes in at time 0: equal times on one channel are appended, not merged, so sample
    // i belongs to row i.
    for (const auto& row : rows) list.addData(7, 0, row.value);
    const TBufferDataMem& buffer = *list.findChannel(7);
    // Must stop the test on failure, since the loop below indexes the values by row.
    ASSERT_EQ(buffer.Cnt(), static_cast<std::int64_t>(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(buffer.valueBits()[i], std::bit_cast<std::uint32_t>(rows[i].expected));
    }

    // Only NaN-ness is checked, because the conversion does not promise a particular bit pattern.
    list.addData(7, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(std::bit_cast<float>(buffer.valueBits().back())));
}

// Adding returns true when the key is new and false when it joins an existing buffer. A channel's
// position comes from its first appearance, whether through a sample or addChannel, and not from
// the key's size.
TEST(BufferDataMemList, KeepsChannelsInOrderOfFirstAppearance) {
    TBufferDataMemList list(nullptr);
    EXPECT_TRUE(list.addData(4, 10, 1.0));
    EXPECT_TRUE(list.addData(0, 11, 2.0));
    EXPECT_TRUE(list.addChannel(100, "state", "", 7));
    EXPECT_FALSE(list.addData(4, 12, 3.0));
    EXPECT_TRUE(list.addData(12, 13, 4.0));
    EXPECT_FALSE(list.addData(0, 14, 5.0));

    EXPECT_EQ(channelOrder(list), (std::vector<std::uint32_t>{4, 0, 100, 12}));
    const TBufferDataMem& sync = *list.getItem(0);
    EXPECT_EQ(std::vector<std::int64_t>(sync.times().begin(), sync.times().end()),
              (std::vector<std::int64_t>{10, 12}));
    EXPECT_EQ(list.getItem(1)->Cnt(), 2);
    EXPECT_EQ(list.getItem(2)->Cnt(), 0);
    EXPECT_EQ(list.getItem(3)->Cnt(), 1);
    // Sum over the channels: 2 + 2 + 0 + 1.
    EXPECT_EQ(list.getAllCnts(), 5);
    EXPECT_EQ(list.getItem(4), nullptr);
    EXPECT_EQ(list.getItem(-1), nullptr);
}

TEST(BufferDataMemList, NamesUnitsAndSerialNumbers) {
    TBufferDataMemList list(nullptr);
    EXPECT_TRUE(list.addChannel(10, "Temperatur", "°C", 4711));
    EXPECT_FALSE(list.addChannel(10, "other", "K", 1)) << "an existing key keeps its description";
    const TBufferDataMem& temperature = *list.findChannel(10);
    EXPECT_EQ(temperature.sName, "Temperatur");
    EXPECT_EQ(temperature.sUnit, "°C");
    EXPECT_EQ(temperature.SN, 4711u);

    EXPECT_TRUE(list.addData(0, 5, 0.5)) << "a new key gets a nameless buffer at the end";
    const TBufferDataMem& accX = *list.getItem(1);
    EXPECT_EQ(accX.Channel(), 0u);
    EXPECT_EQ(accX.sName, "");
    EXPECT_EQ(accX.sUnit, "");
    EXPECT_EQ(accX.SN, 0u);
    // Unlike addChannel, this overwrites the description of an existing key; the reference taken
    // before sees the change.
    list.setNameUnitSN(0, "ACC x", "g", 4711);
    EXPECT_EQ(accX.sName, "ACC x");
    EXPECT_EQ(accX.sUnit, "g");
    EXPECT_EQ(accX.SN, 4711u);

    list.setNameUnitSN(5, "Error", "", 4711);
    EXPECT_EQ(list.Count(), 2) << "naming an unknown key creates nothing";
    EXPECT_EQ(list.findChannel(5), nullptr);
}

TEST(BufferDataMemList, KeysOutsideTheIndexedRangeWorkLikeOthers) {
    // Unsorted keys from both ends of the 32-bit range and from around 100, so small and large
    // keys are mixed in one list.
    const std::uint32_t keys[] = {101, 0, 1000, 100, std::numeric_limits<std::uint32_t>::max(), 3};
    TBufferDataMemList list(nullptr);
    for (std::uint32_t key : keys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(list.addData(key, key, 1.0));
        // The refused call must leave no second buffer behind; the order check further down would
        // show it.
        EXPECT_FALSE(list.addChannel(key, "again", "", 1));
    }
    for (std::uint32_t key : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(list.addData(key, key, 2.0));
        list.setNameUnitSN(key, "key " + std::to_string(key), "", key);
    }
    EXPECT_EQ(channelOrder(list), std::vector<std::uint32_t>(std::begin(keys), std::end(keys)));
    for (std::uint32_t key : keys) {
        SCOPED_TRACE(key);
        const TBufferDataMem* buffer = list.findChannel(key);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->Channel(), key);
        EXPECT_EQ(buffer->Cnt(), 2);
        EXPECT_EQ(buffer->times()[0], key);
        EXPECT_EQ(buffer->sName, "key " + std::to_string(key));
    }
    // Direct neighbours of the stored keys 101 and 100, which must not be mistaken for them.
    EXPECT_EQ(list.findChannel(102), nullptr);
    EXPECT_EQ(list.findChannel(99), nullptr);
}

// Walks one cursor through its states: not started, empty, waiting, advancing and spent. A failed
// read changes neither the caller's value nor the cursor.
TEST(BufferDataMem, SaveCursor) {
    TBufferDataMem buffer(0);
    EXPECT_EQ(buffer.getSaveTime(), -1) << "no cursor before beginSave";
    buffer.beginSave();
    EXPECT_EQ(buffer.getSaveTime(), -1) << "an empty buffer has nothing to save";
    float value = 42.0f;
    // Asking for -1, the very answer getSaveTime gives when nothing is pending, must not count as
    // a match.
    EXPECT_FALSE(buffer.getSaveValue(-1, value));
    EXPECT_EQ(value, 42.0f);

    buffer.addData(10, 1.0f);
    buffer.addData(20, 2.0f);
    buffer.addData(20, 3.0f);
    buffer.beginSave();
    EXPECT_EQ(buffer.getSaveTime(), 10);
    EXPECT_FALSE(buffer.getSaveValue(20, value)) << "another time leaves the cursor";
    EXPECT_EQ(value, 42.0f);
    EXPECT_EQ(buffer.getSaveTime(), 10);
    EXPECT_TRUE(buffer.getSaveValue(10, value));
    EXPECT_EQ(value, 1.0f);
    // Each call takes one sample, so the two samples at 20 need two calls and come out in the
    // order they were added.
    EXPECT_TRUE(buffer.getSaveValue(20, value));
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(buffer.getSaveTime(), 20) << "a second sample at the same tick comes next";
    EXPECT_TRUE(buffer.getSaveValue(20, value));
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(buffer.getSaveTime(), -1);
    EXPECT_FALSE(buffer.getSaveValue(20, value));

    buffer.addData(30, 4.0f);
    buffer.beginSave();
    EXPECT_EQ(buffer.getSaveTime(), 10) << "beginSave rewinds; samples are kept";
    EXPECT_EQ(buffer.Cnt(), 4);
}

// The writer merges the channels into rows by time through the cursors: per
// row the smallest pending time, then each channel's sample at exactly it.
TEST(BufferDataMemList, CursorsMergeChannelsIntoTimeRows) {
    TBufferDataMemList list(nullptr);
    for (std::int64_t t : {0, 10, 20}) list.addData(0, t, static_cast<double>(t));
    for (std::int64_t t : {5, 20}) list.addData(1, t, static_cast<double>(t) + 0.5);
    list.addChannel(2, "empty", "", 0);
    list.beginSave();

    std::vector<std::string> rows;
    for (;;) {
        std::int64_t t = -1;
        for (int pos = 0; pos < list.Count(); ++pos) {
            const std::int64_t channelTime = list.getItem(pos)->getSaveTime();
            // A spent or empty channel reports -1 and must be skipped, or it would win as the
            // smallest time. In the first round the channels report 0, 5 and -1, which gives 0.
            if (channelTime >= 0 && (t < 0 || channelTime < t)) t = channelTime;
        }
        if (t < 0) break;
        std::string row = std::to_string(t) + ":";
        for (int pos = 0; pos < list.Count(); ++pos) {
            // Preset to the marker because a channel without a sample at t leaves the value
            // untouched; that is what later prints as a dash.
            float value = common::SingleNoValue();
            list.getItem(pos)->getSaveValue(t, value);
            row += common::IsSingleNoValue(std::bit_cast<std::uint32_t>(value)) ? " -" : " " + std::to_string(value);
        }
        rows.push_back(row);
    }
    // Only 20 occurs on two channels and so shares a row; the empty third channel yields a dash
    // throughout.
    EXPECT_EQ(rows, (std::vector<std::string>{"0: 0.000000 - -", "5: - 5.500000 -", "10: 10.000000 - -",
                                              "20: 20.000000 20.500000 -"}));
}

TEST(BufferDataMemList, ClearAllEmptiesTheListAndItsIndex) {
    TBufferDataMemList list(nullptr);
    list.addData(3, 1, 1.0);
    list.addData(200, 1, 1.0);
    list.addChannel(0, "ACC x", "g", 1);
    list.clearAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.getItem(0), nullptr);
    EXPECT_EQ(list.findChannel(3), nullptr);
    EXPECT_EQ(list.getAllCnts(), 1) << "an empty list still counts 1";

    // The keys return in a different order and without the old name, so neither positions nor
    // descriptions outlive the clear.
    EXPECT_TRUE(list.addData(0, 2, 2.0));
    EXPECT_TRUE(list.addData(3, 2, 2.0));
    EXPECT_EQ(channelOrder(list), (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(list.getItem(0)->sName, "");
}

// Clearing through the base reference must also invalidate lookups by key. Key 2 was at position 1
// before; afterwards it has to be created anew at position 0.
TEST(BufferDataMemList, NoticesAClearThroughTheBaseList) {
    TBufferDataMemList list(nullptr);
    list.addData(1, 0, 1.0);
    list.addData(2, 0, 1.0);
    devicelink::TBaseBufferDataList& base = list;
    base.Clear();
    EXPECT_EQ(list.findChannel(1), nullptr);
    EXPECT_TRUE(list.addData(2, 0, 1.0));
    EXPECT_EQ(channelOrder(list), (std::vector<std::uint32_t>{2}));
}

TEST(BufferDataMemList, ReservedBuffersTakeAFullMemoryWithoutMoving) {
    // A full logger memory: about 4 million shock samples on three axes.
    constexpr std::size_t kPerAxis = 1'400'000;
    TBufferDataMemList list(nullptr);
    list.addChannel(0, "ACC x", "g", 1);
    // Called between the channels on purpose: the reservation has to cover the one that exists and
    // the two added later.
    list.reserveSamples(kPerAxis);
    list.addChannel(1, "ACC y", "g", 1);
    list.addChannel(2, "ACC z", "g", 1);
    std::vector<const std::int64_t*> firstTimes;
    std::vector<const std::uint32_t*> firstValues;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(list.getItem(axis)->capacity(), kPerAxis);
        // The first sample takes one of the reserved places, so the loop below starts at 1 and
        // fills each axis to exactly kPerAxis.
        list.addDataBits(static_cast<std::uint32_t>(axis), -10, common::SingleEventBreakBits);
        // A reallocation would normally move the storage, so the addresses noted here are compared
        // again once the buffers are full.
        firstTimes.push_back(list.getItem(axis)->times().data());
        firstValues.push_back(list.getItem(axis)->valueBits().data());
    }
    for (std::size_t i = 1; i < kPerAxis; ++i) {
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            list.addData(axis, static_cast<std::int64_t>(i) * 160, static_cast<double>(axis));
        }
    }
    EXPECT_EQ(list.getAllCnts(), static_cast<std::int64_t>(3 * kPerAxis));
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const TBufferDataMem& buffer = *list.getItem(axis);
        EXPECT_EQ(buffer.times().data(), firstTimes[static_cast<std::size_t>(axis)]);
        EXPECT_EQ(buffer.valueBits().data(), firstValues[static_cast<std::size_t>(axis)]);
        EXPECT_EQ(buffer.valueBits()[0], common::SingleEventBreakBits);
        EXPECT_EQ(buffer.times()[kPerAxis - 1], static_cast<std::int64_t>(kPerAxis - 1) * 160);
        EXPECT_EQ(std::bit_cast<float>(buffer.valueBits()[kPerAxis - 1]), static_cast<float>(axis));
    }
}

}  // namespace
