/*
 * Checks the handling of file names as text and the functions that look for, name and create files
 * on disk. The text tests run over tables of names, while the others build the files they need in
 * a ScratchFolder. TFileNameEx links the two halves: a name is split into path, name, counter and
 * extension, changed by the search for a free name, and composed again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "common/ucFiles.h"
#include "tests/platform/ScratchFolder.h"

using namespace jov::common;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;

TEST(FileNames, PartsOfAName) {
    struct Row {
        const char* full;
        const char* path;
        const char* nameOnly;
        const char* ext;
        const char* extNoDot;
        const char* changed;  // ChangeExt(full, ".jse")
    };
    // Only a dot after the last slash starts an extension, and the last such dot counts: "/a.b/c"
    // has none and "x.tar.gz" has ".gz". A leading dot counts as well, so ".hidden" is all
    // extension and ChangeExt leaves just ".jse".
    const Row rows[] = {
        {"/a/b/x.j420", "/a/b/", "x.j420", ".j420", "j420", "/a/b/x.jse"},
        {"x.j420", "", "x.j420", ".j420", "j420", "x.jse"},
        {"/a/noext", "/a/", "noext", "", "", "/a/noext.jse"},
        {"/a.b/c", "/a.b/", "c", "", "", "/a.b/c.jse"},
        {"/a/x.tar.gz", "/a/", "x.tar.gz", ".gz", "gz", "/a/x.tar.jse"},
        {"/a/.hidden", "/a/", ".hidden", ".hidden", "hidden", "/a/.jse"},
        {"/a/b/", "/a/b/", "", "", "", "/a/b/.jse"},
        {"name.", "", "name.", ".", "", "name.jse"},
        {"", "", "", "", "", ".jse"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.full);
        EXPECT_EQ(FilePathWithDelim(row.full), row.path);
        EXPECT_EQ(FileNameOnly(row.full), row.nameOnly);
        EXPECT_EQ(FileExt(row.full), row.ext);
        EXPECT_EQ(ExtNoDot(row.full), row.extNoDot);
        EXPECT_EQ(ChangeExt(row.full, ".jse"), row.changed);
    }
}

TEST(FileNames, TrailingDelimiter) {
    struct Row {
        const char* in;
        const char* added;
        const char* removed;
    };
    // The root keeps its slash when the delimiter is removed, since an empty name would mean no
    // folder.
    const Row rows[] = {
        {"/a/b", "/a/b/", "/a/b"},
        {"/a/b/", "/a/b/", "/a/b"},
        {"/", "/", "/"},
        {"rel", "rel/", "rel"},
        {"", "", ""},  // no folder stays no folder, never the root
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(AddPathDelim(row.in), row.added);
        EXPECT_EQ(RemovePathDelim(row.in), row.removed);
    }
}

TEST(FileNames, SplitAndComposeAreInverse) {
    for (const char* full : {"/data/JOV123_240101_120000.j420", "rel/x.j420", "x.j420", "/a/noext"}) {
        SCOPED_TRACE(full);
        // The fields start with old values so that any part SplitFileName leaves unset would show.
        TFileNameEx fn{"old", "old", "_7", ".old"};
        EXPECT_TRUE(SplitFileName(fn, full));
        EXPECT_TRUE(fn.cnt.empty());
        EXPECT_EQ(ComposeFileName(fn), full);
    }
    TFileNameEx fn;
    SplitFileName(fn, "/data/run.j420");
    EXPECT_EQ(fn.path, "/data/");
    EXPECT_EQ(fn.name, "run");
    EXPECT_EQ(fn.ext, ".j420");
    // A path without its trailing slash gets one when the name is composed.
    EXPECT_EQ(ComposeFileName(TFileNameEx{"/data", "run", "_2", ".j420"}), "/data/run_2.j420");
}

TEST(FileNames, ExistenceFollowsLinks) {
    ScratchFolder scratch;
    const std::string file = scratch.write("f.txt", "x");
    ASSERT_EQ(symlink(file.c_str(), (scratch / "link").c_str()), 0);
    // This link exists but its target does not. As existence is judged by the target, it counts as
    // missing.
    ASSERT_EQ(symlink((scratch / "gone").c_str(), (scratch / "dangling").c_str()), 0);
    ASSERT_EQ(symlink(scratch.path().c_str(), (scratch / "dirlink").c_str()), 0);
    EXPECT_TRUE(FileExist(file));
    EXPECT_TRUE(FileExist(scratch / "link"));
    EXPECT_FALSE(FileExist(scratch / "dangling"));
    // The two checks exclude each other: a folder is no file, and a file is no folder.
    EXPECT_FALSE(FileExist(scratch.path()));
    EXPECT_FALSE(FileExist(""));
    EXPECT_TRUE(DirExist(scratch.path()));
    EXPECT_TRUE(DirExist(scratch / "dirlink"));
    EXPECT_FALSE(DirExist(file));
    EXPECT_FALSE(DirExist(""));
}

TEST(FileNames, ForceDirCreatesParents) {
    ScratchFolder scratch;
    EXPECT_TRUE(ForceDir(scratch / "a/b/c"));
    EXPECT_TRUE(DirExist(scratch / "a/b/c"));
    EXPECT_TRUE(ForceDir(scratch / "a/b/c/"));  // exists already
    const std::string file = scratch.write("plain", "x");
    // A plain file blocks the way both as a parent and as the last part of the path.
    EXPECT_FALSE(ForceDir(file + "/sub"));
    EXPECT_FALSE(ForceDir(file));
    EXPECT_FALSE(ForceDir(""));
}

TEST(MakeUniqueFileName, TakesTheFirstFreeSuffix) {
    ScratchFolder scratch;
    scratch.write("a.j420", "first");
    // The counter given here plays no part: the suffix found goes into the name, and the counter
    // comes back empty.
    TFileNameEx fn{scratch.path(), "a", "_cnt", ".j420"};
    EXPECT_TRUE(MakeUniqueFileName(fn));
    EXPECT_EQ(fn.name, "a_1");
    EXPECT_TRUE(fn.cnt.empty());

    TFileNameEx free{scratch.path(), "b", "", ".j420"};
    EXPECT_TRUE(MakeUniqueFileName(free));
    // A name that is free at once stays without a suffix.
    EXPECT_EQ(free.name, "b");
}

TEST(MakeUniqueFileName, GivesUpAfterTheHundredthCandidate) {
    ScratchFolder scratch;
    scratch.write("a.j420", "");
    // The candidates are the plain name and the suffixes _1 to _99, a hundred in all. With "a" and
    // _1 to _98 taken, only the last is left.
    for (int i = 1; i <= 98; ++i) scratch.write("a_" + std::to_string(i) + ".j420", "");
    TFileNameEx fn{scratch.path(), "a", "", ".j420"};
    EXPECT_TRUE(MakeUniqueFileName(fn));
    EXPECT_EQ(fn.name, "a_99");

    scratch.write("a_99.j420", "");
    TFileNameEx full{scratch.path(), "a", "", ".j420"};
    EXPECT_FALSE(MakeUniqueFileName(full));
    // On failure the name is left as it was.
    EXPECT_EQ(full.name, "a");
}

TEST(CreateEmptyFile, CreatesFolderAndReplacesAnExistingFile) {
    ScratchFolder scratch;
    const TFileNameEx fresh{scratch / "new/folder", "x", "", ".j420"};
    // The missing folders are created along with the file.
    EXPECT_TRUE(CreateEmptyFile(fresh));
    EXPECT_TRUE(FileExist(scratch / "new/folder/x.j420"));

    const std::string old = scratch.write("old.j420", "contents");
    EXPECT_TRUE(CreateEmptyFile(TFileNameEx{scratch.path(), "old", "", ".j420"}));
    // CreateEmptyFile empties a file that is already there; CreateUniqueEmptyFile below is the one
    // that keeps it.
    EXPECT_EQ(ReadFileText(old), "");

    // An empty path is refused and does not stand for the current folder.
    EXPECT_FALSE(CreateEmptyFile(TFileNameEx{"", "x", "", ".j420"}));
    const std::string blocker = scratch.write("blocker", "");
    EXPECT_FALSE(CreateEmptyFile(TFileNameEx{blocker, "x", "", ".j420"}));
}

TEST(CreateUniqueEmptyFile, NeverEmptiesAFileThatExists) {
    ScratchFolder scratch;
    const std::string taken = scratch.write("data/a.j420", "a record");
    TFileNameEx fn{scratch / "data", "a", "_x", ".j420"};
    ASSERT_TRUE(CreateUniqueEmptyFile(fn));
    EXPECT_EQ(fn.name, "a_1");
    EXPECT_TRUE(fn.cnt.empty());
    // The file that had the name first must keep its contents.
    EXPECT_EQ(ReadFileText(taken), "a record");
    EXPECT_TRUE(FileExist(ComposeFileName(fn)));

    // The name MakeUniqueFileName chose is taken before the file is made:
    // the exclusive creation moves on instead of emptying it.
    TFileNameEx raced{scratch / "data", "r", "", ".j420"};
    ASSERT_TRUE(MakeUniqueFileName(raced));
    const std::string racer = scratch.write("data/r.j420", "other program");
    // The search starts again from the plain name. "r" now belongs to the other file, so the first
    // suffix is used.
    TFileNameEx create{scratch / "data", "r", "", ".j420"};
    ASSERT_TRUE(CreateUniqueEmptyFile(create));
    EXPECT_EQ(create.name, "r_1");
    EXPECT_EQ(ReadFileText(racer), "other program");
}

TEST(CreateUniqueEmptyFile, CreatesTheFolderAndGivesUpAfterAHundred) {
    ScratchFolder scratch;
    TFileNameEx first{scratch / "new/sub", "x", "", ".j420"};
    ASSERT_TRUE(CreateUniqueEmptyFile(first));
    EXPECT_EQ(first.name, "x");
    // The call above created "x" itself, so these 99 files use up the remaining candidates.
    for (int i = 1; i <= 99; ++i) scratch.write("new/sub/x_" + std::to_string(i) + ".j420", "");
    TFileNameEx full{scratch / "new/sub", "x", "", ".j420"};
    EXPECT_FALSE(CreateUniqueEmptyFile(full));
    EXPECT_EQ(full.name, "x");
    TFileNameEx noPath{"", "x", "", ".j420"};
    EXPECT_FALSE(CreateUniqueEmptyFile(noPath));
}

TEST(BuildDataFileName, FormatsTheTimeSince2000) {
    struct Row {
        const char* prefix;
        std::uint32_t serial;
        const char* mid;
        double days;
        const char* expected;
    };
    // 0.4 ms before midnight. The nearest whole millisecond is midnight, so the name carries the
    // next day; at 0.6 ms it is 23:59:59.999, and the fraction is then cut off.
    const double underHalfMsBeforeMidnight = 1.0 - 0.0004 / 86400.0;
    // The days count from 2000-01-01, and the name ends in year, month, day and time with two
    // digits each. 366 days for the leap year 2000 plus 31 for January give 2001-02-01, and 36524
    // is the last day of 2099. NaN and a number far out of range fall back to day 0. The serial
    // number is printed unpadded, up to the largest 32-bit value.
    const Row rows[] = {
        {"JOV", 123456, "", 0.5, "JOV123456_000101_120000"},
        {"JOV", 0, "", 0.0, "JOV0_000101_000000"},
        {"X", 7, "_m", 366.0 + 31.0 + (13.0 * 3600 + 14 * 60 + 15) / 86400.0, "X7_m_010201_131415"},
        {"JOV", 4294967295u, "", 36524.0, "JOV4294967295_991231_000000"},  // 2099-12-31
        {"JOV", 1, "", underHalfMsBeforeMidnight, "JOV1_000102_000000"},        // rounded to whole ms first
        {"JOV", 1, "", 1.0 - 0.0006 / 86400.0, "JOV1_000101_235959"},  // 23:59:59.999, not rounded up to seconds
        {"JOV", 1, "", std::numeric_limits<double>::quiet_NaN(), "JOV1_000101_000000"},
        {"JOV", 1, "", 1e12, "JOV1_000101_000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(BuildDataFileName(row.prefix, row.serial, row.mid, row.days), row.expected);
    }
}
