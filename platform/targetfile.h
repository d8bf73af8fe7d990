// TargetFile: a file that appears under its final name only when it is
// complete and on disk, written by the device tool's data file writer and by
// the viewer's exports.
//  - the folder is opened once; everything after goes through that
//    descriptor and the file's own descriptor, never again by path;
//  - the data goes into an unnamed file in the target folder (O_TMPFILE)
//    that gets its name by linkat only when complete and synced, so a
//    process that is killed (SIGTERM, a crash) leaves nothing behind: the
//    unnamed file goes with its last descriptor;
//  - where the file system has no unnamed files: a hidden name beside the
//    target (".<name>.<random>.tmp"), created exclusively (never through a
//    link). A temporary name is removed only while it still leads to the
//    file this object created; only a killed process leaves one behind.
// What happens to a name that is taken is the caller's choice: the device
// tool never touches one (linkat and RENAME_NOREPLACE refuse it, also when
// it was taken while the file was written); an export replaces a file of
// that name in one rename, keeping its permission bits.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jov::platform {

// A failure of a target file. what() is "Cannot create file "<path>": <the
// system's message>" (or "Cannot write file ...").
class ETargetFileError : public std::runtime_error {
public:
    enum class Step { Create, Write };
    ETargetFileError(Step step, const std::string& path, int error);
    Step step() const { return step_; }
    const std::string& path() const { return path_; }
    int error() const { return error_; }

private:
    Step step_;
    std::string path_;
    int error_;
};

enum class TExistingTarget {
    Refuse,   // a taken name fails at once, or at commit when taken meanwhile
    Replace,  // the file of that name is replaced at commit
};

struct TTargetFileOptions {
    // False: create the hidden temporary name at once, as where the file
    // system does not support unnamed files.
    bool unnamedTemporary = true;
    TExistingTarget existing = TExistingTarget::Refuse;
    // Permission bits of a new file; unset: 0666 less the umask. A replaced
    // regular file keeps its own bits.
    std::optional<mode_t> mode;
    // False: commit leaves the folder unsynced, for a caller that names many
    // files in one folder and syncs it once (SyncFolder) when all are named.
    bool syncFolder = true;
    // Called once the temporary file exists, before anything is written to
    // it: lets tests race the final name deterministically.
    std::function<void()> afterCreate;
};

class TargetFile {
public:
    // Opens the folder and creates the temporary file; throws
    // ETargetFileError (Create) when it cannot, or when the name is taken
    // and the options refuse a taken name.
    TargetFile(const std::string& path, const TTargetFileOptions& options);
    // Discards the temporary file unless commit() named it.
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // The temporary file, open for writing; owned by this object.
    int descriptor() const { return fd_; }
    // A path that opens the temporary file, for a library that writes to a
    // file name: the descriptor's /proc link, or the hidden name.
    std::string openablePath() const;
    // Syncs the complete file, gives it the final name and (unless the
    // options say otherwise) syncs the folder. Throws ETargetFileError:
    // Write when the data cannot be synced, Create when the name cannot be
    // given (taken meanwhile under TExistingTarget::Refuse, a folder in the
    // way); the temporary file is then discarded.
    void commit();
    // Removes a hidden temporary name that is still ours and closes the
    // descriptors; the target stays as it was. Nothing after commit.
    void discard() noexcept;

    const std::string& path() const { return path_; }
    // The temporary name beside the target; empty for an unnamed file.
    const std::string& temporaryName() const { return tempName_; }

private:
    void createUnnamed();
    void createHidden();
    void applyMode(const TTargetFileOptions& options);
    bool temporaryNameIsOurs() const;
    void name();
    void linkUnnamed();
    void replaceThroughHiddenName();
    void renameHidden();
    [[noreturn]] void fail(ETargetFileError::Step step, int error);

    std::string path_;
    std::string name_;
    std::string tempName_;
    TExistingTarget existing_ = TExistingTarget::Refuse;
    bool syncFolder_ = true;
    int folderFd_ = -1;
    int fd_ = -1;
    bool named_ = false;
};

// Whether a folder entry is a hidden temporary name this class gives beside
// a target named `name` (only a killed process leaves one behind).
bool IsHiddenTemporaryName(std::string_view entry, std::string_view name);

// Syncs a folder, so that the names given in it last through a crash.
// Throws ETargetFileError (Write) when it cannot.
void SyncFolder(const std::string& folder);

}  // namespace jov::platform
