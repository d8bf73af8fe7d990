#include "platform/portlist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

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

// A legacy serial port (ttyS*) that the kernel lists without a UART behind
// it: its "type" reads 0 (PORT_UNKNOWN). Many PCs list ttyS0 to ttyS31 so;
// probing each costs seconds of silence, and Linux serial tools leave them
// out too. A port without a "type" file (USB and ACM drivers have none) or
// one that cannot be read is kept.
bool isPortWithoutUart(const fs::path& tty) {
    // Non-blocking: whatever sits there, the list never waits on it.
    const int fd = open((tty / "type").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[16];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    if (length <= 0) return false;
    std::string_view text(buffer, static_cast<std::size_t>(length));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

std::vector<std::string> kernelPortNames(const std::string& sysClassTty) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(sysClassTty, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        if (!fs::exists(it->path() / "device", linkError)) continue;
        const std::string name = it->path().filename().string();
        if (isVcpName(name) || !isPortWithoutUart(it->path())) names.push_back(name);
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
