/*
 * Builds request frames, passes them to the transfer and turns the replies into values or error
 * codes. Detection wakes the logger, repeats the echo until one is right, then reads the class.
 * EchoOnce lets silence and cancellation through as exceptions, while Echo and DetectJOV reduce
 * silence to false and still pass cancellation on.
 */
#include "devicelink/ubCommand.h"

#include "common/ucExceptions.h"

namespace jov::devicelink {

using common::EJov;
namespace JovCode = common::JovCode;

namespace {

constexpr int kCommandEcho = 0;
constexpr int kCommandRead = 1;
constexpr std::uint8_t kSubClass = 0;

bool isCancel(const EJov& error) { return error.iException == JovCode::Cancelled; }

}  // namespace

TCommand::TCommand(TTransferCom& transfer) : FTransfer(transfer) {}

void TCommand::TransferCommand(int Command, TPacket& PacketTx, TPacket& PacketRx) {
    // Bit 7 marks a request and is clear in the reply: command 1 goes out as 0x81 and must come
    // back as 0x01.
    PacketTx.SetByte(0, static_cast<std::uint8_t>(Command | 0x80));
    FTransfer.txRxPacket(PacketTx, PacketRx);
    if (PacketRx.GetByte(0) != static_cast<std::uint8_t>(Command)) throw EJov(JovCode::WrongCommand);
}

void TCommand::TxCommand(int Command, TPacket& PacketTx) {
    PacketTx.SetByte(0, static_cast<std::uint8_t>(Command | 0x80));
    FTransfer.txPacket(PacketTx);
}

void TCommand::Reset() { FTransfer.wakeUp(); }

bool TCommand::EchoOnce() {
    FPacketTx.Clear();
    for (std::size_t i = 0; i < kEchoTestBytes.size(); ++i) FPacketTx.SetByte(static_cast<int>(i) + 1, kEchoTestBytes[i]);
    try {
        TransferCommand(kCommandEcho, FPacketTx, FPacketRx);
    } catch (const EJov& error) {
        // Rethrowing silence ends DetectJOV's loop after one try; only a wrong answer or a failing
        // serial call leads to another echo.
        if (isCancel(error) || error.iException == kCodeNoAnswer) throw;
        return false;  // another command's reply, a failing serial call
    }
    for (int address = 1; address <= 6; ++address) {
        // The sum is cut to a byte before comparing; 0x11 sent must return as 0x12.
        if (FPacketRx.GetByte(address) != static_cast<std::uint8_t>(FPacketTx.GetByte(address) + 1)) return false;
    }
    return true;
}

bool TCommand::Echo() {
    try {
        return EchoOnce();
    } catch (const EJov& error) {
        if (isCancel(error)) throw;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void TCommand::GetClass(std::uint16_t& ClassID, std::uint16_t& Version, std::uint16_t& VersionPC) {
    FPacketTx.Clear();
    FPacketTx.SetByte(1, kSubClass);
    TransferCommand(kCommandRead, FPacketTx, FPacketRx);
    ClassID = FPacketRx.GetWordHL(2);
    Version = FPacketRx.GetWordHL(4);
    // The two version bytes are not adjacent: byte 1 = 2 and byte 6 = 5 give 2 x 256 + 5 = 517.
    VersionPC = static_cast<std::uint16_t>(FPacketRx.GetByte(1) * 256 + FPacketRx.GetByte(6));
}

bool TCommand::DetectJOV(std::uint16_t& ClassID, std::uint16_t& Version, std::uint16_t& VersionPC) {
    try {
        Reset();
        Reset();
        bool answered = false;
        for (int attempt = 0; attempt < kDetectEchoes && !answered; ++attempt) answered = EchoOnce();
        if (!answered) return false;
        GetClass(ClassID, Version, VersionPC);
        return true;
    } catch (const EJov& error) {
        if (isCancel(error)) throw;
        return false;  // no logger, or not one that answers correctly
    } catch (const std::exception&) {
        return false;
    }
}

void TCommand::setMemoryPageSize(int pageSize) { FPacketPage.setSize(pageSize); }

std::span<std::uint8_t> TCommand::getMemoryPagePointer() { return FPacketPage.GetPointer(); }

}  // namespace jov::devicelink
