/*
 * Feeds hand-built byte buffers to a page reader and compares what comes back with values worked
 * out by hand. A test links a buffer with setLink, which puts the cursor at the start and clears
 * the overrun mark, may move the cursor with setPosition, and then reads. Cursor reads consume
 * bytes, so their order matters, while the header accessors give the same answer wherever the
 * cursor stands. The later tests use short, empty and all-ones buffers to pin down the results
 * when bytes are missing or meaningless.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "devicelink/ubPageInfo.h"

namespace {

using jov::devicelink::TBaseController;
using jov::devicelink::TPageInfo;

// The generic reader with a decoder that does nothing.
class PlainPageInfo : public TPageInfo {
public:
    // The empty body keeps decoding out of these tests, so only the calls a test makes itself move
    // the cursor.
    void readData(TBaseController&, int) override {}
};

// Lays out the eight header bytes low byte first: flags, kind, time in bytes 2 to 5, start page in
// bytes 6 and 7. A start of 0x1234 becomes 0x34, 0x12.
std::vector<std::uint8_t> header(std::uint8_t flags, std::uint8_t kind, std::uint32_t time, std::uint16_t start) {
    return {flags,
            kind,
            static_cast<std::uint8_t>(time),
            static_cast<std::uint8_t>(time >> 8),
            static_cast<std::uint8_t>(time >> 16),
            static_cast<std::uint8_t>(time >> 24),
            static_cast<std::uint8_t>(start),
            static_cast<std::uint8_t>(start >> 8)};
}

TEST(PageInfo, SizesAndLink) {
    PlainPageInfo info;
    EXPECT_EQ(info.getHeaderSize(), 8u);
    EXPECT_EQ(info.getPageSize(), 1056u);
    const auto page = header(0x20, 0x81, 1, 2);
    info.setLink(0x12345, page);
    EXPECT_EQ(info.No(), 0x2345);  // a 16-bit page number
    EXPECT_EQ(info.Size(), 8);
    EXPECT_EQ(info.Position(), 0);
    // The cursor leaves zero first, otherwise the zero expected after New would prove nothing.
    info.setPosition(5);
    info.New(7, page);
    EXPECT_EQ(info.No(), 7);
    EXPECT_EQ(info.Position(), 0);
}

TEST(PageInfo, HeaderFlags) {
    struct Row {
        const char* name;
        std::uint8_t flags;
        std::uint8_t ovfCnt;
        bool valid;
        bool start;
    };
    // The count is the top two flag bits, so 0x60 gives 1, and 0x20 is the start mark. A count of
    // 3 makes the page invalid, and the low five bits change nothing.
    const Row rows[] = {
        {"plain", 0x00, 0, true, false},      {"start", 0x20, 0, true, true},
        {"count 1 start", 0x60, 1, true, true}, {"count 2", 0x80, 2, true, false},
        {"count 3", 0xC0, 3, false, false},   {"erased", 0xFF, 3, false, true},
        {"low bits only", 0x1F, 0, true, false},
    };
    PlainPageInfo info;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto page = header(row.flags, 0, 0, 0);
        info.setLink(0, page);
        EXPECT_EQ(info.GetOvfCnt(), row.ovfCnt);
        EXPECT_EQ(info.isValid(), row.valid);
        EXPECT_EQ(info.isStartPage(), row.start);
    }
}

TEST(PageInfo, StartPageIsLittleEndian) {
    PlainPageInfo info;
    const auto page = header(0x00, 0, 0, 0x1234);
    ASSERT_EQ(page[6], 0x34);
    info.setLink(0, page);
    EXPECT_EQ(info.getStartPageNo(), 0x1234u);
}

TEST(PageInfo, GenericTimeReadsByteAndWordAtTheCursor) {
    PlainPageInfo info;
    // kind byte 2 is the high part, bytes 2..5 the low 32 bits.
    const auto page = header(0x00, 0x02, 0x80000001u, 0);
    info.setLink(0, page);
    // Parked away from the time field to show that getTime(true) finds it by itself. It reads the
    // byte at 1 and four more, which leaves the cursor at 6.
    info.setPosition(7);
    EXPECT_EQ(info.getTime(true), ((std::int64_t{2} << 32) + 0x80000001) * 1000);
    EXPECT_EQ(info.PageTime(), 0x80000001u);
    EXPECT_EQ(info.Position(), 6);

    // Without bPageTime the read starts where the cursor is.
    const std::vector<std::uint8_t> bytes = {0xAA, 0x00, 0x10, 0x00, 0x00, 0x00};
    // The five bytes from offset 1 end exactly at the buffer's end, which is not yet an overrun.
    info.setLink(0, bytes);
    info.setPosition(1);
    EXPECT_EQ(info.getTime(false), 16 * 1000);
    EXPECT_FALSE(info.Overrun());
}

TEST(PageInfo, ReadersKeepTheirByteOrder) {
    // The fields follow each other without gaps: a byte at 0, words at 1 and 3, a long word at 5
    // and a float at 9, whose bits 0x3FC00000 are 1.5.
    const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F};
    PlainPageInfo info;
    info.setLink(0, bytes);
    EXPECT_EQ(info.ReadByte(), 0x12);
    EXPECT_EQ(info.ReadWordHL(), 0x3456);
    EXPECT_EQ(info.ReadWordLH(), 0x1234);
    EXPECT_EQ(info.ReadLongWordLH(), 0x12345678u);
    EXPECT_EQ(info.Position(), 9);
    EXPECT_FLOAT_EQ(info.ReadSingle(), 1.5f);
    EXPECT_EQ(info.Position(), 13);
    EXPECT_FALSE(info.Overrun());
}

TEST(PageInfo, ReadSingleKeepsMarkerBitPatterns) {
    const std::array<std::uint8_t, 4> bytes = {0xFE, 0xFF, 0xFF, 0xFF};
    PlainPageInfo info;
    info.setLink(0, bytes);
    // This pattern is a NaN, which compares unequal even to itself, so the bits are compared
    // instead of the float.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(info.ReadSingle()), 0xFFFFFFFEu);
}

// Page bytes come from the device: short and empty pages read nothing
// outside the buffer (the sanitizer build proves it).
TEST(PageInfo, ShortPagesAreNotValidAndReadAsZero) {
    PlainPageInfo info;
    // One byte short of a header: the flags can still be read, but half a start page number counts
    // as 0, not as 0x34.
    const std::vector<std::uint8_t> seven = {0x20, 0x81, 1, 2, 3, 4, 0x34};
    info.setLink(3, seven);
    EXPECT_FALSE(info.isValid());
    EXPECT_TRUE(info.isStartPage());
    EXPECT_EQ(info.getStartPageNo(), 0u);

    info.setLink(3, {});
    EXPECT_FALSE(info.isValid());
    EXPECT_FALSE(info.isStartPage());
    // Without a flags byte the count is 3, the value that marks a page invalid, yet the start mark
    // stays off.
    EXPECT_EQ(info.GetOvfCnt(), 3);
    EXPECT_EQ(info.getStartPageNo(), 0u);
    EXPECT_EQ(info.getTime(true), 0);
    EXPECT_TRUE(info.Overrun());
    EXPECT_EQ(info.Position(), 0);
}

TEST(PageInfo, ReadPastTheEndYieldsZeroAndStopsAtTheEnd) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03};
    struct Row {
        const char* name;
        int start;
    };
    // From position 2 only 0x03 is left, and the word read must give 0 rather than half a value.
    // Every row ends with the cursor at 3, the buffer's size.
    for (const Row row : {Row{"partial word", 2}, Row{"at end", 3}, Row{"beyond", 50}, Row{"negative", -1},
                          Row{"most negative", std::numeric_limits<int>::min()}}) {
        SCOPED_TRACE(row.name);
        PlainPageInfo info;
        info.setLink(0, bytes);
        info.setPosition(row.start);
        EXPECT_EQ(info.ReadWordLH(), 0);
        EXPECT_TRUE(info.Overrun());
        EXPECT_EQ(info.Position(), 3);
        EXPECT_EQ(info.ReadLongWordLH(), 0u);
        EXPECT_EQ(info.ReadByte(), 0);
        EXPECT_EQ(info.Position(), 3);
    }
    // A new link clears the overrun.
    PlainPageInfo info;
    info.setLink(0, bytes);
    info.setPosition(3);
    info.ReadByte();
    info.setLink(0, bytes);
    EXPECT_FALSE(info.Overrun());
    EXPECT_EQ(info.ReadWordHL(), 0x0102);
}

TEST(PageInfo, GarbageHeaderOfAFullPage) {
    std::vector<std::uint8_t> page(264, 0xFF);
    PlainPageInfo info;
    info.setLink(32767, page);
    EXPECT_FALSE(info.isValid());
    // The accessors hand out the raw field values even when isValid is false, so a caller has to
    // check that first.
    EXPECT_EQ(info.getStartPageNo(), 0xFFFFu);
    EXPECT_EQ(info.getTime(true), ((std::int64_t{0xFF} << 32) + 0xFFFFFFFFu) * 1000);
}

}  // namespace
