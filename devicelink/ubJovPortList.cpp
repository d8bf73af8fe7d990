/*
 * Scans serial ports for loggers on worker threads and collects what answers. SearchPorts lists
 * the ports, copies the settings into a context that the probes read without locking, and starts
 * either one thread for the whole list or one per chosen port. A thread probes with protocol A, B
 * or both, writes its findings into the TJovPort and posts WM_PORTSEARCH. The owner then calls
 * FinishPortSearch, which joins the threads, moves the ports to the found list and allows the next
 * scan.
 */
#include "devicelink/ubJovPortList.h"

#include <algorithm>

#include "common/ByteReader.h"
#include "common/ucCheck.h"
#include "common/ucJovReg.h"
#include "common/ucWinTools.h"
#include "platform/cp1252.h"

namespace jov::devicelink {
namespace {

using common::ByteReader;

// Windows version codes from this one on probe only virtual COM ports.
constexpr int kFirstVcpOnlyVersionCode = 6;

// Protocol A commands and sub-commands.
constexpr std::uint8_t kCommandEcho = 0;
constexpr std::uint8_t kCommandRead = 1;
constexpr std::uint8_t kSubIdentify = 1;
constexpr std::uint8_t kSubSerial = 3;
constexpr std::uint8_t kCommandConfig = 3;
constexpr std::uint8_t kSubName12 = 5;
constexpr std::uint8_t kSubName24 = 13;
constexpr std::uint8_t kCommandSerial6 = 6;
constexpr std::uint8_t kSerial6Selector = 16;
constexpr std::size_t kNameBlockChars = 6;

// Protocol B commands.
constexpr std::uint8_t kCommandMemoryAddress = 39;
constexpr std::uint8_t kCommandMemoryFetch = 10;
constexpr std::uint8_t kMemoryReplyLimit = 0x40;
constexpr std::uint16_t kClassB = 1;
constexpr std::uint8_t kSerialAddressB = 5;
constexpr std::array<std::uint8_t, 4> kNameAddressesB{80, 84, 88, 92};

// Any values do: the device answers each plus one.
constexpr std::array<std::uint8_t, 6> kEchoBytesA{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
constexpr std::array<std::uint8_t, 5> kEchoBytesB{0x21, 0x43, 0x65, 0x87, 0xA9};

// Reads two bytes, high byte first: 0x01 0xA4 gives 0x01A4 = 420. An offset outside the frame
// yields 0 instead of an error.
std::uint16_t wordHL(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ByteReader::at<std::uint16_t, 2>(bytes, offset, true).value_or(0);
}

std::uint32_t dwordLH(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ByteReader::at<std::uint32_t, 4>(bytes, offset, false).value_or(0);
}

// Text of name bytes (Windows-1252) without the blanks and control bytes
// around it (padding may be blanks or zeros).
std::string TrimmedName(const std::string& raw) {
    // The cast matters where char is signed: a Windows-1252 letter from 0x80 up would otherwise be
    // negative and be trimmed as padding.
    auto isPad = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const auto first = std::find_if_not(raw.begin(), raw.end(), isPad);
    // base() turns the reverse hit into the position just after the last kept character. With
    // padding only, first is the end and last the beginning, hence the test below.
    const auto last = std::find_if_not(raw.rbegin(), raw.rend(), isPad).base();
    if (first >= last) return {};
    return platform::Cp1252ToUtf8(std::string(first, last));
}

// The result points into the given vector, so it lasts only as long as that vector stays
// unchanged. Null means an unknown class; of duplicate entries the first wins.
const TJovFamilyClass* FindFamilyClass(const std::vector<TJovFamilyClass>& family, std::uint16_t id_class) {
    const auto it = std::find_if(family.begin(), family.end(), [&](const auto& entry) { return entry.id_class == id_class; });
    return it == family.end() ? nullptr : &*it;
}

}  // namespace

const char* JovPortErrorName(TJovPortError error) {
    switch (error) {
        case TJovPortError::jpeUNKNOWN: return "jpeUNKNOWN";
        case TJovPortError::jpePORT: return "jpePORT";
        case TJovPortError::jpeCOM: return "jpeCOM";
        case TJovPortError::jpeCLASS: return "jpeCLASS";
        case TJovPortError::jpeOK: return "jpeOK";
    }
    return "jpeUNKNOWN";
}

std::vector<TJovFamilyClass> DefaultJovFamily() {
    // std::nullopt sets no version threshold, so the name is read for every PC-protocol version.
    // The last field marks the prototype class, which AcceptedClassA holds to one exact version.
    return {
        {kJov420Class, TJovSerialMethod::jsmRead1Sub3, TJovNameMethod::jnmRead3Sub5, std::nullopt, false},
        {kPrototypeJovClass, TJovSerialMethod::jsmRead1Sub3, TJovNameMethod::jnmRead3Sub5, std::nullopt, true},
    };
}

// ---------------------------------------------------------------- TJovPort

bool TJovPort::IsValidClass(const TValidJovClasses& classes) const {
    // An empty list means no restriction, not that nothing is accepted.
    if (classes.empty()) return true;
    // One matching entry is enough. From = 0 accepts all versions of the class; until = 0 leaves
    // the range open above, so from 258 accepts 258 and up but not 257. Otherwise both limits are
    // included.
    return std::any_of(classes.begin(), classes.end(), [this](const TValidJovClass& entry) {
        if (entry.id_class != id_class) return false;
        if (entry.id_ver_pc_from == 0) return true;
        if (entry.id_ver_pc_until == 0) return id_ver_pc >= entry.id_ver_pc_from;
        return entry.id_ver_pc_from <= id_ver_pc && id_ver_pc <= entry.id_ver_pc_until;
    });
}

// Takes the search's mutex, so probe threads must use the overload with a list: FinishPortSearch
// holds that mutex while it joins them, and a probe waiting for it would deadlock.
bool TJovPort::IsValidClass() const { return IsValidClass(JovPortSearch().ValidClasses()); }

// ------------------------------------------------------------ TJovPortList

TJovPort* TJovPortList::GetItem(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(Index)].get();
}

TJovPort& TJovPortList::Add(std::unique_ptr<TJovPort> port) {
    items_.push_back(std::move(port));
    return *items_.back();
}

void TJovPortList::TakeAll(TJovPortList& source) {
    // Only the owning pointers move, so a TJovPort keeps its address and pointers to it stay good.
    // The source is then cleared of the null entries left behind.
    for (auto& item : source.items_) items_.push_back(std::move(item));
    source.items_.clear();
}

// ---------------------------------------------------------- TJovPortThread

TJovPortThread::TJovPortThread(platform::WindowHandle hWindow, TJovPortThreadMode mode, int idx,
                               const TJovProbeContext& context)
    : FhWindow(hWindow), FMode(mode), FIdx(idx), FContext(context), FThread([this] { Execute(); }) {}

TJovPortThread::~TJovPortThread() { WaitFor(); }

void TJovPortThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

// Starts running from the constructor's initializer list, so FThread has to be declared after the
// members used here; otherwise the thread could read them before they are set.
void TJovPortThread::Execute() {
    try {
        if (FMode == TJovPortThreadMode::jptLIST) {
            ProbeListMode();
        } else if (FIdx >= 0) {
            if (TJovPort* port = FContext.ports->GetItem(FIdx)) TJovPortProbe(FMode, FContext).ProbePort(*port);
        }
    } catch (...) {
        // Probing ends silently; the port keeps the state it had reached.
    }
    // Posted after success, failure and an early stop alike, once per thread. The receiver can
    // therefore count these messages against the number SearchPorts returned.
    platform::PostMessage(FhWindow, WM_PORTSEARCH, static_cast<std::intptr_t>(FMode), FIdx);
}

// The ports to probe are handed out one at a time, in list order, to up to
// kMaxParallelProbes probes: this thread and helpers it joins before it
// returns. An exception in any probe ends the handing out, as it ends the
// probing of a lone probe.
void TJovPortThread::ProbeListMode() {
    std::vector<int> toProbe;
    for (int i = 0; i < FContext.ports->Count(); ++i) {
        const TJovPort& port = *FContext.ports->GetItem(i);
        if (port.vcp || FContext.probeAll) toProbe.push_back(i);
    }
    // The atomic increment gives each position to exactly one probe, so no two threads write to
    // the same TJovPort. With three ports the probes take 0, 1 and 2, and whoever draws 3 or more
    // leaves.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandoned{false};
    auto probeUntilDone = [&] {
        try {
            // Each thread has a probe of its own, because the port handle and the frame buffer are
            // members that an exchange overwrites.
            TJovPortProbe probe(FMode, FContext);
            for (;;) {
                // Tested before a port is taken: after an exception elsewhere, a port already
                // being probed is still completed and only the remaining ones are left out.
                if (abandoned || (FContext.stop != nullptr && *FContext.stop)) return;
                const std::size_t taken = next++;
                if (taken >= toProbe.size()) return;
                probe.ProtocolA(*FContext.ports->GetItem(toProbe[taken]));
            }
        } catch (...) {
            // The exception must stay in here. Leaving a helper thread it would call
            // std::terminate, and on this thread it would skip the joins below.
            abandoned = true;
        }
    };
    std::vector<std::thread> helpers;
    // This thread counts as one of the probes, hence the + 1 in the loop: a helperCount of 3
    // starts two helpers, and 0 or 1 starts none.
    const std::size_t helperCount = std::min<std::size_t>(kMaxParallelProbes, toProbe.size());
    try {
        while (helpers.size() + 1 < helperCount) helpers.emplace_back(probeUntilDone);
    } catch (...) {
        // Fewer helpers than wanted: the ones running share the work.
    }
    probeUntilDone();
    for (auto& helper : helpers) helper.join();
}

// ----------------------------------------------------------- TJovPortProbe

TJovPortProbe::TJovPortProbe(TJovPortThreadMode mode, const TJovProbeContext& context)
    : FMode(mode), FContext(context) {}

// Releases the port when an exception left a protocol method before its own ClosePort call.
TJovPortProbe::~TJovPortProbe() { ClosePort(); }

bool TJovPortProbe::Stopping() const { return FContext.stop != nullptr && FContext.stop->load(); }

void TJovPortProbe::ProbePort(TJovPort& port) {
    if (FContext.probeAll) {
        ProtocolA(port);
        // Protocol B follows only if the port could be opened but the dialogue in A did not
        // complete. A port that cannot be opened, or a device refused for its class, is not tried
        // again.
        if (port.error == TJovPortError::jpeCOM && !Stopping()) ProtocolB(port);
    } else if (port.vcp) {
        ProtocolA(port);
    } else {
        ProtocolB(port);
    }
}

bool TJovPortProbe::OpenPort(const std::string& port, int baud, std::uint8_t mode) {
    ClosePort();
    if (FContext.openPort) {
        FhPort = FContext.openPort(port, baud, mode);
    } else {
        FhPort = OpenComPort(port, baud, mode, *FContext.clock);
    }
    return FhPort != nullptr;
}

void TJovPortProbe::ClosePort() { CloseComPort(FhPort); }

// -------------------------------------------------------------- protocol A

void TJovPortProbe::ProtocolA(TJovPort& port) {
    // The error is set ahead of each stage to what a failure there would mean. Any return or
    // exception thus leaves the port marked with the stage it had reached.
    port.error = TJovPortError::jpePORT;
    if (Stopping() || !OpenPort(port.port, TJovPortThread::kBaudA, TJovPortThread::kModeA)) return;
    port.error = TJovPortError::jpeCOM;
    WakeUpA();
    WakeUpA();
    if (IdentifyA(port)) {
        const TJovFamilyClass* family = FindFamilyClass(FContext.family, port.id_class);
        // AcceptedClassA refuses a null family, which is what allows the next branch to
        // dereference it.
        if (!AcceptedClassA(port, family)) {
            port.error = TJovPortError::jpeCLASS;
        } else if (ReadSerialA(port, *family) && ReadNameA(port, *family)) {
            port.error = TJovPortError::jpeOK;
        }
    }
    ClosePort();
}

// Echo, then class and PC-protocol version.
bool TJovPortProbe::IdentifyA(TJovPort& port) {
    Frame echo{};
    // Byte 0 is left free for the command, which TransferA fills in along with the checksum in
    // byte 7.
    std::copy(kEchoBytesA.begin(), kEchoBytesA.end(), echo.begin() + 1);
    if (!TransferA(kCommandEcho, echo)) return false;
    // Two of the six values are checked: 0x34 must come back as 0x35 and 0x56 as 0x57. The
    // comparison needs the local frame, since FacBuffer now holds the reply.
    if (FacBuffer[2] != static_cast<std::uint8_t>(echo[2] + 1) || FacBuffer[3] != static_cast<std::uint8_t>(echo[3] + 1))
        return false;
    if (!TransferA(kCommandRead, Frame{0, kSubIdentify, 0, 0, 0, 0, 1})) return false;
    port.id_class = wordHL(FacBuffer, 2);
    port.id_ver_pc = wordHL(FacBuffer, 4);
    return true;
}

bool TJovPortProbe::AcceptedClassA(const TJovPort& port, const TJovFamilyClass* family) const {
    if (family == nullptr) return false;
    // The version is widened to a signed 32-bit number, so a negative setting matches no prototype
    // at all.
    if (family->prototype && static_cast<std::int32_t>(port.id_ver_pc) != FContext.prototypeVersionPC) return false;
    return port.IsValidClass(FContext.validClasses);
}

bool TJovPortProbe::ReadSerialA(TJovPort& port, const TJovFamilyClass& family) {
    switch (family.serial) {
        case TJovSerialMethod::jsmNone:
            return true;
        case TJovSerialMethod::jsmRead1Sub3:
            // The number lies low byte first from byte 1: 0x56 0x34 0x12 0xFF reads as 0xFF123456,
            // and the mask leaves 0x123456 = 1193046.
            if (!TransferA(kCommandRead, Frame{0, kSubSerial})) return false;
            // The low 24 bits, as the transfer's serial number command reads
            // them: the found port and the logger's tile must carry the same
            // number.
            port.id_sn = dwordLH(FacBuffer, 1) & 0x00FFFFFFu;
            return true;
        case TJovSerialMethod::jsmRead6:
            if (!TransferA(kCommandSerial6, Frame{0, 0, 0, 0, 0, kSerial6Selector})) return false;
            // Here all 32 bits count, taken from bytes 3 to 6, just before the checksum.
            port.id_sn = dwordLH(FacBuffer, 3);
            return true;
    }
    return false;
}

bool TJovPortProbe::ReadNameA(TJovPort& port, const TJovFamilyClass& family) {
    // Versions up to and including the threshold skip the name. That counts as success, so the
    // port can still reach jpeOK with its name untouched.
    if (family.nameAboveVersionPC && port.id_ver_pc <= *family.nameAboveVersionPC) return true;
    std::uint8_t sub = 0;
    std::uint8_t blocks = 0;
    switch (family.name) {
        case TJovNameMethod::jnmNone:
            return true;
        case TJovNameMethod::jnmRead3Sub5:
            sub = kSubName12;
            blocks = 2;
            break;
        case TJovNameMethod::jnmRead3Sub13:
            sub = kSubName24;
            blocks = 4;
            break;
    }
    std::string raw;
    // Each reply carries six characters in bytes 1 to 6, so two blocks make 12 characters and four
    // make 24. For sub 13 the selectors are 0, 6, 12 and 18.
    for (std::uint8_t block = 0; block < blocks; ++block) {
        // Sub 5 numbers its blocks 0, 1; sub 13 takes the character offset.
        const auto selector = static_cast<std::uint8_t>(sub == kSubName12 ? block : block * kNameBlockChars);
        if (!TransferA(kCommandConfig, Frame{0, sub, selector})) return false;
        raw.append(FacBuffer.begin() + 1, FacBuffer.begin() + 1 + kNameBlockChars);
    }
    // Trimming waits until the blocks are joined, because a blank at a block boundary may belong
    // inside the name. A failed block returns earlier and leaves id_name as it was.
    port.id_name = TrimmedName(raw);
    return true;
}

// Up to kTries exchanges; after each failure a pause and two wake-ups. On
// success FacBuffer holds the reply.
bool TJovPortProbe::TransferA(std::uint8_t command, const Frame& parameters) {
    for (int attempt = 0; attempt < TJovPortThread::kTries && !Stopping(); ++attempt) {
        // The request is rebuilt for each attempt, as ExchangeA overwrites FacBuffer with the
        // reply.
        FacBuffer = parameters;
        // The command keeps its low six bits and gets bit 7 as request mark, so command 3 is sent
        // as 0x83.
        FacBuffer[0] = static_cast<std::uint8_t>((command & 0x3F) | 0x80);
        FacBuffer[7] = common::CalcCrc8(std::span<const std::uint8_t>(FacBuffer).first(7));
        if (ExchangeA()) return true;
        FContext.clock->sleepFor(TJovPortThread::kRetryPause);
        WakeUpA();
        WakeUpA();
    }
    // A stop request ends up here too, so callers see it as a failed exchange.
    return false;
}

bool TJovPortProbe::ExchangeA() {
    // Purging drops bytes left from an earlier attempt, so that a late reply is not taken for the
    // answer to this request.
    if (!FhPort->clearErrors() || !FhPort->purge()) return false;
    const auto written = FhPort->write(FacBuffer);
    if (!written || *written != FacBuffer.size()) return false;
    FacBuffer.fill(0);
    const auto read = FhPort->read(FacBuffer);
    if (!read || *read != FacBuffer.size()) return false;
    const bool allZero = std::all_of(FacBuffer.begin(), FacBuffer.end(), [](std::uint8_t b) { return b == 0; });
    // The checksum runs over all eight bytes including the reply's own CRC, and an intact frame
    // gives 0. A frame of zeros only is refused whatever its checksum.
    return !allZero && common::CalcCrc8(FacBuffer) == 0;
}

// 8 zero bytes, no reply; a failing write is of no account.
void TJovPortProbe::WakeUpA() {
    const Frame zeros{};
    FhPort->write(zeros);
}

// -------------------------------------------------------------- protocol B

void TJovPortProbe::ProtocolB(TJovPort& port) {
    port.error = TJovPortError::jpePORT;
    if (Stopping() || !OpenPort(port.port, TJovPortThread::kBaudB, TJovPortThread::kModeB)) return;
    port.error = TJovPortError::jpeCOM;
    Frame echo{};
    std::copy(kEchoBytesB.begin(), kEchoBytesB.end(), echo.begin() + 1);
    // The first two values are checked: 0x21 must return as 0x22 and 0x43 as 0x44. If the exchange
    // fails, && keeps the buffer from being examined.
    const bool echoed = TransferB(kCommandEcho, echo) && FacBuffer[1] == static_cast<std::uint8_t>(echo[1] + 1) &&
                        FacBuffer[2] == static_cast<std::uint8_t>(echo[2] + 1);
    if (echoed && TransferB(kCommandRead, Frame{0, 0, 0, 0, 0, 1})) {
        port.id_class = wordHL(FacBuffer, 2);
        const bool listCheck = FMode == TJovPortThreadMode::jptSEARCH_LIST;
        // Protocol B serves a single class. The list of valid classes narrows this further only in
        // jptSEARCH_LIST mode.
        if (port.id_class != kClassB || (listCheck && !port.IsValidClass(FContext.validClasses))) {
            port.error = TJovPortError::jpeCLASS;
        } else if (ReadMemoryB(0, kSerialAddressB)) {
            // Unlike in protocol A the high byte comes first: 0x01 0x02 0x03 in bytes 2 to 4 gives
            // 0x010203 = 66051.
            port.id_sn = (std::uint32_t{FacBuffer[2]} << 16) | (std::uint32_t{FacBuffer[3]} << 8) | FacBuffer[4];
            std::string raw;
            bool complete = true;
            // The addresses lie four apart and each read yields four characters in bytes 1 to 4,
            // 16 in all. One failed read drops the whole name and leaves the port at jpeCOM,
            // though id_sn is already set.
            for (const std::uint8_t address : kNameAddressesB) {
                complete = ReadMemoryB(0, address);
                if (!complete) break;
                raw.append(FacBuffer.begin() + 1, FacBuffer.begin() + 5);
            }
            if (complete) {
                port.id_name = TrimmedName(raw);
                port.error = TJovPortError::jpeOK;
            }
        }
    }
    ClosePort();
}

// Up to kTries exchanges without pause. On success FacBuffer holds the reply.
bool TJovPortProbe::TransferB(std::uint8_t command, const Frame& parameters, std::uint8_t replyLimit) {
    for (int attempt = 0; attempt < TJovPortThread::kTries && !Stopping(); ++attempt) {
        FacBuffer = parameters;
        FacBuffer[0] = static_cast<std::uint8_t>((command & 0x3F) | 0x80);
        // This protocol uses a 16-bit checksum over the first six bytes, sent high byte first:
        // 0x1234 goes out as 0x12 in byte 6 and 0x34 in byte 7.
        const std::uint16_t crc = CalcCrc16(std::span<const std::uint8_t>(FacBuffer).first(6));
        FacBuffer[6] = static_cast<std::uint8_t>(crc >> 8);
        FacBuffer[7] = static_cast<std::uint8_t>(crc & 0xFF);
        if (ExchangeB(replyLimit)) return true;
    }
    return false;
}

bool TJovPortProbe::ExchangeB(std::uint8_t replyLimit) {
    if (!FhPort->clearErrors() || !FhPort->purge()) return false;
    const auto written = FhPort->write(FacBuffer);
    if (!written || *written != FacBuffer.size()) return false;
    FacBuffer.fill(0);
    const auto read = FhPort->read(FacBuffer);
    if (!read || *read != FacBuffer.size()) return false;
    const std::uint16_t crc = CalcCrc16(std::span<const std::uint8_t>(FacBuffer).first(6));
    // The limit also rejects replies with an intact checksum whose first byte is too large; for
    // the memory commands it has to be below 0x40.
    return wordHL(FacBuffer, 6) == crc && FacBuffer[0] < replyLimit;
}

// Sets the address, lets the device fetch, then reads the bytes into
// FacBuffer.
bool TJovPortProbe::ReadMemoryB(std::uint8_t addressHigh, std::uint8_t addressLow) {
    // The order is fixed: the fetch command carries no address and relies on the one set here. Its
    // retries repeat only the fetch.
    if (!TransferB(kCommandMemoryAddress, Frame{0, addressHigh, addressLow}, kMemoryReplyLimit)) return false;
    FContext.clock->sleepFor(TJovPortThread::kMemoryReadPause);
    return TransferB(kCommandMemoryFetch, Frame{}, kMemoryReplyLimit);
}

// ---------------------------------------------------------- TJovPortSearch

TJovPortSearch::TJovPortSearch(TJovPortScanConfig config) : config_(std::move(config)) {
    if (config_.clock == nullptr) config_.clock = &platform::SystemClock::instance();
    if (!config_.listPorts) config_.listPorts = [] { return platform::ListSerialPorts(); };
}

TJovPortSearch::~TJovPortSearch() {
    // Raised before the lock is taken, so the probes begin to wind down even if another call holds
    // the mutex while joining them.
    stop_ = true;
    std::lock_guard lock(mutex_);
    JoinThreads();
}

void TJovPortSearch::SetValidClassCount(int n) {
    std::lock_guard lock(mutex_);
    // A negative count becomes 0, and an empty list accepts every class. A running scan is not
    // affected, as it works on its own copy.
    validClasses_.resize(static_cast<std::size_t>(std::max(n, 0)));
}

void TJovPortSearch::SetValidClass(int index, std::uint16_t id_class, std::uint16_t id_ver_pc_from,
                                   std::uint16_t id_ver_pc_until) {
    std::lock_guard lock(mutex_);
    // An index beyond the current size is ignored, so SetValidClassCount has to come first.
    if (index < 0 || index >= static_cast<int>(validClasses_.size())) return;
    validClasses_[static_cast<std::size_t>(index)] = {id_class, id_ver_pc_from, id_ver_pc_until};
}

TValidJovClasses TJovPortSearch::ValidClasses() const {
    std::lock_guard lock(mutex_);
    return validClasses_;
}

bool TJovPortSearch::PortSearchActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

int TJovPortSearch::SearchPorts(platform::WindowHandle hWindow, TJovPortThreadMode mode) {
    std::lock_guard lock(mutex_);
    // 0 means that nothing was started. The list must not be cleared now, since probes of the
    // active scan may still write to its ports; active_ holds until FinishPortSearch.
    if (active_) return 0;
    active_ = true;
    ScanPortList.Clear();
    ListPorts();
    context_ = std::make_unique<TJovProbeContext>();
    context_->ports = &ScanPortList;
    context_->validClasses = validClasses_;
    context_->family = config_.family;
    context_->prototypeVersionPC = common::RegPrototype.VersionPC;
    // Version code 5 probes all ports, 6 only virtual ones with protocol A. A configured code
    // takes precedence over the system's.
    context_->probeAll = config_.windowsVersionCode.value_or(common::GetWindowsVersionCode()) < kFirstVcpOnlyVersionCode;
    context_->openPort = config_.openPort;
    context_->clock = config_.clock;
    context_->stop = &stop_;
    try {
        return StartThreads(hWindow, mode);
    } catch (...) {
        // No thread could start: no message will come, so no scan runs.
        if (threads_.empty()) active_ = false;
        // If some threads did start, active_ stays true: they still use ScanPortList and context_,
        // so FinishPortSearch has to join them first.
        throw;
    }
}

// A port list that cannot be read completely keeps the ports read so far.
void TJovPortSearch::ListPorts() {
    vcpCount_ = 0;
    try {
        for (const auto& entry : config_.listPorts()) {
            auto port = std::make_unique<TJovPort>();
            port->port = entry.path;
            port->vcp = entry.vcp;
            if (entry.vcp) ++vcpCount_;
            ScanPortList.Add(std::move(port));
        }
    } catch (...) {
    }
}

int TJovPortSearch::StartThreads(platform::WindowHandle hWindow, TJovPortThreadMode mode) {
    auto start = [&](int idx) { threads_.push_back(std::make_unique<TJovPortThread>(hWindow, mode, idx, *context_)); };
    if (mode == TJovPortThreadMode::jptLIST) {
        start(kPortIndexList);
        return 1;
    }
    // With no ports a thread is started all the same. It probes nothing but posts its message, so
    // the caller gets its cue to finish.
    if (ScanPortList.Count() == 0) {
        start(kPortIndexNone);
        return 1;
    }
    // The fast search keeps to virtual ports only if there are any: one virtual port among four
    // starts one thread, none among four starts four.
    const bool vcpOnly = mode == TJovPortThreadMode::jptSEARCH_FAST && vcpCount_ > 0;
    int started = 0;
    for (int i = 0; i < ScanPortList.Count(); ++i) {
        TJovPort& port = *ScanPortList.GetItem(i);
        if (vcpOnly && !port.vcp) continue;
        port.search = true;
        start(i);
        ++started;
    }
    return started;
}

void TJovPortSearch::JoinThreads() {
    // The threads hold a reference to *context_, so the context may go only after the last one has
    // ended.
    for (auto& thread : threads_) thread->WaitFor();
    threads_.clear();
    context_.reset();
}

// Blocks until the probes have ended, then replaces the previous result. The old TJovPort objects
// are destroyed here, so pointers taken from the found list before this call become invalid.
int TJovPortSearch::FinishPortSearch() {
    std::lock_guard lock(mutex_);
    JoinThreads();
    FoundPortList.Clear();
    FoundPortList.TakeAll(ScanPortList);
    active_ = false;
    return FoundPortList.Count();
}

// ------------------------------------------------------ the process's scan

namespace {

// The probe threads post through the message registry and wait on the
// system clock; both must outlive the process's search, which joins the
// threads when the process ends, so they are created before it.
bool CreateWhatProbesUse() {
    platform::PostMessage(platform::kNoWindow, 0, 0, 0);
    platform::SystemClock::instance();
    return true;
}

}  // namespace

TJovPortSearch& JovPortSearch() {
    // Function statics are destroyed in reverse order of construction, so this line has to stay
    // above the search.
    [[maybe_unused]] static const bool created = CreateWhatProbesUse();
    static TJovPortSearch search;
    return search;
}

void SetValidClassCount(int n) { JovPortSearch().SetValidClassCount(n); }

void SetValidClass(int index, std::uint16_t id_class, std::uint16_t id_ver_pc_from, std::uint16_t id_ver_pc_until) {
    JovPortSearch().SetValidClass(index, id_class, id_ver_pc_from, id_ver_pc_until);
}

int SearchPorts(platform::WindowHandle hWindow, TJovPortThreadMode mode) {
    return JovPortSearch().SearchPorts(hWindow, mode);
}

int FinishPortSearch() { return JovPortSearch().FinishPortSearch(); }

TJovPortList& GetFoundPortList() { return JovPortSearch().GetFoundPortList(); }

}  // namespace jov::devicelink
