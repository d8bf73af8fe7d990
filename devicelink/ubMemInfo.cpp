/*
 * Converts page numbers of a ring-shaped flash between the logger's addressing and an oldest-first
 * count. The ring formulas stand once, in TMemInfo, and take the end page from a virtual call, so
 * TMemInfo3 enlarges the ring by overriding that one number. TMemInfo4 replaces both conversions
 * with the identity.
 */
#include "devicelink/ubMemInfo.h"

#include <algorithm>

namespace jov::devicelink {

namespace {
constexpr std::uint32_t kEndPage8K = 8191;
constexpr std::uint32_t kEndPage32K = 0x7FFF;
}  // namespace

std::uint32_t TMemInfo::getEndPageNo() const { return kEndPage8K; }

std::uint32_t TMemInfo::getLastPageNo() const { return FLastPageNo; }

void TMemInfo::setLastPageNo(std::uint32_t pageNo) { FLastPageNo = pageNo; }

std::uint32_t TMemInfo::ringLastPageNo() const { return std::min(FLastPageNo, getEndPageNo()); }

// All arithmetic is on unsigned 32-bit numbers; with L <= E neither branch
// can wrap for a virtual page number inside the memory.
std::uint32_t TMemInfo::getRealPageNo(std::uint32_t virtualPageNo) const {
    const std::uint32_t end = getEndPageNo();
    const std::uint32_t last = ringLastPageNo();
    // With E = 8191 and L = 100, virtual 0 gives 101 and 8090 gives 8191; from 8091 on the count
    // wraps to real 0, and 8191 gives 100.
    if (virtualPageNo < end - last) return virtualPageNo + last + 1;
    return virtualPageNo - (end - last);
}

std::uint32_t TMemInfo::getVirtualPageNo(std::uint32_t realPageNo) const {
    const std::uint32_t end = getEndPageNo();
    const std::uint32_t last = ringLastPageNo();
    if (realPageNo > last) return realPageNo - last - 1;
    return end - (last - realPageNo);
}

bool TMemInfo::isValidPageNo(std::uint32_t pageNo) const { return pageNo <= getEndPageNo(); }

// Copies the number unclamped; ringLastPageNo limits it to this object's own end page at each
// conversion.
void TMemInfo::copyFrom(const TBaseMemInfo& memInfo) { FLastPageNo = memInfo.getLastPageNo(); }

std::uint32_t TMemInfo3::getEndPageNo() const { return kEndPage32K; }

std::uint32_t TMemInfo4::getVirtualPageNo(std::uint32_t realPageNo) const { return realPageNo; }

std::uint32_t TMemInfo4::getRealPageNo(std::uint32_t virtualPageNo) const { return virtualPageNo; }

}  // namespace jov::devicelink
