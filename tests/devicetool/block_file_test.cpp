/*
 * Drives the block file classes through a small subclass and checks many results against byte
 * arrays assembled by hand, which pins the stored layout as well as the round trip. A file is a
 * 16-byte header followed by blocks, each with its own 16-byte header and a payload. Writing goes
 * newBlock, the writeMem calls, then appendBlock or updateBlock; reading goes openFile, readBlock
 * or findBlock, then the readMem calls. Both directions share one memory block with a size and a
 * read cursor, so the tests look at MemSize and MemPos after failures as well as after successes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ucCheck.h"
#include "common/ucFiles.h"
#include "devicetool/udfFile.h"
#include "devicetool/udfJovxFile.h"
#include "tests/platform/ScratchFolder.h"

namespace jov::devicetool {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ScratchFolder;

// A plain block file: the reading side of TJovxFile with a type of its own.
class TestBlockFile : public TJovxFile {
public:
    // Type 9 equals byte 4 of goodFileHeader(), so files written through this class and files
    // assembled by hand carry the same type.
    void fillFileHeader(TFileHeader& header) const override { header.nType = 9; }
    // The caller's extension does not survive: createFile(folder / "data") makes data.blk, and a
    // test has to reopen the file under that name.
    std::string updateFileExt(const std::string& filename) const override {
        return common::ChangeExt(filename, ".blk");
    }
    bool writeInfo(const devicelink::TBaseJov&, int) override { return false; }
};

// Converts to unsigned bytes because char may be signed; a stored 0xFF would then compare unequal
// to the literal 0xFF.
Bytes fileBytes(const std::string& name) {
    const std::string text = testing::ReadFileText(name);
    return Bytes(text.begin(), text.end());
}

std::string writeBytes(const ScratchFolder& folder, const std::string& relative, const Bytes& bytes) {
    return folder.write(relative, std::string(bytes.begin(), bytes.end()));
}

// Low byte first, so 0xBEEF is appended as EF BE.
void appendWord(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A sound file header of type 9, assembled byte by byte.
Bytes goodFileHeader() {
    // The check byte covers the fifteen bytes before it, so it is appended last and has to be
    // recomputed after any wanted change to them.
    Bytes header{'Z', 'Q', 'V', 'K', 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    header.push_back(common::CalcCrc8(header.data(), 15));
    return header;
}

// A block header with the given id and size field and the rest zero.
Bytes blockHeader(std::uint16_t id, std::uint16_t size, std::uint16_t info = 0) {
    // The three words fill six bytes and the resize adds ten zeros. The size field is taken as
    // given and need not match a payload, which the damaged cases rely on.
    Bytes header;
    appendWord(header, id);
    appendWord(header, size);
    appendWord(header, info);
    header.resize(16, 0);
    return header;
}

// The size field has 16 bits: a payload of 65536 bytes would be recorded as 0. The callers here
// pass 3 and 64 bytes.
void appendBlock(Bytes& file, std::uint16_t id, const Bytes& payload) {
    const Bytes header = blockHeader(id, static_cast<std::uint16_t>(payload.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), payload.begin(), payload.end());
}

TEST(FileHeader, NewJov2FileStartsWithMagicTypeZerosEndAndCrc) {
    ScratchFolder folder;
    TJov2File file;
    ASSERT_TRUE(file.createFile(folder / "ch.txt"));
    ASSERT_TRUE(file.closeFile());
    EXPECT_EQ(file.FileName(), folder / "ch.jov2");
    // The check byte 0x19 is a literal instead of a CalcCrc8 result, so a change to the checksum
    // routine fails here, while headers from goodFileHeader() would silently follow it.
    const Bytes expected{'Z', 'Q', 'V', 'K', 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x19};
    EXPECT_EQ(fileBytes(folder / "ch.jov2"), expected);
}

TEST(FileHeader, ChecksMagicAndCrc) {
    auto header = *TFileHeader::fromBytes(goodFileHeader());
    EXPECT_TRUE(header.isValid());
    EXPECT_EQ(header.nType, 9);
    auto wrongCheck = header;
    wrongCheck.check ^= 1;
    EXPECT_FALSE(wrongCheck.isValid());
    auto wrongMagic = header;
    wrongMagic.nID[3] = 'X';
    // With the check byte made right again, the altered magic is the one thing left that can make
    // the header invalid.
    wrongMagic.check = wrongMagic.calcCheck();
    EXPECT_FALSE(wrongMagic.isValid());
    // One byte short of a header gives no value at all, which is different from a header that
    // parses but is not valid.
    EXPECT_FALSE(TFileHeader::fromBytes(Bytes(15, 0)).has_value());
}

TEST(MemBlock, WritersStoreLittleEndianAndReadersGiveEachFieldBack) {
    TestBlockFile file;
    ASSERT_TRUE(file.writeMemInt64(-2));
    ASSERT_TRUE(file.writeMemLongint(0x01020304));
    ASSERT_TRUE(file.writeMemSmallint(-300));
    ASSERT_TRUE(file.writeMemWord(0xBEEF));
    ASSERT_TRUE(file.writeMemSingle(1.5f));
    ASSERT_TRUE(file.writeMemDouble(-0.25));
    ASSERT_TRUE(file.writeMemExtended(3.75));
    ASSERT_TRUE(file.writeMemString("T°C"));
    ASSERT_TRUE(file.writeMemBuffer(Bytes{7, 8, 9}));
    // The string takes 5 bytes: a two-byte count and one byte for each of three characters,
    // although "T°C" is four bytes long in UTF-8. The total is 46.
    EXPECT_EQ(file.MemSize(), 8 + 4 + 2 + 2 + 4 + 8 + 10 + 5 + 3);

    // Offsets follow from the order of the writes: integers at 0, 8, 12 and 14, single at 16,
    // double at 20, extended at 28, string at 38, buffer at 43. Inserting a write above shifts
    // them all.
    const auto mem = file.MemBuffer();
    EXPECT_EQ(Bytes(mem.begin() + 8, mem.begin() + 12), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(Bytes(mem.begin() + 14, mem.begin() + 16), (Bytes{0xEF, 0xBE}));
    EXPECT_EQ(Bytes(mem.begin() + 16, mem.begin() + 20), (Bytes{0, 0, 0xC0, 0x3F}));
    // A ten-byte x87 value of 3.75 would hold its exponent 0x4000 in these two bytes, so the zeros
    // show that the slot has another format.
    EXPECT_EQ(Bytes(mem.begin() + 36, mem.begin() + 38), (Bytes{0, 0})) << "extended slot ends in two zeros";
    EXPECT_EQ(Bytes(mem.begin() + 38, mem.begin() + 43), (Bytes{3, 0, 'T', 0xB0, 'C'}));

    // Writing does not move the read cursor, so the first read starts at offset 0 without a
    // rewind, and the reads must repeat the order of the writes.
    EXPECT_EQ(file.readMemInt64(), -2);
    EXPECT_EQ(file.readMemLongint(), 0x01020304);
    EXPECT_EQ(file.readMemSmallint(), -300);
    EXPECT_EQ(file.readMemWord(), 0xBEEF);
    EXPECT_EQ(file.readMemSingle(), 1.5f);
    EXPECT_EQ(file.readMemDouble(), -0.25);
    EXPECT_EQ(file.readMemExtended(), 3.75);
    EXPECT_EQ(file.readMemString(), "T°C");
    Bytes tail(3);
    EXPECT_TRUE(file.readMemBuffer(tail));
    EXPECT_EQ(tail, (Bytes{7, 8, 9}));
    EXPECT_EQ(file.MemPos(), file.MemSize());
}

TEST(MemBlock, ReadersStopAtMemSizeWithoutMoving) {
    TestBlockFile file;
    ASSERT_TRUE(file.writeMemWord(5));  // a string count of 5 with no characters behind it
    ASSERT_TRUE(file.writeMemBuffer(Bytes{'a', 'b'}));
    // The count itself is readable, yet the cursor goes back to 0 when the characters are missing;
    // a failed read consumes nothing.
    EXPECT_FALSE(file.readMemString().has_value());
    EXPECT_EQ(file.MemPos(), 0);
    EXPECT_FALSE(file.readMemInt64().has_value());
    EXPECT_FALSE(file.readMemDouble().has_value());
    EXPECT_EQ(file.MemPos(), 0);
    // The same four bytes 05 00 61 62 read as one little-endian integer, which proves that the
    // failed reads left them in place.
    EXPECT_EQ(file.readMemLongint(), 0x62610005);
    EXPECT_FALSE(file.readMemWord().has_value());
    Bytes one(1);
    EXPECT_FALSE(file.readMemBuffer(one));
    EXPECT_EQ(file.MemPos(), 4);
}

TEST(MemBlock, WritersRefuseWhatDoesNotFitTheCapacity) {
    TestBlockFile file;
    ASSERT_EQ(file.MemBuffer().size(), static_cast<std::size_t>(kMemBlockCapacity));
    EXPECT_FALSE(file.isWriteEOF(kMemWriteLimit));
    EXPECT_TRUE(file.isWriteEOF(kMemWriteLimit + 1));
    ASSERT_TRUE(file.writeMemBuffer(Bytes(kMemBlockCapacity - 3, 0xAA)));
    // isWriteEOF is stricter than the writers: with three bytes still free it already reports the
    // end for a length of 0, while a three-byte write below succeeds.
    EXPECT_TRUE(file.isWriteEOF(0));
    EXPECT_FALSE(file.writeMemLongint(1));
    // "ab" needs 2 + 2 = 4 bytes and is refused; "a" needs 2 + 1 = 3 and fills the block exactly.
    // A refused write stores no part of the value, not even the count.
    EXPECT_FALSE(file.writeMemString("ab"));
    EXPECT_FALSE(file.writeMemExtended(1.0));
    EXPECT_EQ(file.MemSize(), kMemBlockCapacity - 3);
    EXPECT_TRUE(file.writeMemString("a"));
    EXPECT_EQ(file.MemSize(), kMemBlockCapacity);
    EXPECT_FALSE(file.writeMemBuffer(Bytes{1}));
}

TEST(MemBlock, SetMemSizeKeepsSizeAndCursorInside) {
    TestBlockFile file;
    ASSERT_TRUE(file.writeMemInt64(1));
    ASSERT_TRUE(file.readMemWord().has_value());
    // Shrinking cuts the eight written bytes to four. The cursor at 2 still lies inside and stays,
    // and the block is now full, so the next write fails until the size is raised to 100.
    EXPECT_TRUE(file.setMemSize(4));
    EXPECT_EQ(file.MemBuffer().size(), 4u);
    EXPECT_EQ(file.MemSize(), 4);
    EXPECT_EQ(file.MemPos(), 2);
    EXPECT_FALSE(file.writeMemWord(1));
    EXPECT_FALSE(file.setMemSize(-1));
    EXPECT_TRUE(file.setMemSize(100));
    EXPECT_TRUE(file.writeMemWord(1));
}

TEST(BlockFile, RoundTripOfBlocksFieldByField) {
    ScratchFolder folder;
    TestBlockFile writer;
    ASSERT_TRUE(writer.createFile(folder / "data"));
    // Block 1 holds 8 bytes for the double and 2 + 7 for the string, 17 in all.
    writer.newBlock(0x10001, false, true);  // the identifier keeps its low 16 bits
    writer.writeMemDouble(2.5);
    writer.writeMemString("Kanal 1");
    ASSERT_TRUE(writer.appendBlock());
    EXPECT_EQ(writer.MemSize(), 0);
    writer.newBlock(2, true, false);
    ASSERT_TRUE(writer.appendBlock());  // an empty block is allowed
    writer.newBlock(3, false, false);
    writer.writeMemLongint(-7);
    ASSERT_TRUE(writer.appendBlock());
    EXPECT_EQ(writer.FileSize(), 16 + (16 + 8 + 9) + 16 + (16 + 4));
    ASSERT_TRUE(writer.closeFile());

    const Bytes bytes = fileBytes(folder / "data.blk");
    // Block 1 starts behind the 16-byte file header and its payload ends at 16 + 16 + 17 = 49,
    // where the header of block 2 begins.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 32), blockHeader(1, 17, kBlockInfoCheck));
    EXPECT_EQ(Bytes(bytes.begin() + 49, bytes.begin() + 65), blockHeader(2, 0, kBlockInfoZip));

    TestBlockFile reader;
    ASSERT_TRUE(reader.openFile(folder / "data.blk"));
    EXPECT_EQ(reader.FileHeader().nType, 9);
    EXPECT_EQ(reader.FilePos(), 16);
    ASSERT_TRUE(reader.readBlock());
    EXPECT_EQ(reader.BlockHeader().nID, 1);
    EXPECT_EQ(reader.BlockHeader().nInfo, kBlockInfoCheck);
    EXPECT_EQ(reader.MemSize(), 17);
    EXPECT_EQ(reader.readMemDouble(), 2.5);
    EXPECT_EQ(reader.readMemString(), "Kanal 1");
    ASSERT_TRUE(reader.readBlock());
    EXPECT_EQ(reader.BlockHeader().nID, 2);
    EXPECT_TRUE(reader.BlockHeader().isCompressed());
    EXPECT_EQ(reader.MemSize(), 0);
    ASSERT_TRUE(reader.readBlock());
    EXPECT_EQ(reader.readMemLongint(), -7);
    EXPECT_FALSE(reader.readBlock()) << "end of file";

    // The reader stands at the end of the file here, so this succeeds only if the search does not
    // merely go forward from the current position.
    ASSERT_TRUE(reader.findBlock(1));
    EXPECT_EQ(reader.MemSize(), 17);
    EXPECT_EQ(reader.readMemDouble(), 2.5);
    ASSERT_TRUE(reader.findBlock(3));
    EXPECT_EQ(reader.readMemLongint(), -7);
    EXPECT_FALSE(reader.findBlock(4));
    EXPECT_TRUE(reader.closeFile());
    EXPECT_FALSE(reader.closeFile());
}

TEST(BlockFile, UpdateBlockOverwritesOnlyABlockOfTheSameSize) {
    ScratchFolder folder;
    TestBlockFile file;
    ASSERT_TRUE(file.createFile(folder / "upd"));
    file.newBlock(1, false, false);
    file.writeMemLongint(100);
    ASSERT_TRUE(file.appendBlock());
    file.newBlock(2, true, false);
    file.writeMemLongint(200);
    ASSERT_TRUE(file.appendBlock());
    const auto size = file.FileSize();

    // An update must leave the following blocks where they are, so two bytes cannot replace the
    // stored four.
    file.newBlock(1, false, false);
    file.writeMemWord(1);
    EXPECT_FALSE(file.updateBlock()) << "another size";
    // The sizes agree and the new block is not marked compressed; the flag in the stored header
    // causes the refusal.
    file.newBlock(2, false, false);
    file.writeMemLongint(201);
    EXPECT_FALSE(file.updateBlock()) << "the stored block is compressed";
    file.newBlock(9, false, false);
    file.writeMemLongint(0);
    EXPECT_FALSE(file.updateBlock()) << "no such block";
    // The header is rewritten along with the payload: the block was stored without the check flag
    // and has it afterwards.
    file.newBlock(1, false, true);
    file.writeMemLongint(101);
    EXPECT_TRUE(file.updateBlock());
    EXPECT_EQ(file.FileSize(), size);

    ASSERT_TRUE(file.findBlock(1));
    EXPECT_EQ(file.readMemLongint(), 101);
    EXPECT_EQ(file.BlockHeader().nInfo, kBlockInfoCheck);
    ASSERT_TRUE(file.findBlock(2));
    EXPECT_EQ(file.readMemLongint(), 200);
}

TEST(BlockFile, OperationsWithoutAnOpenFileFail) {
    TestBlockFile file;
    EXPECT_TRUE(file.isReadEOF(1));
    EXPECT_FALSE(file.closeFile());
    EXPECT_FALSE(file.appendBlock());
    EXPECT_FALSE(file.updateBlock());
    EXPECT_FALSE(file.findBlock(0));
    EXPECT_FALSE(file.readBlock());
    EXPECT_EQ(file.FileSize(), 0);
    // The temporary folder object lives until openFile has returned, so the folder is there and
    // just the file is missing.
    EXPECT_FALSE(file.openFile(ScratchFolder() / "missing.blk"));
    EXPECT_FALSE(file.createFile("/nonexistent-folder/x"));
}

TEST(BlockFile, AppendRefusesAPayloadLargerThanABlock) {
    ScratchFolder folder;
    TestBlockFile file;
    ASSERT_TRUE(file.createFile(folder / "big"));
    // The memory block may be made larger than a file block may be, so appendBlock needs a limit
    // of its own; the refusal leaves the file at its 16-byte header.
    ASSERT_TRUE(file.setMemSize(kMemBlockCapacity + 10));
    file.newBlock(1, false, false);
    ASSERT_TRUE(file.writeMemBuffer(Bytes(kMemBlockCapacity + 1, 1)));
    EXPECT_FALSE(file.appendBlock());
    EXPECT_EQ(file.FileSize(), 16);
}

// Damaged files: each is refused by openFile or by every block read, and
// the memory block is left empty.
TEST(BlockFile, DamagedFilesAreRefused) {
    struct DamagedCase {
        std::string name;
        Bytes bytes;
        bool opens;
    };
    const Bytes good = goodFileHeader();
    // Keeps the size field and the real number of payload bytes apart so that a case can make them
    // disagree.
    auto withBlock = [&](std::uint16_t sizeField, std::size_t payload) {
        Bytes file = good;
        const Bytes header = blockHeader(1, sizeField);
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), payload, 0x55);
        return file;
    };
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';
    wrongMagic[15] = common::CalcCrc8(wrongMagic.data(), 15);
    Bytes badCrc = good;
    badCrc[15] ^= 0x80;
    Bytes badCrcField = good;
    badCrcField[4] = 3;  // type changed, check byte left
    Bytes truncatedHeader = withBlock(4, 4);
    truncatedHeader.resize(16 + 10);

    // Each row breaks one thing. The oversized block has its whole payload in the file, so the
    // refusal cannot come from missing bytes; the wrong magic has a matching check byte for the
    // same reason.
    const std::vector<DamagedCase> cases{
        {"zero-size file", {}, false},
        {"file header cut short", Bytes(good.begin(), good.begin() + 15), false},
        {"wrong magic", wrongMagic, false},
        {"bad check byte", badCrc, false},
        {"field changed under the check byte", badCrcField, false},
        {"block header cut short", truncatedHeader, true},
        {"payload cut short", withBlock(100, 60), true},
        {"size larger than the rest of the file", withBlock(8, 7), true},
        {"size larger than a block may be", withBlock(kMemBlockCapacity + 1, kMemBlockCapacity + 1), true},
        {"size field at its maximum", withBlock(0xFFFF, 16), true},
    };
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string name = writeBytes(folder, "damaged.blk", row.bytes);
        TestBlockFile file;
        ASSERT_EQ(file.openFile(name), row.opens);
        if (!row.opens) {
            EXPECT_EQ(file.FileSize(), 0) << "no file stays open";
            EXPECT_FALSE(file.closeFile());
            continue;
        }
        // A refused block is not skipped: the position stays at 16, where its header begins, and
        // the memory block holds nothing of it.
        EXPECT_FALSE(file.readBlock());
        EXPECT_EQ(file.FilePos(), 16);
        EXPECT_EQ(file.MemSize(), 0);
        EXPECT_FALSE(file.findBlock(1));
        EXPECT_EQ(file.MemSize(), 0);
        EXPECT_FALSE(file.readMemWord().has_value());
    }
}

TEST(BlockFile, DamageBehindAGoodBlockLeavesTheGoodBlockReadable) {
    Bytes bytes = goodFileHeader();
    appendBlock(bytes, 1, Bytes{1, 2, 3});
    // The header claims 500 bytes and 20 follow. Without a usable size there is no way to the next
    // block, so a search for any identifier stops here, while block 1 before it is still found.
    const Bytes broken = blockHeader(2, 500);
    bytes.insert(bytes.end(), broken.begin(), broken.end());
    bytes.insert(bytes.end(), 20, 0);
    ScratchFolder folder;
    TestBlockFile file;
    ASSERT_TRUE(file.openFile(writeBytes(folder, "part.blk", bytes)));
    ASSERT_TRUE(file.readBlock());
    EXPECT_EQ(file.MemSize(), 3);
    EXPECT_FALSE(file.readBlock());
    EXPECT_FALSE(file.findBlock(2));
    EXPECT_FALSE(file.findBlock(7)) << "the search ends at the broken block";
    EXPECT_TRUE(file.findBlock(1));
}

TEST(BlockFile, PayloadLargerThanAShrunkenMemoryBlockIsRefused) {
    Bytes bytes = goodFileHeader();
    appendBlock(bytes, 1, Bytes(64, 9));
    ScratchFolder folder;
    TestBlockFile file;
    ASSERT_TRUE(file.openFile(writeBytes(folder, "shrunk.blk", bytes)));
    ASSERT_TRUE(file.setMemSize(32));
    EXPECT_FALSE(file.readBlock());
    EXPECT_FALSE(file.findBlock(1));
    // Exactly the payload size is enough; the refusals above leave the file open and usable.
    ASSERT_TRUE(file.setMemSize(64));
    EXPECT_TRUE(file.findBlock(1));
}

TEST(Characters, OneLowByteForEachUtf16Unit) {
    struct CharCase {
        std::string text;
        Bytes bytes;
    };
    const std::vector<CharCase> cases{
        {"", {}},
        {"Ab 1", {'A', 'b', ' ', '1'}},
        {"°C", {0xB0, 'C'}},
        {"ÿ", {0xFF}},
        {"€", {0xAC}},                    // U+20AC
        {"\xF0\x9D\x84\x9E", {0x34, 0x1E}},  // U+1D11E, surrogates D834 DD1E
        {"a\xFFz", {'a', 0xFD, 'z'}},     // malformed byte as U+FFFD
        {"\xC3", {0xFD}},                 // cut sequence
        {"\xC0\xAF", {0xFD, 0xFD}},       // overlong
    };
    // This is not Windows-1252, where the euro sign is 0x80: the upper half of each unit is
    // dropped, so U+20AC becomes AC.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TextToLowBytes(row.text), row.bytes);
    }
    const Bytes all{0x00, 0x41, 0x7F, 0x80, 0xB0, 0xFF};
    // The NUL is built separately because a literal would end at it. Bytes survive the way to text
    // and back, but text above U+00FF does not: the euro sign comes back as U+00AC.
    EXPECT_EQ(LowBytesToText(all), std::string(1, '\0') + "A\x7F" + "\u0080°ÿ");
    EXPECT_EQ(TextToLowBytes(LowBytesToText(all)), all);
}

}  // namespace
}  // namespace jov::devicetool
