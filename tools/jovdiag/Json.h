// A small JSON writer for jovdiag's output: compact, keys in the order they
// are written, numbers in their shortest round-trip form.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

namespace jov::jovdiag {

// Shortest text that reads back as the same value; non-finite values have
// no JSON form and print as null.
std::string JsonNumber(double value);
std::string JsonNumber(float value);
std::string JsonNumber(std::int64_t value);
// The one way jovdiag turns text into a JSON string: quoted, with the JSON
// escapes, and always valid UTF-8. Texts come from the logger, from files and
// from the command line (a port or file path may hold any bytes): well-formed
// UTF-8 passes through, and each byte that does not begin a well-formed
// sequence becomes U+FFFD (platform::ToValidUtf8).
std::string JsonString(std::string_view text);

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view text);
    JsonWriter& Bool(bool value);
    JsonWriter& Number(double value);
    JsonWriter& Number(float value);
    JsonWriter& Int(std::int64_t value);
    // Key and value in one step.
    template <typename T>
    JsonWriter& Field(std::string_view key, T value);

    const std::string& text() const { return text_; }

private:
    void BeforeValue();
    void Raw(std::string_view raw);

    std::string text_;
    // Per open container: whether it already holds a value.
    std::vector<bool> hasValue_;
    bool afterKey_ = false;
};

template <typename T>
JsonWriter& JsonWriter::Field(std::string_view key, T value) {
    Key(key);
    if constexpr (std::is_same_v<T, bool>) {
        return Bool(value);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return Number(value);
    } else if constexpr (std::is_integral_v<T>) {
        return Int(static_cast<std::int64_t>(value));
    } else {
        return String(value);
    }
}

}  // namespace jov::jovdiag
