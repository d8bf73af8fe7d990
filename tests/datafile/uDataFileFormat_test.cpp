// A read-out written the way the device tool writes it, read back the way
// the viewer reads it.
#include "datafile/uDataFileFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "datafile/uDataFile1V0.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/fixtures/ReaderHarness.h"

namespace jov::datafile {
namespace {

using fixtures::Bytes;
using fixtures::LoggerFileSpec;
using fixtures::MakeChannel;
using fixtures::TempDir;

// There are 1,024,000 ticks to a second, or 1024 to a millisecond, so the tick distances divided
// by 1024.0 further down are milliseconds.
constexpr std::int64_t kTicksPerMinute = 60 * 1024000;

struct RecordRow {
    double days;
    // Kept as raw bits because the fillers 0xFFFFFFFF and 0xFFFFFFFE are NaN patterns, and a NaN
    // compares unequal even to itself.
    std::vector<std::uint32_t> bits;
};

// Every record row of a written file, and the payload size of each block 8.
struct Records {
    std::vector<RecordRow> rows;
    std::vector<std::size_t> blockSizes;
};

// The caller must pass the number of value columns in the file, counting three for the axes of
// shock events. A wrong number would shift the columns of the later rows. The checks are EXPECT
// because ASSERT works only in functions that return void.
Records ReadRecords(const std::string& path, std::size_t channels) {
    Records records;
    auto file = TDataFile::CreateLoad(path);
    EXPECT_TRUE(file->IsLoadOk());
    while (file->ReadBlock()) {
        if (file->BlockType() != 8) continue;
        records.blockSizes.push_back(file->BlockSize());
        // A row is an 8-byte time and 4 bytes per channel. The loop stops once fewer than two
        // bytes are left, so an empty block adds no row.
        while (file->BlockPos() + 1 < file->BlockSize()) {
            RecordRow row{file->ReadDouble(), {}};
            for (std::size_t c = 0; c < channels; ++c) row.bits.push_back(file->ReadSingleBits());
            records.rows.push_back(row);
        }
    }
    // The loop ends whenever ReadBlock() gives false; the status tells a regular end of the data
    // from another reason.
    EXPECT_EQ(file->LastReadStatus(), TBlockReadStatus::EndOfData);
    return records;
}

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Rows come in tick order, timed from the earliest sample: tick 1000 becomes 0 and 1005 becomes 5.
// Samples of different channels at one tick share a row, so 3 pairs with 5 at time 20, while the
// second channel's extra sample, 6, needs a further row.
TEST(LoggerFile, ChannelsMergeIntoRowsPerTick) {
    TempDir dir;
    LoggerFileSpec fileSpec;
    fileSpec.channels.push_back(MakeChannel(11));
    fileSpec.channels.push_back(MakeChannel(12));
    fileSpec.channels[0].Add(1000, 1).Add(1010, 2).Add(1020, 3);
    fileSpec.channels[1].Add(1005, 4).Add(1020, 5).Add(1020, 6);  // two samples at one tick: two rows
    fixtures::WriteLoggerDataFile(dir.File("m.j420"), fileSpec);
    const auto records = ReadRecords(dir.File("m.j420"), 2);
    // Filler for a channel that has no sample in the row.
    const std::uint32_t none = 0xFFFFFFFFu;
    const std::vector<std::pair<std::int64_t, std::vector<std::uint32_t>>> expected = {
        {0, {Bits(1), none}},
        {5, {none, Bits(4)}},
        {10, {Bits(2), none}},
        {20, {Bits(3), Bits(5)}},
        {20, {none, Bits(6)}},
    };
    ASSERT_EQ(records.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records.rows[i].days, fixtures::TicksToDays(expected[i].first));
        EXPECT_EQ(records.rows[i].bits, expected[i].second);
    }
}

// A block closes only after it has passed the limit, so it exceeds it by at most one row. Taking
// the limit as 10,000: one channel gives rows of 8 + 4 = 12 bytes and closes at 834 rows, 10,008
// bytes; 21 channels give 92 bytes and close at 109 rows, 10,028 bytes.
TEST(LoggerFile, RecordBlocksCloseAfterTenThousandBytes) {
    struct Case {
        std::size_t channels;
        std::size_t rows;
    };
    for (const auto& c : {Case{1, 3000}, Case{21, 2000}}) {
        SCOPED_TRACE(c.channels);
        TempDir dir;
        LoggerFileSpec fileSpec;
        for (std::size_t ch = 0; ch < c.channels; ++ch) {
            // Sources run from 10 to 25 and then start again, so with 21 channels the sources 10
            // to 14 occur twice. Each channel still has its own column.
            auto channel = MakeChannel(static_cast<std::uint16_t>(10 + ch % 16));
            // The channels share their ticks, so they merge into c.rows rows however many channels
            // there are.
            for (std::size_t r = 0; r < c.rows; ++r) channel.Add(static_cast<std::int64_t>(r) * 1024, float(r));
            fileSpec.channels.push_back(channel);
        }
        fixtures::WriteLoggerDataFile(dir.File("m.j420"), fileSpec);
        const auto records = ReadRecords(dir.File("m.j420"), c.channels);
        const std::size_t rowBytes = RecordRowBytes(c.channels);
        EXPECT_EQ(records.rows.size(), c.rows);
        // Two blocks are the least that let the loop below check anything. It leaves out the last
        // block, which ends with the data and may be short.
        ASSERT_GE(records.blockSizes.size(), 2u);
        for (std::size_t b = 0; b + 1 < records.blockSizes.size(); ++b) {
            EXPECT_GT(records.blockSizes[b], kRecordBlockCloseBytes);
            EXPECT_LE(records.blockSizes[b], kRecordBlockCloseBytes + rowBytes);
            EXPECT_EQ(records.blockSizes[b] % rowBytes, 0u);
        }
    }
}

// The break lies 10 ticks before the first event sample, here at 4990, which becomes time 0. It
// puts 0xFFFFFFFE in the three axis columns, and the channel's sample at that tick joins it. The
// event samples follow in rows at 10 and 650.
TEST(LoggerFile, EventBreakStandsInARowOfItsOwn) {
    TempDir dir;
    LoggerFileSpec fileSpec;
    fileSpec.AddShockEvent(5000, 640, {{1, 2, 3}, {4, 5, 6}});
    fileSpec.channels.push_back(MakeChannel(11));
    fileSpec.channels.back().Add(4990, 20.0f);  // shares the tick of the break
    fixtures::WriteLoggerDataFile(dir.File("m.j420"), fileSpec);
    // Four columns: three axes first, then the one channel.
    const auto records = ReadRecords(dir.File("m.j420"), 4);
    ASSERT_EQ(records.rows.size(), 3u);
    EXPECT_EQ(records.rows[0].days, 0.0);
    EXPECT_EQ(records.rows[0].bits,
              (std::vector<std::uint32_t>{0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, Bits(20.0f)}));
    EXPECT_EQ(records.rows[1].days, fixtures::TicksToDays(10));
}

// The full path: device-tool style file with events, the three
// temperatures with alarm limits, units in Windows-1252, and mission data.
TEST(LoggerFile, WrittenReadOutLoadsInTheReader) {
    TempDir dir;
    LoggerFileSpec fileSpec;
    const std::int64_t start = 777 * kTicksPerMinute;
    fileSpec.AddShockEvent(start + 5000, 640, {{1, -7, 2}, {3, 1, 8.5f}, {0.5f, 0.5f, 0.5f}});
    fileSpec.AddShockEvent(start + 20 * kTicksPerMinute, 320, {{-9, 0, 0}, {2, 2, 2}});
    // Eight channels are written but six sensors are expected: sources 100 and 4 get samples
    // below, yet neither shows up as a sensor.
    for (std::uint16_t source : {11, 12, 19, 20, 10, 16, 100, 4}) fileSpec.channels.push_back(MakeChannel(source));
    for (int minute = 0; minute < 30; ++minute) {
        const std::int64_t tick = start + minute * kTicksPerMinute;
        fileSpec.ChannelOfSource(11).Add(tick, 20.0f + minute);
        fileSpec.ChannelOfSource(12).Add(tick, 40.0f + minute);
        fileSpec.ChannelOfSource(19).Add(tick, 21.0f);
        fileSpec.ChannelOfSource(20).Add(tick, 22.0f);
        fileSpec.ChannelOfSource(100).Add(tick, 1.0f);
        // True for minutes 0, 10 and 20, hence the battery's expected count of 3.
        if (minute % 10 == 0) fileSpec.ChannelOfSource(10).Add(tick, 3.5f);
    }
    // These are the same bits that fill a column without a sample, so the A1 sensor exists and has
    // an index but holds no samples.
    fileSpec.ChannelOfSource(16).AddBits(start + kTicksPerMinute, 0xFFFFFFFFu);  // a marker only
    fileSpec.ChannelOfSource(4).Add(start + 5000, 1.0f);
    // Slots have fixed meanings and do not follow the order of the channels above; unset ones stay
    // zero. Where limits reach a sensor, the last three members come back as AlarmMode, P1 and P2.
    std::array<fixtures::FixtureAlarm, 15> alarms{};
    alarms[0] = {true, 2, 3.0f, 0};      // BAT: the viewer gives it no limits
    alarms[1] = {true, 4, 5.0f, 30.0f};  // T
    alarms[2] = {true, 3, 20.0f, 80.0f}; // RH
    alarms[9] = {true, 1, 25.0f, 0};     // T(RH): written, not shown
    alarms[10] = {true, 1, 26.0f, 0};    // T(p): written, not shown
    fileSpec.alarms = alarms;
    fileSpec.mission = fixtures::DefaultMission();
    const std::string path = dir.File("readout.j420");
    fixtures::WriteLoggerDataFile(path, fileSpec);

    // The container class writes exactly what the independent builder does.
    const Bytes content = fixtures::InflateZlib(fixtures::ReadBytes(path));
    EXPECT_EQ(content, fixtures::LoggerDataContent(fileSpec));
    // "°C" travels as the bytes B0 43.
    const Bytes celsius = {0x02, 0x00, 0xB0, 0x43};
    EXPECT_NE(std::search(content.begin(), content.end(), celsius.begin(), celsius.end()), content.end());

    const auto outcome = fixtures::LoadWithReader(path);
    // Must stop the test on failure, since the model is dereferenced next.
    ASSERT_TRUE(outcome.done());
    const auto& model = *outcome.model;
    EXPECT_TRUE(model.eventList.ValidCreator);
    // The minute-0 samples at start come before the first event's break at start + 4990, so they
    // set the start time.
    EXPECT_EQ(model.eventList.StartTime, 36526.0 + fixtures::TicksToDays(start));  // earliest sample
    TMissionData expectedMission = *fileSpec.mission;
    // The reader sets this flag after a complete mission block, so the expected copy needs it too.
    expectedMission.bValid = true;
    EXPECT_EQ(model.missionData, expectedMission);

    ASSERT_EQ(model.eventList.Count(), 2);
    // The first sample's -7 sets a maximum of 7, which 8.5 on z then overtakes. The third sample
    // lies 2 * 640 ticks, or 1.25 ms, after the first.
    const TEvent& first = model.eventList.GetItem(0);
    ASSERT_EQ(first.Count(), 3);
    EXPECT_EQ(first.Max, 8.5f);
    EXPECT_EQ(first.MaxAxis(), "Z-pos");
    EXPECT_NEAR(first.GetStartTime(), 5000 / 1024.0, 1e-9);
    EXPECT_NEAR(first.GetItem(2).time - first.GetStartTime(), 2 * 640 / 1024.0, 1e-6);
    EXPECT_EQ(first.GetItem(1).zvalue, 8.5f);
    const TEvent& second = model.eventList.GetItem(1);
    EXPECT_EQ(second.Count(), 2);
    EXPECT_EQ(second.MaxAxis(), "X-neg");
    EXPECT_NEAR(second.GetStartTime(), 20 * 60000.0, 1e-6);

    struct Expected {
        const char* name;
        int count;
        int mode;
        float p1, p2;
    };
    const Expected sensors[] = {
        {"Temperature", 30, 4, 5.0f, 30.0f}, {"RH", 30, 3, 20.0f, 80.0f},
        {"Temperature RH", 30, 0, 0, 0},     {"Temperature p", 30, 0, 0, 0},
        {"Battery", 3, 0, 0, 0},             {"A1", 0, 0, 0, 0},
    };
    ASSERT_EQ(model.sensorList.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(sensors[i].name);
        const TSensor& sensor = model.sensorList.GetItem(i);
        EXPECT_EQ(sensor.Name, sensors[i].name);
        EXPECT_EQ(sensor.Count(), sensors[i].count);
        EXPECT_EQ(sensor.AlarmMode, sensors[i].mode);
        EXPECT_EQ(sensor.P1, sensors[i].p1);
        EXPECT_EQ(sensor.P2, sensors[i].p2);
    }
    const TSensor& temperature = model.sensorList.GetItem(0);
    EXPECT_EQ(temperature.GetItem(29).xvalue, 49.0f);
    EXPECT_NEAR(temperature.GetItem(29).time, 29 * 60000.0, 1e-6);
    // Positions in sensorList, not source numbers: A1 is written as source 16 and found at index
    // 5.
    EXPECT_EQ(model.channels.TemperatureIndex, 0);
    EXPECT_EQ(model.channels.BatteryIndex, 4);
    EXPECT_EQ(model.channels.A1Index, 5);
}

TEST(LoggerFile, ChannelTableNamesAndUnits) {
    EXPECT_EQ(ChannelDescOfSource(11).unit, "°C");
    EXPECT_EQ(ChannelDescOfSource(19).name, "T(RH)");
    EXPECT_EQ(ChannelDescOfSource(21).name, "Marker");
    // A source without a table entry gets a placeholder name and an empty unit instead of an
    // error.
    EXPECT_EQ(ChannelDescOfSource(25).name, "?");
    EXPECT_EQ(ChannelDescOfSource(25).unit, "");
    EXPECT_EQ(ChannelDescOfSource(100).name, "state");
    EXPECT_TRUE(IsAcceptedCreator("jov310_reader.exe"));
    EXPECT_FALSE(IsAcceptedCreator("jov420_dashboard.exe"));
}

}  // namespace
}  // namespace jov::datafile
