/*
 * Checks the byte frame that carries requests and replies: numbers are written and read at byte
 * addresses in either byte order, and an access that does not fit is refused with
 * std::out_of_range. The frame can be resized, cleared and copied, and a view of its data, which
 * starts after the first byte, allows changes in place.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "devicelink/ubPacket.h"

namespace {

using jov::devicelink::TPacket;

TEST(Packet, WordsAndDwordsInBothByteOrders) {
    TPacket packet({0x80, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE});
    EXPECT_EQ(packet.GetWordHL(1), 0x1234);
    EXPECT_EQ(packet.GetWordLH(1), 0x3412);
    EXPECT_EQ(packet.GetDWordHL(3), 0x56789ABCu);
    EXPECT_EQ(packet.GetDWordLH(3), 0xBC9A7856u);
    EXPECT_EQ(packet.GetWordHL(6), 0xBCDE);  // the last word of the frame

    TPacket written(8);
    written.SetWordHL(1, 0x1234);
    written.SetWordLH(3, 0x1234);
    // Replaces both words written above except for byte 4, which the next line overwrites.
    written.SetDWordHL(0, 0xA1B2C3D4);  // overwrites bytes 0..3
    written.SetDWordLH(4, 0x01020304);
    EXPECT_EQ(std::vector(written.bytes().begin(), written.bytes().end()),
              (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0x04, 0x03, 0x02, 0x01}));
}

TEST(Packet, EveryAccessorChecksItsAddress) {
    TPacket packet(8);
    const struct {
        const char* name;
        std::function<void()> access;
    } rows[] = {
        {"byte past the end", [&] { packet.GetByte(8); }},
        {"negative address", [&] { packet.GetByte(-1); }},
        {"word over the end", [&] { packet.GetWordHL(7); }},
        {"little-endian word over the end", [&] { packet.SetWordLH(7, 1); }},
        {"dword over the end", [&] { packet.GetDWordLH(5); }},
        {"big-endian dword write over the end", [&] { packet.SetDWordHL(6, 1); }},
        {"char past the end", [&] { packet.GetChar(100); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.access(), std::out_of_range);
    }
    // SetWordLH(7, 1) would put its low byte 1 exactly here, so the range must be checked before
    // the first byte is stored.
    EXPECT_EQ(packet.bytes()[7], 0);  // a refused write changed nothing
}

TEST(Packet, SizeClearAndCopy) {
    TPacket packet({1, 2, 3});
    // Growing keeps the old bytes and fills the new ones with zero, while a negative size below
    // counts as 0.
    packet.setSize(5);
    EXPECT_EQ(std::vector(packet.bytes().begin(), packet.bytes().end()), (std::vector<std::uint8_t>{1, 2, 3, 0, 0}));
    packet.setSize(2);
    EXPECT_EQ(packet.Size(), 2);
    packet.setSize(-4);
    EXPECT_EQ(packet.Size(), 0);
    EXPECT_TRUE(packet.GetPointer().empty());

    TPacket source({9, 8, 7, 6});
    packet.CopyFrom(source);
    EXPECT_EQ(packet.Size(), 4);
    EXPECT_EQ(packet.GetByte(3), 6);
    // Clear zeroes the content but keeps the size, unlike setSize(0).
    packet.Clear();
    EXPECT_EQ(packet.Size(), 4);
    EXPECT_EQ(packet.GetDWordLH(0), 0u);
    EXPECT_EQ(source.GetByte(0), 9);  // the copy is independent
}

TEST(Packet, CharactersAndTheDataPointer) {
    TPacket packet({0x05, 'J', 0xE4, 0x80, 0xFF});
    EXPECT_EQ(packet.GetChar(1), U'J');
    EXPECT_EQ(packet.GetChar(2), U'\u00E4');
    EXPECT_EQ(packet.GetChar(4), U'\u00FF');
    const auto data = packet.GetPointer();
    // Five bytes give four data bytes, because byte 0 is not part of the data.
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0], 'J');
    data[0] = 'K';
    EXPECT_EQ(packet.GetByte(1), 'K');  // the pointer is into the frame
}

}  // namespace
