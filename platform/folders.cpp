/*
 * Finds the user's and the program's folders and handles paths as plain text. Each lookup tries an
 * environment variable first and then a fallback: the account database for the home folder, the
 * user-dirs file and then a fixed name for documents. Documents and configuration build on the
 * home folder, and an empty string carries "not found" from one step to the next. Lookups do not
 * check that a folder exists; only MakePrivateFolders creates any.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/inifile.h"

namespace jov::platform {
namespace {

constexpr std::size_t kUserDirsSizeLimit = 64u << 10;
// Includes the opening quote, so an unquoted assignment does not match and quotedValue starts
// right at the first character of the value.
constexpr std::string_view kDocumentsName = "XDG_DOCUMENTS_DIR=\"";

// A lone "/" is kept, so the root folder does not turn into an empty string.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An unset, empty or relative value gives "", which sends the caller on to its fallback.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return withoutTrailingSlashes(value);
}

// The value of a `XDG_DOCUMENTS_DIR="..."` line (after the opening quote)
// as the shell reads it: `\"`, `\\`, `\$` and `\`` stand for the character
// after the backslash; the value ends at the first other double quote.
std::optional<std::string> quotedValue(std::string_view rest) {
    std::string value;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') return value;
        // A backslash before any other character is kept as it stands, and so is one at the very
        // end.
        if (c == '\\' && i + 1 < rest.size() && std::string_view("\"\\$`").find(rest[i + 1]) != std::string_view::npos) {
            value += rest[++i];
            continue;
        }
        value += c;
    }
    return std::nullopt;  // no closing quote
}

// The documents folder the user-dirs file names, as `xdg-user-dir`
// (which sources the file in a shell) finds it: the last line that assigns
// XDG_DOCUMENTS_DIR a quoted "$HOME/..." or absolute path; other values
// are no folder (the file's own rule) and are passed over.
std::optional<std::string> DocumentsInUserDirs(std::string_view text, const std::string& home) {
    // Only a usable value replaces an earlier one, so a later malformed or relative line does not
    // undo it.
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The line is removed before it is examined, so each continue below still moves on; a last
        // line without a newline uses up the rest.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with(kDocumentsName)) continue;
        const auto value = quotedValue(line.substr(kDocumentsName.size()));
        if (!value) continue;
        // Requires the end or a slash after the name, so "$HOMEWORK" is not taken for the home
        // folder.
        if (*value == "$HOME" || value->starts_with("$HOME/")) {
            // Drops the five characters of "$HOME": with home "/home/u", "$HOME/Texte" becomes
            // "/home/u/Texte".
            found = withoutTrailingSlashes(home + value->substr(5));
        } else if (value->starts_with('/')) {
            found = withoutTrailingSlashes(*value);
        }
    }
    return found;
}

}  // namespace

std::string HomeFolder() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call can return 0 and still find no entry, so found is checked as well. The strings of
    // the entry lie in buffer, and the returned std::string copies the path before the buffer is
    // freed.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

std::string DocumentsFolder() {
    std::string documents = absoluteEnv("XDG_DOCUMENTS_DIR");
    if (!documents.empty()) return documents;
    // Needed for both the "$HOME" values in the file and the last fallback, so without a home
    // folder the search ends here.
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    const std::string config = ConfigFolder();
    std::string text;
    if (!config.empty() && ReadWholeFile(config + "/user-dirs.dirs", text, kUserDirsSizeLimit)) {
        if (auto named = DocumentsInUserDirs(text, home)) return *named;
    }
    return home + "/Documents";
}

std::string ConfigFolder() {
    std::string config = absoluteEnv("XDG_CONFIG_HOME");
    if (!config.empty()) return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string VendorConfigFolder() {
    const std::string config = ConfigFolder();
    return config.empty() ? std::string() : config + "/Veltramox";
}

// Unlike the other lookups this one never returns an empty string.
std::string RuntimeFolder() {
    std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string("/tmp") : runtime;
}

std::string ProgramPath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the returned length sets the end of the string.
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    // FolderOf would turn an empty path into ".", so the failure is passed on before calling it.
    return path.empty() ? std::string() : FolderOf(path);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash at index 0 is the root itself: "/a" gives "/", while "a/b" gives "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Calls itself for the parent first, as mkdir creates a single level. The recursion stops at the
// first path that exists, which keeps its mode, and fails if that is not a folder.
bool MakePrivateFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const auto slash = folder.rfind('/');
    if (slash != std::string::npos && slash != 0 && !MakePrivateFolders(folder.substr(0, slash))) return false;
    // EEXIST counts as success: another process may have created the folder since the stat, or a
    // trailing slash ("/x/y/") made the recursive call create it already.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace jov::platform
