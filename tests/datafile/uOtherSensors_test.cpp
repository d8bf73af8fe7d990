#include "datafile/uOtherSensors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace jov::datafile {
namespace {

struct Sample {
    double time;
    float value;
};

void ExpectSamples(const TSensor& sensor, const std::vector<Sample>& expected) {
    ASSERT_EQ(sensor.Count(), static_cast<int>(expected.size()));
    ASSERT_EQ(sensor.Times().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sensor.Times()[i]), std::bit_cast<std::uint64_t>(expected[i].time));
        EXPECT_EQ(sensor.GetItem(static_cast<int>(i)).xvalue, expected[i].value);
    }
}

// Feeds samples in runs, the second sensor told to share with the first,
// and checks that each keeps exactly its own samples.
void Feed(TSensor& sensor, const std::vector<Sample>& samples, const TSensor* like) {
    std::vector<double> times;
    std::vector<float> values;
    for (const auto& s : samples) {
        times.push_back(s.time);
        values.push_back(s.value);
    }
    if (like) {
        sensor.AddValues(times, values, *like);
    } else {
        sensor.AddValues(times, values);
    }
}

// Two series that start on the same rows share their times until one of
// them takes a row the other lacks; whichever it is, both keep exactly
// their own samples.
TEST(SensorTimes, SharedTimesNeverLeakIntoAnotherSeries) {
    struct Case {
        const char* name;
        std::vector<std::vector<Sample>> first, second;  // runs, fed in turn
    };
    const Case cases[] = {
        {"alike throughout", {{{1, 1}, {2, 2}}, {{3, 3}}}, {{{1, 10}, {2, 20}}, {{3, 30}}}},
        {"the second lacks a row", {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}, {{5, 5}}},
         {{{1, 10}, {2, 20}}, {{4, 40}}, {{5, 50}}}},
        {"the first lacks a row", {{{1, 1}}, {{3, 3}}, {{4, 4}}}, {{{1, 10}}, {{2, 20}, {3, 30}}, {{4, 40}}}},
        {"zero and negative zero differ", {{{0.0, 1}}, {{1, 2}}}, {{{-0.0, 10}}, {{1, 20}}}},
        {"the second starts later", {{{1, 1}}, {{2, 2}}}, {{}, {{2, 20}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSensor first(0, "T"), second(1, "RH");
        std::vector<Sample> firstAll, secondAll;
        for (std::size_t run = 0; run < c.first.size(); ++run) {
            if (!c.first[run].empty()) Feed(first, c.first[run], nullptr);
            if (!c.second[run].empty()) Feed(second, c.second[run], &first);
            firstAll.insert(firstAll.end(), c.first[run].begin(), c.first[run].end());
            secondAll.insert(secondAll.end(), c.second[run].begin(), c.second[run].end());
            ExpectSamples(first, firstAll);
            ExpectSamples(second, secondAll);
        }
        // One by one afterwards, and after compacting.
        first.AddValues(100.0, 7.0f);
        second.AddValues(200.0, 8.0f);
        firstAll.push_back({100.0, 7.0f});
        secondAll.push_back({200.0, 8.0f});
        first.Compact();
        second.Compact();
        ExpectSamples(first, firstAll);
        ExpectSamples(second, secondAll);
    }
}

TEST(SensorTimes, CopiesGoOnIndependently) {
    TSensor original(0, "T");
    Feed(original, {{1, 1}, {2, 2}}, nullptr);
    TSensor copy = original;
    copy.AddValues(3.0, 3.0f);
    original.AddValues(4.0, 4.0f);
    ExpectSamples(original, {{1, 1}, {2, 2}, {4, 4}});
    ExpectSamples(copy, {{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(TSensor(2, "L").GetStartTime(), 0.0);
    EXPECT_TRUE(TSensor(2, "L").Times().empty());
}

// Sensors fed from the same rows hold their times once between them.
TEST(SensorTimes, SharedTimesCountOnce) {
    std::vector<Sample> samples;
    for (int i = 0; i < 10000; ++i) samples.push_back({i * 1.5, float(i)});
    TSensorList shared, apart;
    for (int i = 0; i < 4; ++i) {
        shared.Add("S");
        apart.Add("S");
    }
    for (int i = 0; i < 4; ++i) {
        Feed(shared.GetItem(i), samples, i > 0 ? &shared.GetItem(i - 1) : nullptr);
        Feed(apart.GetItem(i), samples, nullptr);
    }
    for (int i = 0; i < 4; ++i) ExpectSamples(shared.GetItem(i), samples);
    EXPECT_LT(shared.MemoryBytes(), apart.MemoryBytes() * 2 / 3);
}

}  // namespace
}  // namespace jov::datafile
