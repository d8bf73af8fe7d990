// TCommand: the base of a logger command set. It owns the reusable frames of
// one device operation and implements the commands every logger of the
// family understands: wake-up, echo (command 0), class query (1/0) and the
// detection sequence built from them.
//
// Class reply (8 bytes): 0 command 1; 1 PC-protocol version high byte;
// 2..3 device class, big-endian; 4..5 firmware version, big-endian;
// 6 PC-protocol version low byte; 7 CRC-8. Versions are major x 256 + minor.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "devicelink/ubPacket.h"
#include "devicelink/ubTransferCom.h"

namespace jov::devicelink {

class TCommand {
public:
    // Echoes tried by the detection before it gives up.
    static constexpr int kDetectEchoes = 5;
    // Any six values below 255: the logger answers each plus one.
    static constexpr std::array<std::uint8_t, 6> kEchoTestBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

    explicit TCommand(TTransferCom& transfer);
    virtual ~TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    // Sends PacketTx as command `Command` and reads the reply into PacketRx
    // (its length on entry is the reply length); code 106 when the reply
    // carries another command number.
    void TransferCommand(int Command, TPacket& PacketTx, TPacket& PacketRx);
    // Sends PacketTx as command `Command` without reading a reply.
    void TxCommand(int Command, TPacket& PacketTx);
    // One wake-up frame.
    void Reset();
    // True when the logger answers the echo correctly. Every failure is
    // False, except a termination request, which raises code 3.
    bool Echo();
    void GetClass(std::uint16_t& ClassID, std::uint16_t& Version, std::uint16_t& VersionPC);
    // Wakes the logger, tries the echo up to five times and reads the class.
    // False when no logger answers correctly; a termination request raises
    // code 3.
    bool DetectJOV(std::uint16_t& ClassID, std::uint16_t& Version, std::uint16_t& VersionPC);
    // Sizes the page reply frame (page size + 2, or two pages + 2).
    void setMemoryPageSize(int pageSize);
    // The page bytes of a page reply: from byte 1 of the page frame.
    std::span<std::uint8_t> getMemoryPagePointer();

protected:
    // The echo as detection needs it: True on a correct answer, False on a
    // wrong answer or a failing serial call; a silent logger (code 12) and a
    // termination request pass on as exceptions.
    bool EchoOnce();

    TTransferCom& FTransfer;
    TPacket FPacketTx{8};
    TPacket FPacketRx{8};
    TPacket FPacketRxN{8};
    TPacket FPacketPage{8};
    // The baud command is built here, never in FPacketTx: a baud change runs
    // inside an exchange while FPacketTx holds the request being sent.
    TPacket FPacketChangeBaudrate{8};
};

}  // namespace jov::devicelink
