// The port scan: finds loggers on the serial ports. A scan lists the ports,
// probes them in a worker thread with a short identification protocol of its
// own and posts WM_PORTSEARCH to a window when it is done; the window then
// calls FinishPortSearch, which moves the results into the found-port list.
//
// Protocol A (the logger family; 9600 baud, open mode 3): 8-byte frames,
// byte 0 = command | $80, bytes 1..6 parameters, byte 7 = CRC-8 of bytes
// 0..6; a reply is 8 bytes whose CRC-8 over all 8 bytes is 0 and which is not
// all zero. Multi-byte fields: class and PC-protocol version high byte first,
// serial numbers least significant byte first. A request is tried 3 times,
// with 200 ms and two wake-up frames (8 zero bytes) after each failure.
//
// Protocol B (a second device class; 115200 baud, open mode 2): byte 0 the
// command as above, bytes 1..5 parameters, bytes 6..7 CRC-16/MODBUS of bytes
// 0..5, high byte first; a reply is good when its CRC matches and byte 0 is
// below $80. Only the per-port modes use it; the device tool scans in the
// list mode, which speaks protocol A only.
//
// Threads: one TJovPortSearch owns the probe threads of its scan and joins
// them (FinishPortSearch, destructor). A probe thread writes only the fields
// of its ports in the scan list and reads a snapshot of the settings taken
// when the scan started, so the accepted classes may change meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/ucRS232.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/portlist.h"

namespace jov::devicelink {

// Posted by every probe thread when it ends: wParam = its mode (ordinal),
// lParam = its port index (-1 list mode, -2 no port).
constexpr std::uint32_t WM_PORTSEARCH = platform::WM_USER + 2;  // $402

enum class TJovPortError {
    jpeUNKNOWN,  // not probed
    jpePORT,     // the port cannot be opened
    jpeCOM,      // opened, no valid answer
    jpeCLASS,    // answered with a class that is not accepted
    jpeOK,       // identified
};

// "jpeOK" etc.
const char* JovPortErrorName(TJovPortError error);

enum class TJovPortThreadMode { jptSEARCH_ALL, jptSEARCH_FAST, jptSEARCH_LIST, jptLIST };

constexpr int kPortIndexList = -1;
constexpr int kPortIndexNone = -2;

struct TValidJovClass {
    std::uint16_t id_class = 0;
    std::uint16_t id_ver_pc_from = 0;
    std::uint16_t id_ver_pc_until = 0;
};
using TValidJovClasses = std::vector<TValidJovClass>;

class TJovPort {
public:
    std::string port;  // device path
    bool vcp = false;  // a virtual COM port (USB adapter)
    bool search = false;  // a per-port probe thread was started for it
    std::uint16_t id_class = 0;
    std::uint16_t id_version = 0;  // no probe fills it
    std::uint16_t id_ver_pc = 0;   // PC-protocol version
    std::uint32_t id_sn = 0;
    std::string id_name;  // UTF-8
    TJovPortError error = TJovPortError::jpeUNKNOWN;

    // True for an empty table; else when an entry has this class and its
    // version range admits id_ver_pc (from 0: any version; until 0: no upper
    // bound).
    bool IsValidClass(const TValidJovClasses& classes) const;
    // The same against the process's table (JovPortSearch().ValidClasses()).
    bool IsValidClass() const;
};

// Ports in scan order; owns them.
class TJovPortList {
public:
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // Null outside 0..Count()-1.
    TJovPort* GetItem(int Index) const;
    TJovPort& Add(std::unique_ptr<TJovPort> port);
    // Moves every port of `source` to the end of this list, in order.
    void TakeAll(TJovPortList& source);

private:
    std::vector<std::unique_ptr<TJovPort>> items_;
};

// How a class of the logger family gives its serial number and name to
// protocol A.
enum class TJovSerialMethod {
    jsmNone,
    jsmRead1Sub3,  // request 1, byte 1 = 3; reply bytes 1..4, least significant first
    jsmRead6,      // request 6, byte 5 = 16; reply bytes 3..6, least significant first
};
enum class TJovNameMethod {
    jnmNone,
    jnmRead3Sub5,   // request 3, byte 1 = 5, byte 2 = 0 and 1: 2 x 6 characters
    jnmRead3Sub13,  // request 3, byte 1 = 13, byte 2 = 0, 6, 12, 18: 4 x 6 characters
};

struct TJovFamilyClass {
    std::uint16_t id_class = 0;
    TJovSerialMethod serial = TJovSerialMethod::jsmNone;
    TJovNameMethod name = TJovNameMethod::jnmNone;
    // The name is read only when the PC-protocol version is above this.
    std::optional<std::uint16_t> nameAboveVersionPC;
    // A prototype board: accepted only when its PC-protocol version equals
    // the registry's prototype VersionPC.
    bool prototype = false;
};

constexpr std::uint16_t kJov420Class = 26151;
// The class that prototype boards of the family report.
constexpr std::uint16_t kPrototypeJovClass = 26150;

// The classes protocol A accepts: the JOV420 and the family's prototype class.
std::vector<TJovFamilyClass> DefaultJovFamily();

// Opens a port (path, baud rate, open mode); empty when it cannot.
using TJovPortOpener = std::function<TComHandle(const std::string& port, int baud, std::uint8_t mode)>;

// What a scan works with. Every member has a default for the real system.
struct TJovPortScanConfig {
    // The ports to scan; default platform::ListSerialPorts().
    std::function<std::vector<platform::SerialPortEntry>()> listPorts;
    // Default OpenComPort on `clock`.
    TJovPortOpener openPort;
    // Waits of the probes (200 ms between tries, 100 ms in memory reads,
    // 500 ms after raising RTS); default the system clock.
    platform::Clock* clock = nullptr;
    // Below 6 every port is probed, else only virtual COM ports (codes 6 ..
    // 10 are Windows 2000 .. 7); default common::GetWindowsVersionCode().
    std::optional<int> windowsVersionCode;
    std::vector<TJovFamilyClass> family = DefaultJovFamily();
};

// What one scan's probe threads read: taken when the scan starts, owned by
// the search, alive until its threads are joined.
struct TJovProbeContext {
    TJovPortList* ports = nullptr;
    TValidJovClasses validClasses;
    std::vector<TJovFamilyClass> family;
    std::int32_t prototypeVersionPC = -1;
    bool probeAll = true;
    TJovPortOpener openPort;
    platform::Clock* clock = nullptr;
    const std::atomic<bool>* stop = nullptr;
};

// One probe worker. Starts at once; the destructor joins it. The thread
// posts WM_PORTSEARCH as its last act, also when probing ended by an
// exception or a stop request.
//
// In the list mode the worker probes up to kMaxParallelProbes ports at a
// time (helper threads it starts and joins itself), each port exactly as a
// lone probe would: a scan over many silent ports takes about the time of
// one port per kMaxParallelProbes, not of all of them. Each port's results
// are written by the one probe that took it, so the list keeps its order,
// and the window still gets a single message when every port is done.
class TJovPortThread {
public:
    static constexpr int kTries = 3;
    static constexpr std::chrono::milliseconds kRetryPause{200};
    static constexpr std::chrono::milliseconds kMemoryReadPause{100};
    static constexpr int kBaudA = 9600;
    static constexpr std::uint8_t kModeA = 3;
    static constexpr int kBaudB = 115200;
    static constexpr std::uint8_t kModeB = 2;
    static constexpr int kMaxParallelProbes = 8;

    TJovPortThread(platform::WindowHandle hWindow, TJovPortThreadMode mode, int idx, const TJovProbeContext& context);
    ~TJovPortThread();
    TJovPortThread(const TJovPortThread&) = delete;
    TJovPortThread& operator=(const TJovPortThread&) = delete;

    void WaitFor();

private:
    void Execute();
    void ProbeListMode();

    platform::WindowHandle FhWindow;
    TJovPortThreadMode FMode;
    int FIdx;
    const TJovProbeContext& FContext;
    std::thread FThread;  // last: starts after every field is ready
};

// The identification protocols on one port at a time, with the frame buffer
// and the open port of that probe. Several probes run side by side in a
// list-mode scan; each touches only the port it was given.
class TJovPortProbe {
public:
    TJovPortProbe(TJovPortThreadMode mode, const TJovProbeContext& context);
    ~TJovPortProbe();  // closes a port left open
    TJovPortProbe(const TJovPortProbe&) = delete;
    TJovPortProbe& operator=(const TJovPortProbe&) = delete;

    // The per-port modes: protocol A and/or B by the probe rule.
    void ProbePort(TJovPort& port);
    void ProtocolA(TJovPort& port);
    void ProtocolB(TJovPort& port);

private:
    using Frame = std::array<std::uint8_t, 8>;

    bool Stopping() const;

    // Protocol A.
    bool IdentifyA(TJovPort& port);
    bool ReadSerialA(TJovPort& port, const TJovFamilyClass& family);
    bool ReadNameA(TJovPort& port, const TJovFamilyClass& family);
    bool AcceptedClassA(const TJovPort& port, const TJovFamilyClass* family) const;
    bool TransferA(std::uint8_t command, const Frame& parameters);
    bool ExchangeA();
    void WakeUpA();

    // Protocol B.
    bool TransferB(std::uint8_t command, const Frame& parameters, std::uint8_t replyLimit = 0x80);
    bool ExchangeB(std::uint8_t replyLimit);
    bool ReadMemoryB(std::uint8_t addressHigh, std::uint8_t addressLow);

    bool OpenPort(const std::string& port, int baud, std::uint8_t mode);
    void ClosePort();

    Frame FacBuffer{};  // the request, then the reply
    TComHandle FhPort;  // empty: no port open
    TJovPortThreadMode FMode;
    const TJovProbeContext& FContext;
};

// The scan of one process (or one test): the accepted classes, the ports of
// the running scan, those of the last finished scan, and the scan's threads.
// Every method runs on the owner's thread (the main thread).
class TJovPortSearch {
public:
    explicit TJovPortSearch(TJovPortScanConfig config = {});
    ~TJovPortSearch();  // stops and joins a running scan
    TJovPortSearch(const TJovPortSearch&) = delete;
    TJovPortSearch& operator=(const TJovPortSearch&) = delete;

    // The accepted classes; empty accepts every class of the family. A scan
    // uses the table as it was when the scan started.
    void SetValidClassCount(int n);
    // Ignored outside 0..count-1.
    void SetValidClass(int index, std::uint16_t id_class, std::uint16_t id_ver_pc_from, std::uint16_t id_ver_pc_until);
    TValidJovClasses ValidClasses() const;

    // Starts a scan; the number of probe threads started, 0 when a scan is
    // running (until FinishPortSearch).
    int SearchPorts(platform::WindowHandle hWindow, TJovPortThreadMode mode);
    // Waits for the scan's threads (they end right after posting), replaces
    // the found ports by the scanned ones and ends the scan. The number of
    // ports found.
    int FinishPortSearch();
    TJovPortList& GetFoundPortList() { return FoundPortList; }
    bool PortSearchActive() const;

private:
    void ListPorts();
    int StartThreads(platform::WindowHandle hWindow, TJovPortThreadMode mode);
    void JoinThreads();

    TJovPortScanConfig config_;
    mutable std::mutex mutex_;  // guards every field below; never taken by a probe thread
    TValidJovClasses validClasses_;
    TJovPortList ScanPortList;   // written by the probe threads while the scan runs
    TJovPortList FoundPortList;  // owner's thread only
    bool active_ = false;
    int vcpCount_ = 0;
    std::unique_ptr<TJovProbeContext> context_;
    std::vector<std::unique_ptr<TJovPortThread>> threads_;
    std::atomic<bool> stop_{false};
};

// The process's scan, created on first use with the system's ports, and the
// routines of the device tool on it.
TJovPortSearch& JovPortSearch();
void SetValidClassCount(int n);
void SetValidClass(int index, std::uint16_t id_class, std::uint16_t id_ver_pc_from, std::uint16_t id_ver_pc_until);
int SearchPorts(platform::WindowHandle hWindow, TJovPortThreadMode mode);
int FinishPortSearch();
TJovPortList& GetFoundPortList();

}  // namespace jov::devicelink
