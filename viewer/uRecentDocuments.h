// The recently opened data files and their folders, as the backstage page
// offers them: three galleries of items (recent documents, recent folders,
// the current folder), the rules by which an opened file enters them, and
// the file "jov420-recentdocuments.ini" that keeps the first two between
// runs. The Qt gallery only shows these models and passes pin and remove
// clicks back to them.
//
// An item's hint is its identity: the full path of a document, the folder
// (without trailing "/", the root staying "/") of a folder item. Hints are
// compared exactly: on Linux two names that differ only in case are two
// files.
//
// File layout, sections in this order, keys from the highest gallery index
// down to "0" (so the oldest entry comes first):
//
//   [FullPath]        i=<hint of recent document i>
//   [Pinned]          i=1 or 0
//   [FolderFullPath]  i=<hint of recent folder i>
//   [PinnedFolder]    i=1 or 0
//
// Used on the main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inifile.h"

namespace jov::viewer {

inline constexpr const char* RecentDocumentsFileName = "jov420-recentdocuments.ini";
// Items each of the documents and folders galleries holds at most.
inline constexpr std::size_t RecentGalleryLimit = 51;

// One recent document.
struct TFile {
    int ID = 0;             // the list's item count when it was added
    std::string FullPath;
    std::string Path;       // the folder part of FullPath, with its trailing "/"
    std::string FileName;   // the name part
    bool Pinned = false;

    void ChangePin(bool Pin) { Pinned = Pin; }
};

struct TRecentItem {
    std::string Caption;
    std::string Hint;
    std::string Description;
    bool Pinned = false;
};

// An ordered gallery group, index 0 at the top.
class TRecentGallery {
public:
    const std::vector<TRecentItem>& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // std::out_of_range outside 0..Count()-1.
    const TRecentItem& Item(int index) const;

    // The index of the first item with exactly this hint; -1 when none.
    int IndexOfHint(std::string_view hint) const;
    void InsertAtTop(TRecentItem item);
    // Out-of-range indexes are ignored by these three.
    void MoveToTop(int index);
    void Remove(int index);
    void SetPinned(int index, bool pinned);
    void Clear() { items_.clear(); }
    // Removes the last items, pinned or not, until at most `limit` are left.
    void TrimTo(std::size_t limit);

private:
    bool valid(int index) const { return index >= 0 && index < Count(); }

    std::vector<TRecentItem> items_;
};

// Owning list of the documents that entered the recent-documents gallery
// during this run (the gallery, not this list, is what is shown and stored).
class TFileList {
public:
    // Appends a TFile with ID = the count before the append.
    void AddFile(const std::string& filepath, bool Pin);
    // std::out_of_range outside 0..Count()-1.
    const TFile& GetItem(int Index) const;
    int Count() const { return static_cast<int>(items_.size()); }
    // The index of the first item of the gallery group whose hint equals
    // AValue; -1 when none.
    static int GetItemByStr(const TRecentGallery& AGroup, std::string_view AValue);

private:
    std::vector<TFile> items_;
};

// The process's list, empty at start.
extern TFileList RecentFileList;

// Gallery items: caption the last name of the path, hint the path,
// description the names along the path joined by " » " ("/" for the root).
TRecentItem RecentDocumentItem(const std::string& fullPath);
// The folder is taken without its trailing "/" (the root stays "/").
TRecentItem RecentFolderItem(const std::string& folder);
// The folder of a file without trailing "/" ("/" for a file in the root,
// "" for a name without folder).
std::string FolderOfFile(const std::string& file);
// Whether `path` may stand in the recent documents: it names a file (a
// link to one counts), or nothing at all (a missing file stays listed, so
// that a later click can tell it is gone). A folder or any other kind of
// thing is no document, and neither is a path ending in a folder name
// (".", "..", a trailing "/") or one the user may not look into.
bool NamesAFileOrNothing(const std::string& path);

// The three galleries of the backstage page.
class TRecentDocuments {
public:
    // Documents that enter the recent-documents gallery are appended to fileList.
    explicit TRecentDocuments(TFileList& fileList = RecentFileList) : fileList_(fileList) {}

    TRecentGallery& Documents() { return documents_; }
    TRecentGallery& Folders() { return folders_; }
    TRecentGallery& CurrentFolder() { return currentFolder_; }
    const TRecentGallery& Documents() const { return documents_; }
    const TRecentGallery& Folders() const { return folders_; }
    const TRecentGallery& CurrentFolder() const { return currentFolder_; }

    // An opened file: it and its folder go to the top of their galleries
    // (added when new), each gallery keeps its newest RecentGalleryLimit
    // items, and the current folder becomes the file's folder. An empty name,
    // and a path that names neither a file nor nothing (NamesAFileOrNothing),
    // change nothing.
    void AddToRecentLists(const std::string& file);
    // The current-folder gallery holds exactly one item for folder (none
    // for an empty folder name). At start the window sets it to
    // LastFileDir, whether or not the file could be restored.
    void SetCurrentFolder(const std::string& folder);

    // Replaces the documents and folders galleries with the stored ones.
    // Stored entries are taken in file order, each moved to the top, so the
    // galleries come back in the order they were saved. Empty values are
    // skipped; a hint met again moves to the top with the later pin state;
    // each gallery keeps its newest RecentGalleryLimit items. Paths that no
    // longer exist stay listed.
    void Restore(const platform::IniData& ini);
    // Restore from the file; a missing or unreadable file leaves both galleries empty.
    void RestoreFromFile(const std::string& fileName);
    // The stored form of the documents and folders galleries.
    platform::IniData ToIni() const;
    // Replaces the file at once with ToIni(), under the lock other copies of
    // the program take too (platform::UpdateIniFile), so a crash leaves the
    // old or the new file. With an empty documents gallery the file is left
    // as it is (true). False when the file cannot be written, or is there
    // but cannot be read (it is then left as it is); `problem` (when given)
    // then says why. The lock is waited for as `wait` says.
    bool SaveToFile(const std::string& fileName, std::string* problem = nullptr,
                    const platform::StoreLockWait& wait = {}) const;

private:
    TFileList& fileList_;
    TRecentGallery documents_;
    TRecentGallery folders_;
    TRecentGallery currentFolder_;
};

}  // namespace jov::viewer
