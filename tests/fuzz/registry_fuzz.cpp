// The registry store parser: any text parses (lines that do not parse are
// skipped), and what it serializes parses back to the same text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/registry.h"
#include "tests/fuzz/FuzzSupport.h"

using jov::fuzz::Check;
using jov::platform::RegistryData;
using jov::platform::RegValue;

namespace {

void VisitKey(const RegistryData& registry, const std::string& key, int depth) {
    Check(registry.KeyExists(key), "listed key not found");
    for (const std::string& name : registry.ValueNames(key)) {
        Check(registry.FindValue(key, name) != nullptr, "listed value not found");
    }
    if (depth > 32) return;
    for (const std::string& sub : registry.SubKeyNames(key)) {
        VisitKey(registry, key.empty() ? sub : key + "\\" + sub, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegistryData registry = RegistryData::Parse(text);

    const std::string once = registry.Serialize();
    Check(RegistryData::Parse(once).Serialize() == once, "registry serialization is not stable");
    for (const std::string& top : registry.SubKeyNames("")) VisitKey(registry, top, 0);

    // Values written with names and texts from the input come back as
    // written. Key paths go into the file unescaped between brackets, so a
    // line break in one would start a new line: our key paths are fixed
    // names, and here they get blanks instead.
    const std::string_view half = text.substr(0, text.size() / 2);
    std::string keyText(half);
    std::replace(keyText.begin(), keyText.end(), '\n', ' ');
    const std::string key = RegistryData::NormalizeKey(keyText);
    if (!key.empty()) {
        const std::string countKey = key + "\\Counts";
        registry.SetValue(key, half, RegValue(std::string(text)));
        registry.SetValue(countKey, "Size", RegValue(static_cast<std::uint32_t>(size)));
        const RegistryData reread = RegistryData::Parse(registry.Serialize());
        const RegValue* textValue = reread.FindValue(key, half);
        Check(textValue != nullptr && std::get_if<std::string>(textValue) != nullptr &&
                  *std::get_if<std::string>(textValue) == text,
              "written string does not read back");
        const RegValue* count = reread.FindValue(countKey, "Size");
        Check(count != nullptr && std::get_if<std::uint32_t>(count) != nullptr &&
                  *std::get_if<std::uint32_t>(count) == size,
              "written dword does not read back");
    }
    return 0;
}
