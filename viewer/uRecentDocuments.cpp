#include "viewer/uRecentDocuments.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "common/ucFiles.h"
#include "platform/format.h"

namespace jov::viewer {

TFileList RecentFileList;

namespace {

constexpr std::string_view kDocumentsSection = "FullPath";
constexpr std::string_view kDocumentsPinnedSection = "Pinned";
constexpr std::string_view kFoldersSection = "FolderFullPath";
constexpr std::string_view kFoldersPinnedSection = "PinnedFolder";

// The names along the path, joined by " » ": the root is where every path
// starts, so it adds no separator of its own; the root itself reads "/".
std::string PathDescription(std::string_view path) {
    const std::size_t firstName = path.find_first_not_of('/');
    if (firstName == std::string_view::npos) return std::string(path.empty() ? "" : "/");
    std::string text;
    for (char c : path.substr(firstName)) {
        if (c == '/') text += " \xC2\xBB ";  // " » "
        else text += c;
    }
    return text;
}

// The ini reader trims values and drops matching outer quotes; a path that
// would lose blanks or quotes that way is stored inside double quotes.
std::string StoredValue(const std::string& hint) {
    const bool outerBlanks = platform::TrimBlanks(hint).size() != hint.size();
    const bool quoted = hint.size() >= 2 && hint.front() == hint.back() && (hint.front() == '"' || hint.front() == '\'');
    return outerBlanks || quoted ? "\"" + hint + "\"" : hint;
}

// Moves the item with that hint to the top, adding it first when missing.
// True when it was added.
bool BringToTop(TRecentGallery& gallery, TRecentItem item) {
    const int index = gallery.IndexOfHint(item.Hint);
    if (index >= 0) {
        gallery.MoveToTop(index);
        return false;
    }
    gallery.InsertAtTop(std::move(item));
    return true;
}

// Taking every stored entry in file order to the top and keeping the top
// RecentGalleryLimit items leaves the latest distinct entries, the last one
// on top, each with its latest pin state. So the entries are read from the
// last one back, a hint already taken is passed over, and reading stops
// once the gallery is full: a file of a hundred thousand entries costs the
// reading of about as many as the gallery holds.
void RestoreGallery(TRecentGallery& gallery, const platform::IniData& ini, std::string_view section,
                    std::string_view pinnedSection, TRecentItem (*makeItem)(const std::string&)) {
    gallery.Clear();
    const std::vector<std::string> keys = ini.KeyNames(section);
    std::vector<TRecentItem> latestFirst;
    for (auto key = keys.rbegin(); key != keys.rend() && latestFirst.size() < RecentGalleryLimit; ++key) {
        const std::string value = ini.ReadString(section, *key, "");
        if (value.empty()) continue;
        TRecentItem item = makeItem(value);
        const bool taken = std::any_of(latestFirst.begin(), latestFirst.end(),
                                       [&](const TRecentItem& later) { return later.Hint == item.Hint; });
        if (taken) continue;
        item.Pinned = platform::StrToIntDef(ini.ReadString(pinnedSection, *key, "0"), 0) != 0;
        latestFirst.push_back(std::move(item));
    }
    for (auto item = latestFirst.rbegin(); item != latestFirst.rend(); ++item) gallery.InsertAtTop(std::move(*item));
}

void StoreGallery(platform::IniData& ini, const TRecentGallery& gallery, std::string_view section,
                  std::string_view pinnedSection) {
    for (int i = gallery.Count() - 1; i >= 0; --i) {
        const std::string key = platform::IntToStr(i);
        ini.WriteString(section, key, StoredValue(gallery.Item(i).Hint));
        ini.WriteString(pinnedSection, key, gallery.Item(i).Pinned ? "1" : "0");
    }
}

}  // namespace

// ------------------------------------------------------------ TRecentGallery

const TRecentItem& TRecentGallery::Item(int index) const {
    if (!valid(index)) throw std::out_of_range("recent gallery index out of range");
    return items_[static_cast<std::size_t>(index)];
}

int TRecentGallery::IndexOfHint(std::string_view hint) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Hint == hint) return static_cast<int>(i);
    }
    return -1;
}

void TRecentGallery::InsertAtTop(TRecentItem item) { items_.insert(items_.begin(), std::move(item)); }

void TRecentGallery::MoveToTop(int index) {
    if (!valid(index)) return;
    TRecentItem item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    items_.insert(items_.begin(), std::move(item));
}

void TRecentGallery::Remove(int index) {
    if (valid(index)) items_.erase(items_.begin() + index);
}

void TRecentGallery::SetPinned(int index, bool pinned) {
    if (valid(index)) items_[static_cast<std::size_t>(index)].Pinned = pinned;
}

void TRecentGallery::TrimTo(std::size_t limit) {
    if (items_.size() > limit) items_.resize(limit);
}

// ----------------------------------------------------------------- TFileList

void TFileList::AddFile(const std::string& filepath, bool Pin) {
    TFile file;
    file.ID = Count();
    file.FullPath = filepath;
    file.Path = common::FilePathWithDelim(filepath);
    file.FileName = common::FileNameOnly(filepath);
    file.Pinned = Pin;
    items_.push_back(std::move(file));
}

const TFile& TFileList::GetItem(int Index) const {
    if (Index < 0 || Index >= Count()) throw std::out_of_range("file list index out of range");
    return items_[static_cast<std::size_t>(Index)];
}

int TFileList::GetItemByStr(const TRecentGallery& AGroup, std::string_view AValue) {
    return AGroup.IndexOfHint(AValue);
}

// --------------------------------------------------------------------- items

TRecentItem RecentDocumentItem(const std::string& fullPath) {
    return TRecentItem{common::FileNameOnly(fullPath), fullPath, PathDescription(fullPath), false};
}

TRecentItem RecentFolderItem(const std::string& folder) {
    const std::string hint = common::RemovePathDelim(folder);
    const std::string caption = hint == "/" ? hint : common::FileNameOnly(hint);
    return TRecentItem{caption, hint, PathDescription(hint), false};
}

std::string FolderOfFile(const std::string& file) {
    return common::RemovePathDelim(common::FilePathWithDelim(file));
}

bool NamesAFileOrNothing(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path name = fs::path(path).filename();
    if (name.empty() || name == "." || name == "..") return false;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular;
}

// ---------------------------------------------------------- TRecentDocuments

void TRecentDocuments::AddToRecentLists(const std::string& file) {
    if (file.empty() || !NamesAFileOrNothing(file)) return;
    if (BringToTop(documents_, RecentDocumentItem(file))) fileList_.AddFile(file, false);
    documents_.TrimTo(RecentGalleryLimit);

    const std::string folder = FolderOfFile(file);
    if (folder.empty()) return;
    BringToTop(folders_, RecentFolderItem(folder));
    folders_.TrimTo(RecentGalleryLimit);
    SetCurrentFolder(folder);
}

void TRecentDocuments::SetCurrentFolder(const std::string& folder) {
    currentFolder_.Clear();
    if (!folder.empty()) currentFolder_.InsertAtTop(RecentFolderItem(folder));
}

void TRecentDocuments::Restore(const platform::IniData& ini) {
    RestoreGallery(documents_, ini, kDocumentsSection, kDocumentsPinnedSection, RecentDocumentItem);
    RestoreGallery(folders_, ini, kFoldersSection, kFoldersPinnedSection, RecentFolderItem);
}

void TRecentDocuments::RestoreFromFile(const std::string& fileName) {
    std::string text;
    platform::ReadStore(fileName, text);
    Restore(platform::IniData::Parse(text));
}

platform::IniData TRecentDocuments::ToIni() const {
    platform::IniData ini;
    StoreGallery(ini, documents_, kDocumentsSection, kDocumentsPinnedSection);
    StoreGallery(ini, folders_, kFoldersSection, kFoldersPinnedSection);
    return ini;
}

bool TRecentDocuments::SaveToFile(const std::string& fileName, std::string* problem,
                                  const platform::StoreLockWait& wait) const {
    if (documents_.Empty()) return true;
    return platform::UpdateIniFile(fileName, [this](platform::IniData& ini) { ini = ToIni(); }, nullptr, problem,
                                   wait);
}

}  // namespace jov::viewer
