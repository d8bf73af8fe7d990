/*
 * Checks how exports are named and how their bytes reach the disk. Pure functions turn a mission
 * ID, an event number, a peak value or a start time into file, folder and sheet names, which the
 * tests compare with literal strings. The writer tests then put real files into a scratch folder,
 * and the batch tests hand whole files to worker threads that share one such folder. Both look at
 * the folder listing as well as the contents, because a leftover temporary file counts as a
 * failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/datetime.h"
#include "tests/platform/ScratchFolder.h"
#include "viewer/ExportFiles.h"

namespace jov::viewer {
namespace {

using testing::ReadFileText;
using testing::ScratchFolder;

// The iterator returns entries in no defined order, so they are sorted before any comparison.
// Names beginning with a dot are listed too, which is how a forgotten temporary file would show
// up.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Repeat(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

TEST(ExportNames, MissionIdGivesFolderFileAndSheetName) {
    struct Row {
        const char* name;
        std::string sID;
        std::string folder;  // also the stem of the default file names
        std::string sheet;
    };
    const std::string longId = "a" + Repeat("\xC3\xA9", 150);  // 301 bytes, "é" is 2 bytes
    const std::vector<Row> rows{
        {"empty", "", "Mission-", "Mission-"},
        {"parent folder", "../x", "Mission-.._x", "Mission-.._x"},
        {"slashes", "a/b\\c", "Mission-a_b_c", "Mission-a_b_c"},
        {"control character", "x\x01y\x7F", "Mission-x_y_", "Mission-x_y_"},
        // Cut to 200 bytes at a character boundary: "a" and 99 of "é".
        {"300 characters", longId, "Mission-a" + Repeat("\xC3\xA9", 99), "Mission-a" + Repeat("\xC3\xA9", 22)},
        {"sheet characters", "[Q]:1*", "Mission-[Q]:1*", "Mission-_Q__1_"},
        {"question mark and quote", "?'", "Mission-?'", "Mission-__"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MissionName(row.sID), row.folder);
        // SafeSheetName gets the raw ID, so it has to replace slashes and control characters
        // itself. Its limit is 31 characters, not bytes: "Mission-a" is 9, which leaves room for
        // 22 of the two-byte "é".
        EXPECT_EQ(SafeSheetName("Mission-" + row.sID), row.sheet);
        EXPECT_EQ(ChildPath("/chosen", MissionName(row.sID)), "/chosen/" + row.folder);
    }
}

// Prefix and suffix are joined exactly as given, so the caller supplies any space or underscore
// between the parts. A slash in the suffix is replaced just like one in the ID.
TEST(ExportNames, DefaultFileNamesOfTheSaveDialogs) {
    EXPECT_EQ(DefaultExportName("", "a/b"), "Mission-a_b");
    EXPECT_EQ(DefaultExportName("Shocks ", "7"), "Shocks Mission-7");
    EXPECT_EQ(DefaultExportName("Shocks of ", "7"), "Shocks of Mission-7");
    EXPECT_EQ(DefaultExportName("", "7", " ID-3 Magnitude"), "Mission-7 ID-3 Magnitude");
    EXPECT_EQ(DefaultExportName("", "7", "_ID-3"), "Mission-7_ID-3");
    EXPECT_EQ(DefaultExportName("", "7", " ID-3 a/b"), "Mission-7 ID-3 a_b");
}

TEST(ExportNames, SheetNamesFitTheWorkbookRules) {
    EXPECT_EQ(SafeSheetName("'Event'"), "_Event_");
    EXPECT_EQ(SafeSheetName(""), "_");
    EXPECT_EQ(SafeSheetName(Repeat("x", 40)), Repeat("x", 31));
    EXPECT_EQ(ContinuationSheetName("Sensors", 2), "Sensors (2)");
    // The number has to survive, so the base name is shortened to make room: " (12)" takes 5 of
    // the 31 characters and leaves 26. In the next case " (3)" takes 4, leaving 27, which is
    // "Mission-a" plus 18 of "é".
    EXPECT_EQ(ContinuationSheetName(Repeat("y", 31), 12), Repeat("y", 26) + " (12)");
    EXPECT_EQ(ContinuationSheetName("Mission-a" + Repeat("\xC3\xA9", 40), 3),
              "Mission-a" + Repeat("\xC3\xA9", 18) + " (3)");
}

TEST(ExportNames, ChildPathRefusesAnythingButOneName) {
    EXPECT_EQ(ChildPath("/a/", "b.csv"), "/a/b.csv");
    for (const char* bad : {"", ".", "..", "x/y"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ChildPath("/a", bad), EExportError);
    }
}

// The fraction is cut towards zero, not rounded: 12.99 gives 12 and -3.7 gives -3, whose minus
// sign follows the separator as "--3". -0.2 becomes plain 0 without a sign. 3e10f prints as
// 30000001024 because that is the nearest float, and 1e30f, too large for a 64-bit integer, takes
// the exponent form.
TEST(ExportNames, PeaksFileNameTakesTheIntegerPartOfMax) {
    struct Row {
        float max;
        const char* name;
    };
    const std::vector<Row> rows{
        {5.73f, "ID-12-Z-neg-5.csv"},
        {0.73f, "ID-12-Z-neg-0.csv"},
        {12.99f, "ID-12-Z-neg-12.csv"},
        {-3.7f, "ID-12-Z-neg--3.csv"},
        {-0.2f, "ID-12-Z-neg-0.csv"},
        {3e10f, "ID-12-Z-neg-30000001024.csv"},
        {1e30f, "ID-12-Z-neg-1.00000001504747E30.csv"},
        {std::numeric_limits<float>::infinity(), "ID-12-Z-neg-INF.csv"},
        {std::numeric_limits<float>::quiet_NaN(), "ID-12-Z-neg-NAN.csv"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PeaksEventFileName(12, "Z-neg", row.max), row.name);
    }
    EXPECT_EQ(EventFileName(7), "ID-7.csv");
}

// Only the date part follows the format; the time is appended as hour, minute and second joined by
// dashes in each case. The folder names clean the mission ID the same way as the file names, so
// "M/1" becomes "M_1".
TEST(ExportNames, RecordingStartFollowsTheDateFormat) {
    const platform::TDateTime start = platform::EncodeDateTime(2024, 3, 5, 14, 22, 10);
    EXPECT_EQ(RecordingStartText(start, "yy-mm-dd"), "24-03-05-14-22-10");
    EXPECT_EQ(RecordingStartText(start, "dd.mm.yyyy"), "05.03.2024-14-22-10");
    EXPECT_EQ(PeaksFolderName("M/1", start, "yy-mm-dd"), "Peaks-Mission-M_1-24-03-05-14-22-10");
    EXPECT_EQ(CalibrationFolderName("M1", start, "mm.dd.yy"), "Calibration-Mission-M1-03.05.24-14-22-10");
}

// ------------------------------------------------------------------ files

class AtomicFileWriterTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Must stay declared after scratch: members are initialised in declaration order, and this
    // path is built from the folder.
    const std::string target = scratch / "out.csv";
};

TEST_F(AtomicFileWriterTest, StreamsIntoTheTargetOnCommit) {
    std::string expected;
    {
        AtomicFileWriter out(target);
        for (int i = 0; i < 20000; ++i) {
            const std::string line = "line " + std::to_string(i) + "\r\n";
            out.Write(line);
            expected += line;
        }
        out.Write(std::string(200000, 'x'));  // larger than the buffer
        expected += std::string(200000, 'x');
        // All the bytes have been handed over by now, yet the target name must not appear before
        // Commit.
        EXPECT_FALSE(std::filesystem::exists(target));
        out.Commit();
    }
    EXPECT_EQ(ReadFileText(target), expected);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"out.csv"});
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileWriterTest, AFailureLeavesNoFileAndTheOlderTargetUntouched) {
    // The loop below writes 160000 bytes in pieces of 16, so each limit is reached: before the
    // first byte, inside the first piece, and far into the stream. Zero is a real limit here, not
    // a way to switch the failure off.
    for (const std::size_t failAfter : {std::size_t{0}, std::size_t{10}, std::size_t{70000}}) {
        SCOPED_TRACE(failAfter);
        const std::string older = "older contents\r\n";
        scratch.write("out.csv", older);
        chmod(target.c_str(), 0600);
        AtomicFileWriter::Options options;
        options.failAfterBytes = failAfter;
        EXPECT_THROW(
            {
                AtomicFileWriter out(target, options);
                for (int i = 0; i < 10000; ++i) out.Write("0123456789abcdef");
                out.Commit();
            },
            EExportError);
        EXPECT_EQ(ReadFileText(target), older);
        EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"out.csv"});
        std::filesystem::remove(target);
    }
}

TEST_F(AtomicFileWriterTest, AReplacedFileKeepsItsPermissions) {
    scratch.write("out.csv", "old");
    chmod(target.c_str(), 0600);
    AtomicFileWriter out(target);
    out.Write("new");
    out.Commit();
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mode comes from the file being replaced; a target that did not exist before gets 0644,
    // as the streaming test expects.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFileText(target), "new");
}

// Leaving the scope without Commit discards the data, and the destructor also removes whatever
// temporary file there was.
TEST_F(AtomicFileWriterTest, WithoutCommitNothingIsLeft) {
    {
        AtomicFileWriter out(target);
        out.Write("abc");
    }
    EXPECT_TRUE(FolderEntries(scratch.path()).empty());
}

TEST_F(AtomicFileWriterTest, AFolderThatIsAFileFailsWithTheSystemMessage) {
    const std::string blocker = scratch.write("Mission-1", "not a folder");
    try {
        AtomicFileWriter out(blocker + "/ID-0.csv");
        // Reached only if the constructor returns, so the error has to come from opening the
        // writer, before any Write.
        FAIL() << "no error";
    } catch (const EExportError& error) {
        EXPECT_NE(std::string(error.what()).find("ID-0.csv"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos) << error.what();
    }
    EXPECT_THROW(CreateExportFolder(blocker), EExportError);
    CreateExportFolder(scratch / "new");
    CreateExportFolder(scratch / "new");  // an existing folder is fine
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "new"));
}

}  // namespace
}  // namespace jov::viewer

namespace jov::viewer {
namespace {

// ------------------------------------------------------------------ batches

std::string NumberedName(int i) { return "ID-" + std::to_string(i) + ".csv"; }

// Files handed to a batch faster than its workers write them, with little
// room for waiting bytes (so Add blocks): every file arrives whole under its
// name, the names come back in the order handed over, and a file of the same
// name is replaced.
TEST(ExportFileBatch, EveryFileArrivesWholeInTheOrderHandedOver) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary files" : "hidden temporary names");
        ScratchFolder scratch;
        scratch.write(NumberedName(7), "older");
        TExportFileBatch::Options options;
        options.workers = 3;
        options.maxWaitingBytes = 4096;
        options.file.unnamedTemporary = unnamed;
        std::vector<std::string> handed;
        std::vector<std::string> written;
        {
            TExportFileBatch batch(scratch.path(), options);
            for (int i = 0; i < 60; ++i) {
                handed.push_back(scratch / NumberedName(i));
                // File 0 is empty, and from file 10 on (3 bytes x 2000 = 6000) each one alone
                // exceeds the 4096 waiting bytes. Add must still accept such a file instead of
                // blocking forever.
                batch.Add(handed.back(), Repeat(std::to_string(i) + ",", 200 * i));
            }
            EXPECT_EQ(batch.Finish(written), nullptr);
        }
        EXPECT_EQ(written, handed);
        for (int i = 0; i < 60; ++i) EXPECT_EQ(ReadFileText(handed[i]), Repeat(std::to_string(i) + ",", 200 * i));
        // 60 and not 61, because the older file 7 was replaced under its own name.
        EXPECT_EQ(FolderEntries(scratch.path()).size(), 60u) << "no temporary file is left";
    }
}

// A file that cannot be named (a folder holds its name) fails the batch:
// Finish reports it, the names given are exactly the files on disk, and no
// file is started after the failure is known.
TEST(ExportFileBatch, AFailureIsReportedAndTheFilesNamedStay) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / NumberedName(5));
    TExportFileBatch::Options options;
    options.workers = 1;
    options.maxWaitingBytes = 1;  // one file waits at most
    TExportFileBatch batch(scratch.path(), options);
    int handed = 0;
    try {
        // The counter moves on only after Add returns, so after the throw it holds the number of
        // files accepted.
        for (; handed < 200; ++handed) batch.Add(scratch / NumberedName(handed), "row,\r\n");
        FAIL() << "Add never reported the failure";
    } catch (const EExportError& error) {
        // Add reports the file that failed earlier in the worker, not the one being handed over in
        // this call.
        EXPECT_NE(std::string(error.what()).find(NumberedName(5)), std::string::npos) << error.what();
    }
    // While file 5 fails, file 6 may already be waiting, which makes seven accepted; the bound
    // leaves room for one more.
    EXPECT_LE(handed, 8) << "the failure stops the batch at once";
    std::vector<std::string> written;
    // Finish returns the failure instead of throwing it, even though Add has already thrown it,
    // and still fills in the names of the finished files.
    const std::exception_ptr failure = batch.Finish(written);
    EXPECT_THROW(std::rethrow_exception(failure), EExportError);
    std::vector<std::string> onDisk;
    for (const std::string& name : FolderEntries(scratch.path())) {
        if (name != NumberedName(5)) onDisk.push_back(scratch / name);
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, onDisk);
    EXPECT_TRUE(std::filesystem::is_directory(scratch / NumberedName(5)));
    // The folder that holds the name must be left as it was, with nothing moved into it.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / NumberedName(5)));
}

}  // namespace
}  // namespace jov::viewer
