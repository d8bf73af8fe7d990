/*
 * Holds the bytes of one serial frame and reads or writes numbers in them in either byte order.
 * The typed accessors pass a width and a byte order to getValue or setValue, which have
 * checkedIndex validate the whole field before touching a byte.
 */
#include "devicelink/ubPacket.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace jov::devicelink {

// A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
// unsigned length.
TPacket::TPacket(int size) : Data(static_cast<std::size_t>(std::max(size, 0)), 0) {}

TPacket::TPacket(ArrByte data) : Data(std::move(data)) {}

void TPacket::Clear() { std::fill(Data.begin(), Data.end(), std::uint8_t{0}); }

void TPacket::setSize(int size) { Data.resize(static_cast<std::size_t>(std::max(size, 0)), 0); }

void TPacket::CopyFrom(const TPacket& source) { Data = source.Data; }

std::size_t TPacket::checkedIndex(int address, std::size_t width) const {
    // The order of the tests matters: the sign is checked before the cast, and the address against
    // the size before the subtraction, which could otherwise wrap. In an 8-byte frame a dword fits
    // at address 4 (4 bytes left) but not at 5 (3 left).
    if (address < 0 || static_cast<std::size_t>(address) > Data.size() || Data.size() - static_cast<std::size_t>(address) < width) {
        throw std::out_of_range("packet address " + std::to_string(address) + " outside a frame of " +
                                std::to_string(Data.size()) + " bytes");
    }
    return static_cast<std::size_t>(address);
}

std::uint32_t TPacket::getValue(int address, std::size_t width, bool mostSignificantFirst) const {
    const std::size_t first = checkedIndex(address, width);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // The most significant byte is always fetched first: bytes 12 34 (hex) give $1234 reading
        // upwards, $3412 reading downwards.
        const std::size_t index = mostSignificantFirst ? first + i : first + width - 1 - i;
        value = (value << 8) | Data[index];
    }
    return value;
}

// Stores the lowest byte first, so the index runs the opposite way to getValue. An address that
// fails the check throws before any byte has changed.
void TPacket::setValue(int address, std::size_t width, bool mostSignificantFirst, std::uint32_t value) {
    const std::size_t first = checkedIndex(address, width);
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t index = mostSignificantFirst ? first + width - 1 - i : first + i;
        Data[index] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

std::uint8_t TPacket::GetByte(int address) const { return static_cast<std::uint8_t>(getValue(address, 1, true)); }
void TPacket::SetByte(int address, std::uint8_t value) { setValue(address, 1, true, value); }

std::uint16_t TPacket::GetWordHL(int address) const { return static_cast<std::uint16_t>(getValue(address, 2, true)); }
void TPacket::SetWordHL(int address, std::uint16_t value) { setValue(address, 2, true, value); }
std::uint16_t TPacket::GetWordLH(int address) const { return static_cast<std::uint16_t>(getValue(address, 2, false)); }
void TPacket::SetWordLH(int address, std::uint16_t value) { setValue(address, 2, false, value); }

std::uint32_t TPacket::GetDWordHL(int address) const { return getValue(address, 4, true); }
void TPacket::SetDWordHL(int address, std::uint32_t value) { setValue(address, 4, true, value); }
std::uint32_t TPacket::GetDWordLH(int address) const { return getValue(address, 4, false); }
void TPacket::SetDWordLH(int address, std::uint32_t value) { setValue(address, 4, false, value); }

char32_t TPacket::GetChar(int address) const { return static_cast<char32_t>(GetByte(address)); }

std::span<std::uint8_t> TPacket::GetPointer() {
    // subspan(1) needs at least one byte. A one-byte frame passes and yields an empty span; a
    // resize that reallocates Data invalidates the span.
    if (Data.empty()) return {};
    return std::span<std::uint8_t>(Data).subspan(1);
}

}  // namespace jov::devicelink
