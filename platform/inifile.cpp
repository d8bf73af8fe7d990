/*
 * Keeps INI text as sections of raw lines, so comments, blank lines and odd spacing survive a load
 * and save, and finds values through hash indexes that ignore ASCII case. Parse builds the lines
 * and their indexes, Serialize joins the lines again, and edits must keep lines and indexes in
 * step. TIniFile answers reads from its copy in memory. A write changes that copy, then goes
 * through UpdateIniFile, which takes the store's lock, reads the file afresh, applies the same
 * change and replaces the file in one step. The saved result then becomes the copy in memory, with
 * what other writers stored meanwhile.
 */
#include "platform/inifile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

#include "platform/folders.h"
#include "platform/storeupdate.h"
#include "platform/targetfile.h"

namespace jov::platform {
namespace {

// Skipped by Parse and not written by Serialize, so a file that starts with it loses it at the
// next save.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A line break inside a name or value would be read back as the start of another line, so each CR
// and LF becomes a blank: "a\r\nb" is stored as "a" and "b" with two blanks between.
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

// ReadInteger's number syntax: [sign] decimal digits, or [sign] "$"/"0x" and
// up to eight hex digits (which may set the sign bit: "$FFFFFFFF" is -1).
std::optional<std::int32_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::int64_t magnitude = 0;
    if (!text.empty() && (text[0] == '$' || (text.size() > 1 && text[0] == '0' && lowerAscii(text[1]) == 'x'))) {
        text.remove_prefix(text[0] == '$' ? 1 : 2);
        // Eight digits are 32 bits, so the sum below cannot overflow. A bare "$" or "0x" is no
        // number.
        if (text.empty() || text.size() > 8) return std::nullopt;
        for (char c : text) {
            const int digit = hexDigit(c);
            if (digit < 0) return std::nullopt;
            magnitude = magnitude * 16 + digit;
        }
        const auto bits = static_cast<std::uint32_t>(magnitude);
        const auto value = static_cast<std::int32_t>(bits);
        // Negating the unsigned bits wraps instead of overflowing: "-$1" gives FFFFFFFF, which is
        // -1, and "-$80000000" stays the smallest integer.
        return negative ? static_cast<std::int32_t>(0u - bits) : value;
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        // One more than the maximum is let through here because "-2147483648" needs it; without
        // the minus sign the check after the loop refuses it.
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Takes off one matching pair, single or double. A lone quote or a mixed pair stays, and blanks
// inside the quotes are kept, which is how a value can begin or end with blanks.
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

// Folds like SameTextAscii compares, so folded texts can serve as map keys. Bytes of non-ASCII
// characters stay as they are: "Ä" and "ä" remain different names.
std::string FoldAscii(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), lowerAscii);
    return folded;
}

std::string_view TrimBlanks(std::string_view text) {
    // Control characters count as blanks too. The cast matters where char is signed: UTF-8 bytes
    // from 0x80 up would be negative there and be trimmed away as blanks.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// ---------------------------------------------------------------- IniData

IniData::Line IniData::Line::Parsed(std::string_view raw) {
    // The raw line is kept whole and key and value are marked by position. For "  Name = Bob" the
    // key begins at 2 with length 4 and the value at 9 with length 3.
    Line line{std::string(raw)};
    const std::string_view trimmed = TrimBlanks(raw);
    const std::size_t equals = trimmed.find('=');
    // Comments, blank lines and text without "=" get no key or value range; they are kept for
    // Serialize alone.
    if (trimmed.starts_with(';') || equals == std::string_view::npos) return line;
    // Offsets into the line's own text (a line is far below 4 GiB: the
    // whole file is below the stores' size limit).
    const auto offset = [&](std::string_view part) { return static_cast<std::uint32_t>(part.data() - raw.data()); };
    const std::string_view key = TrimBlanks(trimmed.substr(0, equals));
    const std::string_view value = TrimBlanks(trimmed.substr(equals + 1));
    line.keyBegin = offset(key);
    line.keyLength = static_cast<std::uint32_t>(key.size());
    // An empty value gets position 0; its length of 0 is what counts.
    line.valueBegin = value.empty() ? 0 : offset(value);
    line.valueLength = static_cast<std::uint32_t>(value.size());
    return line;
}

IniData::Line IniData::Line::Value(std::string_view key, std::string_view value) {
    // The key starts the text, so keyBegin needs no setting. For "Size=10" keyLength is 4 and the
    // value begins at 5, just after the "=".
    Line line{std::string(key) + "=" + std::string(value)};
    line.keyLength = static_cast<std::uint32_t>(key.size());
    line.valueBegin = line.keyLength + 1;
    line.valueLength = static_cast<std::uint32_t>(value.size());
    return line;
}

IniData IniData::Parse(std::string_view text) {
    // New data must already hold one section, the headerless one: lines before the first header go
    // to sections_.back() below.
    IniData data;
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack its line break; find then gives npos, and the whole rest is taken
        // as one line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (raw.ends_with('\r')) raw.remove_suffix(1);

        const std::string_view trimmed = TrimBlanks(raw);
        // The last "]" closes the name, so "[a]b]" names "a]b". What follows it stays in the
        // header text but not in the name. The header test comes before the search for "=", so
        // "[a]=b" opens section "a" and is no value line.
        const std::size_t close = trimmed.rfind(']');
        if (trimmed.starts_with('[') && close != std::string_view::npos) {
            Section section;
            section.header = std::string(raw);
            section.name = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
            data.addSection(std::move(section));
            continue;
        }
        Section& section = data.sections_.back();
        section.lines.push_back(Line::Parsed(raw));
        section.indexLine(section.lines.size() - 1);
    }
    return data;
}

std::string IniData::Serialize() const {
    std::string text;
    for (const auto& section : sections_) {
        // The first section is the part before any header, so it has none to write. Lines end in
        // LF whatever the source used, and the last line gets one as well.
        if (&section != &sections_.front()) text += section.header + '\n';
        for (const auto& line : section.lines) text += line.text + '\n';
    }
    return text;
}

namespace {

// FNV-1a over the bytes with ASCII letters in lower case.
std::size_t FoldedHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        // Folding must agree with SameTextAscii: two keys that compare equal have to start probing
        // at the same slot, or the index would miss one of them.
        hash ^= static_cast<unsigned char>(lowerAscii(c));
        hash *= 1099511628211ull;
    }
    // slotOf uses just the low bits, so some of the high ones are mixed into them.
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace

// Gives the slot that holds the key, or the empty slot where it belongs. An entry is the line's
// position plus one, so that 0 can mean empty. The table must not be empty or full: the mask needs
// a size that is a power of two, and the probe for an absent key ends at an empty slot.
std::size_t IniData::KeyIndex::slotOf(const std::vector<Line>& lines, std::string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = FoldedHash(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        if (entry == 0 || SameTextAscii(lines[entry - 1].key(), key)) return slot;
    }
}

std::size_t IniData::KeyIndex::find(const std::vector<Line>& lines, std::string_view key) const {
    // Before the first key there may be no slots at all, and slotOf cannot work on an empty table.
    if (count_ == 0) return npos;
    const std::uint32_t entry = slots_[slotOf(lines, key)];
    return entry == 0 ? npos : entry - 1;
}

void IniData::KeyIndex::add(const std::vector<Line>& lines, std::size_t position) {
    const Line& line = lines[position];
    if (!line.isValue()) return;
    // At most half full, so a probe ends soon at an empty slot.
    if ((count_ + 1) * 2 > slots_.size()) grow(lines);
    const std::size_t slot = slotOf(lines, line.key());
    if (slots_[slot] != 0) return;  // the first line of a key wins
    slots_[slot] = static_cast<std::uint32_t>(position + 1);
    ++count_;
}

void IniData::KeyIndex::grow(const std::vector<Line>& lines) {
    // Starting at 16 and doubling keeps the size a power of two, as the mask in slotOf requires.
    // After the swap slots_ is the new, zeroed table. The entries are distinct keys, so each finds
    // an empty slot, and count_ stays the same.
    std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), 0);
    old.swap(slots_);
    for (const std::uint32_t entry : old) {
        if (entry != 0) slots_[slotOf(lines, lines[entry - 1].key())] = entry;
    }
}

void IniData::KeyIndex::rebuild(const std::vector<Line>& lines) {
    slots_.clear();
    count_ = 0;
    // Goes from top to bottom, since add keeps the first line it meets for a key.
    for (std::size_t i = 0; i < lines.size(); ++i) add(lines, i);
}

// The pointer goes into the section's lines and is good until lines are inserted or erased.
const IniData::Line* IniData::Section::find(std::string_view key) const {
    const std::size_t position = keys.find(lines, key);
    return position == KeyIndex::npos ? nullptr : &lines[position];
}

IniData::Line* IniData::Section::find(std::string_view key) {
    return const_cast<Line*>(std::as_const(*this).find(key));
}

IniData::Section* IniData::findSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniData::Section* IniData::findSection(std::string_view name) const {
    // The map holds folded names, so the name asked for must be trimmed and folded the same way.
    const auto found = sectionIndex_.find(FoldAscii(TrimBlanks(name)));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

void IniData::addSection(Section section) {
    // Must come before push_back: the size at this moment is the position the new section will
    // get.
    sectionIndex_.try_emplace(FoldAscii(section.name), sections_.size());  // the first one wins
    sections_.push_back(std::move(section));
}

void IniData::reindexSections() {
    sectionIndex_.clear();
    // Starts at 1 because section 0, the lines before the first header, has no name to be found
    // by.
    for (std::size_t i = 1; i < sections_.size(); ++i) sectionIndex_.try_emplace(FoldAscii(sections_[i].name), i);
}

std::optional<std::string> IniData::FindRaw(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    if (found == nullptr) return std::nullopt;
    const Line* line = found->find(TrimBlanks(key));
    if (line == nullptr) return std::nullopt;
    return std::string(line->value());
}

std::string IniData::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const auto raw = FindRaw(section, key);
    // The default is for a missing section or key; a key that is there with nothing after "="
    // gives "".
    return raw ? std::string(withoutOuterQuotes(*raw)) : std::string(defaultValue);
}

void IniData::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Section, key and value are trimmed because Parse trims them as well; otherwise the copy in
    // memory would differ from the same text read back.
    const std::string sectionName = withoutLineBreaks(TrimBlanks(section));
    const std::string keyName = withoutLineBreaks(TrimBlanks(key));
    const std::string text = withoutLineBreaks(TrimBlanks(value));
    if (keyName.empty()) return;

    Section* target = findSection(sectionName);
    if (target == nullptr) {
        Section& previous = sections_.back();
        // A file with no lines and no sections gets its first header without a blank line above
        // it.
        const bool fileEmpty = sections_.size() == 1 && previous.lines.empty();
        if (!fileEmpty && (previous.lines.empty() || !isBlankLine(previous.lines.back().text))) {
            previous.lines.push_back(Line{});  // a blank line between sections
        }
        addSection(Section{"[" + sectionName + "]", sectionName, {}, {}});
        // addSection may have moved all sections, so the reference to the previous one is no
        // longer valid and the new one is fetched again.
        target = &sections_.back();
    }
    // The line is replaced where it stands and its key stays equal, so the index needs no update.
    // Blanks around the key and the "=" are not kept: "Size = 5" becomes "Size=10".
    if (Line* line = target->find(keyName)) {
        *line = Line::Value(line->key(), text);  // the key keeps the case it was written with
        return;
    }
    // After the last non-blank line, so the blank line before the next
    // section stays where it is. Only blank lines (never values) follow it,
    // so the key index stays valid.
    auto position = target->lines.end();
    while (position != target->lines.begin() && isBlankLine(std::prev(position)->text)) --position;
    const auto inserted = target->lines.insert(position, Line::Value(keyName, text));
    target->indexLine(static_cast<std::size_t>(inserted - target->lines.begin()));
}

bool IniData::SectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool IniData::ValueExists(std::string_view section, std::string_view key) const {
    return FindRaw(section, key).has_value();
}

std::vector<std::string> IniData::SectionNames() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        // Sections that share a name are listed once, in the spelling of the first, which is the
        // one findSection gives.
        if (seen.insert(FoldAscii(sections_[i].name)).second) names.push_back(sections_[i].name);
    }
    return names;
}

std::vector<std::string> IniData::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* found = findSection(section);
    if (found == nullptr) return names;
    // A key's first line is the one its index entry names.
    for (std::size_t i = 0; i < found->lines.size(); ++i) {
        const Line& line = found->lines[i];
        if (line.isValue() && found->keys.find(found->lines, line.key()) == i) names.emplace_back(line.key());
    }
    return names;
}

void IniData::EraseSection(std::string_view section) {
    const Section* found = findSection(section);
    if (found == nullptr) return;
    // Removes one section, not all of that name. The ones behind it move down a place, so the
    // stored positions must be built anew.
    sections_.erase(sections_.begin() + (found - sections_.data()));
    reindexSections();  // a later section of that name is the first one now
}

void IniData::DeleteKey(std::string_view section, std::string_view key) {
    Section* found = findSection(section);
    if (found == nullptr) return;
    const Line* line = found->find(TrimBlanks(key));
    if (line == nullptr) return;
    // The line's position comes from the pointer, before the erase makes it invalid. Lines further
    // down move up, which also makes the old index entries wrong.
    found->lines.erase(found->lines.begin() + (line - found->lines.data()));
    found->reindex();  // a later line of that key is the first one now
}

// ---------------------------------------------------------------- TIniFile

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string contents;
    ReadStore(fileName_, contents);
    data_ = IniData::Parse(contents);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    return data_.ReadString(section, key, defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
    const auto raw = data_.FindRaw(section, key);
    if (!raw) return defaultValue;
    // Text that is not wholly a number gives the default: "12abc" does, and so does a quoted
    // number with a blank inside the quotes.
    return parseInteger(withoutOuterQuotes(*raw)).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any number but 0 is true. Words such as "true" are no integers and give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return saveChange([&](IniData& data) { data.WriteString(section, key, value); });
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::EraseSection(std::string_view section) {
    return saveChange([&](IniData& data) { data.EraseSection(section); });
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    return saveChange([&](IniData& data) { data.DeleteKey(section, key); });
}

bool TIniFile::UpdateFile() {
    std::string contents;
    switch (ReadStore(fileName_, contents)) {
        // The values held so far stay when the file cannot be read. A missing file is no failure.
        case StoreState::Unreadable: return false;
        case StoreState::Missing:
        case StoreState::Read: break;
    }
    data_ = IniData::Parse(contents);
    return true;
}

bool TIniFile::saveChange(const std::function<void(IniData&)>& change) {
    // The change runs twice, here and on the fresh file contents in UpdateIniFile, so it must
    // depend on nothing but its argument and give the same edit each time. Because of this first
    // run the new value can be read back from memory even when saving fails.
    change(data_);
    IniData saved;
    if (!UpdateIniFile(fileName_, change, &saved)) return false;
    data_ = std::move(saved);
    return true;
}

bool UpdateIniFile(const std::string& fileName, const std::function<void(IniData&)>& change, IniData* saved,
                   std::string* problem, const StoreLockWait& wait) {
    std::string why;
    const bool written = [&] {
        // Held from before the read until after the write. Otherwise two programs could both read
        // the old file, and the second write would drop the first one's change.
        const StoreLock lock = StoreLock::ForStore(fileName, wait);
        if (!lock.held()) {
            why = lock.problem();
            return false;
        }
        RemoveStoreLeftovers(fileName);
        std::string contents;
        // Going on with empty contents would replace the whole file by this one change. A missing
        // file is different: it is created with the change in it.
        if (ReadStore(fileName, contents, &why) == StoreState::Unreadable) {
            why = "it is there but cannot be read (" + why + ")";
            return false;
        }
        IniData current = IniData::Parse(contents);
        change(current);
        if (!WriteFileAtomically(fileName, current.Serialize(), 0644, ReplaceMode::KeepPermissions, &why)) return false;
        // Handed over after the write succeeded, so on failure the caller's data is untouched.
        if (saved != nullptr) *saved = std::move(current);
        return true;
    }();
    if (problem != nullptr) *problem = written ? std::string() : why;
    return written;
}

// ---------------------------------------------------------------- whole files

bool ReadWholeFile(const std::string& fileName, std::string& contents, std::size_t maxBytes) {
    // A store that is a FIFO or a device is never read and never waited on.
    const TRegularFileOpen opened = OpenRegularFileForReading(fileName);
    if (opened.fd < 0) return false;
    // The result is kept aside so that the descriptor is closed whether reading worked or not.
    const bool read = ReadToEnd(opened.fd, contents, maxBytes);
    close(opened.fd);
    return read;
}

namespace {

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        // One call may write less than asked, so the rest is tried again. On failure errno is left
        // for the caller to report.
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

mode_t replacementMode(const std::string& fileName, unsigned newFileMode, ReplaceMode rule) {
    constexpr mode_t kPermissionBits = 0777;
    struct stat existing {};
    // lstat looks at the name itself, so a symbolic link is not followed and gets the mode for new
    // files, as does a missing file. The mask drops set-user-ID, set-group-ID and sticky bits:
    // 04755 becomes 0755.
    if (rule == ReplaceMode::KeepPermissions && lstat(fileName.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & kPermissionBits;
    }
    return static_cast<mode_t>(newFileMode) & kPermissionBits;
}

}  // namespace

bool WriteFileAtomically(const std::string& fileName, std::string_view contents, unsigned newFileMode,
                         ReplaceMode rule, std::string* problem) {
    if (fileName.empty() || fileName.back() == '/') {
        if (problem != nullptr) *problem = "it names no file";
        return false;
    }
    const mode_t mode = replacementMode(fileName, newFileMode, rule);
    try {
        TTargetFileOptions options;
        options.existing = TExistingTarget::Replace;
        // The folder is synced separately below, so that its failure does not count as a failed
        // write.
        options.syncFolder = false;
        TargetFile file(fileName, options);
        // The mode chosen here, not the one TargetFile would keep: only
        // permission bits, and never a link's.
        if (fchmod(file.descriptor(), mode) != 0 || !writeAll(file.descriptor(), contents)) {
            throw ETargetFileError(ETargetFileError::Step::Write, fileName, errno);
        }
        file.commit();
    } catch (const ETargetFileError& error) {
        if (problem != nullptr) {
            *problem = std::string(error.step() == ETargetFileError::Step::Create ? "it cannot be created: "
                                                                                  : "it cannot be written: ") +
                       std::strerror(error.error());
        }
        return false;
    }
    // The new file is in place: a folder that cannot be synced takes
    // nothing back from that (the name lasts through a crash or not).
    try {
        SyncFolder(FolderOf(fileName));
    } catch (const ETargetFileError&) {
    }
    return true;
}

}  // namespace jov::platform
