// TTargetFile: the file a data file writer creates. Nothing ever appears
// under the final name until the file is complete and on disk, and nothing
// that is there (a file, a link to one) is ever opened, truncated or removed:
//  - the folder is opened once; everything after goes through that
//    descriptor and the file's own descriptor, never again by path;
//  - the data goes into an unnamed file in the target folder (O_TMPFILE)
//    that gets its name by linkat only when complete and synced; linkat
//    refuses an existing name, so a file or link put there meanwhile stays;
//  - where the file system has no unnamed files: a hidden name beside the
//    target, created exclusively (never through a link), then renamed with
//    RENAME_NOREPLACE. A temporary file is removed only while its name
//    still leads to the file this object created.
// An interrupted or failed write therefore leaves nothing: the unnamed file
// goes with its descriptor, a hidden one is removed (or, when the process is
// killed, stays as a hidden temporary name only).
#pragma once

#include <functional>
#include <string>

#include "datafile/PosixFile.h"

namespace jov::devicetool {

struct TTargetFileOptions {
    // False: create the hidden temporary name at once, as where the file
    // system does not support unnamed files.
    bool unnamedTemporary = true;
    // Called once the temporary file exists, before anything is written to
    // it: lets tests race the final name deterministically.
    std::function<void()> afterCreate;
};

class TTargetFile {
public:
    // Opens the folder and creates the temporary file; EFCreateError when
    // the final name exists already or the file cannot be created.
    TTargetFile(const std::string& path, const TTargetFileOptions& options);
    // Discards the temporary file unless commit() named it.
    ~TTargetFile();
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    // A descriptor of the temporary file for writing (a duplicate: the
    // file stays open here for the sync and the naming).
    datafile::PosixFile OpenForWriting() const;
    // Syncs the complete file, gives it the final name (EFCreateError when
    // the name has been taken meanwhile) and syncs the folder.
    void commit();
    // The temporary name beside the target; empty for an unnamed file.
    const std::string& temporaryName() const { return tempName_; }

private:
    // Removes a hidden temporary name that is still ours; closes both descriptors.
    void discard();
    void createUnnamed();
    void createHidden();
    bool temporaryNameIsOurs() const;
    void linkUnnamed();
    void renameHidden();

    std::string path_;
    std::string name_;
    std::string tempName_;
    int folderFd_ = -1;
    int fd_ = -1;
    bool named_ = false;
};

}  // namespace jov::devicetool
