/*
 * Wraps the platform's target file so that its failures surface as data file errors; the writer
 * works on a descriptor from OpenForWriting, and commit belongs after the last write.
 */
#include "devicetool/TargetFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "datafile/uDataFile1V0.h"

namespace jov::devicetool {
namespace {

// The same failure as the data file's own error.
[[noreturn]] void Rethrow(const platform::ETargetFileError& error) {
    if (error.step() == platform::ETargetFileError::Step::Write) throw datafile::EWriteError(error.what());
    throw datafile::EFCreateError(error.what());
}

platform::TTargetFileOptions Refusing(TTargetFileOptions options) {
    // Overrides the caller's choice, so no option can let a write replace an existing file.
    options.existing = platform::TExistingTarget::Refuse;
    return options;
}

platform::TargetFile Open(const std::string& path, const TTargetFileOptions& options) try {
    return platform::TargetFile(path, Refusing(options));
} catch (const platform::ETargetFileError& error) {
    Rethrow(error);
}

}  // namespace

TTargetFile::TTargetFile(const std::string& path, const TTargetFileOptions& options) : file_(Open(path, options)) {}

datafile::PosixFile TTargetFile::OpenForWriting() const {
    // The duplicate can be closed by the writer while file_ keeps its own descriptor for commit;
    // exec does not inherit it.
    const int fd = ::fcntl(file_.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        throw datafile::EFCreateError("Cannot create file \"" + file_.path() + "\": " + std::strerror(errno));
    }
    return datafile::PosixFile::Adopt(fd, file_.path());
}

void TTargetFile::commit() {
    try {
        file_.commit();
    } catch (const platform::ETargetFileError& error) {
        Rethrow(error);
    }
}

}  // namespace jov::devicetool
