/*
 * Runs one port search and prints its result as a single JSON object. RunScanCommand registers a
 * message queue, hands its handle to the search, blocks until the search posts its message,
 * finishes the search and then turns the found list into text. The JSON is built whole in memory
 * before the first byte goes to out, so an exception on the way leaves out empty and ends in exit
 * code 1.
 */
#include "tools/jovdiag/ScanCommand.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devicelink/ubJovPortList.h"
#include "platform/messages.h"
#include "platform/portlist.h"
#include "tools/jovdiag/Json.h"

namespace jov::jovdiag {
namespace {

using devicelink::TJovPortSearch;

std::string PortJson(const devicelink::TJovPort& port) {
    return "{\"port\": " + JsonString(port.port) + ", \"state\": " + JsonString(devicelink::JovPortErrorName(port.error)) +
           ", \"class\": " + std::to_string(port.id_class) + ", \"version_pc\": " + std::to_string(port.id_ver_pc) +
           ", \"sn\": " + std::to_string(port.id_sn) + ", \"name\": " + JsonString(port.id_name) + "}";
}

std::string PortListJson(const devicelink::TJovPortList& ports) {
    std::string result = "{\"ports\": [";
    for (int i = 0; i < ports.Count(); ++i) {
        if (i > 0) result += ", ";
        result += PortJson(*ports.GetItem(i));
    }
    return result + "]}\n";
}

// The ports named on the command line, or the system's.
devicelink::TJovPortScanConfig ScanConfig(int argc, char** argv) {
    devicelink::TJovPortScanConfig config;
    // argv still holds the program name and "scan" in its first two places, so the ports start at
    // index 2.
    if (argc > 2) {
        std::vector<platform::SerialPortEntry> ports;
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            const std::string name = std::filesystem::path(path).filename().string();
            // The flag is a prefix test on the file name: /dev/ttyUSB0 gives true, /tmp/logger
            // gives false.
            ports.push_back({path, name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0});
        }
        // Captured by value, since the local vector is gone by the time the search calls this.
        // Without ports on the command line listPorts keeps its default.
        config.listPorts = [ports] { return ports; };
    }
    return config;
}

// Waits for the scan's one message; a scan always ends, its time bounded by
// the ports' time-outs.
void WaitForScan(platform::QueueReceiver& window) {
    platform::Message message;
    // A second without a message just waits again, and other messages are taken off the queue and
    // dropped.
    while (!window.waitNext(message, std::chrono::seconds(1)) || message.msg != devicelink::WM_PORTSEARCH) {
    }
}

}  // namespace

int RunScanCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    try {
        auto window = std::make_shared<platform::QueueReceiver>();
        platform::ScopedReceiver registration(window);
        TJovPortSearch search(ScanConfig(argc, argv));
        // The device tool's controller accepts every PC-protocol version of
        // the JOV420.
        search.SetValidClassCount(1);
        search.SetValidClass(0, devicelink::kJov420Class, 0x0000, 0x0300);
        if (search.SearchPorts(registration.handle(), devicelink::TJovPortThreadMode::jptLIST) != 1) {
            std::fprintf(err, "jovdiag scan: the scan did not start\n");
            return 1;
        }
        WaitForScan(*window);
        search.FinishPortSearch();
        const std::string json = PortListJson(search.GetFoundPortList());
        std::fwrite(json.data(), 1, json.size(), out);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(err, "jovdiag scan: %s\n", error.what());
        return 1;
    }
}

}  // namespace jov::jovdiag
