// Everything under a folder as lstat sees it (type, mode, the bytes of a
// file, the target of a link), so a test can prove that an operation changed
// exactly what it should: no other file touched, no mode changed, no
// temporary file left behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/ScratchFolder.h"

namespace jov::testing {

struct FolderEntry {
    char type = '?';        // 'f' file, 'd' folder, 'l' link, '?' anything else
    unsigned mode = 0;      // all mode bits below the type (07777)
    std::string contents;   // a file's bytes, a link's target
    bool operator==(const FolderEntry&) const = default;
};

// Relative path -> entry.
using FolderSnapshot = std::map<std::string, FolderEntry>;

inline FolderSnapshot SnapshotFolder(const std::string& root) {
    FolderSnapshot snapshot;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().string();
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        FolderEntry entry;
        entry.mode = info.st_mode & 07777;
        if (S_ISREG(info.st_mode)) {
            entry.type = 'f';
            entry.contents = ReadFileText(path);
        } else if (S_ISDIR(info.st_mode)) {
            entry.type = 'd';
        } else if (S_ISLNK(info.st_mode)) {
            entry.type = 'l';
            entry.contents = std::filesystem::read_symlink(it->path(), error).string();
            error.clear();
        }
        snapshot[it->path().lexically_relative(root).string()] = entry;
    }
    return snapshot;
}

// "a: changed" lines for every entry that differs (empty when none does).
inline std::string SnapshotDifferences(const FolderSnapshot& before, const FolderSnapshot& after) {
    std::string differences;
    for (const auto& [path, entry] : before) {
        const auto found = after.find(path);
        if (found == after.end()) differences += path + ": removed\n";
        else if (!(found->second == entry)) differences += path + ": changed\n";
    }
    for (const auto& [path, entry] : after) {
        if (!before.contains(path)) differences += path + ": added\n";
    }
    return differences;
}

}  // namespace jov::testing
