/*
 * Exercises the galleries of recent documents, recent folders and the current folder, and the ini
 * file that stores the first two. A path given to AddToRecentLists goes to the top of the
 * documents, and its folder goes to the top of the folders and becomes the current one. A repeated
 * path moves up and is not listed twice, and both galleries hold at most 51 items. Saving numbers
 * the items from the top, starting at 0, and writes the highest number first; restoring puts each
 * line on top of the one before, which brings back the same order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/ScratchFolder.h"
#include "viewer/uRecentDocuments.h"

namespace jov::viewer {
namespace {

using platform::IniData;
using testing::ReadFileText;
using testing::ScratchFolder;

// The hint holds the full path, so this list shows both which items a gallery has and their order
// from the top.
std::vector<std::string> Hints(const TRecentGallery& gallery) {
    std::vector<std::string> hints;
    for (const auto& item : gallery.Items()) hints.push_back(item.Hint);
    return hints;
}

// Runs in the same order as Hints, so equal indexes in the two lists belong to the same item.
std::vector<bool> Pins(const TRecentGallery& gallery) {
    std::vector<bool> pins;
    for (const auto& item : gallery.Items()) pins.push_back(item.Pinned);
    return pins;
}

std::string NumberedFile(int i) { return "/data/run" + std::to_string(i) + ".j420"; }

class RecentDocuments : public ::testing::Test {
protected:
    // Declared before the galleries because they are constructed with it.
    TFileList fileList;
    TRecentDocuments recent{fileList};
};

TEST(RecentItems, CaptionHintAndDescription) {
    const TRecentItem document = RecentDocumentItem("/home/me/JOV data/run 1.j420");
    EXPECT_EQ(document.Caption, "run 1.j420");
    EXPECT_EQ(document.Hint, "/home/me/JOV data/run 1.j420");
    // The bytes C2 BB are the UTF-8 form of the » sign, which joins the parts of the path; the
    // leading slash gives no part of its own.
    EXPECT_EQ(document.Description, "home \xC2\xBB me \xC2\xBB JOV data \xC2\xBB run 1.j420");
    EXPECT_EQ(RecentDocumentItem("/run.j420").Description, "run.j420");
    EXPECT_FALSE(document.Pinned);

    struct Row {
        const char* folder;
        const char* caption;
        const char* hint;
        const char* description;
    };
    // A trailing slash is dropped, so both spellings of a folder give the same item. The root is
    // the exception, since nothing would be left of it.
    const Row rows[] = {
        {"/home/me/data", "data", "/home/me/data", "home \xC2\xBB me \xC2\xBB data"},
        {"/home/me/data/", "data", "/home/me/data", "home \xC2\xBB me \xC2\xBB data"},
        {"/", "/", "/", "/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const TRecentItem folder = RecentFolderItem(row.folder);
        EXPECT_EQ(folder.Caption, row.caption);
        EXPECT_EQ(folder.Hint, row.hint);
        EXPECT_EQ(folder.Description, row.description);
    }

    EXPECT_EQ(FolderOfFile("/home/me/a.j420"), "/home/me");
    EXPECT_EQ(FolderOfFile("/a.j420"), "/");
    EXPECT_EQ(FolderOfFile("a.j420"), "");
}

TEST(RecentFileList, AddsFilesWithTheirParts) {
    TFileList list;
    list.AddFile("/d/x.j420", false);
    list.AddFile("/e/f/y.jshock", true);
    ASSERT_EQ(list.Count(), 2);
    const TFile& second = list.GetItem(1);
    EXPECT_EQ(second.ID, 1);
    EXPECT_EQ(second.FullPath, "/e/f/y.jshock");
    // Path keeps its trailing slash, unlike the result of FolderOfFile.
    EXPECT_EQ(second.Path, "/e/f/");
    EXPECT_EQ(second.FileName, "y.jshock");
    EXPECT_TRUE(second.Pinned);
    // The ID equals the position in the list, counted from 0.
    EXPECT_EQ(list.GetItem(0).ID, 0);
    EXPECT_THROW(list.GetItem(2), std::out_of_range);

    TFile file = list.GetItem(0);
    file.ChangePin(true);
    EXPECT_TRUE(file.Pinned);
}

TEST_F(RecentDocuments, TheSameFileTwiceIsOneEntryMovedToTheTop) {
    recent.AddToRecentLists("/d/a.j420");
    recent.AddToRecentLists("/d/b.j420");
    // The order is now b, a, so index 1 pins a. Adding a again must bring it to index 0 with its
    // pin and leave b unpinned.
    recent.Documents().SetPinned(1, true);
    recent.AddToRecentLists("/d/a.j420");

    EXPECT_EQ(Hints(recent.Documents()), (std::vector<std::string>{"/d/a.j420", "/d/b.j420"}));
    EXPECT_EQ(Pins(recent.Documents()), (std::vector<bool>{true, false}));  // the pin moves with its item
    EXPECT_EQ(Hints(recent.Folders()), (std::vector<std::string>{"/d"}));
    // The third call repeats a known path, so the file list stays at two entries.
    EXPECT_EQ(fileList.Count(), 2);
    EXPECT_EQ(TFileList::GetItemByStr(recent.Documents(), "/d/b.j420"), 1);
    EXPECT_EQ(TFileList::GetItemByStr(recent.Documents(), "/d/c.j420"), -1);
}

TEST_F(RecentDocuments, NamesThatDifferOnlyInCaseAreTwoFiles) {
    recent.AddToRecentLists("/d/Run.j420");
    recent.AddToRecentLists("/d/run.j420");
    recent.AddToRecentLists("/D/run.j420");
    EXPECT_EQ(Hints(recent.Documents()), (std::vector<std::string>{"/D/run.j420", "/d/run.j420", "/d/Run.j420"}));
    // Paths are compared byte by byte, for folders too: /D and /d stay apart, while the two files
    // in /d share one folder.
    EXPECT_EQ(Hints(recent.Folders()), (std::vector<std::string>{"/D", "/d"}));
    EXPECT_EQ(fileList.Count(), 3);
}

TEST_F(RecentDocuments, TheFiftySecondFileDropsTheOldestEvenWhenPinned) {
    recent.AddToRecentLists(NumberedFile(1));
    recent.Documents().SetPinned(0, true);
    // Run 1 is the pinned item and sinks to index 50 when run 51 arrives. Run 52 then pushes it
    // out, so a pin does not protect an item from the limit.
    for (int i = 2; i <= 52; ++i) recent.AddToRecentLists(NumberedFile(i));

    ASSERT_EQ(recent.Documents().Count(), 51);
    EXPECT_EQ(recent.Documents().Item(0).Hint, NumberedFile(52));
    EXPECT_EQ(recent.Documents().Item(50).Hint, NumberedFile(2));
    EXPECT_EQ(recent.Documents().IndexOfHint(NumberedFile(1)), -1);
    // The file list is not cut to 51 and still knows the dropped file.
    EXPECT_EQ(fileList.Count(), 52);

    // Folders obey the same limit.
    for (int i = 1; i <= 52; ++i) recent.AddToRecentLists("/f" + std::to_string(i) + "/x.j420");
    // The earlier files had already added /data, so 53 folders were seen in all; /data and /f1 are
    // the two that dropped out.
    ASSERT_EQ(recent.Folders().Count(), 51);
    EXPECT_EQ(recent.Folders().Item(0).Hint, "/f52");
    EXPECT_EQ(recent.Folders().Item(50).Hint, "/f2");
}

TEST_F(RecentDocuments, AKnownFolderMovesUpAndBecomesTheCurrentFolder) {
    recent.SetCurrentFolder("/home/me/Documents/JOV/data/");
    ASSERT_EQ(recent.CurrentFolder().Count(), 1);
    EXPECT_EQ(recent.CurrentFolder().Item(0).Hint, "/home/me/Documents/JOV/data");
    EXPECT_EQ(recent.CurrentFolder().Item(0).Caption, "data");

    recent.AddToRecentLists("/x/1.j420");
    recent.AddToRecentLists("/y/2.j420");
    // A new file in a known folder: /x moves above /y again without a second entry.
    recent.AddToRecentLists("/x/3.j420");
    EXPECT_EQ(Hints(recent.Folders()), (std::vector<std::string>{"/x", "/y"}));
    EXPECT_EQ(Hints(recent.CurrentFolder()), (std::vector<std::string>{"/x"}));

    // A file directly under the root has "/" as its folder, not an empty name.
    recent.AddToRecentLists("/4.j420");
    EXPECT_EQ(Hints(recent.Folders()), (std::vector<std::string>{"/", "/x", "/y"}));
    EXPECT_EQ(Hints(recent.CurrentFolder()), (std::vector<std::string>{"/"}));

    recent.AddToRecentLists("");
    EXPECT_EQ(recent.Documents().Count(), 4);
}

// Only a file, or a path that names nothing yet, enters the galleries: a
// folder (also through a link) or a name that ends in a folder is no
// document and leaves all three as they were.
TEST_F(RecentDocuments, OnlyFilesAndMissingPathsAreListed) {
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    const std::string base = scratch.path();
    fs::create_directories(base + "/data");
    std::ofstream(base + "/data/run.j420") << "x";
    fs::create_directory_symlink(base + "/data", base + "/folder link");
    fs::create_symlink(base + "/data/run.j420", base + "/file link.j420");
    struct Row {
        std::string path;
        bool listed;
    };
    // A link counts as what it points to, but a listed link keeps its own path. A missing last
    // name is accepted, whereas a path ending in a slash, "." or ".." means a folder even if
    // nothing is there. A device such as /dev/null exists but is no regular file.
    const Row rows[] = {
        {base + "/data/run.j420", true},
        {base + "/file link.j420", true},
        {base + "/data/gone.j420", true},
        {base + "/missing/../run.j420", true},  // a missing folder: a missing file
        {base + "/data", false},
        {base + "/folder link", false},
        {base + "/data/", false},
        {base + "/data/.", false},
        {base + "/missing/..", false},
        {"/dev/null", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(NamesAFileOrNothing(row.path), row.listed);
        TFileList files;
        TRecentDocuments fresh{files};
        // Gives the current folder a known value, so that a refused path can be seen to leave it
        // alone. The lists are new for each row, which makes the expected counts 0 or 1.
        fresh.SetCurrentFolder("/before");
        fresh.AddToRecentLists(row.path);
        EXPECT_EQ(Hints(fresh.Documents()), row.listed ? std::vector<std::string>{row.path} : std::vector<std::string>{});
        EXPECT_EQ(fresh.Folders().Count(), row.listed ? 1 : 0);
        EXPECT_EQ(files.Count(), row.listed ? 1 : 0);
        EXPECT_EQ(fresh.CurrentFolder().Item(0).Hint, row.listed ? FolderOfFile(row.path) : "/before");
    }
}

TEST_F(RecentDocuments, SaveAndRestoreKeepOrderAndPinsInBothGalleries) {
    ScratchFolder scratch;
    const std::string fileName = scratch / RecentDocumentsFileName;
    recent.AddToRecentLists("/a/1.j420");
    recent.AddToRecentLists("/b/2.j420");
    recent.AddToRecentLists("/c/3.j420");
    // The order is 3, 2, 1 from the top, so this pins /b/2.j420 and the next line pins folder /a.
    // Different positions show that the two sets of pins are kept apart.
    recent.Documents().SetPinned(1, true);
    recent.Folders().SetPinned(2, true);
    ASSERT_TRUE(recent.SaveToFile(fileName));

    // Keys are positions in the gallery, 0 at the top, and a pin belongs to the path with the same
    // key.
    EXPECT_EQ(ReadFileText(fileName),
              "[FullPath]\n2=/a/1.j420\n1=/b/2.j420\n0=/c/3.j420\n\n"
              "[Pinned]\n2=0\n1=1\n0=0\n\n"
              "[FolderFullPath]\n2=/a\n1=/b\n0=/c\n\n"
              "[PinnedFolder]\n2=1\n1=0\n0=0\n");

    // A separate file list, to show that restoring fills the galleries without adding files to it.
    TFileList otherList;
    TRecentDocuments restored(otherList);
    restored.RestoreFromFile(fileName);
    EXPECT_EQ(Hints(restored.Documents()), Hints(recent.Documents()));
    EXPECT_EQ(Pins(restored.Documents()), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Hints(restored.Folders()), (std::vector<std::string>{"/c", "/b", "/a"}));
    EXPECT_EQ(Pins(restored.Folders()), (std::vector<bool>{false, false, true}));
    // Captions are not in the saved text; they are worked out again from the path.
    EXPECT_EQ(restored.Documents().Item(0).Caption, "3.j420");
    EXPECT_EQ(restored.Folders().Item(0).Caption, "c");
    EXPECT_EQ(otherList.Count(), 0);
    EXPECT_TRUE(restored.CurrentFolder().Empty());  // the window sets it from LastFileDir
}

TEST_F(RecentDocuments, PathsWithOuterBlanksOrQuotesComeBackUnchanged) {
    ScratchFolder scratch;
    const std::string fileName = scratch / RecentDocumentsFileName;
    // Quotes around a whole value, and blanks, "=" and ";" inside one, are characters an ini
    // reader might strip or treat as syntax. Here they belong to the path and must survive.
    const std::vector<std::string> files{"/d/ trailing .j420", "/d/\"q\"", "'/d/single'", "/d/x=y;z.j420"};
    for (const auto& file : files) recent.AddToRecentLists(file);
    ASSERT_TRUE(recent.SaveToFile(fileName));

    TRecentDocuments restored(fileList);
    restored.RestoreFromFile(fileName);
    EXPECT_EQ(Hints(restored.Documents()), Hints(recent.Documents()));
}

TEST_F(RecentDocuments, AnEmptyDocumentsGalleryLeavesTheFileAsItWas) {
    ScratchFolder scratch;
    const std::string previous = "[FullPath]\n0=/old/file.j420\n";
    const std::string fileName = scratch.write(RecentDocumentsFileName, previous);
    recent.AddToRecentLists("/a/1.j420");
    // Removing the document leaves its folder listed, so the folders alone do not cause a save.
    recent.Documents().Remove(0);  // a clicked entry that no longer existed
    ASSERT_EQ(recent.Folders().Count(), 1);

    // Writing nothing counts as success here; only the text of the file shows that it was left
    // alone.
    EXPECT_TRUE(recent.SaveToFile(fileName));
    EXPECT_EQ(ReadFileText(fileName), previous);

    const std::string absent = scratch / "absent.ini";
    EXPECT_TRUE(recent.SaveToFile(absent));
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(RecentDocuments, AFailedSaveReportsFalse) {
    ScratchFolder scratch;
    recent.AddToRecentLists("/a/1.j420");
    // Saving does not create the parent folder, so the file cannot be opened for writing.
    EXPECT_FALSE(recent.SaveToFile(scratch / "missing folder/jov420-recentdocuments.ini"));
}

TEST_F(RecentDocuments, MissingPathsStayListedAndAMissingFileRestoresNothing) {
    ScratchFolder scratch;
    recent.AddToRecentLists("/a/1.j420");
    // Restoring replaces the contents: the entry added above is gone even though there was no file
    // to read.
    recent.RestoreFromFile(scratch / "absent.ini");
    EXPECT_TRUE(recent.Documents().Empty());
    EXPECT_TRUE(recent.Folders().Empty());

    // Restored paths are not checked against the disk, so files that are currently out of reach
    // keep their place.
    recent.RestoreFromFile(scratch.write("r.ini", "[FullPath]\n0=/no/such/file.j420\n[FolderFullPath]\n0=/no/such\n"));
    EXPECT_EQ(Hints(recent.Documents()), (std::vector<std::string>{"/no/such/file.j420"}));
    EXPECT_EQ(Hints(recent.Folders()), (std::vector<std::string>{"/no/such"}));
}

// 60 keys written highest first, as the viewer writes them; key k holds
// /data/run<k mod 55>.j420, so keys 55..59 repeat the paths of keys 0..4,
// and key 30 is empty. The newest 51 distinct paths come back, newest first.
TEST_F(RecentDocuments, AHandMadeFileWithRepeatsRestoresFiftyOneDistinctItems) {
    std::string text = "[FullPath]\n";
    for (int k = 59; k >= 0; --k) {
        text += std::to_string(k) + "=" + (k == 30 ? std::string() : NumberedFile(k % 55)) + "\n";
    }
    // Pins are matched by key, not by line: 40=1 pins run40 wherever it stands. A value such as x
    // counts as not pinned.
    text += "[Pinned]\n57=1\n2=0\n40=1\n41=x\n";
    // The lines decide the order here, not the key numbers. Read downwards, /b, /a and / each go
    // on top, then /a/ moves /a up again, giving /a, /, /b.
    text += "[FolderFullPath]\n1=/b/\n0=/a\n2=/\n3=/a/\n";
    recent.Restore(IniData::Parse(text));

    const TRecentGallery& documents = recent.Documents();
    ASSERT_EQ(documents.Count(), 51);
    const auto hints = Hints(documents);
    EXPECT_EQ(std::set<std::string>(hints.begin(), hints.end()).size(), 51u);
    EXPECT_EQ(documents.IndexOfHint(""), -1);
    EXPECT_EQ(hints[0], NumberedFile(0));
    EXPECT_EQ(hints[29], NumberedFile(29));
    // Key 30 adds no item, so from here on the run number is one ahead of the index: index 30 is
    // run31 and index 50 is run51. Runs 52 to 54 fall beyond the limit.
    EXPECT_EQ(hints[30], NumberedFile(31));
    EXPECT_EQ(hints[50], NumberedFile(51));
    EXPECT_FALSE(documents.Item(2).Pinned);  // key 2, the later entry of run2, is not pinned (57 was)
    EXPECT_TRUE(documents.Item(documents.IndexOfHint(NumberedFile(40))).Pinned);
    EXPECT_FALSE(documents.Item(documents.IndexOfHint(NumberedFile(41))).Pinned);

    // "/a/" and "/a" are one folder; the root stays "/".
    EXPECT_EQ(Hints(recent.Folders()), (std::vector<std::string>{"/a", "/", "/b"}));
}

}  // namespace
}  // namespace jov::viewer
