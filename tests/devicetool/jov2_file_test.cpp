/*
 * Checks the .jov2 channel file by writing it through TJov2File and looking at the result both as
 * raw bytes and through the reading calls. A file is a 16-byte header, a 48-byte channel record
 * with name and unit, and then 16 bytes for each row of time and value. Reading follows that order
 * after openFile. The damaged files are made by cutting or changing the bytes of a good one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "devicelink/uPXNJOV420.h"
#include "devicetool/udfJovxFile.h"
#include "tests/platform/ScratchFolder.h"

namespace jov::devicetool {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ScratchFolder;

constexpr int kChannelT = 1;  // "T", "°C" in the JOV420 channel table

// A device model with free channel texts.
class TextJov : public devicelink::TJOV420 {
public:
    std::string name;
    std::string unit;
    // The channel number is ignored, so a test can write channel 0 and still get its own texts.
    std::string getChName(int) const override { return name; }
    std::string getChUnit(int) const override { return unit; }
};

Bytes fileBytes(const std::string& name) {
    const std::string text = testing::ReadFileText(name);
    return Bytes(text.begin(), text.end());
}

std::string writeBytes(const ScratchFolder& folder, const std::string& relative, const Bytes& bytes) {
    // The contents hold zero bytes; building the string from two iterators keeps them, where a C
    // string would end at the first.
    return folder.write(relative, std::string(bytes.begin(), bytes.end()));
}

struct Row {
    double time;
    double value;
};

// Writes a .jov2 file for one channel of `jov` with these rows; its name.
std::string writeJov2(const ScratchFolder& folder, const devicelink::TBaseJov& jov, int channel,
                      const std::vector<Row>& rows) {
    TJov2File file;
    // The name given ends in .csv but the file made is export.jov2, so callers need FileName() and
    // not the name passed in.
    EXPECT_TRUE(file.createFile(folder / "export.csv"));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(file.writeInfo(jov, channel));
    for (const Row& row : rows) EXPECT_TRUE(file.addData(row.time, row.value));
    EXPECT_TRUE(file.closeFile());
    return file.FileName();
}

TEST(Jov2File, ChannelRecordHoldsNameAndUnitFilledWithBlanks) {
    ScratchFolder folder;
    devicelink::TJOV420 jov;
    const std::string name = writeJov2(folder, jov, kChannelT, {});
    EXPECT_EQ(name, folder / "export.jov2");
    const Bytes bytes = fileBytes(name);
    ASSERT_EQ(bytes.size(), 16u + 48u);

    // Each text is a length word, low byte first, followed by a field of fixed width: 2 + 30 bytes
    // for the name and 2 + 14 for the unit, 48 in all. The word holds the width of the field and
    // not of the text: 30 for "T", with 29 blanks behind it.
    Bytes record{30, 0, 'T'};
    record.insert(record.end(), 29, ' ');
    // The degree sign is stored as the single byte 0xB0, so "°C" takes 2 of the 14 places and 12
    // blanks follow.
    record.insert(record.end(), {14, 0, 0xB0, 'C'});
    record.insert(record.end(), 12, ' ');
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.end()), record);
}

TEST(Jov2File, RoundTripGivesBackHeaderTextsAndRows) {
    ScratchFolder folder;
    devicelink::TJOV420 jov;
    // The last time is earlier than the one before it and its value is infinite: rows are stored
    // as given, neither sorted nor checked for range.
    const std::vector<Row> rows{{0.0, 21.5}, {0.125, -3.0}, {86400.5, 1e-300},
                                {1.0, std::numeric_limits<double>::infinity()}};
    const std::string name = writeJov2(folder, jov, kChannelT, rows);

    TJov2File file;
    ASSERT_TRUE(file.openFile(name));
    EXPECT_EQ(file.FileHeader().nType, kJov2FileType);
    EXPECT_EQ(file.FileHeader().nEnd, kFileHeaderEnd);
    std::string chname, chunit;
    ASSERT_TRUE(file.readChannelInfo(chname, chunit));
    EXPECT_EQ(chname, "T");
    EXPECT_EQ(chunit, "°C");
    for (const Row& row : rows) {
        double time = -1, value = -1;
        ASSERT_TRUE(file.readLine(time, value));
        // Compared exactly, since a stored double must come back without rounding.
        EXPECT_EQ(time, row.time);
        EXPECT_EQ(value, row.value);
    }
    double time = 0, value = 0;
    EXPECT_FALSE(file.readLine(time, value));
    file.finishRead();
    EXPECT_TRUE(file.closeFile());
}

TEST(Jov2File, TextsAreCutToTheirFieldsAndTrimmedOnReading) {
    struct TextCase {
        std::string name, unit;
        std::string readName, readUnit;
    };
    // 35 letters are cut to 30, and the 16 characters of "Millimeter pro s" to 14. Low byte 0xAC
    // reads back as U+00AC, "¬".
    const std::vector<TextCase> cases{
        {"", "", "", ""},
        {"  Temperatur innen  ", " °C", "Temperatur innen", "°C"},
        {std::string(35, 'n'), "Millimeter pro s", std::string(30, 'n'), "Millimeter pro"},
        {"Druck", "€", "Druck", "¬"},  // only the low byte of U+20AC is stored
    };
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TextJov jov;
        jov.name = row.name;
        jov.unit = row.unit;
        TJov2File file;
        ASSERT_TRUE(file.openFile(writeJov2(folder, jov, 0, {{1, 2}})));
        std::string chname, chunit;
        ASSERT_TRUE(file.readChannelInfo(chname, chunit));
        EXPECT_EQ(chname, row.readName);
        EXPECT_EQ(chunit, row.readUnit);
        // The record has a fixed size, so the first row starts at 64 however short the texts are.
        EXPECT_EQ(file.FilePos(), 16 + 48);
    }
}

TEST(Jov2File, DamagedContentsAreRefusedWithoutMoving) {
    ScratchFolder folder;
    devicelink::TJOV420 jov;
    const Bytes good = fileBytes(writeJov2(folder, jov, kChannelT, {{1.0, 2.0}}));
    ASSERT_EQ(good.size(), 16u + 48u + 16u);

    struct DamagedCase {
        std::string name;
        Bytes bytes;
        bool recordReads;
    };
    Bytes nameLength = good;
    // Byte 16 is the low byte of the name's length word, 30 in a good file. The unit's word starts
    // 2 + 30 bytes later.
    nameLength[16] = 31;
    Bytes unitLength = good;
    unitLength[16 + 32] = 0xFF;
    const std::vector<DamagedCase> cases{
        {"record cut short", Bytes(good.begin(), good.begin() + 16 + 47), false},
        {"name length word wrong", nameLength, false},
        {"unit length word wrong", unitLength, false},
        {"row cut short", Bytes(good.begin(), good.end() - 1), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TJov2File file;
        // Opening succeeds in all four cases because the header is intact; the damage shows in the
        // later reads.
        ASSERT_TRUE(file.openFile(writeBytes(folder, "damaged.jov2", row.bytes)));
        std::string chname = "unchanged", chunit = "unchanged";
        ASSERT_EQ(file.readChannelInfo(chname, chunit), row.recordReads);
        // 7 occurs nowhere in the stored row (1.0, 2.0), so a time taken from the cut row would be
        // noticed.
        double time = 7, value = 7;
        if (!row.recordReads) {
            EXPECT_EQ(file.FilePos(), 16);
            EXPECT_EQ(chname, "unchanged");
            continue;
        }
        EXPECT_FALSE(file.readLine(time, value));
        EXPECT_EQ(file.FilePos(), 16 + 48);
        EXPECT_EQ(time, 7);
    }
}

TEST(Jov2File, OpeningRefusesAFileWithoutAValidHeader) {
    ScratchFolder folder;
    devicelink::TJOV420 jov;
    Bytes bytes = fileBytes(writeJov2(folder, jov, kChannelT, {}));
    // Flips one bit in the last of the 16 header bytes and leaves the rest of the file as it was.
    bytes[15] ^= 0x01;
    TJov2File file;
    EXPECT_FALSE(file.openFile(writeBytes(folder, "bad.jov2", bytes)));
    std::string chname, chunit;
    EXPECT_FALSE(file.readChannelInfo(chname, chunit));
    // After a refused open the header reads as a default one, not as the damaged bytes.
    EXPECT_EQ(file.FileHeader(), TFileHeader{});
}

TEST(Jov2File, WritingWithoutAFileFails) {
    TJov2File file;
    devicelink::TJOV420 jov;
    EXPECT_FALSE(file.writeInfo(jov, kChannelT));
    EXPECT_FALSE(file.addData(1, 2));
    double time = 0, value = 0;
    EXPECT_FALSE(file.readLine(time, value));
}

TEST(Jov2File, MadeThroughTheBaseFileFactory) {
    const devicelink::TBaseFileRef ref = [] { return std::make_unique<TJov2File>(); };
    const auto file = ref();
    EXPECT_NE(dynamic_cast<TJov2File*>(file.get()), nullptr);
}

}  // namespace
}  // namespace jov::devicetool
