/*
 * Checks the block container TDataFile from both sides: what it writes is inflated and compared
 * with bytes from the separate fixture builder, and crafted streams are fed to its reader. Writing
 * goes from CreateSave through NewBlock, value writes and WriteBlock to Close, which completes the
 * stream. Reading goes from CreateLoad through IsLoadOk, which takes the leading block, to
 * ReadBlock until it returns false; LastReadStatus then tells a clean end from damage. The last
 * tests cover copying, storing and appending to blocks, and the value checks and conversions.
 */
#include "datafile/uDataFile1V0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "tests/fixtures/ContainerFixtures.h"

namespace jov::datafile {
namespace {

using fixtures::Bytes;
using fixtures::ContainerContent;
using fixtures::PayloadBuilder;
using fixtures::TempDir;

// Spelled out by hand, so the check does not lean on the fixture builder. Four bytes of block type
// and size precede a 15-byte payload: a length word, nine letters and two more words, 19 bytes in
// all.
const Bytes kHeaderBlock = {0x00, 0x00, 0x0F, 0x00, 0x09, 0x00, 'V', 'E', 'L', 'T', 'R',
                            'A',  'M',  'O',  'X',  0x01, 0x00, 0x00, 0x00};

// Writes `content` as a container file compressed as given and opens it.
std::unique_ptr<TDataFile> OpenBytes(const TempDir& dir, const Bytes& fileBytes,
                                     std::uint64_t limit = kDefaultLoadLimitBytes) {
    // The name is fixed, so a second call with the same folder would overwrite the first file; the
    // table tests make a new TempDir for each case.
    const std::string path = dir.File("file.j420");
    fixtures::WriteBytes(path, fileBytes);
    return TDataFile::CreateLoad(path, limit);
}

TEST(DataFileWrite, HeaderAloneDecompressesToNineteenBytes) {
    TempDir dir;
    auto file = TDataFile::CreateSave(dir.File("a.j420"));
    // No block was added, so whatever is on disk comes from the container itself.
    file->Close();
    const Bytes onDisk = fixtures::ReadBytes(dir.File("a.j420"));
    ASSERT_GE(onDisk.size(), 2u);
    // zlib header of a 32 KiB window at the fastest level: 78 01.
    EXPECT_EQ(onDisk[0], 0x78);
    EXPECT_EQ(onDisk[1], 0x01);
    EXPECT_EQ(fixtures::InflateZlib(onDisk), kHeaderBlock);
}

TEST(DataFileWrite, EncodesEveryValueKindLittleEndianAsTheIndependentBuilder) {
    TempDir dir;
    auto file = TDataFile::CreateSave(dir.File("a.j420"));
    // A type above 255 shows that both bytes of the type word are written.
    file->NewBlock(300);
    file->WriteWord(0xBEEF);
    file->WriteSmallint(-2);
    file->WriteLongint(-100000);
    file->WriteSingle(1.5f);
    // This pattern is a NaN, which never equals itself, so it is written and compared as bits.
    file->WriteSingleBits(0xFFFFFFFEu);
    file->WriteDouble(-0.25);
    // The source holds the degree sign as two UTF-8 bytes, but the file holds the single byte B0.
    // In the expected text below, the literal is split after \xB0 because the C is a hex digit and
    // would otherwise join the escape.
    file->WriteString("°C");
    file->WriteString("");
    file->WriteBlock();
    file->Close();

    ContainerContent expected;
    expected.Header().Block(300, PayloadBuilder()
                                     .Word(0xBEEF)
                                     .Smallint(-2)
                                     .Longint(-100000)
                                     .Single(1.5f)
                                     .SingleBits(0xFFFFFFFEu)
                                     .Double(-0.25)
                                     .RawString("\xB0"
                                                "C")
                                     .RawString(""));
    EXPECT_EQ(fixtures::InflateZlib(fixtures::ReadBytes(dir.File("a.j420"))), expected.bytes());
}

TEST(DataFileWrite, EmptyBlockWritesNothingAndTypeSurvivesWriteBlock) {
    TempDir dir;
    auto file = TDataFile::CreateSave(dir.File("a.j420"));
    file->NewBlock(8);
    file->WriteBlock();  // empty: nothing
    // No NewBlock here: the block type 8 is still set after the empty WriteBlock.
    file->WriteWord(7);
    file->WriteBlock();
    EXPECT_EQ(file->BlockType(), 8);
    EXPECT_EQ(file->BlockSize(), 0u);
    file->WriteWord(9);  // same type again
    file->WriteBlock();
    file->Close();
    ContainerContent expected;
    expected.Header().Block(8, PayloadBuilder().Word(7)).Block(8, PayloadBuilder().Word(9));
    EXPECT_EQ(fixtures::InflateZlib(fixtures::ReadBytes(dir.File("a.j420"))), expected.bytes());
}

TEST(DataFileWrite, RefusesPayloadsAboveSixteenBits) {
    TempDir dir;
    auto file = TDataFile::CreateSave(dir.File("a.j420"));
    file->NewBlock(8);
    // The counter moves by 4 per round, from 0 to 65532: 16384 rounds of 4 bytes make 65536.
    for (int i = 0; i < 65535; ++i) file->WriteSingleBits(0), i += 3;  // 4 bytes per step
    // 65536 bytes now: one too many.
    EXPECT_EQ(file->BlockSize(), 65536u);
    // The block may grow past the limit while it is filled; the size is checked when the block is
    // written, because the file keeps it in a 16-bit word.
    EXPECT_THROW(file->WriteBlock(), EBlockTooLarge);
    // A text has a 16-bit length word of its own, so 65536 characters are refused by WriteString
    // already.
    EXPECT_THROW(file->WriteString(std::string(65536, 'a')), EBlockTooLarge);

    file->NewBlock(8);
    // The counter moves by 2 per round, so 32768 values of 2 bytes fill 65536 bytes again.
    for (int i = 0; i < 65535; ++i) file->WriteSmallint(0), ++i;
    // NewBlock drops the payload that was never written. The reader below proves it: the first
    // block it finds has type 9, not 8.
    file->NewBlock(9);
    const std::string longest(65533, 'x');
    file->WriteString(longest);  // 2 + 65533 = 65535 bytes: the largest block
    file->WriteBlock();
    file->Close();

    auto in = TDataFile::CreateLoad(dir.File("a.j420"));
    ASSERT_TRUE(in->IsLoadOk());
    ASSERT_TRUE(in->ReadBlock());
    EXPECT_EQ(in->BlockType(), 9);
    EXPECT_EQ(in->BlockSize(), 65535u);
    EXPECT_EQ(in->ReadString(), longest);
    EXPECT_FALSE(in->ReadBlock());
    EXPECT_EQ(in->LastReadStatus(), TBlockReadStatus::EndOfData);
}

TEST(DataFileWrite, FileErrorsReachTheCaller) {
    TempDir dir;
    EXPECT_THROW(TDataFile::CreateSave(dir.File("missing/a.j420")), EFCreateError);
    EXPECT_THROW(TDataFile::CreateLoad(dir.File("absent.j420")), EFOpenError);
    // /dev/full accepts the open and fails every write: the loss must surface
    // from the explicit close, not vanish in a destructor.
    auto full = TDataFile::CreateSave("/dev/full");
    // CreateSave succeeded on this device, so a caller that skips Close would never learn that the
    // data was lost.
    EXPECT_THROW(full->Close(), EWriteError);
}

TEST(DataFileWrite, AbandonedSaveIsSeenAsCutOff) {
    TempDir dir;
    {
        auto file = TDataFile::CreateSave(dir.File("a.j420"));
        file->NewBlock(8);
        file->WriteDouble(1.0);
        file->WriteBlock();
        // No Close(): an exception path gives up the file.
    }
    auto in = TDataFile::CreateLoad(dir.File("a.j420"));
    // Not even the leading block is delivered from the unfinished stream, and IsLoadOk sets the
    // read status itself, before any ReadBlock.
    EXPECT_FALSE(in->IsLoadOk());
    EXPECT_EQ(in->LastReadStatus(), TBlockReadStatus::Damaged);
}

TEST(DataFileRead, ValuesRoundTripAndReadingPastThePayloadFails) {
    TempDir dir;
    auto out = TDataFile::CreateSave(dir.File("a.j420"));
    out->NewBlock(1);
    out->WriteWord(65535);
    out->WriteSmallint(-32768);
    out->WriteLongint(std::numeric_limits<std::int32_t>::min());
    out->WriteSingle(-3.25f);
    out->WriteSingleBits(0xFFFFFFFFu);
    out->WriteDouble(36526.5);
    out->WriteExtended(1.0L / 3.0L);
    // The umlaut and the euro sign must both survive the change to the file's character set and
    // back.
    out->WriteString("Jörg €");
    out->WriteString("");
    out->WriteBlock();
    out->Close();

    auto in = TDataFile::CreateLoad(dir.File("a.j420"));
    ASSERT_TRUE(in->IsLoadOk());
    ASSERT_TRUE(in->ReadBlock());
    EXPECT_EQ(in->BlockType(), 1);
    // The position counts within the payload, so it starts at 0 for a freshly read block.
    EXPECT_EQ(in->BlockPos(), 0u);
    EXPECT_EQ(in->ReadWord(), 65535);
    EXPECT_EQ(in->ReadSmallint(), -32768);
    EXPECT_EQ(in->ReadLongint(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(in->ReadSingle(), -3.25f);
    EXPECT_EQ(in->ReadSingleBits(), 0xFFFFFFFFu);
    EXPECT_EQ(in->ReadDouble(), 36526.5);
    // Doubles near 1/3 lie about 5.6e-17 apart, so the tolerance allows for one step of rounding
    // on the way through the 10-byte format.
    EXPECT_NEAR(static_cast<double>(in->ReadExtended()), 1.0 / 3.0, 1e-16);
    EXPECT_EQ(in->ReadString(), "Jörg €");
    EXPECT_EQ(in->ReadString(), " ");  // an empty text reads as one blank
    // Each read took exactly the bytes its write produced; a wrong width anywhere above would
    // leave a difference here.
    EXPECT_EQ(in->BlockPos(), in->BlockSize());
    EXPECT_THROW(in->ReadWord(), EReadError);
    // The failed read does not disturb the container: the next ReadBlock still finds the clean
    // end.
    EXPECT_FALSE(in->ReadBlock());
    EXPECT_EQ(in->LastReadStatus(), TBlockReadStatus::EndOfData);
}

TEST(DataFileRead, RecordLoopConditionLeavesOneTrailingByte) {
    // Readers take another record while BlockPos + 1 < BlockSize: a single
    // left-over byte does not start a record.
    TempDir dir;
    ContainerContent content;
    content.Header().Block(6, PayloadBuilder().Word(0).Word(0).Raw(Bytes{0x01}));
    auto in = OpenBytes(dir, fixtures::CompressZlib(content.bytes()));
    ASSERT_TRUE(in->IsLoadOk());
    ASSERT_TRUE(in->ReadBlock());
    int records = 0;
    // The payload has 5 bytes, so the loop runs at positions 0 and 2 and stops at 4, as 4 + 1 is
    // not below 5. Adding on the left instead of subtracting on the right also keeps an empty
    // block from wrapping below zero.
    while (in->BlockPos() + 1 < in->BlockSize()) {
        in->ReadWord();
        ++records;
    }
    EXPECT_EQ(records, 2);
}

// The leading block must have type 0, a payload of exactly 15 bytes and one of two texts in exact
// letter case; the two words after the text may hold anything. A file that fails this still opens,
// and IsLoadOk answers false.
TEST(DataFileRead, IsLoadOkChecksTheLeadingBlockExactly) {
    struct Case {
        const char* name;
        Bytes fileBytes;
        bool expected;
    };
    auto zlibOf = [](const ContainerContent& c) { return fixtures::CompressZlib(c.bytes()); };
    // The right letters without compression: the text counts only inside a zlib stream.
    const Bytes plainText = {'V', 'E', 'L', 'T', 'R', 'A', 'M', 'O', 'X'};
    const Case cases[] = {
        {"written header", zlibOf(ContainerContent().Header()), true},
        {"alternative text", zlibOf(ContainerContent().Header("QUARDELIX")), true},
        {"header words not examined",
         zlibOf(ContainerContent().Block(0, PayloadBuilder().RawString("VELTRAMOX").Word(7).Word(9))), true},
        {"empty file", Bytes{}, false},
        {"not a zlib stream", plainText, false},
        {"other letter case", zlibOf(ContainerContent().Header("Veltramox")), false},
        {"other block type", zlibOf(ContainerContent().Block(1, PayloadBuilder().RawString("VELTRAMOX").Word(1).Word(0))), false},
        {"payload of 16 bytes",
         zlibOf(ContainerContent().Block(0, PayloadBuilder().RawString("VELTRAMOX").Word(1).Word(0).Raw(Bytes{0}))), false},
        {"empty stream", zlibOf(ContainerContent()), false},
        {"gzip wrapper", fixtures::CompressGzip(ContainerContent().Header().bytes()), false},
        {"raw deflate", fixtures::CompressRawDeflate(ContainerContent().Header().bytes()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto in = OpenBytes(dir, c.fileBytes);
        EXPECT_EQ(in->IsLoadOk(), c.expected);
    }
}

TEST(DataFileRead, IsLoadOkRaisesForALengthWordPastThePayload) {
    TempDir dir;
    ContainerContent content;
    // The payload is 2 + 13 = 15 bytes, the size a header must have, so only reading the text
    // reveals that its length of 40 runs past the end. Callers must therefore expect an exception
    // from IsLoadOk as well as false.
    content.Block(0, PayloadBuilder().Word(40).Raw(Bytes(13, 'A')));
    auto in = OpenBytes(dir, fixtures::CompressZlib(content.bytes()));
    EXPECT_THROW(in->IsLoadOk(), EReadError);
}

// Every way a stream can end: the blocks before the fault read normally,
// then ReadBlock is false with a status that tells damage from a clean end.
TEST(DataFileRead, TellsACleanEndFromDamage) {
    ContainerContent good;
    good.Header()
        .Block(1, PayloadBuilder().RawString("first"))
        .Block(8, PayloadBuilder().Raw(Bytes(30000, 0x11)))
        .Block(2, PayloadBuilder().Double(5.0));
    const Bytes stream = fixtures::CompressZlib(good.bytes());

    ContainerContent zeroSize = good;
    // The block after the empty one is well formed, yet must not be delivered: an empty block ends
    // reading for good.
    zeroSize.BlockHeader(9, 0).Block(3, PayloadBuilder().Word(1));
    ContainerContent cutBlock = good;
    // The block header promises 100 bytes and 40 follow. The zlib stream around it is intact, so
    // the fault shows only in the block structure.
    cutBlock.BlockHeader(9, 100).Raw(Bytes(40, 0));
    ContainerContent halfHeader = good;
    // One byte of a four-byte block header; taking it for a clean end would hide the loss.
    halfHeader.Raw(Bytes{0x08});

    struct Case {
        const char* name;
        Bytes fileBytes;
        // -1 leaves the count unchecked, because a cut in the middle of the compressed data does
        // not fix how many blocks can still be unpacked.
        int wholeBlocksAfterHeader;
        TBlockReadStatus status;
    };
    // A missing or wrong checksum and bytes after the stream come to light after the last block,
    // so all three blocks arrive before the status turns to Damaged. A second stream is not read
    // as a continuation.
    const Case cases[] = {
        {"clean end", stream, 3, TBlockReadStatus::EndOfData},
        {"bad checksum", fixtures::WithBadChecksum(stream), 3, TBlockReadStatus::Damaged},
        {"trailer missing", fixtures::Truncated(stream, stream.size() - 4), 3, TBlockReadStatus::Damaged},
        {"cut inside the data", fixtures::Truncated(stream, stream.size() / 2), -1, TBlockReadStatus::Damaged},
        {"bytes after the stream", fixtures::Concatenated(stream, Bytes{0}), 3, TBlockReadStatus::Damaged},
        {"second stream appended", fixtures::Concatenated(stream, stream), 3, TBlockReadStatus::Damaged},
        {"zero-size block", fixtures::CompressZlib(zeroSize.bytes()), 3, TBlockReadStatus::EmptyBlock},
        {"block cut short", fixtures::CompressZlib(cutBlock.bytes()), 3, TBlockReadStatus::Damaged},
        {"half a block header", fixtures::CompressZlib(halfHeader.bytes()), 3, TBlockReadStatus::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto in = OpenBytes(dir, c.fileBytes);
        // Even the damaged files pass this check, as their faults lie behind the leading block. A
        // good header therefore says nothing about the rest of the file.
        ASSERT_TRUE(in->IsLoadOk());
        int blocks = 0;
        while (in->ReadBlock()) ++blocks;
        if (c.wholeBlocksAfterHeader >= 0) {
            EXPECT_EQ(blocks, c.wholeBlocksAfterHeader);
        }
        // The loop ends in the same way for each case; this status is all that separates a
        // complete file from a broken one.
        EXPECT_EQ(in->LastReadStatus(), c.status);
        // No payload is left over after the end, so a record loop that still ran would find
        // nothing.
        EXPECT_EQ(in->BlockSize(), 0u);
        EXPECT_FALSE(in->ReadBlock());  // stays at the end
    }
}

TEST(DataFileRead, StopsAtTheLoadLimit) {
    ContainerContent content;
    content.Header();
    // The zero bytes compress to far less than the limit, so it must be the unpacked size that
    // counts.
    for (int i = 0; i < 100; ++i) content.Block(8, PayloadBuilder().Raw(Bytes(10000, 0)));
    TempDir dir;
    auto in = OpenBytes(dir, fixtures::CompressZlib(content.bytes()), 300000);
    ASSERT_TRUE(in->IsLoadOk());
    int blocks = 0;
    while (in->ReadBlock()) ++blocks;
    // A block takes 4 + 10000 bytes, so 31 of them would need 310124 bytes, well past the limit of
    // 300000.
    EXPECT_LT(blocks, 31);
    EXPECT_EQ(in->LastReadStatus(), TBlockReadStatus::TooLarge);
}

// Incompressible blocks make both the compressed input and the output run
// over many read chunks, from the reader's small first chunk to its large
// ones: every byte arrives in order.
TEST(DataFileRead, BlocksLargerThanTheReadChunksArriveWhole) {
    std::vector<Bytes> payloads;
    std::uint32_t seed = 12345;
    ContainerContent content;
    content.Header();
    for (int b = 0; b < 40; ++b) {
        // With its 4-byte header a block takes 30005 bytes, an odd number, so block borders drift
        // against read chunks of even size.
        Bytes payload(30001);
        for (auto& byte : payload) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods and could be compressed.
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        content.Block(8, PayloadBuilder().Raw(payload));
        payloads.push_back(std::move(payload));
    }
    TempDir dir;
    const Bytes fileBytes = fixtures::CompressZlib(content.bytes());
    // Guards the test's own premise: if the data had compressed well, the input would no longer
    // span several chunks.
    ASSERT_GT(fileBytes.size(), 3u * 256 * 1024);
    auto in = OpenBytes(dir, fileBytes);
    ASSERT_TRUE(in->IsLoadOk());
    for (const Bytes& payload : payloads) {
        ASSERT_TRUE(in->ReadBlock());
        const auto bytes = in->BlockBytes();
        // With both ends given, std::equal also fails on a different length.
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), payload.begin(), payload.end()));
    }
    EXPECT_FALSE(in->ReadBlock());
    EXPECT_EQ(in->LastReadStatus(), TBlockReadStatus::EndOfData);
}

TEST(DataFileBlocks, CopyStoreAndRestore) {
    TempDir dir;
    ContainerContent content;
    content.Header().Block(27, PayloadBuilder().Word(5).Double(2.0));
    auto in = OpenBytes(dir, fixtures::CompressZlib(content.bytes()));
    ASSERT_TRUE(in->IsLoadOk());
    ASSERT_TRUE(in->ReadBlock());

    auto out = TDataFile::CreateSave(dir.File("copy.j420"));
    out->CopyBlock(*in);
    EXPECT_EQ(out->BlockType(), 27);
    std::stringstream stored;
    // Stored before WriteBlock, which leaves the block empty.
    out->storeBufStream(stored);
    out->WriteBlock();
    out->Close();
    // The copied block plus the header that the new container writes itself give back the source
    // stream byte for byte.
    EXPECT_EQ(fixtures::InflateZlib(fixtures::ReadBytes(dir.File("copy.j420"))), content.bytes());

    const std::string storedBytes = stored.str();
    // The stored form has an 8-byte head, type and size in four bytes each, where the file uses
    // two bytes each. The payload is 2 + 8 = 10 bytes.
    ASSERT_EQ(storedBytes.size(), 8u + 10u);
    // The length 8 is passed because the literal contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(storedBytes.substr(0, 8), std::string("\x1B\0\0\0\x0A\0\0\0", 8));

    auto scratch = TDataFile::CreateSave(dir.File("scratch.j420"));
    std::stringstream again(storedBytes);
    ASSERT_TRUE(scratch->restoreBufStream(again));
    EXPECT_EQ(scratch->BlockType(), 27);
    // Reading starts at the front of the restored payload, and works on a container opened for
    // saving.
    EXPECT_EQ(scratch->ReadWord(), 5);
    EXPECT_EQ(scratch->ReadDouble(), 2.0);

    // One byte short of the head, then one byte short of the payload: both are refused by a false
    // result, not by an exception.
    std::stringstream shortHeader(storedBytes.substr(0, 7));
    EXPECT_FALSE(scratch->restoreBufStream(shortHeader));
    std::stringstream shortPayload(storedBytes.substr(0, 17));
    EXPECT_FALSE(scratch->restoreBufStream(shortPayload));
    std::stringstream emptyBlock(std::string("\x05\0\0\0\0\0\0\0", 8));
    // A head with size 0 is accepted and sets the type, although storing an empty block writes no
    // head at all.
    ASSERT_TRUE(scratch->restoreBufStream(emptyBlock));
    EXPECT_EQ(scratch->BlockType(), 5);
    EXPECT_EQ(scratch->BlockSize(), 0u);

    std::stringstream nothing;
    scratch->storeBufStream(nothing);  // an empty block stores nothing
    EXPECT_TRUE(nothing.str().empty());
    scratch->Close();
}

// A read block is kept where the inflater left it; values appended to it
// extend its bytes as they would a block of the container's own.
TEST(DataFileBlocks, AppendingToAReadBlockKeepsItsBytes) {
    TempDir dir;
    ContainerContent content;
    content.Header().Block(27, PayloadBuilder().Word(5).Double(2.0)).Block(3, PayloadBuilder().Word(9));
    auto in = OpenBytes(dir, fixtures::CompressZlib(content.bytes()));
    ASSERT_TRUE(in->IsLoadOk());
    ASSERT_TRUE(in->ReadBlock());
    // The word goes to the end of the payload, 10 + 2 = 12 bytes, while the read position stays at
    // the front.
    in->WriteWord(7);
    EXPECT_EQ(in->BlockSize(), 12u);
    EXPECT_EQ(in->ReadWord(), 5);
    EXPECT_EQ(in->ReadDouble(), 2.0);
    EXPECT_EQ(in->ReadWord(), 7);
    // The container was opened for loading, so its block can be extended in memory but not
    // written.
    EXPECT_THROW(in->WriteBlock(), EWriteError);
    // The next block must still arrive unharmed: the appended word may not overwrite unpacked
    // bytes that have yet to be read.
    ASSERT_TRUE(in->ReadBlock());
    EXPECT_EQ(in->BlockType(), 3);
    EXPECT_EQ(in->ReadWord(), 9);
}

TEST(DataFileChecks, DayCountsAndSamplePatterns) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct DayCase {
        double days;
        bool valid;
    };
    // Both ends of the range 0 to 36500 are valid. Negative zero passes because it compares equal
    // to 0, while -1e-12 is already too small.
    for (const auto& c : {DayCase{nan, false}, DayCase{-1e-12, false}, DayCase{0.0, true},
                          DayCase{-0.0, true}, DayCase{36500.0, true}, DayCase{36500.5, false},
                          DayCase{std::numeric_limits<double>::infinity(), false}}) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(IsValidDayCount(c.days), c.valid);
    }
    struct BitsCase {
        std::uint32_t bits;
        bool nan;
        int kind;
    };
    // Exactly two NaN patterns have a meaning of their own, kinds 1 and 2; other NaNs are kind 0,
    // as ordinary numbers are. The infinities share the NaN exponent but have no fraction bits, so
    // they are not NaN.
    for (const auto& c : {BitsCase{0xFFFFFFFFu, true, 1}, BitsCase{0xFFFFFFFEu, true, 2},
                          BitsCase{0x7FC00000u, true, 0}, BitsCase{0x7F800001u, true, 0},
                          BitsCase{0x7F800000u, false, 0}, BitsCase{0xFF800000u, false, 0},
                          BitsCase{0x3F800000u, false, 0}, BitsCase{0x00000000u, false, 0}}) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(IsNanSingle(c.bits), c.nan);
        EXPECT_EQ(ClassifySample(c.bits), c.kind);
    }
}

TEST(DataFileChecks, ExtendedMatchesTheX87Layout) {
    struct Case {
        long double value;
        std::array<std::uint8_t, 10> bytes;
    };
    // Low byte first: eight bytes of significand with an explicit leading 1 bit, then sign and
    // exponent with a bias of 16383. 3.0 is 1.5 * 2, which gives the top significand byte C0 and
    // the exponent 0x4000.
    const Case cases[] = {
        {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {3.0L, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(EncodeExtended(c.value), c.bytes);
        const long double back = DecodeExtended(std::span<const std::uint8_t, 10>(c.bytes));
        EXPECT_EQ(back, c.value);
        // Needed for -0.0, which compares equal to 0.0, so the line above would not notice a lost
        // sign.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    }
    // A NaN is unequal to itself and cannot go through the table's comparison.
    const auto nanBytes = EncodeExtended(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(DecodeExtended(std::span<const std::uint8_t, 10>(nanBytes))));
    // The 64-bit significand and 15-bit exponent hold any double exactly, even the smallest
    // denormal, so equality is the right check.
    for (double value : {1e-300, 123456.789, -6.02e23, std::numeric_limits<double>::denorm_min()}) {
        SCOPED_TRACE(value);
        const auto bytes = EncodeExtended(value);
        EXPECT_EQ(static_cast<double>(DecodeExtended(std::span<const std::uint8_t, 10>(bytes))), value);
    }
}

}  // namespace
}  // namespace jov::datafile
