// TPageInfo: the reader of one flash page as read from the logger. It links
// to bytes it does not own, interprets the 8-byte header that every page
// starts with, and offers readers with a cursor for the model-specific
// decoder (readData stays abstract).
//
// Page header (little-endian):
//   0     flags: bits 6-7 overflow count (3 = no valid data, as an erased
//         $FF byte), bit 5 = first page of a record
//   1     page kind (model-specific)
//   2..5  page time, seconds since 2000-01-01 00:00 local time, 32-bit
//   6..7  real page number of the first page of the record, 16-bit
//
// The bytes come from the device, so nothing here reads outside the linked
// page: a page shorter than its header is not valid, a header field that is
// not there reads as 0, and a cursor read past the end yields 0, leaves the
// cursor at the end and sets Overrun() until the next link.
#pragma once

#include <cstdint>
#include <span>

#include "devicelink/ubClasses.h"

namespace jov::devicelink {

class TPageInfo : public TBasePageInfo {
public:
    static constexpr std::uint32_t kHeaderSize = 8;
    static constexpr std::uint32_t kPageSize = 1056;

    // Links the page: number, bytes (owned by the caller, valid until the
    // next link) and size; the cursor goes to 0.
    void setLink(std::uint32_t pageNo, std::span<const std::uint8_t> page) override;
    // The same with the 16-bit arguments of the older interface; bytes past
    // 65535 are not linked.
    void New(std::uint16_t no, std::span<const std::uint8_t> page);

    std::uint32_t getHeaderSize() const override;
    std::uint32_t getPageSize() const override;
    // A whole header is present and its overflow count is below 3.
    bool isValid() const override;
    // Bytes 6-7 (0 when the page is too short to hold them).
    std::uint32_t getStartPageNo() const override;
    // Generic page time: with bPageTime the cursor first moves to byte 1;
    // then a byte h and a 32-bit word t are read at the cursor,
    // FPageTime := t, result (h * 2^32 + t) * 1000.
    std::int64_t getTime(bool bPageTime) override;
    bool isStartPage() const override;
    void beginReading() override {}
    void finishReading() override {}

    // Overflow count, flags bits 6-7; a page without a flags byte counts as
    // erased (3).
    std::uint8_t GetOvfCnt() const;

    int Size() const { return FSize; }
    int Position() const { return FPosition; }
    void setPosition(int position) { FPosition = position; }
    std::uint16_t No() const { return FNo; }
    std::uint32_t PageTime() const { return FPageTime; }
    // True once a cursor read ran past the end of the linked page.
    bool Overrun() const { return FOverrun; }

    // Readers at the cursor, each advancing it by its width.
    std::uint8_t ReadByte();
    std::uint16_t ReadWordLH();  // low byte first
    std::uint16_t ReadWordHL();  // high byte first
    std::uint32_t ReadLongWordLH();
    float ReadSingle();  // IEEE single, little-endian; bit pattern kept

protected:
    std::span<const std::uint8_t> page() const { return FMemory; }

    int FSize = 0;
    int FPosition = 0;
    std::span<const std::uint8_t> FMemory;
    std::uint16_t FNo = 0;
    // The 32-bit time word last read by the generic getTime.
    std::uint32_t FPageTime = 0;
    std::uint16_t FJOV = 0;     // not used
    int FModelID = 0;           // not used
    int FRealPage = 0;          // not used
    // True until the first page of a reading pass has been decoded (set by
    // the decoder's beginReading, cleared by its readData).
    bool FStart = false;

private:
    // The next `count` bytes at the cursor, advancing it; empty (cursor at
    // the end, Overrun set) when fewer remain.
    std::span<const std::uint8_t> take(std::size_t count);

    bool FOverrun = false;
};

}  // namespace jov::devicelink
