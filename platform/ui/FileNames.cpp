/*
 * Converts file names between raw bytes and UTF-16 without losing a byte. PathToQt walks the
 * bytes, asking sequenceAt for one well-formed sequence at a time, and hides each byte that starts
 * none in a lone low surrogate. PathFromQt recognises those surrogates, restores their bytes and
 * encodes everything else as UTF-8. Both directions rely on the same escape base, and well-formed
 * UTF-8 never decodes to a surrogate, so the two kinds cannot be confused.
 */
#include "platform/ui/FileNames.h"

#include <cstdint>

namespace jov::platform::ui {
namespace {

// Byte 0xE9 becomes U+DCE9. Bytes below 0x80 are characters by themselves and need no escape.
constexpr char16_t kEscapeBase = 0xDC00;  // + a byte from 0x80 to 0xFF
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[0] and its code
// point; 0 when the bytes there are not one (overlong forms, surrogates and
// code points above U+10FFFF included, as UTF-8 forbids them).
std::size_t sequenceAt(std::string_view text, char32_t& codePoint) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    // Bounds of the second byte; some lead bytes narrow them below.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the reads that follow: a name may end in the middle of a sequence.
    if (text.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(at(i))) return 0;
        // Each further byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (at(i) & 0x3F);
    }
    return length;
}

// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

QString PathToQt(std::string_view path) {
    QString text;
    text.reserve(static_cast<qsizetype>(path.size()));
    while (!path.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = sequenceAt(path, codePoint);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(path.front())));
            // Only one byte is given up, so decoding resumes at the very next one: E9 41 becomes
            // U+DCE9 and "A".
            path.remove_prefix(1);
            continue;
        }
        if (codePoint >= 0x10000) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(static_cast<char16_t>(codePoint));
        }
        path.remove_prefix(length);
    }
    return text;
}

std::string PathFromQt(const QString& text) {
    std::string path;
    path.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // The low half of a proper pair never gets here, since the pair branch skips it; a unit in
        // this range is therefore unpaired and stands for a byte.
        if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            path += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(path, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // What is left is a high surrogate without its partner or a low one below U+DC80.
            appendUtf8(path, kReplacement);  // no byte of a name makes one
        } else {
            appendUtf8(path, unit);
        }
    }
    return path;
}

}  // namespace jov::platform::ui
