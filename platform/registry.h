// The per-user registry: a typed key/value store in one file,
// $XDG_CONFIG_HOME/Veltramox/registry.ini (default ~/.config), shared by
// both programs. Keys are paths of names separated by "\"
// ("Software\Veltramox\JOV"; a leading "\" means the same); key and value
// names compare ignoring ASCII case and keep the case they were created with.
// A value is a string or a dword, so reading one type where the other is
// stored can answer "not there" and the caller's default holds.
//
// File layout (the regedit export style), one section per key that was
// created or holds values, parents implied:
//
//   [Software\Veltramox\JOV]
//   "FileDir"="/home/me/Documents/JOV/data/"
//   "ComportSearch"=dword:00000002
//
// Strings and names are in double quotes with "\\", "\"", "\n" and "\r"
// escaped; a dword has exactly eight hex digits; "@" names a key's unnamed
// value; ";" starts a comment line.
// Reading never fails: a line that does not parse (a cut-off last line, a
// string without its closing quote, a value outside any key) is skipped and
// the rest is kept; an unreadable file reads as empty. Writes lock the file
// against the other program, re-read it, apply the change and replace the
// file through an unnamed temporary file named when complete, so a reader
// sees the old or the new file, never half of one. A file that is there but cannot be read (too
// large, no permission, a read error) is never written: the write fails and
// the file keeps every setting it holds. The file is always mode 0600.
// Keys and values are found through hash indexes, so loading a store of
// tens of thousands of entries takes time in proportion to its size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace jov::platform {

// A string or a dword.
using RegValue = std::variant<std::string, std::uint32_t>;

// The parsed store; knows nothing of files.
class RegistryData {
public:
    static RegistryData Parse(std::string_view text);
    std::string Serialize() const;

    // The key itself or any key below it was created.
    bool KeyExists(std::string_view key) const;
    void CreateKey(std::string_view key);
    // nullptr when the key or the value is missing.
    const RegValue* FindValue(std::string_view key, std::string_view name) const;
    // Creates the key when missing; replaces a value of either type.
    void SetValue(std::string_view key, std::string_view name, RegValue value);
    bool DeleteValue(std::string_view key, std::string_view name);
    // Names of the keys directly below key, each once, in order of creation.
    std::vector<std::string> SubKeyNames(std::string_view key) const;
    std::vector<std::string> ValueNames(std::string_view key) const;

    // "a\\b\\" and "\\A\\B" name the same key: trimmed of "\", empty parts dropped.
    static std::string NormalizeKey(std::string_view key);

private:
    struct Key {
        // A few values are found by a plain search; from this many on by
        // the index.
        static constexpr std::size_t kIndexFrom = 8;

        std::string path;  // normalised
        std::vector<std::pair<std::string, RegValue>> values;  // in order of creation
        // Folded name -> position in values; empty below kIndexFrom values.
        std::unordered_map<std::string, std::size_t> valueIndex;

        std::optional<std::size_t> position(std::string_view name) const;
        const RegValue* find(std::string_view name) const;
        RegValue* find(std::string_view name);
        // Replaces a value of that name (in any case) or adds one.
        void set(std::string_view name, RegValue value);
        void erase(std::size_t index);
        void reindex();
    };
    Key* findKey(std::string_view normalized);
    const Key* findKey(std::string_view normalized) const;
    // The key, created when missing.
    Key& keyFor(std::string_view normalized);
    std::size_t positionOfKey(std::string_view normalized);

    std::vector<Key> keys_;  // in order of creation
    std::unordered_map<std::string, std::size_t> keyIndex_;  // folded path -> position in keys_
    // Folded paths of every key and of each of its parents (which exist
    // implicitly).
    std::unordered_set<std::string> knownPaths_;
};

// $XDG_CONFIG_HOME/Veltramox/registry.ini; "" when there is no config folder.
std::string DefaultRegistryFile();

// The store's file.
class RegistryFile {
public:
    explicit RegistryFile(std::string fileName);
    const std::string& FileName() const { return fileName_; }
    // The current contents; empty when the file is missing or unreadable.
    RegistryData Load() const;
    // Locks the file against other writers (registry.ini.lock, waited for
    // a few seconds at most), re-reads it, lets change() edit it and saves
    // it atomically with mode 0600. Creates the folder when missing. False
    // (file untouched) when the lock cannot be had or the file cannot be
    // written, or when the file is there but cannot be read.
    bool Update(const std::function<void(RegistryData&)>& change) const;

private:
    std::string fileName_;
};

// Access one key at a time: open one key, read or write its values, close
// it. Key paths are always taken from the root (the current user's store).
// Reads work on the contents as they were when the key was opened, plus this
// object's own writes. Nothing throws.
class TRegistry {
public:
    explicit TRegistry(std::string fileName = DefaultRegistryFile());
    virtual ~TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens an existing key, or creates it first when canCreate.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    bool HasCurrentKey() const { return open_; }
    const std::string& CurrentPath() const { return currentKey_; }

    bool KeyExists(std::string_view key) const;
    bool ValueExists(std::string_view name) const;

    // False when no key is open, the value is missing or has the other type.
    bool TryReadString(std::string_view name, std::string& value) const;
    bool TryReadInteger(std::string_view name, std::int32_t& value) const;
    // A dword other than 0 is true.
    bool TryReadBool(std::string_view name, bool& value) const;

    // False when no key is open for writing or the file cannot be written.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view name, std::int32_t value);
    bool WriteBool(std::string_view name, bool value);

    // False (list untouched) when no key is open; else the list is replaced.
    bool GetKeyNames(std::vector<std::string>& names) const;
    bool GetValueNames(std::vector<std::string>& names) const;

private:
    bool writeValue(std::string_view name, RegValue value);

    RegistryFile file_;
    RegistryData snapshot_;
    std::string currentKey_;
    bool open_ = false;
    bool writable_ = false;
};

}  // namespace jov::platform
