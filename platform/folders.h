// The user's folders: documents (see DocumentsFolder), configuration
// ($XDG_CONFIG_HOME, else ~/.config), runtime ($XDG_RUNTIME_DIR, else /tmp)
// and the folder of the running program, each an absolute path without a
// trailing "/", or "" when it cannot be found; and the parts of a file's
// path as written.
#pragma once

#include <string>

namespace jov::platform {

std::string HomeFolder();
// The folder the user's desktop names as the documents folder, found as
// `xdg-user-dir DOCUMENTS` finds it: $XDG_DOCUMENTS_DIR when set (an
// absolute path), else the XDG_DOCUMENTS_DIR line of the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config), else ~/Documents.
std::string DocumentsFolder();
std::string ConfigFolder();
// Our programs' own folder in the configuration folder: <config>/Veltramox
// ("" when there is no config folder). It holds registry.ini, the key
// file and, without a runtime folder, the single-instance lock.
std::string VendorConfigFolder();
std::string RuntimeFolder();
std::string ProgramFolder();
std::string ProgramPath();

// The folder part of a file's path: "." for a bare name, "/" for a name
// in the root folder (the path as written, nothing resolved).
std::string FolderOf(const std::string& path);
// The last name of a path: everything after its last "/".
std::string NameOf(const std::string& path);

// Creates the folder and its missing parents, each new one private (0700);
// true when the folder exists as a folder afterwards.
bool MakePrivateFolders(const std::string& folder);

}  // namespace jov::platform
