/*
 * Runs pages made by the page builder through the decoder and compares the sample buffers and
 * model fields that result. Environment pages fill a state buffer and one buffer per bit of the
 * channel mask; shock pages fill the three axes, the sensor kind, the sync marks and, on framing
 * errors, an error buffer. Two clocks in the model, TIME_ENV and TIME_SHOCK, carry over from page
 * to page, so the order of the pages decides the times. The helpers at the top turn buffers into
 * lists that can be compared and build pages with known values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ucMisc.h"
#include "devicelink/uPageInfoPXNJOV420.h"
#include "tests/fixtures/pages/DecodeHarness.h"
#include "tests/fixtures/pages/PageBuilder.h"

namespace {

using namespace jov::fixtures;
using jov::devicelink::TBufferDataMem;
using jov::devicelink::TPageInfoJOV420;
namespace common = jov::common;

// 1024000 ticks per second, as PageTimeInTicks shows. The sample spacings follow from it: 1600 Hz
// gives 640 ticks, 400 Hz gives 2560.
constexpr std::int64_t kTicks = kLoggerTicksPerSecond;
constexpr std::uint32_t kT0 = 40'000'000;  // seconds since 2000: some day in 2001
// kTicks is 64 bits wide, so the product is computed in 64 bits. 40,000,000 times 1,024,000 would
// not fit into 32.
constexpr std::int64_t kT0Ticks = kT0 * kTicks;

// Channel keys of the buffers.
constexpr std::uint32_t kX = 0, kY = 1, kZ = 2, kADXL372 = 3, kSync = 4, kError = 5, kState = 100;
// Sixteen channels take the keys 10 to 25, between the shock keys 0 to 5 and the state key 100.
constexpr std::uint32_t EnvKey(int ch) { return 10 + static_cast<std::uint32_t>(ch); }

// A decoded sample. Values compare to a few single ulps: the expected
// values are stated in g, the decoded ones come through the raw counts.
// Markers (NaN patterns) compare by their bits.
struct Sample {
    // In ticks, and compared exactly: the tolerance below is for values alone.
    std::int64_t time;
    float value;
    bool operator==(const Sample& other) const {
        if (time != other.time) return false;
        if (std::isnan(value) || std::isnan(other.value)) {
            // A NaN is unequal even to itself, so a break marker could not match with the ordinary
            // comparison.
            return std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(other.value);
        }
        // The tolerance is 1e-6 for values up to 1 and grows in proportion above that.
        return std::fabs(value - other.value) <= 1e-6f * std::max(1.0f, std::fabs(value));
    }
};

// Lets a failed comparison print the time and value instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Sample& s) { return out << "{" << s.time << ", " << s.value << "}"; }

std::vector<Sample> Samples(const TBufferDataMem* buffer) {
    std::vector<Sample> samples;
    // A channel that received nothing has no buffer, so a missing buffer compares like an empty
    // one. Tests that care about the difference check for nullptr themselves.
    if (buffer == nullptr) return samples;
    for (std::size_t i = 0; i < buffer->times().size(); ++i) {
        samples.push_back({buffer->times()[i], std::bit_cast<float>(buffer->valueBits()[i])});
    }
    return samples;
}

// The samples after the first (an event's break marker).
std::vector<Sample> AfterFirst(std::vector<Sample> samples) {
    if (!samples.empty()) samples.erase(samples.begin());
    return samples;
}

std::vector<std::int64_t> Times(const TBufferDataMem* buffer) {
    return buffer == nullptr ? std::vector<std::int64_t>{}
                             : std::vector<std::int64_t>(buffer->times().begin(), buffer->times().end());
}

// Lists the keys in the order of the buffers, so comparisons also check the order in which
// channels were created.
std::vector<std::uint32_t> Keys(DecodeHarness& harness) {
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < harness.buffers().Count(); ++i) keys.push_back(harness.buffers().getItem(i)->Channel());
    return keys;
}

std::int64_t TotalSamples(DecodeHarness& harness) {
    std::int64_t total = 0;
    for (int i = 0; i < harness.buffers().Count(); ++i) total += harness.buffers().getItem(i)->Cnt();
    return total;
}

PageHeader Header(std::uint8_t kind, std::uint32_t time = kT0, std::uint8_t flags = kPageFlagsPlain) {
    return {flags, kind, time, 0};
}

// Makes one record per dt, with the index as its state word and 200 + index as its value. A dt is
// the distance to the following record, so the first record lies on the page time itself.
EnvironmentPage OneChannelPage(std::uint32_t time, std::vector<std::uint16_t> dts) {
    EnvironmentPage page;
    page.header = Header(kKindEnvironment, time);
    page.mask = 0x0002;  // T
    for (std::size_t i = 0; i < dts.size(); ++i) {
        page.records.push_back({dts[i], static_cast<std::uint16_t>(i), {static_cast<std::int16_t>(200 + i)}});
    }
    return page;
}

// Triples that both sensors' raw words hold without rounding (0.2 g is 25
// ADXL345 steps of 0.008 g and 16 ADXL372 steps of 0.0125 g; bit 0 of a
// raw word is no part of a value).
std::vector<ShockTriple> Ramp(std::size_t count) {
    std::vector<ShockTriple> triples;
    for (std::size_t i = 0; i < count; ++i) {
        // Values repeat after 100 triples and reach 19.8 g at most, with z up to 20.8 g. x, y and
        // z differ in every triple, so swapped axes would be noticed.
        const double v = 0.2 * static_cast<double>(i % 100);
        triples.push_back({v, -v, 1.0 + v});
    }
    return triples;
}

ShockEvent ADXL372Event(std::uint32_t time, ADXL372Rate rate, std::size_t samples) {
    ShockEvent event;
    event.time = time;
    event.rate = rate;
    event.samples = Ramp(samples);
    return event;
}

ShockEvent ADXL345Event(std::uint32_t time, std::size_t samples) {
    ShockEvent event;
    event.time = time;
    event.adxl345 = true;
    event.samples = Ramp(samples);
    return event;
}

std::vector<LoggerPage> Concat(std::initializer_list<std::vector<LoggerPage>> parts) {
    std::vector<LoggerPage> pages;
    for (const auto& part : parts) pages.insert(pages.end(), part.begin(), part.end());
    return pages;
}

// Expected x samples of a ramp event starting at start, dt ticks apart.
std::vector<Sample> RampX(std::int64_t start, std::int64_t dt, std::size_t count) {
    // Uses the same ramp as the events, so expected values and page content cannot drift apart.
    std::vector<Sample> samples;
    const auto triples = Ramp(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples.push_back({start + static_cast<std::int64_t>(i) * dt, static_cast<float>(triples[i].x)});
    }
    return samples;
}

// ---------------------------------------------------------------------------

TEST(PageDecoder, ModelMakesTheDecoderOfItsPages) {
    DecodeHarness harness;
    auto decoder = harness.model().getREF_PageInfo()();
    ASSERT_NE(dynamic_cast<TPageInfoJOV420*>(decoder.get()), nullptr);
    EXPECT_EQ(decoder->getPageSize(), 264u);
    EXPECT_EQ(decoder->getHeaderSize(), 8u);
}

TEST(PageDecoder, PageTimeInTicks) {
    TPageInfoJOV420 decoder;
    const LoggerPage page = BuildEnvironmentPage({Header(kKindEnvironment, 0xFFFFFFFF), 0, false, {}});
    // The largest possible page time: its tick count needs 64 bits. The expected position 6 is the
    // end of the two leading bytes and the four time bytes.
    decoder.setLink(0, page);
    EXPECT_EQ(decoder.getTime(false), std::int64_t{0xFFFFFFFF} * 1024000);
    EXPECT_EQ(decoder.Position(), 6);
    EXPECT_EQ(decoder.getTime(true), std::int64_t{0xFFFFFFFF} * 1024000);
}

TEST(PageDecoder, OnlyFlags00And20AreDecoded) {
    const struct {
        const char* name;
        std::uint8_t flags;
        bool decoded;
    } rows[] = {
        {"plain", 0x00, true},     {"record start", 0x20, true}, {"erased", 0xFF, false},
        {"overflow 1", 0x40, false}, {"overflow 1 start", 0x60, false}, {"low bit", 0x01, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An environment page and a shock page both carry the flags under test, so a page kind
        // that ignored them would leave a buffer or raise SHOCKS.
        EnvironmentPage env = OneChannelPage(kT0, {60});
        env.header.flags = row.flags;
        ShockEvent event = ADXL345Event(kT0, 1);
        LoggerPage shock = BuildShockEventPages(event)[0];
        shock[0] = row.flags;

        DecodeHarness harness;
        harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(env), shock});
        EXPECT_EQ(harness.buffers().Count() != 0, row.decoded);
        EXPECT_EQ(harness.model().SHOCKS, row.decoded ? 1 : 0);
    }
}

TEST(PageDecoder, ResetWaitsForTheFirstDecodablePage) {
    DecodeHarness harness;
    auto& jov = harness.model();
    // State left over from an earlier readout.
    jov.TIME_ENV = (kT0 + 1000) * kTicks;
    // Both clocks are set later than the pages decoded below. As the clocks do not run backwards,
    // a missing reset would push the new samples to T0 + 1000 s instead of T0.
    jov.TIME_SHOCK = (kT0 + 1000) * kTicks;
    jov.SHOCKS = 7;
    jov.SYNC = 2;

    EnvironmentPage erased = OneChannelPage(kT0, {60});
    erased.header.flags = kPageFlagsErased;
    harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(erased)});
    // A readout of nothing but an erased page must leave the old results alone.
    EXPECT_EQ(jov.SHOCKS, 7);
    EXPECT_EQ(jov.TIME_ENV, (kT0 + 1000) * kTicks);

    // The erased page comes first again, and the reset happens at the environment page behind it.
    // SHOCKS counts from 0 to 1 and does not become 8.
    harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(erased), BuildEnvironmentPage(OneChannelPage(kT0, {60})),
                                           BuildShockEventPages(ADXL345Event(kT0, 1))[0]});
    EXPECT_EQ(Times(harness.channel(kState)), std::vector<std::int64_t>{kT0Ticks});
    EXPECT_EQ(jov.SHOCKS, 1);
    EXPECT_EQ(Times(harness.channel(kSync)), std::vector<std::int64_t>{kT0Ticks});
}

TEST(PageDecoder, EnvironmentRecordsAndChannels) {
    DecodeHarness harness;
    auto& jov = harness.model();
    jov.ID.VER_PC = 0x0100;  // values by the channel factors
    EnvironmentPage page;
    page.header = Header(kKindEnvironment);
    // Bits 0, 1 and 11. The values in a record follow the order of the set bits, so the third
    // value belongs to channel 11.
    page.mask = 0x0803;  // BAT, T, Marker
    page.records = {
        {60, 0x0001, {EnvironmentRaw(jov, 0, 3.6), EnvironmentRaw(jov, 1, 23.5), 5}},
        {30, 0x0102, {EnvironmentRaw(jov, 0, 3.0), EnvironmentRaw(jov, 1, -5.0), -1}},
    };
    harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(page)});

    EXPECT_EQ(Keys(harness), (std::vector<std::uint32_t>{kState, EnvKey(0), EnvKey(1), EnvKey(11)}));
    // The first record's dt of 60 s places the second record. The second record's own dt of 30 s
    // only moves TIME_ENV on to T0 + 90 s.
    const std::int64_t t1 = kT0Ticks + 60 * kTicks;
    EXPECT_EQ(Samples(harness.channel(kState)), (std::vector<Sample>{{kT0Ticks, 1}, {t1, 0x0102}}));
    EXPECT_EQ(Samples(harness.channel(EnvKey(0))), (std::vector<Sample>{{kT0Ticks, 3.6f}, {t1, 3.0f}}));
    EXPECT_EQ(Samples(harness.channel(EnvKey(1))), (std::vector<Sample>{{kT0Ticks, 23.5f}, {t1, -5.0f}}));
    EXPECT_EQ(Samples(harness.channel(EnvKey(11))), (std::vector<Sample>{{kT0Ticks, 5}, {t1, -1}}));
    // The last record's dt leads to the next record's time.
    EXPECT_EQ(jov.TIME_ENV, t1 + 30 * kTicks);

    const TBufferDataMem* bat = harness.channel(EnvKey(0));
    EXPECT_EQ(bat->sName, "BAT");
    EXPECT_EQ(bat->sUnit, "V");
    EXPECT_EQ(bat->SN, DecodeHarness::kSerialNumber);
    EXPECT_EQ(harness.channel(EnvKey(1))->sUnit, "°C");
    EXPECT_EQ(harness.channel(kState)->sName, "state");
    EXPECT_EQ(harness.channel(kState)->sUnit, "");
}

TEST(PageDecoder, EnvironmentPageLimits) {
    // A record takes 4 bytes plus 2 for each channel in the mask, so the three full pages below
    // have records of 6, 28 and 36 bytes.
    const auto records = [](std::uint16_t mask, std::size_t count, std::uint16_t firstDt) {
        EnvironmentPage page;
        page.header = Header(kKindEnvironment);
        page.mask = mask;
        page.records.assign(count, EnvironmentRecord{1, 0, std::vector<std::int16_t>(16, 1)});
        if (count > 0) page.records[0].dt = firstDt;
        return page;
    };
    const struct {
        const char* name;
        EnvironmentPage page;
        std::int64_t records;  // samples in every buffer
    } rows[] = {
        {"one channel: 37 of 42 records", records(0x0001, 42, 1), 37},
        {"twelve channels: 8 of 9 records", records(0x0FFF, 9, 1), 8},
        {"sixteen channels: all 7 records", records(0xFFFF, 9, 1), 7},
        {"mask 0: state channel only", records(0x0000, 5, 1), 0},
        {"first dt ends the page", records(0x0001, 5, 0x8001), 0},
        {"dt $7FFF still a record", records(0x0001, 1, 0x7FFF), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DecodeHarness harness;
        harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(row.page)});
        // The state channel, then the mask's channels, even without records.
        std::vector<std::uint32_t> keys = {kState};
        for (int n = 0; n < 16; ++n) {
            if ((row.page.mask >> n) & 1) keys.push_back(EnvKey(n));
        }
        EXPECT_EQ(Keys(harness), keys);
        for (int i = 0; i < harness.buffers().Count(); ++i) {
            // The same count must hold for the state buffer and each channel buffer, so they stay
            // aligned record by record.
            EXPECT_EQ(harness.buffers().getItem(i)->Cnt(), row.records);
        }
    }

    // A page marked as having no records creates no buffers at all, unlike a page whose first dt
    // ends it, which still creates empty ones.
    EnvironmentPage noRecords = records(0x0001, 5, 1);
    noRecords.noRecords = true;
    DecodeHarness harness;
    harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(noRecords)});
    EXPECT_EQ(harness.buffers().Count(), 0);
}

TEST(PageDecoder, RecordClockNeverGoesBack) {
    DecodeHarness harness;
    // The second page claims an earlier time than the first page's records
    // reach: its records continue from there.
    harness.decode(std::vector<LoggerPage>{BuildEnvironmentPage(OneChannelPage(kT0, {60, 60})),
                                           BuildEnvironmentPage(OneChannelPage(kT0 + 30, {60})),
                                           BuildEnvironmentPage(OneChannelPage(kT0 + 1000, {60}))});
    // The first page ends with the clock at T0 + 120 s. The second page's T0 + 30 s lies before
    // that and is ignored, while the third page's T0 + 1000 s lies after it and is taken.
    EXPECT_EQ(Times(harness.channel(kState)),
              (std::vector<std::int64_t>{kT0Ticks, kT0Ticks + 60 * kTicks, kT0Ticks + 120 * kTicks,
                                         kT0Ticks + 1000 * kTicks}));
}

TEST(PageDecoder, ADXL345PageHolds42TriplesAt1600Hz) {
    DecodeHarness harness;
    ShockEvent event = ADXL345Event(kT0, 50);
    auto pages = BuildShockEventPages(event);
    // 50 triples need two pages, because 42 triples of 6 bytes fill the 252 bytes after the first
    // 12.
    ASSERT_EQ(pages.size(), 2u);
    // Rate bits do not matter for ADXL345 data.
    pages[0][1] |= 0x03;
    harness.decode(pages);

    const auto& jov = harness.model();
    // 1024000 ticks divided by 1600 Hz.
    EXPECT_EQ(jov.DT, 640);
    EXPECT_DOUBLE_EQ(jov.SHOCK_RATE, 1.0 / 1600);
    // 42 triples from the first page, 42 from the second: the second page
    // holds 8 written triples and erased words after them.
    const auto x = Samples(harness.channel(kX));
    // One break marker and two full pages of 42. An ADXL345 page has no end mark that the decoder
    // obeys, so erased words count as samples as well.
    ASSERT_EQ(x.size(), 1u + 84u);
    EXPECT_TRUE(common::IsSingleEventBreak(harness.channel(kX)->valueBits()[0]));
    const auto expected = RampX(kT0Ticks, 640, 50);
    EXPECT_EQ(std::vector<Sample>(x.begin() + 1, x.begin() + 51), expected);
    // Clearing bit 0 of -1 gives -2, and -2 times 0.004 g is -0.008 g. It is the last of 84
    // samples, hence 83 steps after the start.
    EXPECT_EQ(x.back(), (Sample{kT0Ticks + 83 * 640, -0.008f}));  // $FFFF: -1 with bit 0 cleared
    // Index 0 is the break marker, so index 2 is the second triple of the ramp: 0.2, -0.2 and 1.2.
    EXPECT_EQ(Samples(harness.channel(kY))[2], (Sample{kT0Ticks + 640, -0.2f}));
    EXPECT_EQ(Samples(harness.channel(kZ))[2], (Sample{kT0Ticks + 640, 1.2f}));
    EXPECT_EQ(Samples(harness.channel(kADXL372)), (std::vector<Sample>{{kT0Ticks, 0}}));
    // The event number is recorded once per page, at the time the page's data begins. The second
    // page starts 42 samples later and still belongs to event 1.
    EXPECT_EQ(Samples(harness.channel(kSync)), (std::vector<Sample>{{kT0Ticks, 1}, {kT0Ticks + 42 * 640, 1}}));
}

TEST(PageDecoder, EventStartsAreAtLeast102400TicksApart) {
    DecodeHarness harness;
    harness.decode(Concat({BuildShockEventPages(ADXL372Event(kT0, ADXL372Rate::Hz400, 3)),
                           BuildShockEventPages(ADXL372Event(kT0, ADXL372Rate::Hz400, 3)),
                           BuildShockEventPages(ADXL345Event(kT0, 3)),
                           BuildShockEventPages(ADXL372Event(kT0 + 5, ADXL372Rate::Hz400, 3))}));
    // Each event of three 400 Hz triples moves the shock clock by 7680
    // ticks; the next start on the same page time keeps 102400 more. The
    // ADXL345 page decodes 42 triples at 640 ticks.
    const std::int64_t starts[] = {kT0Ticks, kT0Ticks + 7680 + 102400, kT0Ticks + 2 * 7680 + 2 * 102400,
                                   kT0Ticks + 5 * kTicks};
    // The second start is T0 + 7680 + 102400 = T0 + 110080 ticks, and the third is another 110080
    // later. The fourth page time, T0 + 5 s, is already further ahead, so it is used unchanged.
    EXPECT_EQ(Samples(harness.channel(kSync)),
              (std::vector<Sample>{{starts[0], 1}, {starts[1], 2}, {starts[2], 3}, {starts[3], 4}}));
    // One entry per event, 1 for an ADXL372 event and 0 for an ADXL345 one.
    EXPECT_EQ(Samples(harness.channel(kADXL372)),
              (std::vector<Sample>{{starts[0], 1}, {starts[1], 1}, {starts[2], 0}, {starts[3], 1}}));
    EXPECT_EQ(harness.model().SHOCKS, 4);
    // The clock stands one sample spacing after the last triple, where a continuation page would
    // go on.
    EXPECT_EQ(harness.model().TIME_SHOCK, starts[3] + 3 * 2560);
}

TEST(PageDecoder, EachEventBeginsWithTheBreakMarker) {
    DecodeHarness harness;
    harness.decode(Concat({BuildShockEventPages(ADXL372Event(kT0, ADXL372Rate::Hz1600, 2)),
                           BuildShockEventPages(ADXL345Event(kT0 + 10, 42))}));
    const std::int64_t starts[] = {kT0Ticks, kT0Ticks + 10 * kTicks};
    const char* names[] = {"ACC x", "ACC y", "ACC z"};
    for (std::uint32_t axis : {kX, kY, kZ}) {
        SCOPED_TRACE(names[axis]);
        TBufferDataMem* buffer = harness.channel(axis);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->sName, names[axis]);
        EXPECT_EQ(buffer->sUnit, "g");
        EXPECT_EQ(buffer->SN, DecodeHarness::kSerialNumber);
        // Marker, two samples, marker, 42 samples: the second marker is therefore at index 3 and
        // the second event's first sample at index 4.
        ASSERT_EQ(buffer->Cnt(), 1 + 2 + 1 + 42);
        // The marker is stamped 10 ticks before the event, so it stays ahead of the first sample
        // and times keep rising.
        EXPECT_EQ(buffer->times()[0], starts[0] - 10);
        EXPECT_EQ(buffer->times()[1], starts[0]);
        EXPECT_EQ(buffer->times()[3], starts[1] - 10);
        EXPECT_EQ(buffer->times()[4], starts[1]);
        // The markers leave the buffer through the writer's cursor as they
        // went in.
        buffer->beginSave();
        std::uint32_t bits = 0;
        ASSERT_TRUE(buffer->getSaveValueBits(starts[0] - 10, bits));
        EXPECT_EQ(bits, common::SingleEventBreakBits);
        ASSERT_TRUE(buffer->getSaveValueBits(starts[0], bits));
        ASSERT_TRUE(buffer->getSaveValueBits(starts[0] + 640, bits));
        ASSERT_TRUE(buffer->getSaveValueBits(starts[1] - 10, bits));
        EXPECT_EQ(bits, common::SingleEventBreakBits);
    }
    EXPECT_EQ(harness.channel(kADXL372)->sName, "ADXL372");
    EXPECT_EQ(harness.channel(kSync)->sName, "Sync");
}

TEST(PageDecoder, ADXL372SampleSpacingByRateCode) {
    const struct {
        std::uint8_t code;
        std::int64_t dt;
    } rows[] = {{0, 2560}, {1, 1280}, {2, 640}, {3, 320}, {4, 160}, {5, 160}, {7, 160}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.code));
        ShockEvent event = ADXL372Event(kT0, ADXL372Rate::Hz400, 2);
        auto pages = BuildShockEventPages(event);
        // Replaces the whole kind byte, since the builder's rates do not cover codes such as 5 and
        // 7.
        pages[0][1] = row.code;
        DecodeHarness harness;
        harness.decode(pages);
        EXPECT_EQ(harness.model().DT, row.dt);
        EXPECT_EQ(Times(harness.channel(kZ)), (std::vector<std::int64_t>{kT0Ticks - 10, kT0Ticks, kT0Ticks + row.dt}));
    }
}

TEST(PageDecoder, ADXL372SynchronisesOnTheFirstXYZPattern) {
    DecodeHarness harness;
    ShockEvent event = ADXL372Event(kT0, ADXL372Rate::Hz1600, 4);
    // A y z tail of a triple and an x without its y z: only then the
    // stream's first x y z.
    event.leadingWords = {0x0010, 0x0020, 0x0031, 0x0041};
    harness.decode(BuildShockEventPages(event));
    // The four leading words leave no sample: just the break marker and the four real triples are
    // stored, and the first of these lies on the event's start time.
    EXPECT_EQ(Samples(harness.channel(kX)).size(), 1u + 4u);
    EXPECT_EQ(AfterFirst(Samples(harness.channel(kX))),
              RampX(kT0Ticks, 640, 4));
    // SYNC is 2 once the x y z pattern has been found. It is 1 while an event is still waiting for
    // it, and 0 when no event has started.
    EXPECT_EQ(harness.model().SYNC, 2);
    EXPECT_EQ(harness.model().ST, 1);
    // Words skipped during the search are not framing errors, so no error buffer appears.
    EXPECT_EQ(harness.channel(kError), nullptr);
}

TEST(PageDecoder, ADXL372PageWithoutPatternWaitsForTheNextPage) {
    DecodeHarness harness;
    ShockEvent event = ADXL372Event(kT0, ADXL372Rate::Hz1600, 3);
    // The whole first page holds x words only.
    event.leadingWords.assign(kShockWordsPerPage, 0x0101);
    const auto pages = BuildShockEventPages(event);
    ASSERT_EQ(pages.size(), 2u);

    DecodeHarness firstOnly;
    firstOnly.decode(std::vector<LoggerPage>{pages[0]});
    // The event has begun and its marker is written, but the search must go on in the next page.
    EXPECT_EQ(firstOnly.model().SYNC, 1);
    EXPECT_EQ(firstOnly.channel(kX)->Cnt(), 1);  // the break marker only

    harness.decode(pages);
    EXPECT_EQ(AfterFirst(Samples(harness.channel(kX))),
              RampX(kT0Ticks, 640, 3));
    // Both pages are stamped T0: the first page gave no samples, so the shock clock did not move.
    EXPECT_EQ(Samples(harness.channel(kSync)), (std::vector<Sample>{{kT0Ticks, 1}, {kT0Ticks, 1}}));
}

TEST(PageDecoder, ADXL372FramingErrors) {
    // After a first good triple (sync) at T0 the stream goes wrong; the
    // error is stamped 0, 10 or 20 ticks after the triple under way, its
    // value the byte position after the word plus 0, 1000 or 2000. The next
    // x word starts a new triple one sample later.
    constexpr std::uint16_t x = 0x0321, y = 0x0010, z = 0x0020, x4 = 0x00A1;
    const std::int64_t t1 = kT0Ticks + 640;
    const struct {
        const char* name;
        std::vector<std::uint16_t> words;
        Sample error;
    } rows[] = {
        // x y z | y : position 0 expects an x; word 3 ends at byte 20
        {"y at position 0", {x, y, z, y, x4, y, z}, {t1, 20}},
        {"x y x at position 1", {x, y, z, x, x, x4, y, z}, {t1 + 10, 22 + 1000}},
        {"x y x at position 2", {x, y, z, x, y, x, x4, y, z}, {t1 + 20, 24 + 2000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DecodeHarness harness;
        harness.decode(std::vector<LoggerPage>{BuildADXL372Page(Header(ADXL372Kind(ADXL372Rate::Hz1600)), row.words)});
        EXPECT_EQ(Samples(harness.channel(kError)), std::vector<Sample>{row.error});
        EXPECT_EQ(harness.channel(kError)->sName, "Error");
        // The broken triple stores no x value but still uses up its time slot, so the next good
        // triple lies at T0 + 1280 and not at T0 + 640.
        EXPECT_EQ(Samples(harness.channel(kX)),
                  (std::vector<Sample>{{kT0Ticks - 10, std::bit_cast<float>(common::SingleEventBreakBits)},
                                       {kT0Ticks, 5.0f},
                                       {t1 + 640, 1.0f}}));
        EXPECT_EQ(Samples(harness.channel(kZ)).back(), (Sample{t1 + 640, 0.2f}));
    }
}

TEST(PageDecoder, ADXL372TriplesRunAcrossPages) {
    // 100 words a page: triples break after x (page 1) and after y (page 2).
    ShockEvent event = ADXL372Event(kT0, ADXL372Rate::Hz3200, 120);
    event.wordsPerPage = 100;
    DecodeHarness split;
    // 120 triples are 360 words. The first page ends after 33 triples and an x, the second after
    // 66 triples, an x and a y, so the decoder must keep both position and partial values between
    // pages.
    const auto pages = BuildShockEventPages(event);
    ASSERT_EQ(pages.size(), 4u);
    split.decode(pages);

    // A full page holds 126 words, which is 42 whole triples. No triple is cut in this run, so it
    // serves as the reference.
    event.wordsPerPage = kShockWordsPerPage;
    DecodeHarness whole;
    whole.decode(BuildShockEventPages(event));

    for (std::uint32_t axis : {kX, kY, kZ}) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(Samples(split.channel(axis)), Samples(whole.channel(axis)));
    }
    EXPECT_EQ(AfterFirst(Samples(split.channel(kX))),
              RampX(kT0Ticks, 320, 120));
    EXPECT_EQ(split.channel(kError), nullptr);
    // One mark for each of the four pages, so this buffer differs between the two runs and is left
    // out of the comparison.
    EXPECT_EQ(split.channel(kSync)->Cnt(), 4);
}

TEST(PageDecoder, EnvironmentPagesInsideAnEventLeaveItAlone) {
    ShockEvent event = ADXL372Event(kT0, ADXL372Rate::Hz1600, 60);
    event.wordsPerPage = 100;  // the environment page falls between an x and its y
    auto pages = BuildShockEventPages(event);
    // The page goes between the two shock pages, while the decoder holds an x whose y has not come
    // yet. Environment decoding must not disturb that state.
    pages.insert(pages.begin() + 1, BuildEnvironmentPage(OneChannelPage(kT0, {60})));
    DecodeHarness harness;
    harness.decode(pages);
    EXPECT_EQ(AfterFirst(Samples(harness.channel(kX))),
              RampX(kT0Ticks, 640, 60));
    EXPECT_EQ(harness.channel(kState)->Cnt(), 1);
}

TEST(PageDecoder, ContinuationWithoutEventStartAddsNothing) {
    // A record that begins inside an event: its first pages continue an
    // event whose start page is not part of the readout.
    const auto skipped = BuildShockEventPages(ADXL372Event(kT0 - 10, ADXL372Rate::Hz1600, 100));
    ASSERT_EQ(skipped.size(), 3u);
    DecodeHarness harness;
    // Both are continuation pages. With no start page there is no event time to attach samples to,
    // so they are dropped without creating buffers.
    harness.decode(std::vector<LoggerPage>{skipped[1], skipped[2]});
    EXPECT_EQ(harness.buffers().Count(), 0);
    EXPECT_EQ(harness.model().SYNC, 0);

    harness.decode(Concat({{skipped[1], skipped[2]},
                           {BuildEnvironmentPage(OneChannelPage(kT0, {60}))},
                           BuildShockEventPages(ADXL345Event(kT0 + 1, 2))}));
    // Nothing at tick 0: the earliest sample is the environment record.
    EXPECT_EQ(Samples(harness.channel(kSync)), (std::vector<Sample>{{kT0Ticks + kTicks, 1}}));
    // The axis buffers appear after the environment ones, so they come from the later event and
    // not from the skipped pages at the front.
    EXPECT_EQ(Keys(harness), (std::vector<std::uint32_t>{kState, EnvKey(1), kX, kY, kZ, kADXL372, kSync}));
}

TEST(PageDecoder, ShockValuesUseTheEventsCalibrationPolynomials) {
    DecodeHarness harness;
    auto& jov = harness.model();
    jov.CAL_SHOCK_INT.bEnabled = true;
    // The third number is the factor and the fourth the offset, so this makes all twelve
    // polynomials neutral. The lines below then change only x.
    for (int i = 0; i < 12; ++i) jov.CAL_SHOCK_INT.polynomial[static_cast<std::size_t>(i)] = {true, 0, 1, 0};
    jov.CAL_SHOCK_INT.polynomial[6] = {true, 0, 2, 0};    // x at 6400 Hz
    jov.CAL_SHOCK_INT.polynomial[9] = {true, 0, 3, 0};    // x at lower rates
    jov.CAL_SHOCK_USER.bEnabled = true;
    jov.CAL_SHOCK_USER.polynomial[6] = {true, 0, 1, 0.5f};  // applied after the internal one

    ShockEvent event = ADXL372Event(kT0, ADXL372Rate::Hz6400, 50);
    // 50 triples leave 8 for the continuation page, so sample 50 below comes from that page.
    auto pages = BuildShockEventPages(event);
    ASSERT_EQ(pages.size(), 2u);
    // A continuation page's own rate bits do not count: the event's first
    // page decides.
    pages[1][1] = ADXL372Kind(ADXL372Rate::Hz400, true);
    harness.decode(pages);

    const auto x = Samples(harness.channel(kX));
    ASSERT_EQ(x.size(), 51u);
    EXPECT_EQ(x[1], (Sample{kT0Ticks, 0.5f}));
    // Triple 49 has x = 9.8 g, which gives 2 * 9.8 + 0.5 = 20.1. Applying the user polynomial
    // first would give 20.6, and using the continuation page's 400 Hz would bring the factor 3 and
    // a wider spacing.
    EXPECT_EQ(x[50], (Sample{kT0Ticks + 49 * 160, 2 * 9.8f + 0.5f}));
    EXPECT_EQ(Samples(harness.channel(kY))[50], (Sample{kT0Ticks + 49 * 160, -9.8f}));
}

TEST(PageDecoder, ShortOrLongLinksStayInsideThePage) {
    DecodeHarness harness;
    // 40 records of 6 bytes end at byte 252, so the full page holds more records than the 37 the
    // decoder takes.
    const LoggerPage env = BuildEnvironmentPage(OneChannelPage(kT0, std::vector<std::uint16_t>(40, 1)));
    auto decoder = harness.model().getREF_PageInfo()();
    // The pages are linked by hand here, because harness.decode would not allow spans of odd
    // lengths. beginReading must come first and finishReading last.
    decoder->beginReading();
    // Shorter than header and info words: no page (and no reset yet).
    harness.model().SHOCKS = 3;
    // 11 bytes are one less than the 12 in front of the first record.
    decoder->setLink(0, std::span<const std::uint8_t>(env).first(11));
    decoder->readData(harness, 0);
    EXPECT_EQ(harness.buffers().Count(), 0);
    EXPECT_EQ(harness.model().SHOCKS, 3);
    // A cut page gives the records it holds whole: (30 - 12) / 6 = 3.
    decoder->setLink(1, std::span<const std::uint8_t>(env).first(30));
    decoder->readData(harness, 1);
    EXPECT_EQ(harness.channel(kState)->Cnt(), 3);
    // The reset prepared by beginReading happens with this page, the first that can be decoded.
    EXPECT_EQ(harness.model().SHOCKS, 0);
    // Two pages linked at once: only the first is read.
    const auto image = MemoryImage(std::vector<LoggerPage>{env, env});
    decoder->setLink(2, image);
    decoder->readData(harness, 2);
    // The 3 samples of the cut page remain, because the reset happens once per readout. Reading
    // both linked pages would have given 3 + 74.
    EXPECT_EQ(harness.channel(kState)->Cnt(), 3 + 37);
    decoder->finishReading();
}

TEST(PageDecoder, MemoryImageOfARecord) {
    RecordBuilder record(0);
    record.environment(OneChannelPage(kT0, {1, 1}))
        .shockEvent(ADXL372Event(kT0 + 1, ADXL372Rate::Hz800, 100))
        .environment(OneChannelPage(kT0 + 2, {1}))
        .shockEvent(ADXL345Event(kT0 + 2, 10));
    DecodeHarness fromPages;
    fromPages.decode(record.pages());
    DecodeHarness fromImage;
    const auto image = MemoryImage(record.pages());
    // Passes the pages as one continuous block of memory, which must give the same result as
    // separate pages.
    fromImage.decodeImage(image);

    EXPECT_EQ(Keys(fromImage), Keys(fromPages));
    EXPECT_EQ(TotalSamples(fromImage), TotalSamples(fromPages));
    EXPECT_EQ(Samples(fromImage.channel(kX)), Samples(fromPages.channel(kX)));
    EXPECT_EQ(fromImage.model().SHOCKS, 2);
    // Records, events and their samples: 3 + 2 (sync) + 1 + 1 + 2 events,
    // 100 + 42 triples.
    EXPECT_EQ(fromImage.channel(kState)->Cnt(), 3);
    // Two break markers, 100 triples, and 42 from the ADXL345 page, although that event wrote only
    // 10.
    EXPECT_EQ(fromImage.channel(kX)->Cnt(), 2 + 100 + 42);
}

}  // namespace
