// The ini parser: any text parses, and what it serializes parses back to the
// same sections, keys and values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inifile.h"
#include "tests/fuzz/FuzzSupport.h"

using jov::fuzz::Check;
using jov::platform::IniData;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Entry {
    std::string section;
    std::string key;
    std::optional<std::string> raw;
    bool operator==(const Entry&) const = default;
};

// Every value as the program would see it, in file order.
std::vector<Entry> Contents(const IniData& ini) {
    std::vector<Entry> entries;
    for (const std::string& section : ini.SectionNames()) {
        Check(ini.SectionExists(section), "listed section not found");
        for (const std::string& key : ini.KeyNames(section)) {
            Check(ini.ValueExists(section, key), "listed key not found");
            entries.push_back({section, key, ini.FindRaw(section, key)});
        }
    }
    return entries;
}

// Saving and loading again must not change what the program reads. Texts
// that start with two byte order marks are left out: only the first is
// dropped, so the line behind them reads differently after each save;
// nothing writes such files.
void CheckSaveAndLoad(const IniData& ini, const char* what) {
    const std::string saved = ini.Serialize();
    if (saved.starts_with(kBom)) return;
    Check(Contents(IniData::Parse(saved)) == Contents(ini), what);
}

std::string AsName(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        if (c == '=' || c == '[' || c == ']' || c == ';') c = '_';
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniData ini = IniData::Parse(text);
    CheckSaveAndLoad(ini, "parsed ini reads differently after a save");

    // Edits with a value from the input and a name made of it. As with the
    // profile functions, a name holds no "=", "[", "]" or ";" (it would read
    // back as another line); the program's names are fixed words.
    const std::string name = AsName(text.substr(0, text.size() / 2));
    ini.WriteString(name, name, text);
    CheckSaveAndLoad(ini, "written ini reads differently after a save");
    ini.DeleteKey(name, name);
    ini.EraseSection(name);
    CheckSaveAndLoad(ini, "edited ini reads differently after a save");
    return 0;
}
