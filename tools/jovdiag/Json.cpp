/*
 * Builds JSON text front to back in a single string and places the commas itself. hasValue_ keeps
 * one flag per open container and afterKey_ marks a key waiting for its value; BeforeValue
 * consults both. Callers keep the structure valid by closing what they open and giving each key
 * one value.
 */
#include "tools/jovdiag/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <type_traits>

#include "platform/cp1252.h"

namespace jov::jovdiag {
namespace {

// Kept generic so that a float is formatted as a float: 0.1f prints as 0.1, where widening it to
// double first would give 0.10000000149011612.
template <typename T>
std::string ShortestText(T value) {
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "null";
    return std::string(buffer, end);
}

void appendEscaped(std::string& quoted, char c) {
    switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                quoted += escape;
            } else {
                quoted += c;
            }
    }
}

}  // namespace

std::string JsonNumber(double value) { return ShortestText(value); }
std::string JsonNumber(float value) { return ShortestText(value); }
std::string JsonNumber(std::int64_t value) { return std::to_string(value); }

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    // The text is repaired before escaping; bytes of multi-byte characters are all 0x80 or above,
    // so escaping byte by byte cannot split one.
    for (const char c : platform::ToValidUtf8(text)) appendEscaped(quoted, c);
    quoted += '"';
    return quoted;
}

void JsonWriter::BeforeValue() {
    // The comma, if needed, was already written before the key.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        if (hasValue_.back()) text_ += ',';
        hasValue_.back() = true;
    }
}

void JsonWriter::Raw(std::string_view raw) {
    BeforeValue();
    text_ += raw;
}

JsonWriter& JsonWriter::BeginObject() {
    Raw("{");
    // Pushed after Raw, which must still see the enclosing container's flag to place the comma.
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    hasValue_.pop_back();
    text_ += '}';
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Raw("[");
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    hasValue_.pop_back();
    text_ += ']';
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    // The key claims the pair's place in the object: in {"a":1,"b":2} the comma is written here,
    // before "b".
    BeforeValue();
    text_ += JsonString(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    Raw(JsonString(text));
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Raw(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    Raw(JsonNumber(value));
    return *this;
}

JsonWriter& JsonWriter::Number(float value) {
    Raw(JsonNumber(value));
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
    Raw(JsonNumber(value));
    return *this;
}

}  // namespace jov::jovdiag
