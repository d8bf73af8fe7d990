/*
 * Decodes the header and data of one flash page through a cursor over memory it does not own.
 * setLink or New attaches a page and rewinds; the Read methods then advance the cursor through
 * take, while the flag and start-page queries look at fixed offsets and leave it alone. A read
 * past the end yields zero and sets FOverrun.
 */
#include "devicelink/ubPageInfo.h"

#include <algorithm>
#include <limits>

#include "common/ByteReader.h"
#include "common/ucConvert.h"

namespace jov::devicelink {

namespace {
constexpr std::size_t kFlagsOffset = 0;
constexpr std::size_t kKindOffset = 1;
constexpr std::size_t kStartPageOffset = 6;
constexpr std::uint8_t kStartPageFlag = 0x20;
constexpr std::uint8_t kOvfCntErased = 3;
}  // namespace

// The page is kept as a view, so the caller's buffer must outlive its use here. The length is
// capped because size and cursor are ints, and the page number keeps its low 16 bits: 65541
// becomes 5.
void TPageInfo::setLink(std::uint32_t pageNo, std::span<const std::uint8_t> page) {
    constexpr std::size_t kMaxSize = static_cast<std::size_t>(std::numeric_limits<int>::max());
    FNo = static_cast<std::uint16_t>(pageNo);
    FMemory = page.first(std::min(page.size(), kMaxSize));
    FSize = static_cast<int>(FMemory.size());
    FPosition = 0;
    FOverrun = false;
}

void TPageInfo::New(std::uint16_t no, std::span<const std::uint8_t> page) {
    setLink(no, page.first(std::min<std::size_t>(page.size(), std::numeric_limits<std::uint16_t>::max())));
}

std::uint32_t TPageInfo::getHeaderSize() const { return kHeaderSize; }

std::uint32_t TPageInfo::getPageSize() const { return kPageSize; }

std::uint8_t TPageInfo::GetOvfCnt() const {
    // An empty page reports the same count as a first byte of $FF (top two bits 3), so isValid
    // rejects both.
    if (FMemory.size() <= kFlagsOffset) return kOvfCntErased;
    return static_cast<std::uint8_t>(FMemory[kFlagsOffset] >> 6);
}

bool TPageInfo::isValid() const { return FMemory.size() >= getHeaderSize() && GetOvfCnt() < kOvfCntErased; }

bool TPageInfo::isStartPage() const {
    return FMemory.size() > kFlagsOffset && (FMemory[kFlagsOffset] & kStartPageFlag) != 0;
}

// A page too short for bytes 6..7 gives 0, the same as a stored 0.
std::uint32_t TPageInfo::getStartPageNo() const { return common::u16leAt(FMemory, kStartPageOffset).value_or(0); }

std::int64_t TPageInfo::getTime(bool bPageTime) {
    if (bPageTime) FPosition = static_cast<int>(kKindOffset);
    // The high byte must be read before the low four, as both reads move the cursor. Bytes 00 10
    // 00 00 00 (hex) give 16 * 1000 = 16000.
    const std::uint8_t high = ReadByte();
    FPageTime = ReadLongWordLH();
    return ((static_cast<std::int64_t>(high) << 32) + FPageTime) * 1000;
}

std::span<const std::uint8_t> TPageInfo::take(std::size_t count) {
    const bool inside = FPosition >= 0 && static_cast<std::size_t>(FPosition) <= FMemory.size() &&
                        FMemory.size() - static_cast<std::size_t>(FPosition) >= count;
    if (!inside) {
        // A failed read consumes the rest of the page: with 2 bytes left, a 4-byte read returns
        // nothing and later single-byte reads fail too, so decoding cannot resume out of step.
        FPosition = FSize;
        FOverrun = true;
        return {};
    }
    auto bytes = FMemory.subspan(static_cast<std::size_t>(FPosition), count);
    FPosition += static_cast<int>(count);
    return bytes;
}

std::uint8_t TPageInfo::ReadByte() {
    auto b = take(1);
    return b.empty() ? 0 : b[0];
}

std::uint16_t TPageInfo::ReadWordLH() {
    auto b = take(2);
    return b.empty() ? 0 : common::MakeWord(b[1], b[0]);
}

std::uint16_t TPageInfo::ReadWordHL() {
    auto b = take(2);
    return b.empty() ? 0 : common::MakeWord(b[0], b[1]);
}

std::uint32_t TPageInfo::ReadLongWordLH() {
    auto b = take(4);
    return b.empty() ? 0 : common::MakeDWord(b[3], b[2], b[1], b[0]);
}

float TPageInfo::ReadSingle() {
    auto b = take(4);
    return b.empty() ? 0.0f : common::BytesToSingle(b[3], b[2], b[1], b[0]);
}

}  // namespace jov::devicelink
