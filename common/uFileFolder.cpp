/*
 * Both folder functions share one path: the documents folder is made sure of first, then JOV and
 * the leaf below it, and failures come back as an empty string.
 */
#include "common/uFileFolder.h"

#include <exception>

#include "common/ucFiles.h"
#include "platform/folders.h"
#include "platform/inifile.h"

namespace jov::common {
namespace {

// <documents>/JOV/<leaf>/ created, or "".
std::string documentsSubFolder(const char* leaf) {
    // Exceptions derived from std::exception end here, so callers only test for an empty result.
    try {
        const std::string documents = platform::DocumentsFolder();
        if (documents.empty() || !ForceDir(documents)) return {};
        const std::string folder = AddPathDelim(documents) + "JOV" + PathDelim + leaf;
        return ForceFolder(folder) ? AddPathDelim(folder) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string GetSettingsFolder() { return documentsSubFolder("settings"); }

std::string GetDataFolder() { return documentsSubFolder("data"); }

bool ForceFolder(const std::string& s) {
    const std::string trimmed(platform::TrimBlanks(s));
    return !trimmed.empty() && ForceDir(trimmed);
}

}  // namespace jov::common
