// File names through Qt and back: any byte string survives, well-formed
// UTF-8 shows as its characters.
#include <gtest/gtest.h>

#include "platform/ui/FileNames.h"

namespace {

using jov::platform::ui::PathFromQt;
using jov::platform::ui::PathToQt;

TEST(FileNames, EveryNameSurvivesTheWayThroughQt) {
    const struct {
        const char* name;
        // Some literals are split after an escape, as in "\x9F" "e", because the compiler would
        // otherwise read the following letter as a further hex digit.
        std::string bytes;
        // False marks bytes that are not well-formed UTF-8. Those rows check just the round trip,
        // since QString::fromUtf8 would put replacement characters in place of the bad bytes and
        // could not serve as the expected text.
        bool utf8;
    } rows[] = {
        {"empty", "", true},
        {"ASCII", "/home/op/Documents/JOV/data/JOV421337_240101_120000.j420", true},
        {"UTF-8", "/home/op/Dokumente/Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.j420", true},
        {"four-byte UTF-8", "/tmp/\xF0\x9F\x93\xA6.j420", true},
        {"Latin-1 bytes", "/tmp/Messung-\xE9t\xE9-\xFC.j420", false},
        {"lone continuation bytes", "/tmp/\x80\xBF.j420", false},
        {"overlong slash", "/tmp/\xC0\xAF" "etc", false},
        {"overlong three bytes", "/tmp/\xE0\x80\xAF", false},
        {"an encoded surrogate", "/tmp/\xED\xA0\x80\xED\xB2\x80", false},
        {"above U+10FFFF", "/tmp/\xF4\x90\x80\x80", false},
        {"cut off at the end", "/tmp/a\xE2\x82", false},
        {"FE and FF", "/tmp/\xFE\xFF", false},
        {"UTF-8 next to stray bytes", "\xC3\xA9\xE9\xC3\xA9", false},
        {"control characters", std::string("a\x01\x1F\x7F" "b", 5), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = PathToQt(row.bytes);
        EXPECT_EQ(PathFromQt(text), row.bytes);
        if (row.utf8) {
            EXPECT_EQ(text, QString::fromUtf8(row.bytes.data(), static_cast<qsizetype>(row.bytes.size())));
        }
    }
}

TEST(FileNames, TextFromQtBecomesUtf8) {
    EXPECT_EQ(PathFromQt(QStringLiteral("/tmp/Gr\u00F6\u00DFe")), "/tmp/Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(PathFromQt(QString::fromUtf8("\xF0\x9F\x93\xA6")), "\xF0\x9F\x93\xA6");
    // A surrogate no name makes (a lone high one) cannot be a byte.
    EXPECT_EQ(PathFromQt(QString(QChar(char16_t{0xD800}))), "\xEF\xBF\xBD");
}

}  // namespace
