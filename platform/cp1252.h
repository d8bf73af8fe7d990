// Windows-1252 codec. Inside the program every text is UTF-8; data files and
// the logger speak Windows-1252. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character in that code page and map to the C1 controls of the same value
// (as the Windows conversion does), so every byte string survives a round trip.
#pragma once

#include <string>
#include <string_view>

namespace jov::platform {

std::string Cp1252ToUtf8(std::string_view bytes);

// Characters outside Windows-1252 (and malformed UTF-8 sequences) become
// `replacement`, one per character.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// Bytes of unknown origin (a path, a command line) made valid UTF-8:
// well-formed sequences pass through, and each byte that does not begin one
// (a stray continuation byte, a cut-off sequence, an overlong form, a
// surrogate, a code point above U+10FFFF) becomes U+FFFD.
std::string ToValidUtf8(std::string_view bytes);

}  // namespace jov::platform
