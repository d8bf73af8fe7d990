/*
 * Starts processes, reports the program's version and looks up command line parameters. The
 * version functions go through fileVersion, which knows only the running program, by the version
 * text built into it, and answers zeros for another file. SetCommandLine must run before
 * GetParamValue can find anything; the parameter list they share is guarded by a mutex.
 */
#include "common/ucWinTools.h"

#include <charconv>
#include <filesystem>
#include <mutex>

#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/process.h"

#ifndef JOV_VERSION_TEXT
#error "JOV_VERSION_TEXT (the build's version, e.g. \"1.0.0\") must be defined"
#endif

namespace jov::common {
namespace {

constexpr std::size_t kMaxParamChars = 1000;

struct VersionParts {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
};

// "1.2.3" -> {1, 2, 3}; missing or malformed parts count as 0.
VersionParts parseVersion(std::string_view text) {
    std::uint16_t parts[3] = {0, 0, 0};
    for (auto& part : parts) {
        const std::size_t dot = text.find('.');
        const std::string_view digits = text.substr(0, dot);
        std::uint16_t value = 0;
        // A part counts only when from_chars consumes all of it and the number fits 16 bits: "3b",
        // an empty part and "70000" each leave 0.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size()) part = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

bool isOwnProgram(const std::string& fileName) {
    const std::string own = platform::ProgramPath();
    if (fileName.empty() || own.empty()) return false;
    std::error_code error;
    // Asks the file system rather than comparing text, so a link or a relative path to the program
    // matches as well. An error, such as a missing file, counts as no match.
    return std::filesystem::equivalent(fileName, own, error) && !error;
}

VersionParts fileVersion(const std::string& fileName) {
    return isOwnProgram(fileName) ? parseVersion(JOV_VERSION_TEXT) : VersionParts{};
}

std::string twoDigits(unsigned value) {
    const std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

// At most `count` characters of UTF-8 text (a character is a lead byte with
// its continuation bytes).
std::string firstChars(std::string_view text, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        // The cut falls on the lead byte of the first character too many, so no multi-byte
        // character is split: with count 2, "aéb" gives "aé".
        if (!continuation && chars++ == count) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::mutex commandLineMutex;                // guards commandLineParameters
std::vector<std::string> commandLineParameters;

}  // namespace

bool RunProcessWait(const std::vector<std::string>& argv, int /*windowState*/, int timeoutMs,
                    std::uint32_t& exitCode) {
    return platform::StartProcess(argv, timeoutMs, exitCode);
}

bool RunProcess(const std::vector<std::string>& argv, int windowState, int timeoutMs) {
    std::uint32_t exitCode = 0;
    return RunProcessWait(argv, windowState, timeoutMs, exitCode);
}

std::uint32_t GetFileVersionMS(const std::string& fileName) {
    const VersionParts version = fileVersion(fileName);
    // Major goes to the high 16 bits and minor to the low: 1.2 gives 0x00010002.
    return (static_cast<std::uint32_t>(version.major) << 16) | version.minor;
}

void GetFileVersionParts(const std::string& fileName, std::uint16_t& major, std::uint16_t& minor,
                         std::uint16_t& release) {
    const VersionParts version = fileVersion(fileName);
    major = version.major;
    minor = version.minor;
    release = version.release;
}

std::string GetFileVersionText(const std::string& fileName) {
    const VersionParts version = fileVersion(fileName);
    // Major is not padded: 1.2.3 becomes "1.02.03".
    return std::to_string(version.major) + "." + twoDigits(version.minor) + "." + twoDigits(version.release);
}

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> parameters;
    // Starts at 1 to leave out the program name. The list is built before locking, so the lock
    // covers just the move.
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i] != nullptr ? argv[i] : "");
    const std::lock_guard lock(commandLineMutex);
    commandLineParameters = std::move(parameters);
}

std::string GetParamValue(const std::string& key, const std::string& defaultValue) {
    const std::lock_guard lock(commandLineMutex);
    for (const auto& parameter : commandLineParameters) {
        // The parameter must be longer than the key, so a key without a value is passed over and
        // the search goes on; the first match wins. With key "/f=" the parameter "/f=a.txt" gives
        // "a.txt".
        if (parameter.size() > key.size() &&
            platform::SameTextAscii(std::string_view(parameter).substr(0, key.size()), key)) {
            return firstChars(std::string_view(parameter).substr(key.size()), kMaxParamChars);
        }
    }
    return defaultValue;
}

int GetWindowsVersionCode() { return 0; }

}  // namespace jov::common
