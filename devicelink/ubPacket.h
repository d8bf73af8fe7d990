// TPacket: the byte buffer of one serial frame. Requests are 8 bytes
// (command | $80, sub-command, five parameter bytes, CRC-8 of bytes 0..6);
// a reply's length is implied by its request (8, 10, 14, 266 or 530 bytes:
// echoed command, data, CRC-8 of all bytes before it).
//
// Word and dword accessors carry their byte order in the name: HL = most
// significant byte first (big-endian), LH = least significant first. Every
// accessor checks its address and throws std::out_of_range outside the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/ubClasses.h"

namespace jov::devicelink {

using ArrByte = std::vector<std::uint8_t>;

class TPacket : public TBasePacket {
public:
    // `size` zero bytes (a negative size gives an empty frame).
    explicit TPacket(int size = 0);
    // Takes over the bytes of `data`.
    explicit TPacket(ArrByte data);

    int Size() const { return static_cast<int>(Data.size()); }
    std::span<std::uint8_t> bytes() { return Data; }
    std::span<const std::uint8_t> bytes() const { return Data; }

    void Clear();
    // New length; added bytes are zero.
    void setSize(int size) override;
    void CopyFrom(const TPacket& source);

    std::uint8_t GetByte(int address) const;
    void SetByte(int address, std::uint8_t value);
    std::uint16_t GetWordHL(int address) const;
    void SetWordHL(int address, std::uint16_t value);
    std::uint16_t GetWordLH(int address) const;
    void SetWordLH(int address, std::uint16_t value);
    std::uint32_t GetDWordHL(int address) const;
    void SetDWordHL(int address, std::uint32_t value);
    std::uint32_t GetDWordLH(int address) const;
    void SetDWordLH(int address, std::uint32_t value);
    // The character whose code is the byte (0..255).
    char32_t GetChar(int address) const;
    // The bytes after the echoed command byte (byte 1 to the end).
    std::span<std::uint8_t> GetPointer();

private:
    // The index of `address`, checked to leave `width` bytes inside the frame.
    std::size_t checkedIndex(int address, std::size_t width) const;
    std::uint32_t getValue(int address, std::size_t width, bool mostSignificantFirst) const;
    void setValue(int address, std::size_t width, bool mostSignificantFirst, std::uint32_t value);

    ArrByte Data;
};

}  // namespace jov::devicelink
