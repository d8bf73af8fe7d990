/*
 * Sends mission data through a real file and checks what comes back. Writing goes through
 * CreateSave(), WriteMissionData() and Close(); reading needs CreateLoad() and one ReadBlock()
 * before ReadMissionData() can take the fields from the current block. One test builds the block
 * by hand instead, to end it early.
 */
#include "datafile/uMissionData.h"

#include <gtest/gtest.h>

#include "datafile/uDataFile1V0.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"

namespace jov::datafile {
namespace {

using fixtures::TempDir;

// Returns the file with the first block loaded and none of its fields read yet, which is where
// ReadMissionData() has to start.
std::unique_ptr<TDataFile> OpenAtFirstBlock(const std::string& path) {
    auto in = TDataFile::CreateLoad(path);
    EXPECT_TRUE(in->IsLoadOk());
    EXPECT_TRUE(in->ReadBlock());
    return in;
}

TEST(MissionData, RoundTripsEveryFileField) {
    TempDir dir;
    TMissionData written = fixtures::DefaultMission();
    written.fileVersion = 77;  // not written: the writer puts 0 there
    written.version = 3;
    written.rec_endtime = 45419.5;
    written.options = 2;
    written.rtc_starttime = 45418.25;
    written.rtc_stoptime = 45420.75;
    written.buffer_pre_cnts = 11;
    written.buffer_post_cnts = 12;
    written.bFirstReadJOV = true;      // memory only
    written.bValidStartTime = true;    // memory only
    written.StartTime = 45418.0;       // memory only
    auto out = TDataFile::CreateSave(dir.File("m.j420"));
    WriteMissionData(written, *out);
    // The file has to be finished before it is opened for loading.
    out->Close();

    auto in = OpenAtFirstBlock(dir.File("m.j420"));
    EXPECT_EQ(in->BlockType(), 27);
    TMissionData read;
    EXPECT_TRUE(ReadMissionData(read, *in));
    // The reader consumed the whole payload, so both sides agree on the block's length.
    EXPECT_EQ(in->BlockPos(), in->BlockSize());

    // The memory-only members come back at their defaults, and bValid is set by the complete read.
    TMissionData expected = written;
    expected.fileVersion = 0;
    expected.bFirstReadJOV = false;
    expected.bValidStartTime = false;
    expected.StartTime = 0;
    expected.bValid = true;
    EXPECT_EQ(read, expected);
}

TEST(MissionData, EmptyTextsReadAsOneBlank) {
    TempDir dir;
    TMissionData written = fixtures::DefaultMission();
    written.sTitle.clear();
    written.sOperator.clear();
    auto out = TDataFile::CreateSave(dir.File("m.j420"));
    WriteMissionData(written, *out);
    out->Close();
    auto in = OpenAtFirstBlock(dir.File("m.j420"));
    TMissionData read;
    ReadMissionData(read, *in);
    // An empty text does not survive the round trip, so code that looks for a missing title must
    // expect a blank.
    EXPECT_EQ(read.sTitle, " ");
    EXPECT_EQ(read.sOperator, " ");
}

TEST(MissionData, ShortBlockKeepsWhatWasReadAndValidAsItWas) {
    TempDir dir;
    fixtures::ContainerContent content;
    content.Header().Block(27, fixtures::PayloadBuilder()
                                   .Word(0)
                                   .Word(4)
                                   .String("JOV420")
                                   .String("1.3")
                                   .String("ID")
                                   .String("T")
                                   .String("O")
                                   .Double(45000.0));  // ends after rec_starttime
    fixtures::WriteBytes(dir.File("m.j420"), fixtures::CompressZlib(content.bytes()));
    // Both starting values are needed to show that a short block leaves the flag alone and does
    // not clear it.
    for (bool validBefore : {false, true}) {
        SCOPED_TRACE(validBefore);
        auto in = OpenAtFirstBlock(dir.File("m.j420"));
        TMissionData read;
        read.bValid = validBefore;
        // Lies beyond the end of the block, so 9.0 must still be there afterwards.
        read.rec_endtime = 9.0;
        // The result is true even for a short block, so it does not tell whether all fields were
        // read.
        EXPECT_TRUE(ReadMissionData(read, *in));
        EXPECT_EQ(read.bValid, validBefore);
        EXPECT_EQ(read.version, 4);
        EXPECT_EQ(read.sJovType, "JOV420");
        EXPECT_EQ(read.rec_starttime, 45000.0);
        EXPECT_EQ(read.rec_endtime, 9.0);
    }
}

}  // namespace
}  // namespace jov::datafile
