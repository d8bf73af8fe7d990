/*
 * Builds data files block by block, compresses them into a temporary directory and loads them with
 * the reader, then checks the model and the messages that result. Numbered blocks are chained onto
 * a ContainerContent and their payloads come from PayloadBuilder, so the order of the calls is the
 * order of the bytes in the file. LoadWithReader runs a load and returns its result, error code,
 * progress numbers and model. Tests that need a shared model, a stop request, a late window or the
 * global model drive TReadFileThread or ReadDataFile themselves. In those, the thread has to be
 * waited for or destroyed before the model is read.
 */
#include "datafile/uReadFileThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "common/ucExceptions.h"
#include "datafile/uDataFileFormat.h"
#include "datafile/uTChartTools.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/fixtures/ReaderHarness.h"

namespace jov::datafile {
namespace {

using fixtures::AcceptedContent;
using fixtures::Bytes;
using fixtures::ContainerContent;
using fixtures::LoadWithReader;
using fixtures::NamesPayload;
using fixtures::PayloadBuilder;
using fixtures::TempDir;

// These two words stand in a value's place in a row: kNoValue for a channel without a reading,
// kBreak for a cut between events. Both are NaN patterns when read as floats, so comparing them as
// floats would fail even against themselves; they are written and told apart as raw bits.
constexpr std::uint32_t kNoValue = 0xFFFFFFFFu;
constexpr std::uint32_t kBreak = 0xFFFFFFFEu;

// An integer argument is converted to float first, so Bits(1) is the pattern of 1.0f, 0x3F800000,
// and not the word 1.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A row is one double holding the time in days, followed by one 32-bit word per named channel, in
// the order of the names block. The payload is taken by value and the longer copy returned, so a
// caller has to assign the result back or the row is lost.
PayloadBuilder Row(PayloadBuilder payload, double days, std::initializer_list<std::uint32_t> values) {
    payload.Double(days);
    for (auto bits : values) payload.SingleBits(bits);
    return payload;
}

// The file name is fixed, so a second call with the same directory would target the same path.
// Loops over cases therefore make a new TempDir per case.
std::string WriteZlib(const TempDir& dir, const ContainerContent& content) {
    const std::string path = dir.File("file.j420");
    fixtures::WriteBytes(path, fixtures::CompressZlib(content.bytes()));
    return path;
}

// The fields carry no names in the file, so their order here is the layout itself and must not be
// changed on its own. The type is the one part a caller chooses; the rest is the same on each
// call, which lets a test blame a different outcome on the type.
PayloadBuilder MissionPayload(std::string_view type) {
    fixtures::ContainerContent unused;
    TMissionData m = fixtures::DefaultMission();
    return PayloadBuilder()
        .Word(0).Word(0).String(type).String(m.sJovVersion).String(m.sID).String(m.sTitle)
        .String(m.sOperator).Double(m.rec_starttime).Double(0).Word(128).Word(0).Word(1).Word(1)
        .Double(0).Double(0).Single(2.5f).Single(2.5f).Double(0.000625).Word(0).Word(0)
        .Word(0x80).Double(60);
}

// A file without names, records or mission data is a complete load and ends with THREAD_DONE. The
// lists stay empty, bValid stays false, and nothing may be posted once the final message is out.
TEST(ReadFile, HeaderAndCreatorAloneGiveAValidEmptyFile) {
    TempDir dir;
    const auto outcome = LoadWithReader(WriteZlib(dir, AcceptedContent()));
    EXPECT_EQ(outcome.result, THREAD_DONE);
    EXPECT_TRUE(outcome.model->eventList.ValidCreator);
    EXPECT_EQ(outcome.model->eventList.Count(), 0);
    EXPECT_EQ(outcome.model->sensorList.Count(), 0);
    EXPECT_FALSE(outcome.model->missionData.bValid);
    EXPECT_EQ(outcome.messagesAfterFinal, 0u);
}

// Validity is kept apart from the load result: each case ends with THREAD_DONE, and only
// ValidCreator tells an accepted file from a foreign one. The comparisons are case-sensitive, and
// the mission type has to match whole, so "JOV4200" fails although it begins with the accepted
// text.
TEST(ReadFile, CreatorAndLoggerTypeDecideValidity) {
    struct Case {
        const char* name;
        ContainerContent content;
        bool valid;
    };
    auto withCreator = [](const char* creator) {
        ContainerContent c;
        c.Header().Block(1, PayloadBuilder().String(creator).Word(1).Word(0));
        return c;
    };
    // The creator is accepted before the mission block arrives, so a false result in these cases
    // shows that a mission of another type takes the validity away again. A later creator block of
    // another name, in the case table, does not.
    auto withMission = [](std::string_view type) {
        ContainerContent c = AcceptedContent();
        c.Block(27, MissionPayload(type));
        return c;
    };
    const Case cases[] = {
        {"dashboard", withCreator("jov420_Dashboard.exe"), true},
        {"reader 310", withCreator("jov310_reader.exe"), true},
        {"other letter case", withCreator("JOV420_Dashboard.exe"), false},
        {"no creator block", ContainerContent().Header(), false},
        {"later creator of another name",
         AcceptedContent().Block(1, PayloadBuilder().String("other.exe").Word(1).Word(0)), true},
        {"mission JOV420", withMission("JOV420"), true},
        {"mission of another model", withMission("JOV310"), false},
        {"mission with an extra character", withMission("JOV4200"), false},
        {"mission type in small letters", withMission("jov420"), false},
        {"leading text in small letters",
         ContainerContent().Header("veltramox").Block(1, PayloadBuilder().String("jov420_Dashboard.exe")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto outcome = LoadWithReader(WriteZlib(dir, c.content));
        EXPECT_EQ(outcome.result, THREAD_DONE);
        EXPECT_EQ(outcome.model->eventList.ValidCreator, c.valid);
    }
}

// Block 2 holds days since the start of 2000, while StartTime counts from an earlier origin in
// which that date is day 36526. The stored 8892.25 thus becomes 45418.25. Both terms and the sum
// are exact in binary, so EXPECT_EQ is enough.
TEST(ReadFile, StartTimeIsCountedFromTheYear2000) {
    TempDir dir;
    const auto outcome = LoadWithReader(WriteZlib(dir, AcceptedContent().Block(2, PayloadBuilder().Double(8892.25))));
    EXPECT_EQ(outcome.model->eventList.StartTime, 36526.0 + 8892.25);
}

// Six rows give three events of x = 1, x = 2 and x = -3. The break in the second row closes the
// first event, and the break in the y column of the fifth row closes the second one although x and
// z hold numbers there.
TEST(ReadFile, RowsSplitIntoEventsAtBreaks) {
    TempDir dir;
    PayloadBuilder rows;
    rows = Row(rows, 0.0, {Bits(1), Bits(0), Bits(0)});
    rows = Row(rows, 1e-8, {kBreak, kNoValue, kNoValue});
    rows = Row(rows, 2e-8, {Bits(2), Bits(0), Bits(0)});
    rows = Row(rows, 3e-8, {kNoValue, Bits(5), Bits(5)});  // x without value: nothing
    rows = Row(rows, 4e-8, {Bits(0), kBreak, Bits(1)});    // any axis breaks
    rows = Row(rows, 5e-8, {Bits(-3), Bits(0), Bits(0)});
    const auto outcome = LoadWithReader(
        WriteZlib(dir, AcceptedContent().Block(6, NamesPayload({"ACC x", "ACC y", "ACC z"})).Block(8, rows)));
    ASSERT_EQ(outcome.result, THREAD_DONE);
    const auto& events = outcome.model->eventList;
    ASSERT_EQ(events.Count(), 3);
    // A count of one shows that the break row itself adds no sample to the event it ends.
    EXPECT_EQ(events.GetItem(0).Count(), 1);
    EXPECT_EQ(events.GetItem(0).Max, 1.0f);
    EXPECT_EQ(events.GetItem(0).MaxAxis(), "X-pos");
    EXPECT_EQ(events.GetItem(1).Count(), 1);
    // Row times are in days and event times in milliseconds: 2e-8 days times 86400000 is 1.728 ms.
    EXPECT_DOUBLE_EQ(events.GetItem(1).GetStartTime(), 2e-8 * 86400000.0);
    // The sign of the largest reading picks the name, so -3 on x gives "X-neg" where 1 gave
    // "X-pos".
    EXPECT_EQ(events.GetItem(2).MaxAxis(), "X-neg");
    EXPECT_TRUE(outcome.model->channels.HasAccX);
    EXPECT_TRUE(outcome.model->channels.HasAccY);
    EXPECT_TRUE(outcome.model->channels.HasAccZ);
}

// Each event leaves the load with its statistics worked out beside the
// reading, equal to a walk over the loaded samples, whether the mission's
// thresholds came before the records or after them.
TEST(ReadFile, EventsLeaveTheLoadWithTheirStatistics) {
    // Events start 1e-5 days (864 ms) apart and their samples 1e-8 days (0.864 ms) apart, so 40
    // samples end long before the next event. Each event opens with a break row, including the
    // first, where there is nothing to close; the count of three below shows that this leaves no
    // empty event behind.
    PayloadBuilder rows;
    for (int event = 0; event < 3; ++event) {
        rows = Row(rows, event * 1e-5, {kBreak, kBreak, kBreak});
        for (int i = 0; i < 40; ++i) {
            // Stepping by 7 modulo 11 visits every value from 0 to 10 before repeating: 0, 7, 3,
            // 10 and so on for the first event. The readings therefore jump up and down and cross
            // thresholds many times, and the offset of 3 per event makes the three series differ.
            const float g = static_cast<float>((i * 7 + event * 3) % 11);
            rows = Row(rows, event * 1e-5 + (i + 1) * 1e-8, {Bits(g), Bits(1.5f), Bits(-g / 2)});
        }
    }
    // Thresholds that arrive after the records must still shape the kept statistics. With the
    // mission block last, the events are already filled when the thresholds become known.
    for (const bool missionFirst : {true, false}) {
        SCOPED_TRACE(missionFirst ? "mission before the records" : "mission after the records");
        ContainerContent content = AcceptedContent();
        content.Block(6, NamesPayload({"ACC x", "ACC y", "ACC z"}));
        if (missionFirst) content.Block(27, MissionPayload("JOV420"));
        content.Block(8, rows);
        if (!missionFirst) content.Block(27, MissionPayload("JOV420"));
        TempDir dir;
        const auto outcome = LoadWithReader(WriteZlib(dir, content));
        ASSERT_EQ(outcome.result, THREAD_DONE);
        const auto& events = outcome.model->eventList;
        ASSERT_EQ(events.Count(), 3);
        for (const TEvent& event : events.Items()) {
            EXPECT_TRUE(event.KeptStatistics().kept);
            // This event is filled sample by sample outside the load, so its duration and
            // intensity have to come from the samples. The comparisons below are exact, which
            // means the load must add up in the same order as the walk, not merely come close.
            TEvent walked(event.ID);
            for (int i = 0; i < event.Count(); ++i) {
                const TEventValue v = event.GetItem(i);
                walked.AddValues(v.time, v.xvalue, v.yvalue, v.zvalue);
            }
            EXPECT_EQ(GetEventDuration(event, outcome.model->missionData),
                      GetEventDuration(walked, outcome.model->missionData));
            EXPECT_EQ(GetEventIntensity(event), GetEventIntensity(walked));
        }
    }
}

// An axis that the names block lacks is treated like kNoValue in every row. A row needs x, y and z
// to become a sample, so the values 1 and 2 are dropped and no event is opened.
TEST(ReadFile, MissingAxisCountsAsNoValue) {
    TempDir dir;
    PayloadBuilder rows = Row(PayloadBuilder(), 0.0, {Bits(1), Bits(2)});
    const auto outcome =
        LoadWithReader(WriteZlib(dir, AcceptedContent().Block(6, NamesPayload({"ACC x", "ACC y"})).Block(8, rows)));
    EXPECT_EQ(outcome.result, THREAD_DONE);
    EXPECT_EQ(outcome.model->eventList.Count(), 0);
    EXPECT_FALSE(outcome.model->channels.HasAccZ);
}

// Until a names block is read there are no channels, so a row is just its eight-byte time and
// these three doubles are three whole rows. Were the later names applied backwards, the same bytes
// would be too short for one row and the load would fail.
TEST(ReadFile, RecordsBeforeTheNamesHoldOnlyTheirTime) {
    TempDir dir;
    PayloadBuilder rows = PayloadBuilder().Double(0.0).Double(1e-6).Double(2e-6);
    const auto outcome = LoadWithReader(
        WriteZlib(dir, AcceptedContent().Block(8, rows).Block(6, NamesPayload({"ACC x", "ACC y", "ACC z", "T"}))));
    EXPECT_EQ(outcome.result, THREAD_DONE);
    EXPECT_EQ(outcome.model->eventList.Count(), 0);
    ASSERT_EQ(outcome.model->sensorList.Count(), 1);
    EXPECT_EQ(outcome.model->sensorList.GetItem(0).Count(), 0);
    // The block is reported as progress although it gave no samples.
    EXPECT_EQ(outcome.progress, (std::vector<std::intptr_t>{1}));
}

// A day count that is too large, not a number or negative ends the reading of its own block, and
// the load goes on with the next one. Rows before the bad one stay, so 20.5 is kept, while 22.0 is
// lost in spite of its valid time. The fourth block shows that reading has resumed.
TEST(ReadFile, InvalidDayCountSkipsTheRestOfItsBlockOnly) {
    TempDir dir;
    PayloadBuilder first;
    first = Row(first, 0.001, {Bits(20.5f)});
    first = Row(first, 36500.5, {Bits(21.0f)});
    first = Row(first, 0.002, {Bits(22.0f)});  // dropped with its block
    PayloadBuilder second;
    second = Row(second, std::nan(""), {Bits(1.0f)});
    PayloadBuilder third;
    third = Row(third, -0.5, {Bits(1.0f)});
    PayloadBuilder fourth;
    fourth = Row(fourth, 0.003, {Bits(23.0f)});
    const auto outcome = LoadWithReader(WriteZlib(
        dir, AcceptedContent().Block(6, NamesPayload({"T"})).Block(8, first).Block(8, second).Block(8, third).Block(8, fourth)));
    ASSERT_EQ(outcome.result, THREAD_DONE);
    const TSensor& temperature = outcome.model->sensorList.GetItem(0);
    ASSERT_EQ(temperature.Count(), 2);
    EXPECT_EQ(temperature.GetItem(0).xvalue, 20.5f);
    EXPECT_EQ(temperature.GetItem(1).xvalue, 23.0f);
    EXPECT_DOUBLE_EQ(temperature.GetItem(1).time, 0.003 * 86400000.0);
    // Blocks that were given up are counted too; otherwise the numbers would stop at 2.
    EXPECT_EQ(outcome.progress, (std::vector<std::intptr_t>{1, 2, 3, 4}));
}

// Fourteen names make ten sensors: "L level", "Marker", "state" and "ACC x" add none. A sensor's
// ID is its place in the sensor list, so from "Pos x" on it falls behind the column number.
TEST(ReadFile, ChannelNamesMakeSensorsAndLimitsReachTheirOwn) {
    TempDir dir;
    const auto names = NamesPayload({"BAT", "T", "RH", "p", "L", "L level", "Pos x", "Pos y", "Pos z", "T(RH)",
                              "T(p)", "Marker", "state", "ACC x"});
    PayloadBuilder limits;
    // The entry for column i + 1 holds the limits 10i and 10i + 1, so a limit that reaches the
    // wrong sensor shows by its value. Column 7, "Pos x", gets 60 and 61.
    for (std::uint16_t i = 0; i < 14; ++i) limits.Word(i + 1).Word(0).Single(10.0f * i).Single(10.0f * i + 1);
    PayloadBuilder rows;
    rows = Row(rows, 0.0, {Bits(3.1f), Bits(20), Bits(40), Bits(1000), Bits(5), Bits(1), Bits(0.1f),
                           Bits(0.2f), Bits(0.3f), Bits(21), Bits(22), Bits(9), Bits(7), kNoValue});
    // In this row only RH has a reading. The break in the T column adds no sample, which is why
    // the table expects two samples for RH and one for the others.
    rows = Row(rows, 0.5, {kNoValue, kBreak, Bits(41), kNoValue, kNoValue, kNoValue, kNoValue, kNoValue,
                           kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue});
    const auto outcome = LoadWithReader(WriteZlib(dir, AcceptedContent().Block(6, names).Block(11, limits).Block(8, rows)));
    ASSERT_EQ(outcome.result, THREAD_DONE);
    const auto& sensors = outcome.model->sensorList;
    struct Expected {
        const char* name;
        int alarmMode;
        float value;
        int samples;
    };
    // In this order of names a nonzero alarm mode equals the column number counted from 1. Battery
    // and the two extra temperatures have mode 0, so their limits are not checked, although
    // entries for columns 1, 10 and 11 are in the file.
    const Expected expected[] = {
        {"Battery", 0, 3.1f, 1},        {"Temperature", 2, 20, 1},    {"RH", 3, 40, 2},
        {"Pressure", 4, 1000, 1},       {"L", 5, 5, 1},               {"A1", 7, 0.1f, 1},
        {"A2", 8, 0.2f, 1},             {"A3", 9, 0.3f, 1},           {"Temperature RH", 0, 21, 1},
        {"Temperature p", 0, 22, 1},
    };
    ASSERT_EQ(sensors.Count(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(expected[i].name);
        const TSensor& sensor = sensors.GetItem(i);
        EXPECT_EQ(sensor.Name, expected[i].name);
        EXPECT_EQ(sensor.ID, i);
        EXPECT_EQ(sensor.AlarmMode, expected[i].alarmMode);
        if (expected[i].alarmMode != 0) {
            EXPECT_EQ(sensor.P1, 10.0f * (expected[i].alarmMode - 1));
            EXPECT_EQ(sensor.P2, 10.0f * (expected[i].alarmMode - 1) + 1);
        }
        ASSERT_EQ(sensor.Count(), expected[i].samples);
        EXPECT_EQ(sensor.GetItem(0).xvalue, expected[i].value);
    }
    const auto& channels = outcome.model->channels;
    // These are places in the sensor list, not columns: "Pos x" is the seventh name but has index
    // 5, because "L level" before it made no sensor.
    EXPECT_EQ(channels.BatteryIndex, 0);
    EXPECT_EQ(channels.TemperatureIndex, 1);
    EXPECT_EQ(channels.RHIndex, 2);
    EXPECT_EQ(channels.PressureIndex, 3);
    EXPECT_EQ(channels.LightIndex, 4);
    EXPECT_EQ(channels.A1Index, 5);
    EXPECT_EQ(channels.A2Index, 6);
    EXPECT_EQ(channels.A3Index, 7);
    // The name alone sets the flag; neither row holds a value for ACC x.
    EXPECT_TRUE(channels.HasAccX);
    EXPECT_FALSE(channels.HasAccY);
}

// Both loads go into one model, so mission data left over from the first would show after the
// second. The second file has no mission block, and the whole structure has to equal a new
// TMissionData, not just have bValid cleared.
TEST(ReadFile, MissionDataIsResetAtEveryLoad) {
    TempDir dir;
    const std::string withMission = dir.File("with.j420");
    fixtures::WriteBytes(withMission, fixtures::CompressZlib(AcceptedContent().Block(27, MissionPayload("JOV420")).bytes()));
    const std::string without = dir.File("without.j420");
    fixtures::WriteBytes(without, fixtures::CompressZlib(AcceptedContent().bytes()));

    fixtures::LoadedModel model;
    auto load = [&](const std::string& path) {
        // The receiver and its window are declared before the thread, so they are destroyed after
        // it and the reader has somewhere to post until it has ended. WaitFor comes before the
        // messages are read, which makes the last one the final message.
        auto receiver = std::make_shared<platform::RecordingReceiver>();
        platform::ScopedReceiver window(receiver);
        TReadFileThread thread(window.handle(), path, model.Model());
        thread.WaitFor();
        return receiver->messages().back();
    };
    EXPECT_EQ(load(withMission).wParam, THREAD_DONE);
    EXPECT_TRUE(model.missionData.bValid);
    EXPECT_EQ(model.missionData.sJovType, "JOV420");
    EXPECT_EQ(load(without).wParam, THREAD_DONE);
    EXPECT_EQ(model.missionData, TMissionData{});
}

// Twenty blocks of 600 rows make the stream long enough that a cut at two thirds falls among the
// records, well after the header and names have been read.
TEST(ReadFile, DamagedContainersAreReportedAsSuch) {
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"T"}));
    for (int block = 0; block < 20; ++block) {
        PayloadBuilder rows;
        for (int i = 0; i < 600; ++i) rows = Row(rows, (block * 600 + i) * 1e-5, {Bits(float(i))});
        content.Block(8, rows);
    }
    const Bytes stream = fixtures::CompressZlib(content.bytes());
    // This case and the next are packed into a sound zlib stream, so the fault can only be found
    // in the block structure. One header announces a size of zero; the other announces 2000 bytes
    // and is followed by 100.
    ContainerContent zeroSize = content;
    zeroSize.BlockHeader(8, 0);
    ContainerContent cutBlock = content;
    cutBlock.BlockHeader(8, 2000).Raw(Bytes(100, 0));

    struct Case {
        const char* name;
        Bytes fileBytes;
        std::intptr_t code;
    };
    // A zlib stream ends with a four-byte checksum, so taking off two bytes leaves the records
    // whole and still has to fail. The gzip and raw deflate cases hold the same good content in
    // another wrapper and are refused as well. An empty file counts as damaged, not as one that
    // could not be opened.
    const Case cases[] = {
        {"truncated stream", fixtures::Truncated(stream, stream.size() * 2 / 3), common::JovCode::FileDamaged},
        {"trailer missing", fixtures::Truncated(stream, stream.size() - 2), common::JovCode::FileDamaged},
        {"bad checksum", fixtures::WithBadChecksum(stream), common::JovCode::FileDamaged},
        {"gzip wrapper", fixtures::CompressGzip(content.bytes()), common::JovCode::FileDamaged},
        {"raw deflate", fixtures::CompressRawDeflate(content.bytes()), common::JovCode::FileDamaged},
        {"zero-size block", fixtures::CompressZlib(zeroSize.bytes()), common::JovCode::FileDamaged},
        {"block cut short", fixtures::CompressZlib(cutBlock.bytes()), common::JovCode::FileDamaged},
        {"data after the stream", fixtures::Concatenated(stream, Bytes{1, 2, 3}), common::JovCode::FileDamaged},
        {"empty file", Bytes{}, common::JovCode::FileDamaged},
        {"cut inside the header", fixtures::Truncated(stream, 6), common::JovCode::FileDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("bad.j420");
        fixtures::WriteBytes(path, c.fileBytes);
        // The last error text outlives a load. Clearing it first makes sure that the text compared
        // below was set by this load and not by the case before.
        common::SetLastErrorText("");
        const auto outcome = LoadWithReader(path);
        EXPECT_EQ(outcome.result, THREAD_ERROR);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_FALSE(outcome.errorText.empty());
        EXPECT_EQ(common::GetLastErrorText(), outcome.errorText);  // the diagnostic copy
        EXPECT_EQ(outcome.messagesAfterFinal, 0u);
    }
}

// A missing file and an unreadable leading block share one code. The word 200 announces far more
// than the 13 bytes that follow; the same kind of overrun in a names block gives code 0 instead,
// as the next test shows.
TEST(ReadFile, OpenFailuresAreCode1000) {
    TempDir dir;
    EXPECT_EQ(LoadWithReader(dir.File("absent.j420")).code, common::JovCode::FileOpen);
    // A length word in the leading block that runs past its payload.
    ContainerContent content;
    content.Block(0, PayloadBuilder().Word(200).Raw(Bytes(13, 'A')));
    const auto outcome = LoadWithReader(WriteZlib(dir, content));
    EXPECT_EQ(outcome.result, THREAD_ERROR);
    EXPECT_EQ(outcome.code, common::JovCode::FileOpen);
}

// Here the blocks have their announced size, but their contents need more bytes than that. This
// ends in THREAD_ERROR with code 0, unlike a block cut off by the end of the stream, which is
// reported as FileDamaged.
TEST(ReadFile, BlocksShorterThanTheirContentsEndWithCodeZero) {
    PayloadBuilder rows;
    rows = Row(rows, 0.0, {Bits(1), Bits(2)});
    rows = Row(rows, 1e-6, {Bits(3), Bits(4)});
    rows.Double(2e-6).Single(5);  // the last row lacks one value
    PayloadBuilder cutNames;
    // The length word promises ten characters and two follow, after one name that is complete.
    cutNames.String("T").Word(10).Raw(Bytes{'R', 'H'});
    struct Case {
        const char* name;
        ContainerContent content;
        int samplesKept;
    };
    // The cut row does hold a value for T, yet two samples are expected: a row counts as a whole
    // or not at all. Zero skips the check, so the sensor list is not indexed where no samples are
    // expected.
    const Case cases[] = {
        {"short last row", AcceptedContent().Block(6, NamesPayload({"T", "RH"})).Block(8, rows), 2},
        {"names cut short", AcceptedContent().Block(6, cutNames), 0},
        {"limits cut short", AcceptedContent().Block(6, NamesPayload({"T"})).Block(11, PayloadBuilder().Word(1).Word(0).Single(1)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto outcome = LoadWithReader(WriteZlib(dir, c.content));
        EXPECT_EQ(outcome.result, THREAD_ERROR);
        EXPECT_EQ(outcome.code, 0);
        if (c.samplesKept > 0) {
            EXPECT_EQ(outcome.model->sensorList.GetItem(0).Count(), c.samplesKept);
        }
    }
}

// A long block whose sensors have values on some rows only: every value
// reaches its own sensor with its row's time, in row order, up to the row
// that fails.
TEST(ReadFile, SensorValuesOfALongBlockKeepTheirRowsUpToAFailure) {
    constexpr int kRows = 1000;
    PayloadBuilder rows;
    std::vector<std::pair<double, float>> temperature, humidity;
    // T has a value on every third row (334 in total) and RH on every fifth (200), so the two
    // series drift apart and a value stored with a neighbouring row's time would be noticed. An RH
    // break, as on row 7, adds no sample.
    for (int i = 0; i < kRows; ++i) {
        const double days = 1e-7 * (i + 1);
        const std::uint32_t t = i % 3 == 0 ? Bits(20.0f + i) : kNoValue;
        const std::uint32_t rh = i % 5 == 0 ? Bits(50.0f - i) : (i % 7 == 0 ? kBreak : kNoValue);
        if (i % 3 == 0) temperature.emplace_back(days * 86400000.0, 20.0f + i);
        if (i % 5 == 0) humidity.emplace_back(days * 86400000.0, 50.0f - i);
        // The y axis breaks on rows 0, 400 and 800, which gives the three events checked at the
        // end. T has a value on row 0 and is expected to keep it, so an axis break does not hide
        // the sensor values of its row.
        rows = Row(rows, days, {Bits(0.5f), i % 400 == 0 ? kBreak : Bits(0.25f), Bits(0.125f), t, rh});
    }
    rows.Double(1.0).Single(1);  // the last row lacks four values
    TempDir dir;
    const auto outcome = LoadWithReader(
        WriteZlib(dir, AcceptedContent().Block(6, NamesPayload({"ACC x", "ACC y", "ACC z", "T", "RH"})).Block(8, rows)));
    EXPECT_EQ(outcome.result, THREAD_ERROR);
    EXPECT_EQ(outcome.code, 0);
    const struct {
        const char* name;
        int index;
        const std::vector<std::pair<double, float>>& expected;
    } sensors[] = {{"T", 0, temperature}, {"RH", 1, humidity}};
    for (const auto& sensor : sensors) {
        SCOPED_TRACE(sensor.name);
        const TSensor& loaded = outcome.model->sensorList.GetItem(sensor.index);
        ASSERT_EQ(loaded.Count(), static_cast<int>(sensor.expected.size()));
        // Times are compared exactly, because the expected ones come from the same product of days
        // and 86400000. ASSERT stops at the first wrong sample instead of listing up to hundreds
        // that follow from it.
        for (int i = 0; i < loaded.Count(); ++i) {
            const auto& [ms, value] = sensor.expected[static_cast<std::size_t>(i)];
            ASSERT_EQ(loaded.GetItem(i).time, ms) << "sample " << i;
            ASSERT_EQ(loaded.GetItem(i).xvalue, value) << "sample " << i;
        }
    }
    EXPECT_EQ(outcome.model->eventList.Count(), 3);
}

// One progress message per record block, counted from 1 and in order, all
// before the final message, whether the load ends well or not.
TEST(ReadFile, EveryRecordBlockIsReportedBeforeTheFinalMessage) {
    const PayloadBuilder rows = Row(PayloadBuilder(), 0.0, {Bits(1)});
    PayloadBuilder cutRow = rows;
    cutRow.Double(1e-6);  // a second row whose value is missing
    struct Case {
        const char* name;
        int goodBlocks;
        bool cutBlockLast;
        std::intptr_t result;
    };
    // The extra 5 keeps the counts off a multiple of kProgressBurst, so a remainder is still
    // waiting when the load ends and must be sent before the final message. In the failing case
    // the cut block is reported too, which makes 2 * kProgressBurst + 6 numbers.
    const Case cases[] = {
        {"fewer blocks than a burst", 5, false, THREAD_DONE},
        {"several bursts and a rest", 3 * kProgressBurst + 5, false, THREAD_DONE},
        {"failing block after two bursts", 2 * kProgressBurst + 5, true, THREAD_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerContent content = AcceptedContent();
        content.Block(6, NamesPayload({"T"}));
        for (int i = 0; i < c.goodBlocks; ++i) content.Block(8, rows);
        if (c.cutBlockLast) content.Block(8, cutRow);
        TempDir dir;
        const auto outcome = LoadWithReader(WriteZlib(dir, content));
        EXPECT_EQ(outcome.result, c.result);
        std::vector<std::intptr_t> expected(static_cast<std::size_t>(c.goodBlocks + (c.cutBlockLast ? 1 : 0)));
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(outcome.progress, expected);
        EXPECT_EQ(outcome.messagesAfterFinal, 0u);
        // Every block starts with a whole row.
        EXPECT_EQ(outcome.model->sensorList.GetItem(0).Count(), static_cast<int>(expected.size()));
    }
}

// Passing the limit is not an error: the load ends with THREAD_DONE and keeps the sample that went
// over, so the event holds kMaxEventSamples + 1. The mission block behind the records shows that
// reading really stopped, since bValid stays false.
TEST(ReadFile, StopsAsSoonAsAnEventPassesTheSampleLimit) {
    TempDir dir;
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"ACC x", "ACC y", "ACC z"}));
    PayloadBuilder rows;
    for (int i = 0; i < kMaxEventSamples + 10; ++i) {
        rows = Row(rows, i * 1e-9, {Bits(1), Bits(1), Bits(1)});
        // Row copies the whole payload on each call, so handing the rows over in pieces keeps the
        // copying short. Without clear, the next block would repeat the rows already written.
        if (rows.size() > 10000) {
            content.Block(8, rows);
            rows.clear();
        }
    }
    content.Block(8, rows);
    content.Block(27, MissionPayload("JOV420"));  // never reached
    const auto outcome = LoadWithReader(WriteZlib(dir, content));
    EXPECT_EQ(outcome.result, THREAD_DONE);
    ASSERT_EQ(outcome.model->eventList.Count(), 1);
    EXPECT_EQ(outcome.model->eventList.GetItem(0).Count(), kMaxEventSamples + 1);
    EXPECT_FALSE(outcome.model->missionData.bValid);
}

// The counterpart of the test above, one sample lower: an event that just reaches the limit does
// not end the reading, and the mission block after it is still taken in.
TEST(ReadFile, AnEventOfExactlyTheLimitIsReadOn) {
    TempDir dir;
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"ACC x", "ACC y", "ACC z"}));
    PayloadBuilder rows;
    for (int i = 0; i < kMaxEventSamples; ++i) {
        rows = Row(rows, i * 1e-9, {Bits(1), Bits(1), Bits(1)});
        if (rows.size() > 10000) {
            content.Block(8, rows);
            rows.clear();
        }
    }
    content.Block(8, rows);
    content.Block(27, MissionPayload("JOV420"));
    const auto outcome = LoadWithReader(WriteZlib(dir, content));
    EXPECT_EQ(outcome.result, THREAD_DONE);
    EXPECT_EQ(outcome.model->eventList.GetItem(0).Count(), kMaxEventSamples);
    EXPECT_TRUE(outcome.model->missionData.bValid);
}

TEST(ReadFile, RefusesDataAboveTheLoadLimit) {
    TempDir dir;
    ContainerContent content = AcceptedContent();
    // This is 500000 bytes of content against a limit of 100000. The zeros compress to a small
    // fraction of that, so the limit has to apply to the unpacked data and not to the size of the
    // file.
    for (int i = 0; i < 50; ++i) content.Block(99, PayloadBuilder().Raw(Bytes(10000, 0)));
    TReadFileOptions options;
    options.loadLimitBytes = 100000;
    const auto outcome = LoadWithReader(WriteZlib(dir, content), options);
    EXPECT_EQ(outcome.result, THREAD_ERROR);
    EXPECT_EQ(outcome.code, common::JovCode::FileDamaged);
}

TEST(ReadFile, StopRequestEndsWithCode3AtTheNextBlock) {
    TempDir dir;
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"T"}));
    for (int i = 0; i < 5; ++i) content.Block(8, Row(PayloadBuilder(), i * 1e-3, {Bits(1)}));
    const std::string path = WriteZlib(dir, content);
    fixtures::LoadedModel model;
    std::atomic<bool> terminated{false};
    int blocksSeen = 0;
    // ReadDataFile is called on the test's own thread, so the stop request comes at a known point,
    // while block 2 is being reported. With a reader thread the number of blocks read would vary
    // from run to run.
    auto stopAtSecond = [&](int blocks) {
        blocksSeen = blocks;
        if (blocks == 2) terminated = true;
    };
    try {
        ReadDataFile(path, model.Model(), terminated, stopAtSecond);
        FAIL() << "no stop";
    } catch (const common::EJov& error) {
        EXPECT_EQ(error.iException, common::JovCode::Cancelled);
    }
    // Block 3 is not reported, and the rows of both reported blocks stay in the model: a cancelled
    // load does not undo what it has read.
    EXPECT_EQ(blocksSeen, 2);
    EXPECT_EQ(model.sensorList.GetItem(0).Count(), 2);
}

TEST(ReadFile, DestroyingARunningReaderStopsAndJoinsIt) {
    TempDir dir;
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"T"}));
    PayloadBuilder rows;
    for (int i = 0; i < 800; ++i) rows = Row(rows, i * 1e-6, {Bits(1)});
    for (int i = 0; i < 300; ++i) content.Block(8, rows);
    const std::string path = WriteZlib(dir, content);
    auto receiver = std::make_shared<platform::RecordingReceiver>();
    platform::ScopedReceiver window(receiver);
    fixtures::LoadedModel model;
    { TReadFileThread thread(window.handle(), path, model.Model()); }
    const auto messages = receiver->messages();
    ASSERT_FALSE(messages.empty());
    const auto& last = messages.back();
    // Either ending is right, since the load may finish before the stop request is noticed. What
    // must hold is that there is exactly one message other than progress, and that it comes last.
    EXPECT_TRUE(last.wParam == THREAD_DONE || (last.wParam == THREAD_ERROR && last.lParam == common::JovCode::Cancelled));
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const platform::Message& m) { return m.wParam != THREAD_PROGRESS; }),
              1);
}

// A reader started before its window exists keeps its messages and hands
// them over whole and in order, whether the window comes after the load or
// while it runs; later messages follow them.
TEST(ReadFile, ReaderStartedWithoutAWindowKeepsEveryMessageForIt) {
    TempDir dir;
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"T"}));
    const int blocks = 2 * kProgressBurst + 5;
    for (int i = 0; i < blocks; ++i) content.Block(8, Row(PayloadBuilder(), i * 1e-3, {Bits(1)}));
    const std::string path = WriteZlib(dir, content);
    std::vector<platform::Message> expected;
    // The expected sequence has progress numbers 1 to 2 * kProgressBurst + 5 and then one
    // THREAD_DONE, so a message that is lost, doubled or out of order breaks the comparison.
    for (int value = 1; value <= blocks; ++value) expected.push_back({0, WM_READFILE, THREAD_PROGRESS, value});
    expected.push_back({0, WM_READFILE, THREAD_DONE, 0});
    for (const bool attachAfterTheLoad : {true, false}) {
        SCOPED_TRACE(attachAfterTheLoad ? "window after the load" : "window while it runs");
        auto receiver = std::make_shared<platform::RecordingReceiver>();
        platform::ScopedReceiver window(receiver);
        fixtures::LoadedModel model;
        TReadFileThread thread(platform::kNoWindow, path, model.Model());
        if (attachAfterTheLoad) {
            thread.WaitFor();
            EXPECT_TRUE(receiver->messages().empty());
        }
        // In the first pass the load is over and the whole sequence is handed over here, and the
        // WaitFor that follows is the second on the same thread. In the other pass the window may
        // arrive at any stage, so some messages can come from the store and others directly.
        thread.AttachWindow(window.handle());
        thread.WaitFor();
        std::vector<platform::Message> received = receiver->messages();
        // The handle belongs to this pass's window, so it is set to the 0 used in the expected
        // messages before comparing.
        for (platform::Message& message : received) message.handle = 0;
        EXPECT_EQ(received, expected);
        EXPECT_EQ(model.sensorList.GetItem(0).Count(), blocks);
    }
}

TEST(ReadFile, GlobalModelIsTheDefaultTarget) {
    TempDir dir;
    PayloadBuilder rows = Row(PayloadBuilder(), 0.0, {Bits(2), Bits(0), Bits(0), Bits(50)});
    const std::string path = WriteZlib(dir, AcceptedContent().Block(6, NamesPayload({"ACC x", "ACC y", "ACC z", "RH"})).Block(8, rows));
    // The lists are global and may hold data from another test, so they are emptied before the
    // load and again at the end.
    EventList.Clear();
    SensorList.Clear();
    auto receiver = std::make_shared<platform::RecordingReceiver>();
    platform::ScopedReceiver window(receiver);
    {
        TReadFileThread thread(window.handle(), path);
        thread.WaitFor();
    }
    EXPECT_EQ(receiver->messages().back().wParam, THREAD_DONE) << common::GetLastErrorText();
    EXPECT_TRUE(EventList.ValidCreator);
    EXPECT_EQ(EventList.Count(), 1);
    EXPECT_EQ(SensorList.Count(), 1);
    EXPECT_TRUE(HasAccX);
    // RH is the fourth column but the only sensor, as the three axes feed the events, so its index
    // is 0.
    EXPECT_EQ(RHIndex, 0);
    EventList.Clear();
    SensorList.Clear();
}

}  // namespace
}  // namespace jov::datafile
