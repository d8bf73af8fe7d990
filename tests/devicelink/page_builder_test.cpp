// The page builder spelled out in bytes once, so the decoder tests (which
// build their pages with it) cannot share a misreading of the layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devicelink/uPXNJOV420.h"
#include "tests/fixtures/pages/PageBuilder.h"

namespace {

using namespace jov::fixtures;

std::vector<std::uint8_t> Bytes(const LoggerPage& page, std::size_t from, std::size_t count) {
    return {page.begin() + static_cast<std::ptrdiff_t>(from), page.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(PageBuilder, EnvironmentPageBytes) {
    EnvironmentPage fileSpec;
    fileSpec.header = {kPageFlagsRecordStart, 0, 0x12345678, 0x0102};
    fileSpec.mask = 0x0006;  // channels 1 and 2
    fileSpec.records = {{60, 0x0A0B, {235, -2}}};
    const LoggerPage page = BuildEnvironmentPage(fileSpec);

    EXPECT_EQ(page.size(), 264u);
    EXPECT_EQ(Bytes(page, 0, 12),
              (std::vector<std::uint8_t>{0x20, 0x80, 0x78, 0x56, 0x34, 0x12, 0x02, 0x01, 0x06, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(page, 12, 8), (std::vector<std::uint8_t>{60, 0, 0x0B, 0x0A, 235, 0, 0xFE, 0xFF}));
    // Erased flash after the record: the next dt has bit 15 set.
    EXPECT_EQ(Bytes(page, 20, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(page.back(), 0xFF);
}

TEST(PageBuilder, EnvironmentPageWithoutRecordsAndOverfullPage) {
    EnvironmentPage empty;
    empty.noRecords = true;
    EXPECT_EQ(Bytes(BuildEnvironmentPage(empty), 10, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));

    EnvironmentPage full;
    full.mask = 0x0001;
    full.records.assign(50, EnvironmentRecord{1, 0, {0x1111}});
    const LoggerPage page = BuildEnvironmentPage(full);
    // 42 records of 6 bytes fill 12..263 exactly; the rest are left out.
    EXPECT_EQ(Bytes(page, 258, 6), (std::vector<std::uint8_t>{1, 0, 0, 0, 0x11, 0x11}));
}

TEST(PageBuilder, ShockWordsOfBothSensors) {
    // 1 g: 250 counts of 0.004 g; 160 counts of 1/160 g.
    EXPECT_EQ(ADXL345Raw(1.0), 250);
    EXPECT_EQ(ADXL345Raw(-0.5), -124);  // -125 is odd: the nearest even count
    EXPECT_EQ(ADXL372Raw(1.0), 160);
    EXPECT_EQ(ADXL372Raw(1000.0), 32766);  // beyond the range: the largest even word
    const auto words = ADXL372Words({5.0, -1.0, 0.0});
    EXPECT_EQ(words[0], 0x0321);  // 800 with the x mark
    EXPECT_EQ(words[1], 0xFF60);
    EXPECT_EQ(words[2], 0x0000);

    const std::vector<ShockTriple> triple = {{1.0, -1.0, 0.5}};
    const LoggerPage adxl345 = BuildADXL345Page({kPageFlagsPlain, ADXL345Kind(), 1, 0}, triple);
    EXPECT_EQ(adxl345[1], 0x20);
    EXPECT_EQ(Bytes(adxl345, 12, 6), (std::vector<std::uint8_t>{0xFA, 0x00, 0x06, 0xFF, 0x7C, 0x00}));

    const std::vector<std::uint16_t> stream = {0x0321, 0xFF60};
    const LoggerPage adxl372 =
        BuildADXL372Page({kPageFlagsPlain, ADXL372Kind(ADXL372Rate::Hz6400, true), 1, 0}, stream);
    EXPECT_EQ(adxl372[1], 0x44);
    EXPECT_EQ(Bytes(adxl372, 12, 8), (std::vector<std::uint8_t>{0x03, 0x21, 0xFF, 0x60, 0x00, 0x0E, 0xFF, 0xFF}));
}

TEST(PageBuilder, EventPagesAndRecords) {
    ShockEvent event;
    event.time = 100;
    event.rate = ADXL372Rate::Hz800;
    event.samples.assign(50, ShockTriple{1, 2, 3});  // 150 words
    const auto pages = BuildShockEventPages(event);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][1], 0x01);
    EXPECT_EQ(pages[1][1], 0x41);
    EXPECT_EQ(Bytes(pages[1], 12 + 2 * 24, 2), (std::vector<std::uint8_t>{0x00, 0x0E}));

    event.adxl345 = true;
    EXPECT_EQ(BuildShockEventPages(event).size(), 2u);  // 42 + 8 triples

    RecordBuilder record(0x0203);
    record.environment({}).shockEvent(event);
    ASSERT_EQ(record.pages().size(), 3u);
    const std::vector<std::uint8_t> expectedFlags = {0x20, 0x00, 0x00};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record.pages()[i][0], expectedFlags[i]);
        EXPECT_EQ(Bytes(record.pages()[i], 6, 2), (std::vector<std::uint8_t>{0x03, 0x02}));
    }
    EXPECT_EQ(MemoryImage(record.pages()).size(), 3u * 264u);
}

TEST(PageBuilder, EnvironmentRawInvertsTheModelsConversion) {
    jov::devicelink::TJOV420 model;
    model.ID.VER_PC = 0x0100;  // factors
    EXPECT_EQ(EnvironmentRaw(model, 1, 23.5), 235);
    EXPECT_EQ(EnvironmentRaw(model, 0, 3.6), 3000);
    model.ID.VER_PC = 0x0101;
    model.MEASUREMENTS.channels[1] = {true, 0, 0.5f, 10.0f};
    EXPECT_EQ(EnvironmentRaw(model, 1, 20.0), 20);
    EXPECT_EQ(EnvironmentRaw(model, 2, 7.0), 7);  // not fitted: the raw value itself
    EXPECT_EQ(EnvironmentRaw(model, 16, 7.0), 0);
}

}  // namespace
