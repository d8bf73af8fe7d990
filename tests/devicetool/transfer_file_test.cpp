/*
 * Runs the writer that turns buffered logger samples into a data file and checks the outcome byte
 * for byte. A test fills a controller's buffers and model, names a target and runs the writer; it
 * then reads the file back as raw blocks or through the viewer's reader. Expected rows are built
 * separately from the same channel specs, so the writer's merging is compared with a second
 * formulation. A run empties the buffers whether it succeeds or fails, so sample counts must be
 * taken before it and a further run needs fresh samples. The later tests cover failures, where no
 * new file may remain, and readouts without samples.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "common/ucConvert.h"
#include "common/ucJovDateTime.h"
#include "common/ucMisc.h"
#include "common/ucWinTools.h"
#include "datafile/uDataFileFormat.h"
#include "datafile/uMissionData.h"
#include "datafile/uReadFileThread.h"
#include "platform/folders.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/fixtures/ReaderHarness.h"

namespace {

using namespace jov;
using common::SingleEventBreakBits;
using common::SingleNoValueBits;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicelink::TJOV420;
using devicetool::TController;
using tooltest::FileBlocks;
using tooltest::HandController;
using tooltest::PayloadReader;
using tooltest::RunWriter;
using tooltest::TempFolder;
using Type = datafile::TDataBlockType;

// Shows up in the file as the source name "JOV12345" and as the first part of the mission ID.
constexpr std::uint32_t kSerial = 12345;
// A NaN that is neither marker: it too must reach the file unchanged.
constexpr std::uint32_t kOtherNaNBits = 0x7FC00123;
constexpr std::int64_t kTicksPerSecond = common::kTicksPerSecond;

// Gives the raw type word, so that it can be compared with the types read from the file's block
// headers.
std::uint16_t T(Type type) { return datafile::BlockTypeWord(type); }

// Samples are compared as bit patterns because a NaN never equals itself as a float, and the break
// and no-value markers could not be told apart by value.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The result is a whole number of seconds since 2000 scaled to ticks, so tests that need a
// fraction of a second add the ticks themselves.
std::int64_t TicksAt(int year, int month, int day, int hour, int minute, int second) {
    const auto dt = platform::EncodeDateTime(year, month, day, hour, minute, second);
    return common::DateTimeToSec2000(dt) * kTicksPerSecond;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string
// rather than an error.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a test put into one channel, kept to build the expected rows.
struct ChannelSpec {
    // Keys identify the channel in the buffers, while the position in the spec list decides the
    // column in the rows.
    std::uint32_t key;
    std::string name;
    std::string unit;
    std::vector<std::pair<std::int64_t, std::uint32_t>> samples;  // ascending ticks
};

using Row = std::vector<std::uint32_t>;
// The tick is absolute; ExpectRows subtracts the start before comparing it with the time in the
// file.
struct ExpectedRow {
    std::int64_t tick;
    Row values;
};

// The rows of the file, formulated independently of the writer's cursor
// walk: per tick as many rows as the channel with most samples at that
// tick has; row i holds each channel's i-th sample at that tick, or the
// no-value marker.
std::vector<ExpectedRow> ExpectedRows(const std::vector<ChannelSpec>& channels) {
    // The ordered map yields the ticks in ascending order, which is also the order the rows must
    // have in the file.
    std::map<std::int64_t, std::vector<std::vector<std::uint32_t>>> byTick;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (const auto& [tick, bits] : channels[c].samples) {
            auto& perChannel = byTick[tick];
            // Gives each channel a list at this tick, empty if it has no sample there, so that
            // index c is valid and the row gets its full width. Repeating it for a known tick
            // changes nothing.
            perChannel.resize(channels.size());
            perChannel[c].push_back(bits);
        }
    }
    std::vector<ExpectedRow> rows;
    for (const auto& [tick, perChannel] : byTick) {
        std::size_t depth = 0;
        for (const auto& values : perChannel) depth = std::max(depth, values.size());
        for (std::size_t i = 0; i < depth; ++i) {
            Row row;
            // Example: MakeReadout puts 3.61 and 3.60 into BAT at one tick where "state" has a
            // single sample. Depth is 2: the first row holds the state and 3.61, the second holds
            // 3.60 and the no-value marker for the state.
            for (const auto& values : perChannel) row.push_back(i < values.size() ? values[i] : SingleNoValueBits);
            rows.push_back({tick, row});
        }
    }
    return rows;
}

// Registers the channels in list order before adding samples. This fixes the column order even if
// a later channel has the earliest sample, and keeps channels that have no samples at all.
void Fill(HandController& controller, const std::vector<ChannelSpec>& channels) {
    auto& buffers = controller.buffers();
    for (const auto& channel : channels) buffers.addChannel(channel.key, channel.name, channel.unit, kSerial);
    // Interleave the channels by time, as a decoder would add them.
    std::vector<std::tuple<std::int64_t, std::size_t, std::uint32_t>> all;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (const auto& [tick, bits] : channels[c].samples) all.emplace_back(tick, c, bits);
    }
    // Only the ticks are compared, so the sort must be stable: two samples of one channel at the
    // same tick have to reach the buffers in their listed order, or the expected rows would not
    // match.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [tick, c, bits] : all) buffers.addDataBits(channels[c].key, tick, bits);
}

// A readout as the decoder leaves it: channels in order of first appearance
// (a named "Error" channel without samples first), environment channels
// every 10 s, three shock events with break markers, a channel with two
// samples at one tick, a channel whose alarm entry lies beyond the table.
std::vector<ChannelSpec> MakeReadout(std::int64_t start) {
    std::vector<ChannelSpec> channels = {
        {5, "Error", "", {}},      {11, "T", "°C", {}},       {0, "ACC x", "g", {}},  {1, "ACC y", "g", {}},
        {2, "ACC z", "g", {}},     {3, "ADXL372", "", {}},    {4, "Sync", "", {}},    {12, "RH", "%rH", {}},
        {19, "T(RH)", "°C", {}},   {20, "T(p)", "°C", {}},    {100, "state", "", {}}, {25, "?", "", {}},
        {10, "BAT", "V", {}},
    };
    // The key must be in the list above, since the search result is dereferenced without a check
    // for the end.
    auto channel = [&](std::uint32_t key) -> ChannelSpec& {
        return *std::find_if(channels.begin(), channels.end(), [key](const auto& c) { return c.key == key; });
    };
    // The 600 steps of 10 s cover 5990 s from first to last, so the three events at about 1000,
    // 2500 and 4000 s lie inside the measured time.
    const std::int64_t step = 10 * kTicksPerSecond;
    for (int i = 0; i < 600; ++i) {
        const std::int64_t tick = start + i * step;
        // The state sample of step 0 lies exactly at start and is the earliest of the readout, so
        // start is also the start time expected in the file.
        channel(100).samples.push_back({tick, Bits(static_cast<float>(0x20 + i % 3))});
        // The offset of 5 ticks puts the sensors on ticks of their own, so each step gives one row
        // for the state and another for the sensors. T climbs from 20.00 to 25.99 over the 600
        // steps.
        channel(11).samples.push_back({tick + 5, Bits(20.0f + 0.01f * static_cast<float>(i))});
        channel(12).samples.push_back({tick + 5, Bits(45.5f - 0.01f * static_cast<float>(i))});
        channel(19).samples.push_back({tick + 5, Bits(21.0f)});
        // With a sample in every second step only, T(p) forces no-value markers into rows where T,
        // RH and T(RH) have values.
        if (i % 2 == 0) channel(20).samples.push_back({tick + 5, Bits(22.5f)});
        if (i % 100 == 0) channel(25).samples.push_back({tick + 7, Bits(1.0f)});
    }
    // Two samples at the same tick need two rows for one time, and their order must survive.
    channel(10).samples = {{start + 3 * step, Bits(3.61f)}, {start + 3 * step, Bits(3.60f)},
                           {start + 9 * step, Bits(3.59f)}};
    const std::int64_t dt = 1600;  // 640 Hz
    // Each event meets the slow channels differently. The first starts on the state tick of step
    // 100, the second on the sensor tick of step 250, and the third starts 20 samples early so
    // that its sample 20 hits the sensor tick of step 400. Shared ticks must merge into one row.
    const std::int64_t eventStarts[] = {start + 1000 * kTicksPerSecond, start + 2500 * kTicksPerSecond + 5,
                                        start + 4000 * kTicksPerSecond + 5 - 20 * dt};
    for (int e = 0; e < 3; ++e) {
        const std::int64_t first = eventStarts[e];
        // The break marker goes 10 ticks ahead of the first sample on each axis, so it forms a row
        // of its own and keeps the ticks ascending.
        for (std::uint32_t axis = 0; axis < 3; ++axis) channel(axis).samples.push_back({first - 10, SingleEventBreakBits});
        channel(3).samples.push_back({first, Bits(1.0f)});
        // Sync numbers the events 1, 2 and 3.
        channel(4).samples.push_back({first, Bits(static_cast<float>(e + 1))});
        for (int s = 0; s < 50; ++s) {
            for (std::uint32_t axis = 0; axis < 3; ++axis) {
                // Stays within 4 g either way; the axis number shifts the phase, so a mix-up of
                // axis columns would change the values.
                const float g = std::sin(0.3f * static_cast<float>(s + static_cast<int>(axis))) * 4.0f;
                channel(axis).samples.push_back({first + s * dt, Bits(g)});
            }
        }
    }
    // Index 0 is the break marker of the first event, so index 7 is its sample s = 6 on the y
    // axis. This must come after the loops, which append the samples.
    channel(1).samples[7].second = kOtherNaNBits;
    return channels;
}

// Fills the model with the settings that the round trip later looks up in block 27 and block 11.
void SetUpModel(TJOV420& jov) {
    jov.SN = kSerial;
    // The high and low byte become the version text, here "1.3".
    jov.ID.VER = 0x0103;
    // This version and the layout value below must both be high enough for the alarm limits to
    // count as available; with 0x0100 in either one, block 11 is not written.
    jov.ID.VER_PC = 0x0101;
    jov.ConfigurationLayout.usr2 = 0x0101;
    jov.MISSION_TEXT = "Transport Köln";
    jov.OPERATOR_TEXT = "";
    jov.REC_START = devicelink::TRecStart::tRECSTART_BY_TIME;
    jov.REC_STARTTIME = {true, platform::EncodeDateTime(2020, 3, 4, 5, 0, 0)};
    jov.SHOCK_LEVEL = 2.1;
    // Zero leaves the fast rate to the shock mode, which gives 0.00015625 s for the mode set
    // below.
    jov.SHOCK_RATE = 0;
    jov.SHOCK_MODE = devicelink::TShockMode::tSHOCKMODE_ADXL372_HI;
    // Switches humidity on, which turns the expected standard mask from 0x0080 into 0x01A1.
    jov.MEASUREMENTS.channels[2].bEnabled = true;
    jov.REC_RATE = 10;
    auto& alarms = jov.ALARM_LIMITS;
    alarms.bEnabled = true;
    // Entry d belongs to the channel with key 10 + d: entry 0 to key 10, entry 9 to key 19. The
    // fields are the switch, the mode and the two limits.
    alarms.channels[0] = {true, 2, 3.3f, 0};     // BAT
    alarms.channels[1] = {true, 1, 30, 0};       // T
    alarms.channels[2] = {false, 2, 90, 10};     // RH: switched off
    alarms.channels[9] = {true, 3, -5, 40};      // T(RH)
    alarms.channels[10] = {true, 4, -20, 60};    // T(p)
    // Entry 15 would match key 25, the "?" channel, which must still get zeros in block 11.
    alarms.channels[15] = {true, 2, 1, 2};       // no alarm entry for d = 15
}

class WriterTest : public ::testing::Test {
public:
    std::unique_ptr<HandController> controller = TController::Create<HandController>();
    TempFolder folder;

    // Sets the target; the counter part must be ignored by the writer.
    std::string target(const std::string& name) {
        // Acts on the current controller, so a test that replaces the controller has to call this
        // afterwards. The returned path leaves out "_7", so a writer that used the counter would
        // create a file the test does not find.
        auto& fileName = controller->buffers().FileNameEx;
        fileName = {folder.path(), name, "_7", ".j420"};
        return folder.path() + "/" + name + ".j420";
    }
    // Adds up the samples over the channels. Tests call it before the run to show that there was
    // something to lose, since the buffers are empty afterwards.
    std::int64_t sampleCount() {
        std::int64_t count = 0;
        for (int i = 0; i < controller->buffers().Count(); ++i) count += controller->buffers().getItem(i)->Cnt();
        return count;
    }
};

// Checks the rows of every type-8 block and the block sizes.
void ExpectRows(const FileBlocks& file, std::int64_t start, const std::vector<ExpectedRow>& expected,
                std::size_t channelCount) {
    // A row is read as one double, the time in days since the start, followed by one 32-bit value
    // per channel.
    const std::size_t rowBytes = datafile::RecordRowBytes(channelCount);
    std::vector<const tooltest::FileBlock*> records;
    for (const auto& block : file.blocks) {
        if (block.type == T(Type::tDBT_RECORDS)) records.push_back(&block);
    }
    // A failed ASSERT leaves only this helper, not the calling test, so the caller's later checks
    // still run.
    ASSERT_FALSE(records.empty());
    std::size_t next = 0;
    for (std::size_t b = 0; b < records.size(); ++b) {
        const auto& bytes = records[b]->bytes;
        // A row may not be split between two blocks.
        ASSERT_EQ(bytes.size() % rowBytes, 0u) << "block " << b;
        // A block is closed by the row that takes it past the limit, so its size is above the
        // limit by at most one row. The last block simply holds what is left and may be smaller.
        if (b + 1 < records.size()) {
            EXPECT_GT(bytes.size(), datafile::kRecordBlockCloseBytes) << "block " << b;
            EXPECT_LE(bytes.size(), datafile::kRecordBlockCloseBytes + rowBytes) << "block " << b;
        }
        PayloadReader reader(bytes);
        while (reader.remaining() > 0) {
            // Also guards the index on the next line when the file has too many rows.
            ASSERT_LT(next, expected.size()) << "more rows than expected";
            const auto& row = expected[next++];
            // Exact equality of doubles is fine here, as the expected time comes from a whole tick
            // difference converted in one step.
            EXPECT_EQ(reader.dbl(), common::TicksToDays(row.tick - start)) << "row " << next - 1;
            for (std::size_t c = 0; c < channelCount; ++c) {
                EXPECT_EQ(reader.bits(), row.values[c]) << "row " << next - 1 << " channel " << c;
            }
        }
    }
    // Catches rows missing at the end, which the loop above cannot notice.
    EXPECT_EQ(next, expected.size());
}

TEST_F(WriterTest, RoundTripOfAReadout) {
    const std::int64_t start = TicksAt(2020, 3, 4, 5, 6, 7);
    const auto channels = MakeReadout(start);
    Fill(*controller, channels);
    SetUpModel(controller->jov());
    const std::string path = target("M_12345_200304_050607");

    const auto outcome = RunWriter(*controller);
    ASSERT_EQ(outcome.kind, THREAD_DONE) << outcome.errorText;
    EXPECT_EQ(outcome.code, 12);
    EXPECT_EQ(outcome.progressMessages, 0u);
    EXPECT_EQ(outcome.messagesAfterFinal, 0u);
    EXPECT_EQ(controller->buffers().Count(), 0) << "buffers are emptied once the file is safe";
    EXPECT_EQ(folder.entryCount(), 1u);

    const FileBlocks file = tooltest::ReadFileBlocks(path);
    EXPECT_TRUE(file.clean);
    auto types = file.types();
    // The order counts, not just the presence: block 11 is there because the model has alarms
    // available and enabled, and the sample rows come after the whole header.
    const std::vector<std::uint16_t> header = {0, 20, 1, 2, 3, 5, 6, 7, 11, 27};
    ASSERT_GT(types.size(), header.size());
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin(), types.begin() + 10), header);
    EXPECT_TRUE(std::all_of(types.begin() + 10, types.end(), [](auto t) { return t == 8; }));

    const std::string program = platform::ProgramPath();
    PayloadReader block20(file.find(20)->bytes);
    EXPECT_EQ(block20.string(), "jov420_Dashboard.exe");
    EXPECT_EQ(block20.string(), common::GetFileVersionText(program));
    PayloadReader block1(file.find(1)->bytes);
    EXPECT_EQ(block1.string(), "jov420_Dashboard.exe");
    // The version number is stored as two words, the high half first.
    EXPECT_EQ(block1.word(), common::GetFileVersionMS(program) >> 16);
    EXPECT_EQ(block1.word(), common::GetFileVersionMS(program) & 0xFFFF);
    PayloadReader block2(file.find(2)->bytes);
    EXPECT_EQ(block2.dbl(), common::TicksToDays(start));
    EXPECT_EQ(block2.remaining(), 0u);

    // Each of the four blocks holds entries in channel order, so the four readers advance side by
    // side, one channel per pass.
    PayloadReader sources(file.find(3)->bytes), params(file.find(5)->bytes), names(file.find(6)->bytes),
        units(file.find(7)->bytes);
    for (const auto& channel : channels) {
        SCOPED_TRACE(channel.name);
        EXPECT_EQ(sources.string(), "JOV12345");
        EXPECT_EQ(params.word(), 10);
        EXPECT_EQ(params.word(), 10);
        EXPECT_EQ(names.string(), channel.name);
        // Read without conversion, because the check is about the encoding in the file: units are
        // stored in code page 1252, not in UTF-8.
        const std::string unitBytes = units.rawString();
        EXPECT_EQ(unitBytes, platform::Utf8ToCp1252(channel.unit));
        if (channel.unit == "°C") {
            // The degree sign is the single byte B0 here, where UTF-8 needs two. The C is written
            // as an escape too, since a plain C after \xB0 would be taken as a further hex digit.
            EXPECT_EQ(unitBytes, "\xB0\x43");
        }
    }
    // Leftover bytes would mean more entries than channels.
    for (auto* reader : {&sources, &params, &names, &units}) EXPECT_EQ(reader->remaining(), 0u);

    // Block 11: entries only for switched-on alarm entries 0..14.
    struct Limit {
        std::uint16_t mode;
        float l1, l2;
    };
    // Keyed by channel, not by alarm entry. RH is absent because its entry is switched off.
    const std::map<std::uint32_t, Limit> limits = {{11, {1, 30, 0}}, {19, {3, -5, 40}}, {20, {4, -20, 60}},
                                                   {10, {2, 3.3f, 0}}};
    PayloadReader block11(file.find(11)->bytes);
    // Channels without a limit still take up an entry, filled with zeros, so that position alone
    // ties an entry to its channel.
    EXPECT_EQ(block11.remaining(), channels.size() * datafile::kChannelLimitBytes);
    for (const auto& channel : channels) {
        SCOPED_TRACE(channel.name);
        const auto found = limits.find(channel.key);
        const Limit limit = found != limits.end() ? found->second : Limit{0, 0, 0};
        EXPECT_EQ(block11.word(), limit.mode);
        EXPECT_EQ(block11.word(), 0);
        EXPECT_EQ(block11.single(), limit.l1);
        EXPECT_EQ(block11.single(), limit.l2);
    }

    ExpectRows(file, start, ExpectedRows(channels), channels.size());

    // Block 27 holds the model's mission data, which the writer filled.
    const auto& mission = controller->jov().MissionData;
    EXPECT_TRUE(mission.bValid);
    EXPECT_TRUE(mission.bValidStartTime);
    // Ticks count from 2000, so the date value is the day number of 2000 plus the ticks in days.
    const double startDateTime = common::kDateTime2000 + common::TicksToDays(start);
    EXPECT_EQ(mission.StartTime, startDateTime);
    EXPECT_EQ(mission.rec_starttime, startDateTime);
    EXPECT_EQ(mission.sJovType, "JOV420");
    EXPECT_EQ(mission.sJovVersion, "1.3");
    EXPECT_EQ(mission.sID, "12345-2020-03-04-05-06-07");
    EXPECT_EQ(mission.sTitle, "Transport Köln");
    EXPECT_EQ(mission.rec_ctrl, 128);
    EXPECT_EQ(mission.rec_startmode, 2);
    // The programmed start, 05:00:00, which is kept apart from the time of the first sample,
    // 05:06:07.
    EXPECT_EQ(mission.rtc_starttime, platform::EncodeDateTime(2020, 3, 4, 5, 0, 0));
    EXPECT_EQ(mission.rec_stopmode, 1);
    // The model holds the level as a double; the mission data narrows it to single and uses the
    // same value for on and off.
    EXPECT_EQ(mission.adxl_level_on, 2.1f);
    EXPECT_EQ(mission.adxl_level_off, 2.1f);
    // One 6400th of a second.
    EXPECT_EQ(mission.rec_fast_rate, 0.00015625);
    EXPECT_EQ(mission.rec_std_mask, 0x01A1);
    EXPECT_EQ(mission.tb_meas_rate, 10.0);

    auto container = datafile::TDataFile::CreateLoad(path);
    datafile::TMissionData read;
    // The loop also ends when the blocks run out, so the type is asserted before the payload is
    // read.
    while (container->ReadBlock() && container->BlockType() != 27) {}
    ASSERT_EQ(container->BlockType(), 27);
    datafile::ReadMissionData(read, *container);
    // The reader has to consume the payload exactly; a difference would show that writer and
    // reader disagree on the layout.
    EXPECT_EQ(container->BlockPos(), container->BlockSize());
    datafile::TMissionData expected = mission;
    expected.sOperator = " ";  // an empty text reads back as one blank
    // The start time and its flag do not come back from block 27, so they are expected at their
    // defaults.
    expected.bValidStartTime = false;
    expected.StartTime = 0;
    EXPECT_EQ(read, expected);
}

TEST_F(WriterTest, TheViewerReadsTheWrittenFile) {
    // Two seconds before midnight at the end of a month, so the readout runs on into the next day
    // and month while the ID keeps the start.
    const std::int64_t start = TicksAt(2021, 6, 30, 23, 59, 58);
    Fill(*controller, MakeReadout(start));
    SetUpModel(controller->jov());
    const std::string path = target("viewer");
    ASSERT_EQ(RunWriter(*controller).kind, THREAD_DONE);

    datafile::TEventList events;
    datafile::TSensorList sensors;
    datafile::TMissionData mission;
    datafile::TLoadedChannels loaded;
    const std::atomic<bool> terminated{false};
    datafile::ReadDataFile(path, {events, sensors, mission, loaded}, terminated);
    EXPECT_TRUE(events.ValidCreator);
    EXPECT_TRUE(mission.bValid);
    EXPECT_EQ(mission.sID, "12345-2021-06-30-23-59-58");
    // One for each group of break markers that MakeReadout adds.
    EXPECT_EQ(events.Count(), 3);
    // The viewer lists the channel "T" under this name.
    const auto temperature = std::find_if(sensors.Items().begin(), sensors.Items().end(),
                                          [](const auto& s) { return s.Name == "Temperature"; });
    ASSERT_NE(temperature, sensors.Items().end());
    EXPECT_EQ(temperature->Count(), 600);
    // Mode 1 and limit 30 come from alarm entry 1, so they have travelled through block 11 to the
    // sensor.
    EXPECT_EQ(temperature->AlarmMode, 1);
    EXPECT_EQ(temperature->P1, 30.0f);
}

TEST_F(WriterTest, MergesTicksOfTwoChannelsIntoRows) {
    // One channel at 0, 10, 20, the other at 5 and 20; the first listed
    // channel has no sample at all, and the second starts later than the third.
    const std::vector<ChannelSpec> channels = {
        {5, "Error", "", {}},
        {11, "T", "°C", {{0, Bits(1)}, {10, Bits(2)}, {20, Bits(3)}}},
        {12, "RH", "%rH", {{5, Bits(4)}, {20, Bits(5)}}},
    };
    Fill(*controller, channels);
    const std::string path = target("merge");
    ASSERT_EQ(RunWriter(*controller).kind, THREAD_DONE);
    const FileBlocks file = tooltest::ReadFileBlocks(path);
    const std::uint32_t none = SingleNoValueBits;
    // Five samples give four rows, since tick 20 occurs in both channels and is merged. The
    // channel without samples still has its column, filled with markers.
    const std::vector<ExpectedRow> rows = {
        {0, {none, Bits(1), none}},
        {5, {none, none, Bits(4)}},
        {10, {none, Bits(2), none}},
        {20, {none, Bits(3), Bits(5)}},
    };
    ExpectRows(file, 0, rows, 3);
    EXPECT_EQ(file.find(11), nullptr) << "alarms are not available on a blank model";
    EXPECT_EQ(PayloadReader(file.find(2)->bytes).dbl(), 0.0);
}

TEST_F(WriterTest, LimitsBlockOnlyWithAvailableAndEnabledAlarms) {
    struct Row {
        const char* name;
        std::uint16_t verPc;
        std::uint16_t layoutUsr2;
        bool enabled;
        bool written;
    };
    // The first case meets the three conditions; each of the others breaks exactly one, so a
    // missing block 11 can be traced to it.
    const Row rows[] = {
        {"available and enabled", 0x0101, 0x0101, true, true},
        {"old protocol version", 0x0100, 0x0101, true, false},
        {"layout without alarm limits", 0x0101, 0x0100, true, false},
        {"limits not enabled", 0x0101, 0x0101, false, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous run emptied the buffers, so each case needs a sample of its own. The
        // channel comes into being with the sample, without being registered first.
        controller->buffers().addDataBits(11, 100, Bits(20));
        auto& jov = controller->jov();
        jov.ID.VER_PC = row.verPc;
        jov.ConfigurationLayout.usr2 = row.layoutUsr2;
        jov.ALARM_LIMITS.bEnabled = row.enabled;
        // A new name per case, because the writer refuses a target that exists.
        const std::string path = target("limits" + std::to_string(n++));
        ASSERT_EQ(RunWriter(*controller).kind, THREAD_DONE);
        const auto types = tooltest::ReadFileBlocks(path).types();
        const std::vector<std::uint16_t> expected =
            row.written ? std::vector<std::uint16_t>{0, 20, 1, 2, 3, 5, 6, 7, 11, 27, 8}
                        : std::vector<std::uint16_t>{0, 20, 1, 2, 3, 5, 6, 7, 27, 8};
        EXPECT_EQ(types, expected);
    }
}

TEST_F(WriterTest, MissionDataByStartModeAndShockMode) {
    using devicelink::TRecStart;
    using devicelink::TShockMode;
    struct Row {
        const char* name;
        TRecStart start;
        TShockMode mode;
        double shockRate;
        bool humidity;
        std::uint16_t startMode;
        bool rtcStart;
        double fastRate;
        std::uint16_t stdMask;
    };
    // The modes give 1/1600 s for both ADXL345 settings and 1/3200 s for ADXL372 low. A rate of 0
    // or -1 counts as not set, while a positive one such as 0.001 replaces the mode's rate.
    const Row rows[] = {
        {"immediate, ADXL345 1", TRecStart::tRECSTART_IMMEDIATELY, TShockMode::tSHOCKMODE_ADXL345_1, 0, false, 1,
         false, 0.000625, 0x0080},
        {"by time, ADXL345 2", TRecStart::tRECSTART_BY_TIME, TShockMode::tSHOCKMODE_ADXL345_2, -1, true, 2, true,
         0.000625, 0x01A1},
        {"by key, ADXL372 low", TRecStart::tRECSTART_BY_KEY, TShockMode::tSHOCKMODE_ADXL372_LO, 0, false, 3, false,
         0.0003125, 0x0080},
        {"own shock rate wins", TRecStart::tRECSTART_BY_KEY, TShockMode::tSHOCKMODE_ADXL372_HI, 0.001, false, 3,
         false, 0.001, 0x0080},
    };
    TJOV420 jov;
    jov.SN = 7;
    // The version bytes are printed in decimal: 0A and 0B become "10.11".
    jov.ID.VER = 0x0A0B;
    // Stays set for each case, so a zero in the result shows that the start mode decides whether
    // the time is used.
    jov.REC_STARTTIME = {true, 44000.25};
    jov.SHOCK_LEVEL = 1e300;  // beyond single range: infinity, never undefined
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        jov.REC_START = row.start;
        jov.SHOCK_MODE = row.mode;
        jov.SHOCK_RATE = row.shockRate;
        jov.MEASUREMENTS.channels[2].bEnabled = row.humidity;
        // The extra 512 ticks are a fraction of a second, which must not change the ID, as it is
        // exact to the second.
        const auto data = devicetool::TTransferFileJOV420::MakeMissionData(jov, TicksAt(2001, 2, 3, 4, 5, 6) + 512);
        EXPECT_EQ(data.rec_startmode, row.startMode);
        EXPECT_EQ(data.rtc_starttime, row.rtcStart ? 44000.25 : 0.0);
        EXPECT_EQ(data.rec_fast_rate, row.fastRate);
        EXPECT_EQ(data.rec_std_mask, row.stdMask);
        EXPECT_EQ(data.sJovVersion, "10.11");
        EXPECT_EQ(data.sID, "7-2001-02-03-04-05-06");
        EXPECT_TRUE(std::isinf(data.adxl_level_on));
    }
}

// ---- failures ----------------------------------------------------------

TEST_F(WriterTest, ExistingTargetIsNeitherOverwrittenNorRemoved) {
    Fill(*controller, MakeReadout(0));
    // Counted before the run, which leaves nothing to count.
    const std::int64_t samples = sampleCount();
    const std::string path = target("taken");
    { std::ofstream(path) << "another readout"; }

    const auto outcome = RunWriter(*controller);
    EXPECT_EQ(outcome.kind, THREAD_ERROR);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.errorText.find(path), std::string::npos) << outcome.errorText;
    EXPECT_NE(outcome.errorText.find("File exists"), std::string::npos) << outcome.errorText;
    // The old content must survive both the refusal and the clean-up after the error.
    EXPECT_EQ(FileText(path), "another readout");
    EXPECT_GT(samples, 0);
    EXPECT_EQ(controller->buffers().Count(), 0) << "the samples do not outlive a failed writer";

    // Nothing is left to store a second time: a retry needs a new readout
    // (a writer run again stores no sample of the first).
    const std::string second = target("taken_1");
    const auto again = RunWriter(*controller);
    ASSERT_EQ(again.kind, THREAD_DONE) << again.errorText;
    // The second run succeeds but has no samples, so its file holds no record block.
    EXPECT_EQ(tooltest::ReadFileBlocks(second).find(T(Type::tDBT_RECORDS)), nullptr);
    EXPECT_EQ(FileText(path), "another readout");
}

// A writer that fails after the rows, as a full disk would.
class FailingAfterRows : public devicetool::TTransferFileJOV420 {
public:
    using TTransferFileJOV420::TTransferFileJOV420;

protected:
    bool WriteDataBlocks(std::int64_t StartTime) override {
        // The real rows are written first, so the error strikes when the file already has content
        // that must be removed.
        TTransferFileJOV420::WriteDataBlocks(StartTime);
        throw datafile::EWriteError("Cannot write file: No space left on device");
    }
};

// A controller without logger models: the writer's class check fails after
// it has created the file.
class ControllerWithoutModel : public HandController {
public:
    // Goes straight to TController's version and so skips what HandController would set up at this
    // point.
    void AfterConstruction() override { TController::AfterConstruction(); }
};

TEST_F(WriterTest, FailedWritesLeaveNoFileAndEmptyTheBuffers) {
    struct Row {
        const char* name;
        // Runs after target(), so it can replace parts of the name that target() has just set.
        std::function<void(WriterTest&)> prepare;  // sets the target
        bool failAfterRows;
        std::string textPart;
    };
    const Row rows[] = {
        {"missing folder", [](WriterTest& t) { t.controller->buffers().FileNameEx.path = t.folder.path() + "/no/such"; },
         false, "No such file or directory"},
        {"no name at all", [](WriterTest& t) { t.controller->buffers().FileNameEx = {}; }, false, "Cannot create"},
        {"target is a folder", [](WriterTest& t) { ::mkdir((t.folder.path() + "/dir.j420").c_str(), 0755);
                                                   t.controller->buffers().FileNameEx.name = "dir"; },
         false, "File exists"},
        {"channel name too long for its block",
         [](WriterTest& t) { t.controller->buffers().getItem(2)->sName = std::string(70000, 'x'); }, false, "65535"},
        {"write error after the rows", [](WriterTest&) {}, true, "No space left"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each case starts afresh, since the run before it emptied the buffers and its prepare
        // step may have altered the target.
        controller = TController::Create<HandController>();
        Fill(*controller, MakeReadout(5000));
        const std::int64_t samples = sampleCount();
        target("failing");
        row.prepare(*this);
        // Counted after prepare, because one case creates a folder that has to remain.
        const std::size_t entriesBefore = folder.entryCount();

        const auto outcome = row.failAfterRows ? RunWriter<FailingAfterRows>(*controller) : RunWriter(*controller);
        EXPECT_EQ(outcome.kind, THREAD_ERROR);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_NE(outcome.errorText.find(row.textPart), std::string::npos) << outcome.errorText;
        EXPECT_EQ(outcome.messagesAfterFinal, 0u);
        EXPECT_EQ(folder.entryCount(), entriesBefore) << "no file, partial or empty, is left";
        EXPECT_GT(samples, 0);
        EXPECT_EQ(controller->buffers().Count(), 0);
    }
}

TEST_F(WriterTest, WrongModelClassFailsAndRemovesTheFile) {
    // A controller of its own replaces the fixture's, so the target is set by hand instead of
    // through target().
    auto plain = TController::Create<ControllerWithoutModel>();
    plain->buffers().addDataBits(11, 0, Bits(1));
    plain->buffers().FileNameEx = {folder.path(), "plain", "", ".j420"};
    const auto outcome = RunWriter(*plain);
    EXPECT_EQ(outcome.kind, THREAD_ERROR);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.errorText.find("typecast"), std::string::npos) << outcome.errorText;
    // The class check fails only once the file exists, so an empty folder proves that it was
    // removed again.
    EXPECT_EQ(folder.entryCount(), 0u);
    EXPECT_EQ(plain->buffers().Count(), 0);
}

// A readout without a sample (a record of header pages only, with or
// without named channels) is stored with every header block, the start
// time -1 and no rows, and the viewer's reader loads it: a mission without
// shocks and sensor values.
TEST_F(WriterTest, ReadoutWithoutSamplesWritesHeadersAndNoRows) {
    struct Row {
        const char* name;
        std::vector<ChannelSpec> channels;
        std::vector<std::uint16_t> blocks;  // empty channel blocks are not written
        std::vector<std::string> sensors;   // the sensors the viewer makes, all without values
    };
    // Without channels the five blocks with entries per channel, 3, 5, 6, 7 and 11, are left out.
    // With two named channels they are written, but only "T" becomes a sensor in the viewer.
    const Row rows[] = {
        {"no channels", {}, {0, 20, 1, 2, 27}, {}},
        {"named channels without samples", {{11, "T", "°C", {}}, {0, "ACC x", "g", {}}},
         {0, 20, 1, 2, 3, 5, 6, 7, 11, 27}, {"Temperature"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        controller = TController::Create<HandController>();
        Fill(*controller, row.channels);
        SetUpModel(controller->jov());
        // Named channels alone do not count as samples, so this is false in both cases.
        EXPECT_FALSE(devicetool::HoldsSamples(controller->buffers()));
        const std::string path = target(std::string("empty ") + row.name);
        const auto outcome = RunWriter(*controller);
        ASSERT_EQ(outcome.kind, THREAD_DONE) << outcome.errorText;
        EXPECT_EQ(controller->buffers().Count(), 0);

        const FileBlocks file = tooltest::ReadFileBlocks(path);
        EXPECT_TRUE(file.clean);
        EXPECT_EQ(file.types(), row.blocks);
        PayloadReader block2(file.find(2)->bytes);
        EXPECT_EQ(block2.dbl(), common::TicksToDays(-1));
        // The start of -1 tick is cut towards zero when turned into seconds; rounding down would
        // give the last second of 1999.
        EXPECT_EQ(controller->jov().MissionData.sID, "12345-2000-01-01-00-00-00");

        const auto loaded = fixtures::LoadWithReader(path);
        // The model is used below, so a failed load has to end the test here.
        ASSERT_TRUE(loaded.done()) << loaded.code << ": " << loaded.errorText;
        EXPECT_TRUE(loaded.model->eventList.ValidCreator);
        EXPECT_TRUE(loaded.model->missionData.bValid);
        EXPECT_EQ(loaded.model->eventList.Count(), 0);
        std::vector<std::string> sensors;
        for (const datafile::TSensor& sensor : loaded.model->sensorList.Items()) {
            sensors.push_back(sensor.Name);
            EXPECT_EQ(sensor.Count(), 0);
        }
        // Compares number, names and order in one go, so an unexpected extra sensor fails as well.
        EXPECT_EQ(sensors, row.sensors);
    }
}

}  // namespace
