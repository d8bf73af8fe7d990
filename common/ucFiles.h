// File and folder names in parts, and the few file operations the programs
// need on them. The path delimiter is "/". None of these throws: failures
// answer false or "".
#pragma once

#include <cstdint>
#include <string>

namespace jov::common {

constexpr char PathDelim = '/';

// A file name in parts: path (with or without its trailing "/"), name,
// counter suffix and extension with its dot. ComposeFileName joins them.
struct TFileNameEx {
    std::string path;
    std::string name;
    std::string cnt;
    std::string ext;
};

// The file name field of a record's info block (filled elsewhere).
struct TFileNameV3 {
    std::string root;
    std::string name;
    std::string cnt;
};

// The file exists and is not a folder (links followed).
bool FileExist(const std::string& name);
bool DirExist(const std::string& name);

// s with one trailing "/". "" stays "": an empty folder means "none", never
// the root folder.
std::string AddPathDelim(const std::string& s);
// s without its trailing "/" ("/" itself stays).
std::string RemovePathDelim(const std::string& s);
// The folder part up to and including the last "/"; "" when there is none.
std::string FilePathWithDelim(const std::string& s);
// The part after the last "/".
std::string FileNameOnly(const std::string& s);
// From the last "." of the name part on, dot included; "" when none.
std::string FileExt(const std::string& s);
std::string ExtNoDot(const std::string& s);
// s with its extension replaced by ext (ext given with its dot), or ext
// appended when s has none.
std::string ChangeExt(const std::string& s, const std::string& ext);
// Creates the folder and its parents; true when it exists afterwards.
bool ForceDir(const std::string& s);

// path := folder with "/", name := file name without extension, cnt := "",
// ext := extension with dot. Always true.
bool SplitFileName(TFileNameEx& fn, const std::string& full);
// path with a trailing "/" (none when path is empty), then name, cnt, ext.
std::string ComposeFileName(const TFileNameEx& fn);

// Empties cnt and appends to name the first suffix of "", "_1" ... "_99"
// whose file does not exist yet. False (name unchanged) when all 100 exist.
// The answer can be stale by the time the file is created: to create the
// file, use CreateUniqueEmptyFile.
bool MakeUniqueFileName(TFileNameEx& fn);
// Creates the folder path when missing, then the empty file (an existing
// file is replaced, i.e. emptied). False for an empty path or on failure.
bool CreateEmptyFile(const TFileNameEx& fn);
// MakeUniqueFileName and CreateEmptyFile in one step that never empties a
// file: each candidate is created exclusively (O_CREAT|O_EXCL), so a file
// that another program creates between the check and the creation is left
// alone and the next suffix is tried. On success name carries the suffix
// and cnt is empty; false (name unchanged) for an empty path, when all 100
// candidates exist, or when creating fails for another reason.
bool CreateUniqueEmptyFile(TFileNameEx& fn);

// prefix, serial in decimal, mid, "_", then 2000-01-01 00:00 + days as
// "yymmdd_hhnnss" (rounded to whole milliseconds first). A days value that
// is no date (non-finite, beyond year 9999) counts as 0.
std::string BuildDataFileName(const std::string& prefix, std::uint32_t serial, const std::string& mid, double days);

}  // namespace jov::common
