/*
 * Splits file names into folder, name and extension by text alone, and creates files and folders
 * through POSIX calls and std::filesystem. The name functions share nameStart and extDot, so they
 * agree on where the name begins and which dot counts. Both functions that look for an unused name
 * build each candidate from the caller's original name and write the winner back only on success;
 * the creating one lets the open call itself decide whether the name is free.
 */
#include "common/ucFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ucConvert.h"
#include "platform/datetime.h"

namespace jov::common {
namespace {

constexpr int kUniqueCandidates = 100;  // "", "_1" ... "_99"

std::string uniqueSuffix(int index) { return index == 0 ? std::string() : "_" + std::to_string(index); }

std::size_t nameStart(const std::string& s) {
    const std::size_t slash = s.rfind(PathDelim);
    return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot in s, or npos.
std::size_t extDot(const std::string& s) {
    // A dot inside a folder name is no extension: in "/a.b/c" the last dot is at 2 but the name
    // starts at 5, so the answer is npos. A leading dot does count, so ".jov" is all extension.
    const std::size_t dot = s.rfind('.');
    return (dot == std::string::npos || dot < nameStart(s)) ? std::string::npos : dot;
}

enum class CreateOutcome { Created, Exists, Failed };

// flags is O_EXCL, which makes an existing name fail with EEXIST, or O_TRUNC, which empties an
// existing file. A failing close counts as Failed too, so Created means that both steps succeeded.
CreateOutcome createFile(const std::string& name, int flags) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) return errno == EEXIST ? CreateOutcome::Exists : CreateOutcome::Failed;
    return close(fd) == 0 ? CreateOutcome::Created : CreateOutcome::Failed;
}

TFileNameEx withSuffix(const TFileNameEx& fn, int index) {
    TFileNameEx candidate = fn;
    candidate.cnt.clear();
    candidate.name += uniqueSuffix(index);
    return candidate;
}

}  // namespace

bool FileExist(const std::string& name) {
    struct stat info {};
    return !name.empty() && stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirExist(const std::string& name) {
    struct stat info {};
    return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string AddPathDelim(const std::string& s) {
    if (s.empty() || s.back() == PathDelim) return s;
    return s + PathDelim;
}

std::string RemovePathDelim(const std::string& s) {
    if (s.size() > 1 && s.back() == PathDelim) return s.substr(0, s.size() - 1);
    return s;
}

std::string FilePathWithDelim(const std::string& s) { return s.substr(0, nameStart(s)); }

std::string FileNameOnly(const std::string& s) { return s.substr(nameStart(s)); }

std::string FileExt(const std::string& s) {
    const std::size_t dot = extDot(s);
    return dot == std::string::npos ? std::string() : s.substr(dot);
}

std::string ExtNoDot(const std::string& s) {
    const std::string ext = FileExt(s);
    return ext.empty() ? ext : ext.substr(1);
}

std::string ChangeExt(const std::string& s, const std::string& ext) {
    const std::size_t dot = extDot(s);
    return (dot == std::string::npos ? s : s.substr(0, dot)) + ext;
}

bool ForceDir(const std::string& s) {
    if (s.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(s, error);
    // create_directories returns false for a folder that was already there, so this test decides
    // instead of its return value.
    return DirExist(s);
}

bool SplitFileName(TFileNameEx& fn, const std::string& full) {
    fn.path = FilePathWithDelim(full);
    fn.ext = FileExt(full);
    const std::string nameAndExt = FileNameOnly(full);
    // "/d/a.tar.gz" gives ext ".gz" and name "a.tar"; cutting by the length of ext works because
    // ext is the end of the name part.
    fn.name = nameAndExt.substr(0, nameAndExt.size() - fn.ext.size());
    fn.cnt.clear();
    return true;
}

std::string ComposeFileName(const TFileNameEx& fn) { return AddPathDelim(fn.path) + fn.name + fn.cnt + fn.ext; }

bool MakeUniqueFileName(TFileNameEx& fn) {
    fn.cnt.clear();
    for (int index = 0; index < kUniqueCandidates; ++index) {
        const TFileNameEx candidate = withSuffix(fn, index);
        if (!FileExist(ComposeFileName(candidate))) {
            fn = candidate;
            return true;
        }
    }
    return false;
}

bool CreateEmptyFile(const TFileNameEx& fn) {
    if (fn.path.empty()) return false;
    if (!DirExist(fn.path) && !ForceDir(fn.path)) return false;
    return createFile(ComposeFileName(fn), O_TRUNC) == CreateOutcome::Created;
}

bool CreateUniqueEmptyFile(TFileNameEx& fn) {
    if (fn.path.empty()) return false;
    if (!DirExist(fn.path) && !ForceDir(fn.path)) return false;
    for (int index = 0; index < kUniqueCandidates; ++index) {
        const TFileNameEx candidate = withSuffix(fn, index);
        switch (createFile(ComposeFileName(candidate), O_EXCL)) {
            case CreateOutcome::Created: fn = candidate; return true;
            // Only a taken name moves on to the next suffix; another failure, such as a missing
            // write permission, ends the search at once.
            case CreateOutcome::Exists: continue;
            case CreateOutcome::Failed: return false;
        }
    }
    return false;
}

std::string BuildDataFileName(const std::string& prefix, std::uint32_t serial, const std::string& mid, double days) {
    platform::DateTimeFields fields;
    if (!platform::DecodeDateTime(kDateTime2000 + days, fields)) platform::DecodeDateTime(kDateTime2000, fields);
    char stamp[32];
    // Prefix "A", serial 7, mid "x" and days 1.5 give "A7x_000102_120000".
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d%02d", fields.year % 100, fields.month, fields.day,
                  fields.hour, fields.minute, fields.second);
    return prefix + std::to_string(serial) + mid + "_" + stamp;
}

}  // namespace jov::common
