#include "platform/inifile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace jov::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string withoutLineBreaks(std::string_view text) {
    std::string result(text);
    std::replace_if(result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return result;
}

bool isBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The original's StrToIntDef: [sign] decimal digits, or [sign] "$"/"0x" and
// up to eight hex digits (which may set the sign bit, as there).
std::optional<std::int32_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::int64_t magnitude = 0;
    if (!text.empty() && (text[0] == '$' || (text.size() > 1 && text[0] == '0' && lowerAscii(text[1]) == 'x'))) {
        text.remove_prefix(text[0] == '$' ? 1 : 2);
        if (text.empty() || text.size() > 8) return std::nullopt;
        for (char c : text) {
            const int digit = hexDigit(c);
            if (digit < 0) return std::nullopt;
            magnitude = magnitude * 16 + digit;
        }
        const auto bits = static_cast<std::uint32_t>(magnitude);
        const auto value = static_cast<std::int32_t>(bits);
        return negative ? static_cast<std::int32_t>(0u - bits) : value;
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string_view withoutOuterQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// ---------------------------------------------------------------- IniData

IniData IniData::Parse(std::string_view text) {
    IniData data;
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (raw.ends_with('\r')) raw.remove_suffix(1);

        const std::string_view trimmed = TrimBlanks(raw);
        const std::size_t close = trimmed.rfind(']');
        if (trimmed.starts_with('[') && close != std::string_view::npos) {
            Section section;
            section.header = std::string(raw);
            section.name = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
            data.sections_.push_back(std::move(section));
            continue;
        }
        Line line{std::string(raw), {}, {}};
        const std::size_t equals = trimmed.find('=');
        if (!trimmed.starts_with(';') && equals != std::string_view::npos) {
            line.key = std::string(TrimBlanks(trimmed.substr(0, equals)));
            line.value = std::string(TrimBlanks(trimmed.substr(equals + 1)));
        }
        data.sections_.back().lines.push_back(std::move(line));
    }
    return data;
}

std::string IniData::Serialize() const {
    std::string text;
    for (const auto& section : sections_) {
        if (&section != &sections_.front()) text += section.header + '\n';
        for (const auto& line : section.lines) text += line.text + '\n';
    }
    return text;
}

IniData::Section* IniData::findSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniData::Section* IniData::findSection(std::string_view name) const {
    const std::string_view wanted = TrimBlanks(name);
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        if (SameTextAscii(sections_[i].name, wanted)) return &sections_[i];
    }
    return nullptr;
}

std::optional<std::string> IniData::FindRaw(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    if (found == nullptr) return std::nullopt;
    const std::string_view wanted = TrimBlanks(key);
    for (const auto& line : found->lines) {
        if (line.isValue() && SameTextAscii(line.key, wanted)) return line.value;
    }
    return std::nullopt;
}

std::string IniData::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const auto raw = FindRaw(section, key);
    return raw ? std::string(withoutOuterQuotes(*raw)) : std::string(defaultValue);
}

void IniData::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = withoutLineBreaks(TrimBlanks(section));
    const std::string keyName = withoutLineBreaks(TrimBlanks(key));
    const std::string text = withoutLineBreaks(TrimBlanks(value));
    if (keyName.empty()) return;

    Section* target = findSection(sectionName);
    if (target == nullptr) {
        Section& previous = sections_.back();
        const bool fileEmpty = sections_.size() == 1 && previous.lines.empty();
        if (!fileEmpty && (previous.lines.empty() || !isBlankLine(previous.lines.back().text))) {
            previous.lines.push_back(Line{});  // a blank line between sections
        }
        sections_.push_back(Section{"[" + sectionName + "]", sectionName, {}});
        target = &sections_.back();
    }
    for (auto& line : target->lines) {
        if (line.isValue() && SameTextAscii(line.key, keyName)) {
            line.value = text;
            line.text = line.key + "=" + text;
            return;
        }
    }
    // After the last non-blank line, so the blank line before the next
    // section stays where it is.
    auto position = target->lines.end();
    while (position != target->lines.begin() && isBlankLine(std::prev(position)->text)) --position;
    target->lines.insert(position, Line{keyName + "=" + text, keyName, text});
}

bool IniData::SectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool IniData::ValueExists(std::string_view section, std::string_view key) const {
    return FindRaw(section, key).has_value();
}

std::vector<std::string> IniData::SectionNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& name) { return SameTextAscii(name, sections_[i].name); });
        if (!seen) names.push_back(sections_[i].name);
    }
    return names;
}

std::vector<std::string> IniData::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* found = findSection(section);
    if (found == nullptr) return names;
    for (const auto& line : found->lines) {
        if (!line.isValue()) continue;
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& name) { return SameTextAscii(name, line.key); });
        if (!seen) names.push_back(line.key);
    }
    return names;
}

void IniData::EraseSection(std::string_view section) {
    const Section* found = findSection(section);
    if (found != nullptr) sections_.erase(sections_.begin() + (found - sections_.data()));
}

void IniData::DeleteKey(std::string_view section, std::string_view key) {
    Section* found = findSection(section);
    if (found == nullptr) return;
    const std::string_view wanted = TrimBlanks(key);
    auto& lines = found->lines;
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const Line& l) { return l.isValue() && SameTextAscii(l.key, wanted); });
    if (line != lines.end()) lines.erase(line);
}

// ---------------------------------------------------------------- TIniFile

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string contents;
    if (ReadWholeFile(fileName_, contents)) data_ = IniData::Parse(contents);
    else data_ = IniData::Parse({});
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    return data_.ReadString(section, key, defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
    const auto raw = data_.FindRaw(section, key);
    if (!raw) return defaultValue;
    return parseInteger(withoutOuterQuotes(*raw)).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    data_.WriteString(section, key, value);
    return UpdateFile();
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::EraseSection(std::string_view section) {
    data_.EraseSection(section);
    return UpdateFile();
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    data_.DeleteKey(section, key);
    return UpdateFile();
}

bool TIniFile::UpdateFile() { return WriteFileAtomically(fileName_, data_.Serialize()); }

// ---------------------------------------------------------------- whole files

bool ReadWholeFile(const std::string& fileName, std::string& contents, std::size_t maxBytes) {
    // A store that is a FIFO or a device is never read and never waited on.
    const TRegularFileOpen opened = OpenRegularFileForReading(fileName);
    if (opened.fd < 0) return false;
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{opened.fd};
    std::string buffer;
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(opened.fd, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (count == 0) break;
        if (buffer.size() + static_cast<std::size_t>(count) > maxBytes) return false;
        buffer.append(chunk, static_cast<std::size_t>(count));
    }
    contents = std::move(buffer);
    return true;
}

namespace {

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& fileName, std::string_view contents, unsigned newFileMode) {
    if (fileName.empty() || fileName.back() == '/') return false;
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";

    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat existing {};
    const auto mode = stat(fileName.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode;
    const bool written = fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, contents) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), fileName.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace jov::platform
