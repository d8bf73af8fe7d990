// Ini files with the rules of the Windows "private profile" functions, as
// the settings and layout files expect:
//  - "[Section]" headers and "key=value" lines; section names and keys are
//    compared ignoring ASCII case and trimmed of blanks;
//  - values are trimmed; a value in matching single or double quotes is read
//    without them; there is no escaping of any kind;
//  - the first occurrence wins: of a repeated section, of a repeated key;
//  - lines starting with ";" are comments, lines without "=" are no values;
//    both, and blank lines, are kept as they are when the file is written;
//  - keys keep the order in which they were written; a new key goes after
//    the last value of its section, a new section at the end of the file.
// Unlike QSettings nothing is sorted, escaped or rewritten that was not
// changed. Texts are kept as bytes (our programs write UTF-8); a leading
// UTF-8 byte order mark is dropped. Lines end in "\n" when written; "\r\n"
// is accepted when read.
//
// IniData is the parsed text and knows nothing of files; TIniFile adds the
// file: it loads once when constructed and saves every change at once. The
// programs may run more than once and share their ini files, so a change is
// saved as the registry saves one: under the store's lock (a private lock
// file beside it, waited for a few seconds at most) the file is read again,
// only the changed key (or section) is applied to what is there now, and
// the result replaces the file through an unnamed temporary file that gets
// the name when complete. A crash leaves the old or the new file, never half
// of one and no temporary file, and no object writes back values it read
// before another program changed them. A file that is there but cannot be
// read is never written, and a symbolic link in the file's place is neither
// read nor written (ReadStore). Sections and keys are found through
// indexes, so reading a file of a hundred thousand keys takes time in
// proportion to its size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/storeupdate.h"

namespace jov::platform {

class IniData {
public:
    static IniData Parse(std::string_view text);
    std::string Serialize() const;

    // The value as stored (trimmed, quotes kept); nullopt when the section
    // or the key is missing.
    std::optional<std::string> FindRaw(std::string_view section, std::string_view key) const;
    // The value with matching outer quotes removed, or the default.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Creates the section and the key when missing. Line breaks in any of the
    // three texts become blanks (they would otherwise start new lines and so
    // new keys or sections); the value is stored trimmed.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    // Removes the first section of that name with all its lines.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    // One line as read; a value line also knows where its (trimmed) key and
    // value lie in the text, so a file of many keys holds each once.
    struct Line {
        std::string text;
        std::uint32_t keyBegin = 0;
        std::uint32_t keyLength = 0;  // 0: not a value (a comment, a blank line, a line without "=" or key)
        std::uint32_t valueBegin = 0;
        std::uint32_t valueLength = 0;

        static Line Parsed(std::string_view raw);
        static Line Value(std::string_view key, std::string_view value);
        bool isValue() const { return keyLength != 0; }
        std::string_view key() const { return std::string_view(text).substr(keyBegin, keyLength); }
        std::string_view value() const { return std::string_view(text).substr(valueBegin, valueLength); }
    };
    // Positions of a section's value lines by key, ignoring ASCII case:
    // open addressing over the lines' own key texts, so an entry costs four
    // bytes and no allocation, and a file of a hundred thousand keys is
    // indexed as it is read. The first line of a key is the one indexed.
    class KeyIndex {
    public:
        static constexpr std::size_t npos = static_cast<std::size_t>(-1);
        std::size_t find(const std::vector<Line>& lines, std::string_view key) const;
        // Indexes the value line at `position` unless its key is indexed.
        void add(const std::vector<Line>& lines, std::size_t position);
        void rebuild(const std::vector<Line>& lines);

    private:
        // The slot of `key`: the one holding it, else the empty one where
        // it would go.
        std::size_t slotOf(const std::vector<Line>& lines, std::string_view key) const;
        void grow(const std::vector<Line>& lines);

        std::vector<std::uint32_t> slots_;  // line position + 1; 0: empty; a power of two in size
        std::size_t count_ = 0;
    };
    struct Section {
        std::string header;  // the header line as read; empty for the lines before the first header
        std::string name;
        std::vector<Line> lines;
        // A new key is inserted only before trailing blank lines, so the
        // positions of value lines never shift but by a removal.
        KeyIndex keys;

        // The first value line of that key (trimmed already).
        const Line* find(std::string_view key) const;
        Line* find(std::string_view key);
        void indexLine(std::size_t position) { keys.add(lines, position); }
        void reindex() { keys.rebuild(lines); }
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    void addSection(Section section);
    void reindexSections();

    // sections_[0]: the lines before the first header; present in every
    // instance, the default-constructed (empty) one too.
    std::vector<Section> sections_ = std::vector<Section>(1);
    // Folded name -> position in sections_ of the first section of that
    // name (sections_[0] is never found), so that reading a key takes the
    // same time in a file of one key as in one of a hundred thousand.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
};

class TIniFile {
public:
    // Reads the file now (platform::ReadStore); a missing or unreadable file
    // gives an empty one.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else (and a number
    // outside the 32-bit range) gives the default.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // An integer other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Each write saves the file at once; false when it cannot be saved (the
    // change then stays in this object only). After a save the object holds
    // the file as saved, with what other programs wrote meanwhile. The
    // folder of the file must exist.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const { return data_.SectionExists(section); }
    bool ValueExists(std::string_view section, std::string_view key) const { return data_.ValueExists(section, key); }
    void ReadSections(std::vector<std::string>& names) const { names = data_.SectionNames(); }
    void ReadSection(std::string_view section, std::vector<std::string>& keys) const { keys = data_.KeyNames(section); }
    bool EraseSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view key);

    // Every change reaches the file at once, so there is nothing to flush:
    // this reads the file again, so the object sees what other programs
    // wrote. False (contents unchanged) when the file is there but cannot be
    // read.
    bool UpdateFile();

private:
    // Applies change to this object and to the file as it is now.
    bool saveChange(const std::function<void(IniData&)>& change);

    std::string fileName_;
    IniData data_;
};

// Whole-file helpers. The stores read through ReadStore (storeupdate.h);
// this reads any regular file, through a link too, at most maxBytes; false
// when the file is missing, unreadable, not a regular file or larger.
bool ReadWholeFile(const std::string& fileName, std::string& contents, std::size_t maxBytes = kStoreSizeLimit);
// How the mode of a replaced file is chosen. Only permission bits (0777) are
// ever carried over, never setuid, setgid or sticky, and only from a regular
// file: the mode of a symbolic link (or of what it points to) says nothing
// about the store that replaces it.
enum class ReplaceMode {
    KeepPermissions,  // an existing regular file's permission bits, else newFileMode
    UseNewMode,       // always newFileMode
};
// Writes an unnamed temporary file in fileName's folder (TargetFile), syncs
// it and puts it in fileName's place in one step. False (and fileName
// untouched, no temporary file left) on any failure; `problem` (when given)
// then says why. A process killed meanwhile leaves nothing behind, except
// on a file system without unnamed files, where a hidden temporary name
// may stay (RemoveStoreLeftovers clears it at the next save).
bool WriteFileAtomically(const std::string& fileName, std::string_view contents, unsigned newFileMode = 0644,
                         ReplaceMode rule = ReplaceMode::KeepPermissions, std::string* problem = nullptr);

// Changes an ini file as TIniFile saves a change: under the store's lock
// (StoreLock::ForStore, waited for as `wait` says) the file is read again,
// change() edits what is there now, and the result replaces the file
// atomically (WriteFileAtomically, permissions kept). What an interrupted
// save left beside it is removed first. False, with the file untouched,
// when the lock cannot be had, the file is there but cannot be read, or it
// cannot be written; `problem` (when given) then says why, "" on success.
// On success `saved` (when given) receives the contents as written.
bool UpdateIniFile(const std::string& fileName, const std::function<void(IniData&)>& change, IniData* saved = nullptr,
                   std::string* problem = nullptr, const StoreLockWait& wait = {});

// ASCII case-insensitive equality, as the profile functions compare names.
bool SameTextAscii(std::string_view a, std::string_view b);
// The text with ASCII letters in lower case: equal for names SameTextAscii
// finds equal, so it can key an index of names.
std::string FoldAscii(std::string_view text);
// Trims characters up to and including the blank (control characters too).
std::string_view TrimBlanks(std::string_view text);

}  // namespace jov::platform
