/*
 * Keeps a tree of keys with text and number values in one text file. RegistryData is the form in
 * memory: keys_ holds the keys in order of first appearance, while keyIndex_, knownPaths_ and the
 * valueIndex of a key are lookups by folded name that must be kept in step with it. RegistryFile
 * loads the file, or changes it by a locked read, change and rewrite of the whole. TRegistry works
 * on one open key: values are read from the snapshot taken at opening, and a write goes to the
 * file first, then into the snapshot.
 */
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/storeupdate.h"

namespace jov::platform {
namespace {

constexpr std::string_view kFileComment =
    "; Veltramox per-user settings. Strings in double quotes (\\\\ \\\" \\n \\r escaped),\n"
    "; numbers as dword:<8 hex digits>. Written by the programs; edit with care.\n";
constexpr std::string_view kDwordPrefix = "dword:";

bool startsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// "a\b" lies below "a" (not below "ab").
bool isBelow(std::string_view path, std::string_view parent) {
    // The empty parent is the root, and every other path lies below it. In the next line the
    // length is tested first, which keeps path[parent.size()] in range.
    if (parent.empty()) return !path.empty();
    return path.size() > parent.size() && path[parent.size()] == '\\' && startsWithText(path, parent);
}

// The escapes must match those parseQuoted accepts. Line breaks have to be escaped because Parse
// splits the file at each '\n' before it looks at quotes.
std::string quotedText(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': result += "\\\\"; break;
            case '"': result += "\\\""; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            default: result += c;
        }
    }
    return result + '"';
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the
// closing quote. nullopt for an unknown escape or a missing closing quote.
std::optional<std::string> parseQuoted(std::string_view text, std::size_t& pos) {
    std::string result;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return result;
        }
        if (c != '\\') {
            result += c;
            continue;
        }
        // A backslash takes the next character with it, so an escaped quote does not end the text.
        // A backslash at the very end has no partner and fails.
        if (++pos >= text.size()) return std::nullopt;
        switch (text[pos]) {
            case '\\': result += '\\'; break;
            case '"': result += '"'; break;
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parseDword(std::string_view digits) {
    // Always eight digits as written: a line cut short is rejected, not
    // read as a smaller number.
    if (digits.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // For "0000002a" the value stays 0 over the six zeros, then becomes 2, then 2 * 16 + 10 =
        // 42. Eight digits fill 32 bits at most, so nothing overflows.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

struct ValueLine {
    std::string name;
    RegValue value;
};

// `"name"="text"`, `"name"=dword:0000002a` or `@=...`; nullopt when the line
// does not have exactly that shape.
std::optional<ValueLine> parseValueLine(std::string_view line) {
    ValueLine result;
    std::size_t pos = 0;
    // "@" is the value with the empty name: result.name stays empty, and Serialize writes "@" for
    // it again.
    if (line.starts_with('@')) {
        pos = 1;
    } else if (line.starts_with('"')) {
        auto name = parseQuoted(line, pos);
        if (!name) return std::nullopt;
        result.name = std::move(*name);
    } else {
        return std::nullopt;
    }
    std::string_view rest = TrimBlanks(line.substr(pos));
    if (!rest.starts_with('=')) return std::nullopt;
    rest = TrimBlanks(rest.substr(1));
    if (rest.starts_with('"')) {
        std::size_t end = 0;
        auto text = parseQuoted(rest, end);
        // Only blanks may follow the closing quote; a line such as "x"="a" b is rejected as a
        // whole instead of being read as "a".
        if (!text || !TrimBlanks(rest.substr(end)).empty()) return std::nullopt;
        result.value = std::move(*text);
        return result;
    }
    if (!startsWithText(rest, kDwordPrefix)) return std::nullopt;
    const auto dword = parseDword(rest.substr(kDwordPrefix.size()));
    if (!dword) return std::nullopt;
    result.value = *dword;
    return result;
}

std::string valueText(const RegValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return quotedText(*text);
    char digits[16];
    // Padded to eight digits because parseDword takes no other length: 42 is written as
    // dword:0000002a.
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(std::get<std::uint32_t>(value)));
    return std::string(kDwordPrefix) + digits;
}

}  // namespace

// ---------------------------------------------------------------- RegistryData

std::string RegistryData::NormalizeKey(std::string_view key) {
    // Drops empty parts, so "\a\\b\" becomes "a\b" and "\" becomes the empty path, the root.
    // Letter case is kept here; lookups fold it later.
    std::string result;
    while (!key.empty()) {
        const std::size_t end = key.find('\\');
        const std::string_view part = key.substr(0, end);
        key.remove_prefix(end == std::string_view::npos ? key.size() : end + 1);
        if (part.empty()) continue;
        if (!result.empty()) result += '\\';
        result += part;
    }
    return result;
}

RegistryData RegistryData::Parse(std::string_view text) {
    RegistryData data;
    constexpr std::size_t kNoKey = std::string::npos;
    // A position stays right while later headers append to keys_.
    std::size_t currentKey = kNoKey;  // position in keys_; kNoKey: values here belong to no key
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.starts_with(';')) continue;
        if (line.starts_with('[')) {
            // Reset before the header is checked, so the values under a broken header such as "[a"
            // are skipped and not added to the key before it.
            currentKey = kNoKey;
            if (!line.ends_with(']')) continue;
            const std::string key = NormalizeKey(line.substr(1, line.size() - 2));
            if (key.empty()) continue;
            // A header that occurs twice leads to the same position: the values are merged, and
            // the later one wins for a name given twice.
            currentKey = data.positionOfKey(key);
            continue;
        }
        if (currentKey == kNoKey) continue;
        // A line that does not parse is skipped. Update writes back only what was parsed, so such
        // lines, like comments added by hand, are gone after the next change.
        if (auto value = parseValueLine(line)) data.keys_[currentKey].set(value->name, std::move(value->value));
    }
    return data;
}

std::string RegistryData::Serialize() const {
    std::string text(kFileComment);
    // Only keys in keys_ get a header. A parent known merely through "a\b" is not written; Parse
    // finds it again from the longer path.
    for (const auto& key : keys_) {
        text += "\n[" + key.path + "]\n";
        for (const auto& [name, value] : key.values) {
            text += (name.empty() ? std::string("@") : quotedText(name)) + "=" + valueText(value) + "\n";
        }
    }
    return text;
}

std::optional<std::size_t> RegistryData::Key::position(std::string_view name) const {
    // An empty index means fewer than kIndexFrom values, where a plain scan is used. From that
    // size on the index must cover every value, or existing ones would seem missing and be added
    // twice.
    if (valueIndex.empty()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (SameTextAscii(values[i].first, name)) return i;
        }
        return std::nullopt;
    }
    const auto found = valueIndex.find(FoldAscii(name));
    return found == valueIndex.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

const RegValue* RegistryData::Key::find(std::string_view name) const {
    const auto index = position(name);
    return index ? &values[*index].second : nullptr;
}

RegValue* RegistryData::Key::find(std::string_view name) {
    return const_cast<RegValue*>(std::as_const(*this).find(name));
}

void RegistryData::Key::set(std::string_view name, RegValue value) {
    // An existing value keeps its place and the spelling of its name; only the content changes.
    if (RegValue* existing = find(name)) {
        *existing = std::move(value);
        return;
    }
    values.emplace_back(std::string(name), std::move(value));
    // The value that reaches kIndexFrom has the index built for all values so far; each later one
    // adds just its own entry.
    if (values.size() == kIndexFrom) reindex();
    else if (values.size() > kIndexFrom) valueIndex.emplace(FoldAscii(values.back().first), values.size() - 1);
}

void RegistryData::Key::erase(std::size_t index) {
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
    // All later values move down by one, so their indexed positions are wrong: after erasing 2 of
    // 0..4, the old 3 and 4 are 2 and 3.
    reindex();
}

void RegistryData::Key::reindex() {
    valueIndex.clear();
    // Leaves the index empty when the count has dropped below the limit, which sends position()
    // back to scanning.
    if (values.size() < kIndexFrom) return;
    for (std::size_t i = 0; i < values.size(); ++i) valueIndex.emplace(FoldAscii(values[i].first), i);
}

RegistryData::Key* RegistryData::findKey(std::string_view normalized) {
    return const_cast<Key*>(std::as_const(*this).findKey(normalized));
}

const RegistryData::Key* RegistryData::findKey(std::string_view normalized) const {
    // Finds only keys with an entry in keys_. For a parent known just through its subkeys this
    // gives null, although KeyExists says true.
    const auto found = keyIndex_.find(FoldAscii(normalized));
    return found == keyIndex_.end() ? nullptr : &keys_[found->second];
}

RegistryData::Key& RegistryData::keyFor(std::string_view normalized) { return keys_[positionOfKey(normalized)]; }

std::size_t RegistryData::positionOfKey(std::string_view normalized) {
    const std::string folded = FoldAscii(normalized);
    // One lookup both searches and reserves: keys_.size() is the position the new key gets from
    // the push_back below, so no key may be appended in between.
    const auto [entry, added] = keyIndex_.try_emplace(folded, keys_.size());
    if (!added) return entry->second;
    // The key and its parents, from the longest path up to the first one
    // known already (whose parents are known too).
    for (std::string_view path = folded; knownPaths_.insert(std::string(path)).second;) {
        // For "a\b\c" with "a" known, "a\b\c" and "a\b" are inserted, then the insertion of "a"
        // fails and ends the loop.
        const std::size_t cut = path.rfind('\\');
        if (cut == std::string_view::npos) break;
        path = path.substr(0, cut);
    }
    keys_.push_back(Key{std::string(normalized), {}, {}});
    return keys_.size() - 1;
}

bool RegistryData::KeyExists(std::string_view key) const {
    const std::string path = NormalizeKey(key);
    return path.empty() || knownPaths_.contains(FoldAscii(path));  // the root always exists
}

void RegistryData::CreateKey(std::string_view key) {
    const std::string path = NormalizeKey(key);
    if (!path.empty()) keyFor(path);
}

const RegValue* RegistryData::FindValue(std::string_view key, std::string_view name) const {
    // The result points into this object, so use it before the next change to the data.
    const Key* found = findKey(NormalizeKey(key));
    return found == nullptr ? nullptr : found->find(name);
}

void RegistryData::SetValue(std::string_view key, std::string_view name, RegValue value) {
    const std::string path = NormalizeKey(key);
    if (path.empty()) return;  // the root holds no values
    keyFor(path).set(name, std::move(value));
}

bool RegistryData::DeleteValue(std::string_view key, std::string_view name) {
    Key* found = findKey(NormalizeKey(key));
    if (found == nullptr) return false;
    const auto index = found->position(name);
    if (!index) return false;
    // The key stays even when its last value goes, and Serialize still writes its header.
    found->erase(*index);
    return true;
}

std::vector<std::string> RegistryData::SubKeyNames(std::string_view key) const {
    const std::string parent = NormalizeKey(key);
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& k : keys_) {
        if (!isBelow(k.path, parent)) continue;
        const std::size_t start = parent.empty() ? 0 : parent.size() + 1;
        // With parent "a" and path "a\b\c", start is 2 and the next backslash is at 3, which gives
        // "b". Without a further backslash the length is huge and substr stops at the end.
        std::string name = k.path.substr(start, k.path.find('\\', start) - start);
        // Several keys can share a subkey, as "a\b" and "a\b\c" do; it is listed once, spelled as
        // first met.
        if (seen.insert(FoldAscii(name)).second) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> RegistryData::ValueNames(std::string_view key) const {
    std::vector<std::string> names;
    if (const Key* found = findKey(NormalizeKey(key))) {
        for (const auto& entry : found->values) names.push_back(entry.first);
    }
    return names;
}

// ---------------------------------------------------------------- RegistryFile

std::string DefaultRegistryFile() {
    // Without a folder the name is empty, and a RegistryFile with an empty name loads as empty and
    // refuses updates.
    const std::string folder = VendorConfigFolder();
    return folder.empty() ? std::string() : folder + "/registry.ini";
}

RegistryFile::RegistryFile(std::string fileName) : fileName_(std::move(fileName)) {}

RegistryData RegistryFile::Load() const {
    std::string contents;
    // A file that cannot be read looks the same to the caller as an empty one. No lock is taken:
    // the store is replaced by rename, so a reader gets the old or the new contents, not a
    // mixture.
    if (fileName_.empty() || ReadStore(fileName_, contents) != StoreState::Read) return {};
    return RegistryData::Parse(contents);
}

bool RegistryFile::Update(const std::function<void(RegistryData&)>& change) const {
    if (fileName_.empty()) return false;
    std::error_code error;
    // The error is not looked at; whether the work goes on is decided by the lock.
    std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path(), error);
    // The lock file, not the store itself: the store is replaced by rename,
    // so a lock on it would be held on a file that no longer has the name.
    const StoreLock lock = StoreLock::OnLockFile(fileName_ + ".lock");
    if (!lock.held()) {
        std::fprintf(stderr, "settings file %s is not written: %s\n", fileName_.c_str(), lock.problem().c_str());
        return false;
    }
    RemoveStoreLeftovers(fileName_);
    std::string contents;
    // Stops here because going on with empty data would replace the whole store by this one
    // change. The other states go on, with empty contents when nothing was read.
    if (ReadStore(fileName_, contents) == StoreState::Unreadable) return false;
    RegistryData data = RegistryData::Parse(contents);
    // The change is applied to what the file holds now, under the lock, so values written by
    // others since a caller's snapshot are kept.
    change(data);
    return WriteFileAtomically(fileName_, data.Serialize(), 0600, ReplaceMode::UseNewMode);
}

// ---------------------------------------------------------------- TRegistry

TRegistry::TRegistry(std::string fileName) : file_(std::move(fileName)) {}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    // Closing first means that a failed open leaves no key open, not the previous one.
    CloseKey();
    const std::string path = RegistryData::NormalizeKey(key);
    snapshot_ = file_.Load();
    if (!snapshot_.KeyExists(path)) {
        // The key is created in the file and then in the snapshot, which was loaded before it
        // existed. A key that exists is opened without writing, so a file that cannot be written
        // shows only at the first write.
        if (!canCreate || !file_.Update([&](RegistryData& data) { data.CreateKey(path); })) return false;
        snapshot_.CreateKey(path);
    }
    currentKey_ = path;
    open_ = true;
    writable_ = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    CloseKey();
    const std::string path = RegistryData::NormalizeKey(key);
    snapshot_ = file_.Load();
    if (!snapshot_.KeyExists(path)) return false;
    // writable_ stays false from CloseKey, which makes writeValue refuse.
    currentKey_ = path;
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    writable_ = false;
    currentKey_.clear();
    snapshot_ = RegistryData();
}

// Reads the file afresh and takes the path from the root, whatever key is open.
bool TRegistry::KeyExists(std::string_view key) const { return file_.Load().KeyExists(key); }

bool TRegistry::ValueExists(std::string_view name) const {
    return open_ && snapshot_.FindValue(currentKey_, name) != nullptr;
}

bool TRegistry::TryReadString(std::string_view name, std::string& value) const {
    if (!open_) return false;
    // get_if gives null for a null pointer as well as for another type, so a missing value and a
    // number both end in false, with the caller's variable untouched.
    const auto* text = std::get_if<std::string>(snapshot_.FindValue(currentKey_, name));
    if (text == nullptr) return false;
    value = *text;
    return true;
}

bool TRegistry::TryReadInteger(std::string_view name, std::int32_t& value) const {
    if (!open_) return false;
    const auto* dword = std::get_if<std::uint32_t>(snapshot_.FindValue(currentKey_, name));
    if (dword == nullptr) return false;
    // The 32 bits are kept and read as signed: dword:ffffffff gives -1, the reverse of
    // WriteInteger.
    value = static_cast<std::int32_t>(*dword);
    return true;
}

bool TRegistry::TryReadBool(std::string_view name, bool& value) const {
    std::int32_t number = 0;
    if (!TryReadInteger(name, number)) return false;
    value = number != 0;
    return true;
}

bool TRegistry::writeValue(std::string_view name, RegValue value) {
    if (!open_ || !writable_ || currentKey_.empty()) return false;  // the root holds no values
    // The file comes first, so a failed update leaves the snapshot as it was. SetValue makes the
    // key again if it has gone from the file meanwhile. The value is copied here because the
    // snapshot needs it afterwards.
    if (!file_.Update([&](RegistryData& data) { data.SetValue(currentKey_, name, value); })) return false;
    snapshot_.SetValue(currentKey_, name, std::move(value));
    return true;
}

bool TRegistry::WriteString(std::string_view name, std::string_view value) {
    return writeValue(name, std::string(value));
}

bool TRegistry::WriteInteger(std::string_view name, std::int32_t value) {
    return writeValue(name, static_cast<std::uint32_t>(value));
}

// Stored as a number, so TryReadInteger reads it too; TryReadBool takes any number but 0 as true.
bool TRegistry::WriteBool(std::string_view name, bool value) { return writeValue(name, value ? 1u : 0u); }

bool TRegistry::GetKeyNames(std::vector<std::string>& names) const {
    if (!open_) return false;
    // These are names as of the opening plus own writes; subkeys others add later show only after
    // the key is opened again.
    names = snapshot_.SubKeyNames(currentKey_);
    return true;
}

bool TRegistry::GetValueNames(std::vector<std::string>& names) const {
    if (!open_) return false;
    names = snapshot_.ValueNames(currentKey_);
    return true;
}

}  // namespace jov::platform
