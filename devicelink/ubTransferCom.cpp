/*
 * Runs a device command over a serial port and repeats each request until a valid reply arrives or
 * the attempts run out. executeFrame brackets executeCommand with opening and closing the port;
 * txRxPacket drives the exchanges and leaves recovery to retryAfterFailure. Both steer the rate
 * through shared state: FIdxBaudrate is the target, FIdxBaudrateActive the rate in use, and FbOK
 * tells whether the last exchange succeeded.
 */
#include "devicelink/ubTransferCom.h"

#include <algorithm>

#include "common/ucExceptions.h"

namespace jov::devicelink {

using common::EJov;
namespace JovCode = common::JovCode;

TTransferCom::TTransferCom(std::unique_ptr<TBaseTransferParam> param, platform::Clock& clock, PortOpener opener)
    : TTransfer(std::move(param), clock), FOpener(std::move(opener)) {}

TTransferCom::~TTransferCom() {
    // The worker closes its port on the way out; joining here first keeps it
    // from touching members that are going away.
    Terminate();
    WaitFor();
}

TComHandle TTransferCom::openPort(const std::string& name, int baud) {
    if (FOpener) return FOpener(name, baud, kPortMode);
    return OpenComPort(name, baud, kPortMode, clock());
}

void TTransferCom::closePort() {
    CloseComPort(FhPort);
    FsPort.clear();
}

void TTransferCom::executeFrame() {
    // Both indexes return to 0 to match the rate the port is opened with below.
    FIdxBaudrate = 0;
    FIdxBaudrateActive = 0;
    FbOK = true;
    FsPort.clear();
    const std::string name = getParam().sParam;
    if (!name.empty()) {
        FhPort = openPort(name, BaudRateOfCode(0));
        FsPort = name;
    }
    if (!FhPort) {
        FsPort.clear();
        throw EJov(JovCode::PortOpen);
    }
    try {
        executeCommand();
    } catch (...) {
        closePort();
        throw;
    }
    closePort();
}

bool TTransferCom::txBaudrate(int) { return false; }

std::uint8_t TTransferCom::CalcPacketCrc(const TPacket& packet) {
    const auto bytes = packet.bytes();
    if (bytes.empty()) return 0;
    // The last byte is the slot for the CRC itself, so an 8-byte frame is summed over bytes 0 to
    // 6.
    return CalcCrc8(bytes.first(bytes.size() - 1));
}

bool TTransferCom::IsZeroPacket(const TPacket& packet) {
    const auto bytes = packet.bytes();
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

void TTransferCom::checkRequestLength(const TPacket& packet) {
    if (packet.Size() < kMinRequestLength) throw EJov("Length SourcePacket wrong");
}

void TTransferCom::SendPacket(const TPacket& packet) {
    if (!FhPort || !FhPort->clearErrors()) throw EJov(JovCode::PortIo, "ClearCommError");
    // Drops bytes still buffered from an earlier attempt, which the next read could otherwise take
    // for the reply.
    if (!FhPort->purge()) throw EJov(JovCode::PortIo, "PurgeComm");
    const auto written = FhPort->write(packet.bytes());
    if (!written) throw EJov(JovCode::PortIo, "WriteFile");
    if (*written != packet.bytes().size()) throw EJov(JovCode::PortIo, "WriteFile <>");
}

bool TTransferCom::ReceivePacket(TPacket& packet) {
    const auto received = FhPort ? FhPort->read(packet.bytes()) : std::nullopt;
    if (!received) throw EJov(JovCode::PortIo, "ReadFile");
    // A short read is only a failed attempt that the caller may repeat, whereas a failed read or a
    // closed port throws.
    return *received == packet.bytes().size();
}

bool TTransferCom::ExchangePacket(const TPacket& request, TPacket& reply) {
    SendPacket(request);
    if (!ReceivePacket(reply)) return false;
    if (reply.Size() < 2) return false;  // no room for a command byte and a CRC
    return CalcPacketCrc(reply) == reply.GetByte(reply.Size() - 1) && !IsZeroPacket(reply);
}

void TTransferCom::txPacket(TPacket& SourcePacket) {
    checkRequestLength(SourcePacket);
    SourcePacket.SetByte(SourcePacket.Size() - 1, CalcPacketCrc(SourcePacket));
    SendPacket(SourcePacket);
}

void TTransferCom::txRxPacket(TPacket& SourcePacket, TPacket& DestPacket) {
    checkRequestLength(SourcePacket);
    SourcePacket.SetByte(SourcePacket.Size() - 1, CalcPacketCrc(SourcePacket));
    for (int failures = 0;;) {
        if (Terminated()) throw EJov(JovCode::Cancelled);
        // Back to the target rate, but only once the fallback rate has worked.
        if (FbOK && FIdxBaudrate != FIdxBaudrateActive) changeBaudrate(FIdxBaudrate, true);
        if (ExchangePacket(SourcePacket, DestPacket)) {
            FbOK = true;
            return;
        }
        // Blocks the switch back to the target rate, so the remaining attempts stay at the
        // fallback rate until one succeeds.
        FbOK = false;
        ++failures;
        // Tested before recovery, so the thirtieth failure throws without further wake-up frames.
        if (failures >= kMaxExchangeAttempts) throw EJov(kCodeNoAnswer);
        retryAfterFailure(failures);
    }
}

void TTransferCom::retryAfterFailure(int failures) {
    // Failures 1 to 3 only send wake-ups; the fourth drops to index 0, after which the second
    // condition keeps the long wait from repeating.
    if (failures > kFailuresBeforeFallback && FIdxBaudrateActive != 0) {
        changeBaudrate(0, false);
        clock().sleepFor(kFallbackWait);
    }
    wakeUp();
    wakeUp();
}

void TTransferCom::wakeUp() {
    FPacketWakeUp.setSize(8);
    FPacketWakeUp.Clear();
    SendPacket(FPacketWakeUp);
}

void TTransferCom::changeBaudrate(int idxBaudrate, bool bChangeTarget) {
    // The device is told over the open port at the old rate, and only then is the port reopened at
    // the new one.
    if (!FsPort.empty() && txBaudrate(idxBaudrate)) {
        clock().sleepFor(kBaudCommandWait);
        CloseComPort(FhPort);
        clock().sleepFor(kReopenWait);
        // A failed reopen leaves no port; the next exchange fails with code 5.
        FhPort = openPort(FsPort, BaudRateOfCode(idxBaudrate));
    }
    if (bChangeTarget) FIdxBaudrate = idxBaudrate;
    // Updated even when the port was not reopened; otherwise retryAfterFailure would fall back and
    // wait again after every further failure.
    FIdxBaudrateActive = idxBaudrate;
}

}  // namespace jov::devicelink
