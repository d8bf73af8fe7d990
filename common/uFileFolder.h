// The folders below the user's documents folder that both programs share:
// "JOV/settings" for settings files and "JOV/data" for read-out files.
#pragma once

#include <string>

namespace jov::common {

// <documents>/JOV/settings/, created with its parents (the documents folder
// too), with a trailing "/"; "" when there is no documents folder or a folder
// cannot be created.
std::string GetSettingsFolder();
// <documents>/JOV/data/, the same way.
std::string GetDataFolder();

// False when s is empty after trimming blanks; else ForceDir of the trimmed text.
bool ForceFolder(const std::string& s);

}  // namespace jov::common
