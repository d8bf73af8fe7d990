#include "platform/portlist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace jov::platform {
namespace {

namespace fs = std::filesystem;

bool isVcpName(const std::string& name) {
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

// Orders names with their trailing numbers compared as numbers.
bool naturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        std::size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
        const std::string number = s.substr(digits);
        return std::make_pair(s.substr(0, digits), number.empty() ? -1L : std::strtol(number.c_str(), nullptr, 10));
    };
    return split(a) < split(b);
}

std::vector<std::string> kernelPortNames(const std::string& sysClassTty) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(sysClassTty, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        if (fs::exists(it->path() / "device", linkError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

void addUnique(std::vector<SerialPortEntry>& ports, SerialPortEntry entry) {
    const bool known = std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p.path == entry.path; });
    if (!known && !entry.path.empty()) ports.push_back(std::move(entry));
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts(const std::string& sysClassTty, const char* extraPorts) {
    std::vector<SerialPortEntry> ports;
    for (const auto& name : kernelPortNames(sysClassTty)) addUnique(ports, {"/dev/" + name, isVcpName(name)});
    if (extraPorts != nullptr) {
        const std::string list(extraPorts);
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            const std::string path = list.substr(start, end - start);
            addUnique(ports, {path, isVcpName(fs::path(path).filename().string())});
            start = end + 1;
        }
    }
    return ports;
}

std::vector<SerialPortEntry> ListSerialPorts() {
    return ListSerialPorts("/sys/class/tty", std::getenv("JOV_SERIAL_PORTS"));
}

}  // namespace jov::platform
