// TTransferCom: the serial transfer thread. It runs one device operation:
// opens the port named in its parameter at 9600 baud, runs executeCommand
// and closes the port on every way out.
//
// Link layer: each exchange writes an 8-byte request (CRC-8 in its last
// byte) and reads a reply of the length the request implies. A reply is
// valid when it arrived complete, its last byte is the CRC-8 of the others,
// and it is not all zero. Invalid or missing replies are retried: two
// wake-up frames (8 zero bytes, no reply) after each failure; from the
// fourth failure of a call on, a port running above 9600 baud falls back to
// 9600 (the logger may have lost the rate) and waits 2 s once; after the
// next success the following exchange switches back to the target rate.
// A call gives up after kMaxExchangeAttempts failures in a row (code 12);
// a termination request ends it at the next attempt (code 3); a failing
// serial call raises code 5 at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/ucExceptions.h"
#include "devicelink/ubPacket.h"
#include "devicelink/ubTransfer.h"
#include "devicelink/ucRS232.h"

namespace jov::devicelink {

// Failure code of an exchange that got no valid reply within the bound.
constexpr std::int32_t kCodeNoAnswer = common::JovCode::NoAnswer;

class TTransferComParam : public TTransferParam {};

class TTransferCom : public TTransfer {
public:
    // Consecutive failed attempts after which one exchange gives up. At the
    // logger's time-outs that is about 15 s of silence.
    static constexpr int kMaxExchangeAttempts = 30;
    // Failures of one exchange after which a fast port falls back to 9600 baud.
    static constexpr int kFailuresBeforeFallback = 3;
    static constexpr std::chrono::milliseconds kFallbackWait{2000};
    // Lets the baud command leave the port before it closes.
    static constexpr std::chrono::milliseconds kBaudCommandWait{10};
    static constexpr std::chrono::milliseconds kReopenWait{100};
    // The open mode of device transfers.
    static constexpr std::uint8_t kPortMode = 1;
    static constexpr int kMinRequestLength = 8;

    // Opens a port (name, baud rate, open mode); empty when it cannot.
    using PortOpener = std::function<TComHandle(const std::string& port, int baud, std::uint8_t mode)>;

    // Without an opener the transfer opens real ports with OpenComPort.
    explicit TTransferCom(std::unique_ptr<TBaseTransferParam> param,
                          platform::Clock& clock = platform::SystemClock::instance(), PortOpener opener = {});
    ~TTransferCom() override;

    // Tells the device to switch to a baud index; true when it was told. The
    // base class has no baud command, so it never reopens its port.
    virtual bool txBaudrate(int idxBaudrate);
    // Sends a request without reading a reply.
    virtual void txPacket(TPacket& SourcePacket);
    // Sends the request and fills DestPacket with a valid reply; DestPacket's
    // length on entry is the reply length expected.
    virtual void txRxPacket(TPacket& SourcePacket, TPacket& DestPacket);
    // Sends one wake-up frame.
    virtual void wakeUp();
    // The record scan: walks back from the memory geometry's last written
    // page over page headers and appends the records found to the
    // controller's record list, newest first (ubTransferComRecords.cpp).
    virtual void readRecordInfo(TBaseJov& _jov);
    // The readout of the controller's active record, one page per frame,
    // each page handed to the page decoder in ascending order.
    virtual void readRecordData(TBaseJov& _jov);
    // Page access of the record readout.
    virtual void setMemoryPageSize(int pageSize) = 0;
    virtual void readMemoryPage(std::uint32_t pageNo) = 0;
    virtual std::span<std::uint8_t> getMemoryPagePointer() = 0;

    // Switches the device (when bChangeTarget, also the target) and the port
    // to a baud index.
    void changeBaudrate(int idxBaudrate, bool bChangeTarget);

    int activeBaudIndex() const { return FIdxBaudrateActive; }
    int targetBaudIndex() const { return FIdxBaudrate; }
    bool portOpen() const { return FhPort != nullptr; }

protected:
    void executeFrame() override;
    // The controller that runs this transfer; code 0 when there is none.
    TBaseController& controller() const;
    // A new page decoder of the model's class; code 0 when it names none.
    static std::unique_ptr<TBasePageInfo> createPageInfo(const TBaseJov& _jov);
    // Sizes the page reply to `count` bytes and reads page `realPageNo`
    // into it; the memory bytes of the reply.
    std::span<const std::uint8_t> readPageBytes(std::uint32_t realPageNo, std::uint32_t count);
    // Empties the controller's sample buffers and raw page list. Every
    // readout starts with it, so a readout retried after a failed one (or
    // after a failed save) never appends to the samples of the earlier one.
    void beginReadout();
    // Hands one page of a readout to the controller: into its page list when
    // it reads the memory first, else through the decoder into its buffers.
    void handOverPage(TBasePageInfo& pageInfo, std::uint32_t realPageNo, std::span<const std::uint8_t> page);
    // Posts a readout's progress when it differs from the last value posted
    // (lastPosted starts below 0, so the first value is always posted).
    void postReadProgress(std::uint64_t done, std::uint64_t count, int& lastPosted);
    // The operation, with the port open.
    virtual void executeCommand() = 0;

private:
    TComHandle openPort(const std::string& name, int baud);
    void closePort();
    static std::uint8_t CalcPacketCrc(const TPacket& packet);
    static bool IsZeroPacket(const TPacket& packet);
    static void checkRequestLength(const TPacket& packet);
    void SendPacket(const TPacket& packet);
    bool ReceivePacket(TPacket& packet);
    bool ExchangePacket(const TPacket& request, TPacket& reply);
    void retryAfterFailure(int failures);

    PortOpener FOpener;
    std::string FsPort;
    int FIdxBaudrateActive = 0;
    int FIdxBaudrate = 0;
    bool FbOK = true;
    TPacket FPacketWakeUp{8};
    TComHandle FhPort;  // empty: no port open
};

}  // namespace jov::devicelink
