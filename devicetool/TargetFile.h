// TTargetFile: the file a data file writer creates, on the platform's target
// file (platform/targetfile.h): nothing ever appears under the final name
// until the file is complete and on disk, and nothing that is there (a file,
// a link to one) is ever opened, truncated or removed. A name taken before
// or while the file is written fails the write and stays as it is. Failures
// come as the data file's errors: EFCreateError when the file cannot be
// created or named, EWriteError when it cannot be synced.
#pragma once

#include <string>

#include "datafile/PosixFile.h"
#include "platform/targetfile.h"

namespace jov::devicetool {

// unnamedTemporary and afterCreate are for tests; a taken name is always refused.
using TTargetFileOptions = platform::TTargetFileOptions;

class TTargetFile {
public:
    // Opens the folder and creates the temporary file; EFCreateError when
    // the final name exists already or the file cannot be created.
    TTargetFile(const std::string& path, const TTargetFileOptions& options);

    // A descriptor of the temporary file for writing (a duplicate: the
    // file stays open here for the sync and the naming).
    datafile::PosixFile OpenForWriting() const;
    // Syncs the complete file, gives it the final name (EFCreateError when
    // the name has been taken meanwhile) and syncs the folder.
    void commit();
    // The temporary name beside the target; empty for an unnamed file.
    const std::string& temporaryName() const { return file_.temporaryName(); }

private:
    platform::TargetFile file_;
};

}  // namespace jov::devicetool
