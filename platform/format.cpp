#include "platform/format.h"

// Placeholder until the formatter lands.
namespace jov::platform {
const TFormatSettings& DefaultFormatSettings() { static TFormatSettings s; return s; }
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args, const TFormatSettings&) {
    std::string out(fmt);
    auto pos = out.find("%d");
    if (pos != std::string::npos && !args.empty()) out.replace(pos, 2, std::to_string(std::get<std::int64_t>(args[0])));
    return out;
}
}  // namespace jov::platform
