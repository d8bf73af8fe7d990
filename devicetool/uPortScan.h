// When the main frame scans the serial ports for loggers, and what a
// finished scan changes among the tiles. A scan never starts while any
// logger is busy: the one-second timer retries until all are idle. A
// request while a scan runs is answered by a repeat when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devicelink/ubJovPortList.h"
#include "devicetool/uTileChain.h"

namespace jov::devicetool {

inline constexpr const char* kSearchingText = "Searching COM ports for new or disconnected JOV devices...";
inline constexpr const char* kWaitingText =
    "Waiting for all devices to finish processing before starting a search of COM ports...";
inline constexpr const char* kProcessingNewText = "Processing new device(s)...";
inline constexpr const char* kNoNewDeviceText = "No new device found!";

// A logger a scan found.
struct TFoundLogger {
    std::string port;
    std::uint32_t serial = 0;
};

// A tile as the reconcile sees it.
struct TScanTile {
    std::uint32_t serial = 0;
    std::string port;
    bool busy = false;  // marked processing, or its controller holds a transfer
};

// What a finished scan changes.
struct TScanReconcile {
    std::vector<TFoundLogger> add;  // new tiles, in port order
    std::vector<int> remove;        // tile indexes, last to first
    std::vector<std::pair<int, std::string>> newPort;  // idle tiles found on another port
    bool retry = false;  // a vanished tile is busy: it stays and the timer runs again
    TStatusPicture picture = TStatusPicture::None;
    std::string status;
};

// The loggers of a port list: serial not 0, each serial once (its first port).
std::vector<TFoundLogger> FoundLoggers(const devicelink::TJovPortList& ports);
// Tiles and loggers are matched by serial number.
TScanReconcile ReconcileScan(const std::vector<TFoundLogger>& found, const std::vector<TScanTile>& tiles);

// What a scan event asks of the frame.
struct TScanStep {
    bool timerOn = false;  // Timer1 runs (again)
    bool showStatus = false;
    TStatusPicture picture = TStatusPicture::None;
    std::string status;
};

// Timer1Timer, WMDeviceChange and WMPortSearchDone around one TJovPortSearch.
class TPortScan {
public:
    TPortScan(devicelink::TJovPortSearch& search, platform::WindowHandle window) : FSearch(search), FWindow(window) {}

    // The one-second timer (it switches itself off first).
    TScanStep Timer1Timer(bool anyBusy);
    // A port arrived or left.
    TScanStep WMDeviceChange(bool anyBusy);
    // WM_PORTSEARCH: a repeat when the last request met a running scan
    // (nullopt then), else the scan's outcome for `tiles`.
    std::optional<TScanReconcile> WMPortSearchDone(const std::vector<TScanTile>& tiles, TScanStep& step);

    // SearchPorts' result of the last request (0: a scan was running).
    int FStartAgain = 0;

private:
    TScanStep startScan();

    devicelink::TJovPortSearch& FSearch;
    platform::WindowHandle FWindow;
};

}  // namespace jov::devicetool
