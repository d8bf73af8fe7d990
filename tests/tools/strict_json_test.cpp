// The strict JSON check the jovdiag tests hold every output to.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/StrictJson.h"

using jov::fixtures::StrictJsonProblem;

// Feeds StrictJsonProblem a table of documents. An empty result means that the text is valid,
// anything else describes the problem and is shown when a row fails. Refused rows cover syntax,
// UTF-8, escapes, repeated keys and depth.
TEST(StrictJson, AcceptsOnlyStrictDocuments) {
    // Some rows look valid at first sight. C0 AF is a two-byte form of the slash, which UTF-8
    // allows only as one byte, and ED A0 80 encodes the surrogate U+D800. The 300 nested arrays
    // are balanced, so that row is refused for its depth alone.
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } rows[] = {
        {"object with every kind of value",
         "{\"a\":[1,-0.5,2e10,1E-3,true,false,null],\"b\":{},\"c\":\"\\u00e4\\\"\\\\\\/\\b\\f\\n\\r\\t\"}\n", true},
        {"UTF-8 text and a surrogate pair", "[\"°C \xE2\x82\xAC \xF0\x9F\x98\x80\",\"\\ud83d\\ude00\"]", true},
        {"white space around", " \t\r\n{ \"a\" : 1 } \n", true},
        {"nothing", "", false},
        {"two values", "{}{}", false},
        {"trailing comma", "[1,]", false},
        {"NaN", "[NaN]", false},
        {"Infinity", "{\"x\":Infinity}", false},
        {"leading zero", "[01]", false},
        {"bare minus", "[-]", false},
        {"point without digits", "[1.]", false},
        {"single quotes", "['a']", false},
        {"raw line break in a string", "[\"a\nb\"]", false},
        {"byte 0xFF", "[\"/dev/tty\xFF\"]", false},
        {"overlong UTF-8", "[\"\xC0\xAF\"]", false},
        {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", false},
        {"cut UTF-8 sequence", "[\"\xE2\x82\"]", false},
        {"lone high surrogate escape", "[\"\\ud83d\"]", false},
        {"lone low surrogate escape", "[\"\\ude00\"]", false},
        {"unknown escape", "[\"\\x41\"]", false},
        {"key twice", "{\"a\":1,\"a\":2}", false},
        {"unquoted key", "{a:1}", false},
        {"comment", "[1] // note", false},
        {"unclosed", "{\"a\":[1,2}", false},
        {"deep nesting", std::string(300, '[') + std::string(300, ']'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StrictJsonProblem(row.text).empty(), row.valid) << StrictJsonProblem(row.text);
    }
}
