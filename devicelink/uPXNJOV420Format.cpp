// The model's one use of the display formatter, kept in its own translation
// unit so that code using only the conversions does not pull the formatter in.
#include "devicelink/uPXNJOV420.h"
#include "platform/format.h"

namespace jov::devicelink {

std::string TJOV420::getChValueStr(int ch) const {
    const std::string format = getChFormat(ch);
    if (format.empty()) return "?";
    return platform::FormatFloat(format, getChValue(ch));
}

}  // namespace jov::devicelink
