/*
 * Converts colours to and from settings text by searching ColorNames in order, with number text as
 * the fallback.
 */
#include "platform/colors.h"

#include "platform/format.h"
#include "platform/inifile.h"

namespace jov::platform {

std::string ColorToString(TColor color) {
    for (const auto& entry : ColorNames) {
        if (entry.color == color) return std::string(entry.name);
    }
    // The cast gives a negative colour its 32-bit pattern, -1 becoming 0xFFFFFFFF.
    return "$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

std::optional<TColor> StringToColor(std::string_view text) {
    for (const auto& entry : ColorNames) {
        if (SameTextAscii(entry.name, text)) return entry.color;
    }
    return TryStrToInt(text);
}

}  // namespace jov::platform
