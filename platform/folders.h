// The user's folders: documents ($XDG_DOCUMENTS_DIR, else ~/Documents),
// configuration ($XDG_CONFIG_HOME, else ~/.config), runtime
// ($XDG_RUNTIME_DIR, else /tmp) and the folder of the running program.
// Every result is an absolute path without a trailing "/", or "" when it
// cannot be found.
#pragma once

#include <string>

namespace jov::platform {

std::string HomeFolder();
std::string DocumentsFolder();
std::string ConfigFolder();
std::string RuntimeFolder();
std::string ProgramFolder();
std::string ProgramPath();

}  // namespace jov::platform
